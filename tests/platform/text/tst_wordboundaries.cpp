/*
 * Checks word counting, word navigation and word ranges, largely by reaching one number along two
 * paths and comparing them: the direct count of a whole text, and a walk over word boundaries
 * across a range. Tables of fixed texts pin down the rules, and seeded random texts then look for
 * inputs on which the paths part. The edit tests depend on order: the range to recount is chosen
 * and counted on the text before the edit, then counted again on the edited text with its length
 * adjusted. Positions and lengths are UTF-16 code units, so the random texts and edits keep
 * surrogate pairs whole.
 */
#include "platform/text/wordboundaries.h"

#include <QRandomGenerator>
#include <QTest>

#include <thread>
#include <vector>

using namespace qlry;

// addColumn and QFETCH carry values through Qt's meta-type system, which TextRange joins here. The
// macro specialises a template, so it has to stand outside the namespaces.
Q_DECLARE_METATYPE(qlry::TextRange)

namespace {

// Counts through the range function with a range that spans the whole text. The tests hold this
// result against the direct whole-text count.
unsigned fullRangeCount(QStringView text)
{
    return wordCountForRange(text, {0, int(text.size())});
}

// Characters that meet the segmentation rules: letters of several scripts, digits, the
// joining punctuation, separators, combining marks, format characters, surrogate pairs.
const QString &mixedAlphabet()
{
    static const QString alphabet = QStringLiteral("aZé1 9.,;:'’‘-—_@\"\t\n\r\u00a0\u00ad\u0301\u200d\u05d0\u30a2我京北。、！\u0e01\u0e32\uff0c\uff10")
                                    + QString::fromUcs4(U"\U0001F600\U0001D49C");
    return alphabet;
}

// Returns zero to maxLength code points, both ends included, since bounded() excludes its limit.
// The size of the result can exceed maxLength because some picks take two code units: a limit of 3
// can give a size of 6. Callers therefore have to use size() and not the limit they passed.
QString randomText(QRandomGenerator &random, int maxLength)
{
    const QString &alphabet = mixedAlphabet();
    // Pick code points, not code units, so surrogate pairs stay whole.
    const QList<uint> points = alphabet.toUcs4();
    QString text;
    const int length = int(random.bounded(maxLength + 1));
    for (int i = 0; i < length; ++i) {
        const char32_t c = points[int(random.bounded(int(points.size())))];
        text += QString::fromUcs4(&c, 1);
    }
    return text;
}

} // namespace

// Qt Test runs the private slots in the order of their declaration and pairs a slot with its table
// by name: wordCount_data() fills the rows, then wordCount() runs once for each row. Renaming one
// without the other breaks the pair, and QFETCH would find no data.
class TestWordBoundaries : public QObject
{
    Q_OBJECT
private slots:
    void wordCount_data();
    void wordCount();
    void forwardAndBackward_data();
    void forwardAndBackward();
    void widening_data();
    void widening();
    void countForRange_data();
    void countForRange();
    void fastCountAgreesWithBoundaryWalk();
    void editRecountIsExact_data();
    void editRecountIsExact();
    void randomEditsKeepRunningCount();
    void fixedBoundariesSplitTheCount();
    void breakerIsReusedAcrossTextsAndThreads();
    void alphanumericRunsWithoutIcu();
    void wordRanges_data();
    void wordRanges();
    void wordRangesAreTheCountedOnes();
};

void TestWordBoundaries::wordCount_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<unsigned>("words");

    QTest::newRow("empty") << QString() << 0u;
    QTest::newRow("spaces") << QStringLiteral("   \t  ") << 0u;
    QTest::newRow("line breaks") << QStringLiteral("\n\r\n\u2029") << 0u;
    QTest::newRow("dashes") << QStringLiteral("--") << 0u;
    QTest::newRow("ellipsis") << QStringLiteral("...") << 0u;
    QTest::newRow("asterisk") << QStringLiteral("*") << 0u;
    // Characters that are neither letters, digits nor marks make no word, however many segments
    // they form.
    QTest::newRow("punctuation and symbols") << QStringLiteral(" — … !? * # “” ") << 0u;
    QTest::newRow("emoji") << QStringLiteral("\U0001F600 \U0001F600") << 0u;
    QTest::newRow("one word") << QStringLiteral("hello") << 1u;
    QTest::newRow("sentence") << QStringLiteral("Hello, world!") << 2u;
    QTest::newRow("line break separates") << QStringLiteral("line\nbreak") << 2u;
    QTest::newRow("U.S.A.") << QStringLiteral("U.S.A.") << 1u;
    QTest::newRow("e.g.") << QStringLiteral("e.g.") << 1u;
    // Nine words: I, moved, to, the, U.S.A., in, May, e.g., then. Full stops between letters join,
    // so each abbreviation counts once.
    QTest::newRow("abbreviation in sentence") << QStringLiteral("I moved to the U.S.A. in May, e.g. then.") << 9u;
    QTest::newRow("don't") << QStringLiteral("don't") << 1u;
    QTest::newRow("don’t typographic") << QStringLiteral("don’t") << 1u;
    QTest::newRow("rock'n'roll") << QStringLiteral("rock'n'roll") << 1u;
    QTest::newRow("quoted") << QStringLiteral("‘quoted’ and 'quoted'") << 3u;
    QTest::newRow("dialogue") << QStringLiteral("“Hi,” she said.") << 3u;
    QTest::newRow("well-known is two") << QStringLiteral("well-known") << 2u;
    QTest::newRow("hyphenated in sentence") << QStringLiteral("a well-known fact") << 4u;
    QTest::newRow("double hyphen") << QStringLiteral("word--word") << 2u;
    QTest::newRow("em dash") << QStringLiteral("word—word") << 2u;
    QTest::newRow("spaced em dash") << QStringLiteral("word — word") << 2u;
    QTest::newRow("3.14") << QStringLiteral("3.14") << 1u;
    QTest::newRow("1,000") << QStringLiteral("1,000") << 1u;
    // A colon between digits separates, unlike the full stop in 3.14 and the comma in 1,000.
    QTest::newRow("time splits at colon") << QStringLiteral("5:30") << 2u;
    // Counts 2nd, x2, 100 and 5. Letters and digits run together in one word, while the percent
    // and dollar signs add nothing.
    QTest::newRow("number with letters") << QStringLiteral("2nd x2 100% $5") << 4u;
    QTest::newRow("fraction digit") << QStringLiteral("½") << 1u;
    QTest::newRow("accented") << QStringLiteral("café naïve") << 2u;
    QTest::newRow("decomposed accent") << QStringLiteral("cafe\u0301") << 1u;
    QTest::newRow("underscore joins") << QStringLiteral("a_b") << 1u;
    QTest::newRow("underscores alone") << QStringLiteral("___") << 0u;
    QTest::newRow("at sign joins") << QStringLiteral("user@example.com") << 1u;
    // The two adjacent letters outside the basic plane form one word of four code units, and x is
    // the second word.
    QTest::newRow("supplementary letters") << QString::fromUcs4(U"\U0001D49C\U0001D4B7 x") << 2u;
    // There are no spaces to go by here: the seven characters give four words, so the result rests
    // on the segmentation of the phrase.
    QTest::newRow("Chinese") << QStringLiteral("我爱北京天安门") << 4u;
    QTest::newRow("Japanese") << QStringLiteral("日本語のテキスト") << 3u;
    QTest::newRow("Korean") << QStringLiteral("한국어 텍스트") << 2u;
    QTest::newRow("Cyrillic") << QStringLiteral("Привет, мир") << 2u;
}

// The fast whole-text count and the boundary walk over the full range must agree.
void TestWordBoundaries::wordCount()
{
    QFETCH(QString, text);
    QFETCH(unsigned, words);
    // The qualified name is needed because the test slot wordCount() hides the free function
    // inside this class.
    QCOMPARE(qlry::wordCount(text), words);
    QCOMPARE(fullRangeCount(text), words);
}

// Forward gives the start of the next word after the index, or the text length if there is none.
// Backward gives the start of the word at or before the index, or 0. The two differ on a word
// start: from 7 in "Hello, world!" forward moves on to 13, but backward stays at 7, so a caller
// that steps backward has to move the index itself.
void TestWordBoundaries::forwardAndBackward_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("forward");
    QTest::addColumn<int>("expected");

    const QString hello = QStringLiteral("Hello, world!"); // words at 0 and 7, length 13
    QTest::newRow("fwd from word start") << hello << 0 << true << 7;
    QTest::newRow("fwd from inside word") << hello << 3 << true << 7;
    QTest::newRow("fwd from punctuation") << hello << 5 << true << 7;
    QTest::newRow("fwd from space") << hello << 6 << true << 7;
    QTest::newRow("fwd from last word") << hello << 7 << true << 13;
    QTest::newRow("fwd from trailing punctuation") << hello << 12 << true << 13;
    QTest::newRow("fwd from end") << hello << 13 << true << 13;
    // An index beyond the text behaves like the end of it: 99 gives 13 forward, and 7 backward in
    // the matching row below.
    QTest::newRow("fwd past end") << hello << 99 << true << 13;
    QTest::newRow("back from start") << hello << 0 << false << 0;
    QTest::newRow("back from inside first word") << hello << 3 << false << 0;
    QTest::newRow("back from end of word") << hello << 5 << false << 0;
    QTest::newRow("back from space") << hello << 6 << false << 0;
    QTest::newRow("back from word start") << hello << 7 << false << 7;
    QTest::newRow("back from inside word") << hello << 10 << false << 7;
    QTest::newRow("back from trailing punctuation") << hello << 12 << false << 7;
    QTest::newRow("back from end") << hello << 13 << false << 7;
    QTest::newRow("back past end") << hello << 99 << false << 7;

    const QString leading = QStringLiteral("  -- leading");
    QTest::newRow("fwd to first word") << leading << 0 << true << 5;
    QTest::newRow("back before any word") << leading << 3 << false << 0;
    // The full stops inside U.S.A. are no boundaries, so from the S at 2 the next start is "now"
    // at 7.
    QTest::newRow("fwd inside abbreviation") << QStringLiteral("U.S.A. now") << 2 << true << 7;
    QTest::newRow("back inside abbreviation") << QStringLiteral("U.S.A. now") << 4 << false << 0;
    QTest::newRow("fwd over hyphen") << QStringLiteral("well-known") << 0 << true << 5;
    QTest::newRow("back from hyphen") << QStringLiteral("well-known") << 4 << false << 0;
    QTest::newRow("fwd over apostrophe") << QStringLiteral("don't go") << 1 << true << 6;
    QTest::newRow("fwd Chinese") << QStringLiteral("我爱北京天安门") << 2 << true << 4;
    QTest::newRow("back Chinese") << QStringLiteral("我爱北京天安门") << 5 << false << 4;
    // Index 3 is the low half of the pair that begins at 2. The result must be the start of the
    // word and never the middle of a pair.
    QTest::newRow("back from inside surrogate pair") << QString::fromUcs4(U"a \U0001D49C\U0001D4B7") << 3 << false << 2;
    QTest::newRow("fwd empty") << QString() << 0 << true << 0;
    QTest::newRow("back empty") << QString() << 0 << false << 0;
    QTest::newRow("back only punctuation") << QStringLiteral("...") << 2 << false << 0;
    QTest::newRow("fwd only punctuation") << QStringLiteral("...") << 0 << true << 3;
}

void TestWordBoundaries::forwardAndBackward()
{
    QFETCH(QString, text);
    QFETCH(int, index);
    QFETCH(bool, forward);
    QFETCH(int, expected);
    QCOMPARE(nextWordBoundary(text, index, forward), expected);
}

// The expected ranges run from the backward boundary of the range's start to the forward boundary
// of its end. For the caret at 2 that is 0 and 7, so the comma and space after the word are
// included.
void TestWordBoundaries::widening_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<TextRange>("range");
    QTest::addColumn<TextRange>("expected");

    const QString hello = QStringLiteral("Hello, world!");
    QTest::newRow("caret in word") << hello << TextRange{2, 0} << TextRange{0, 7};
    QTest::newRow("across words") << hello << TextRange{2, 7} << TextRange{0, 13};
    QTest::newRow("caret at word start") << hello << TextRange{7, 0} << TextRange{7, 6};
    // The range ends at 7, which is itself a word start, and forward from there leads to 13.
    // Backward from 6 leads to 0, so selecting just the space takes in both words.
    QTest::newRow("the space") << hello << TextRange{6, 1} << TextRange{0, 13};
    QTest::newRow("caret at end") << hello << TextRange{13, 0} << TextRange{7, 6};
    QTest::newRow("whole text") << hello << TextRange{0, 13} << TextRange{0, 13};
    QTest::newRow("past the end") << hello << TextRange{10, 50} << TextRange{7, 6};
    QTest::newRow("empty text") << QString() << TextRange{0, 0} << TextRange{0, 0};
    // A range without a location comes back as it is and is not widened to the start of the text.
    QTest::newRow("not found") << hello << TextRange{TextRange::NotFound, 0} << TextRange{TextRange::NotFound, 0};
}

void TestWordBoundaries::widening()
{
    QFETCH(QString, text);
    QFETCH(TextRange, range);
    QFETCH(TextRange, expected);
    const TextRange widened = wordRangeForCharRange(text, range);
    // Comparing the two fields apart shows in a failure which of them is wrong.
    QCOMPARE(widened.location, expected.location);
    QCOMPARE(widened.length, expected.length);
}

// A word counts in full as soon as the range holds a part of it, at either end. Two neighbouring
// ranges that cut through a word therefore both count it, and their sum can exceed the count of
// the text. An empty range counts nothing, even inside a word.
void TestWordBoundaries::countForRange_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<TextRange>("range");
    QTest::addColumn<unsigned>("words");

    const QString text = QStringLiteral("one two three"); // words at 0, 4, 8
    QTest::newRow("not found") << text << TextRange{TextRange::NotFound, 5} << 0u;
    QTest::newRow("not found, no length") << text << TextRange{TextRange::NotFound, 0} << 0u;
    QTest::newRow("empty range in word") << text << TextRange{1, 0} << 0u;
    QTest::newRow("empty range at start") << text << TextRange{0, 0} << 0u;
    QTest::newRow("empty text") << QString() << TextRange{0, 0} << 0u;
    QTest::newRow("first word") << text << TextRange{0, 3} << 1u;
    QTest::newRow("first word and space") << text << TextRange{0, 4} << 1u;
    // The range covers indexes 0 to 4, and "two" begins at 4. One character less, as in the row
    // above, and the count is 1.
    QTest::newRow("second word begins inside, counted whole") << text << TextRange{0, 5} << 2u;
    QTest::newRow("starts inside a word") << text << TextRange{1, 1} << 1u;
    QTest::newRow("only the space") << text << TextRange{3, 1} << 0u;
    QTest::newRow("runs past the end") << text << TextRange{4, 100} << 2u;
    QTest::newRow("at the end") << text << TextRange{13, 5} << 0u;
    QTest::newRow("beyond the end") << text << TextRange{20, 5} << 0u;
    QTest::newRow("punctuation then word") << QStringLiteral("-- hi") << TextRange{0, 4} << 1u;
    QTest::newRow("punctuation only") << QStringLiteral("-- hi") << TextRange{0, 2} << 0u;
}

void TestWordBoundaries::countForRange()
{
    QFETCH(QString, text);
    QFETCH(TextRange, range);
    QFETCH(unsigned, words);
    QCOMPARE(wordCountForRange(text, range), words);
}

// The whole-text count takes a short cut for Latin prose; every character it classifies
// itself must give what the boundary walk over ICU gives, in the contexts the rules look at.
void TestWordBoundaries::fastCountAgreesWithBoundaryWalk()
{
    // The percent sign is a placeholder for the character under test. The contexts put it between
    // letters, between digits, at the edges, doubled, and beside joiners, marks and Hebrew
    // letters, because whether a character joins or separates depends on its neighbours.
    static const char16_t *const contexts[] = {
        u"a%b", u"1%2", u"a%1", u"1%a", u"%", u"%%", u"a%%b", u"1%%2", u"%a", u"a%", u"%1", u"1%",
        u" %a ", u"a.%b", u"a%.b", u"1,%2", u"1%,2", u"a'%", u"%'a", u"x%y%z", u"\u00e9%\u00e9",
        u"a%\u0301", u"%\u200d", u"\u05d0%\u05d0", u"a%_", u"_%a", u"a%@b"};
    // Covers U+0001 to U+052F and U+2000 to U+20FF, 1583 characters in all. The scripts between
    // these blocks are left out here.
    for (char16_t u = 1; u < 0x2100; ++u) {
        if (QChar::isSurrogate(u) || (u >= 0x0530 && u < 0x2000))
            continue;
        for (const char16_t *context : contexts) {
            QString text = QString::fromUtf16(context);
            // Replaces every placeholder, so "x%y%z" tests the same character in two places at
            // once.
            text.replace(QLatin1Char('%'), QChar(u));
            if (qlry::wordCount(text) != fullRangeCount(text))
                QFAIL(qPrintable(QStringLiteral("U+") + QString::number(u, 16) + QStringLiteral(" in \"") + text
                                 + QStringLiteral("\": ") + QString::number(qlry::wordCount(text))
                                 + QStringLiteral(" words, boundary walk ") + QString::number(fullRangeCount(text))));
        }
    }
    // The fixed seed gives the same texts on every run, so a failure can be repeated. These texts
    // also mix in Han, kana, Thai and supplementary characters, which the loop above does not
    // reach.
    QRandomGenerator random(4711);
    for (int round = 0; round < 3000; ++round) {
        const QString text = randomText(random, 30);
        QCOMPARE(qlry::wordCount(text), fullRangeCount(text));
    }
}

// Each row is an edit: the range is removed from the text and the replacement put in its place. A
// zero length is a pure insertion, an empty replacement a pure deletion.
void TestWordBoundaries::editRecountIsExact_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<TextRange>("range");
    QTest::addColumn<QString>("replacement");

    QTest::newRow("letter inside word") << QStringLiteral("one two") << TextRange{1, 0} << QStringLiteral("x");
    QTest::newRow("letter at end of word") << QStringLiteral("one two") << TextRange{3, 0} << QStringLiteral("x");
    QTest::newRow("space inside word") << QStringLiteral("one two") << TextRange{1, 0} << QStringLiteral(" ");
    // The edit touches no word character, yet it turns two words into one, so the recount has to
    // take in the words on both sides.
    QTest::newRow("delete only space") << QStringLiteral("one two") << TextRange{3, 1} << QString();
    // The count goes from two to five: one, three, four, five, two.
    QTest::newRow("paste between spaces") << QStringLiteral("one  two") << TextRange{4, 0} << QStringLiteral("three, four-five");
    // Where the plain word range would let the running count drift. The edit joins the next
    // word: "1.b" is three segments, "a.b" one word.
    QTest::newRow("joins following word") << QStringLiteral("1.b c") << TextRange{0, 1} << QStringLiteral("a");
    // The mirror image of the row above: "a.1" holds two words and "a.b" one, so the recount has
    // to reach back to the "a" at 2, before the edited character.
    QTest::newRow("joins preceding word") << QStringLiteral("x a.1") << TextRange{4, 1} << QStringLiteral("b");
    QTest::newRow("splits abbreviation") << QStringLiteral("U.S.A. now") << TextRange{3, 1} << QStringLiteral("1");
    // "大民国人" is segmented anew from its start, beyond the word range of the edit.
    QTest::newRow("Chinese phrase") << QStringLiteral("大民在人") << TextRange{2, 1} << QStringLiteral("国");
    QTest::newRow("Chinese sentences") << QStringLiteral("我爱北京。天安门！好") << TextRange{5, 1} << QStringLiteral("北京");
    // A space with a combining mark is a segment with a mark in it, and so a word.
    QTest::newRow("mark after space") << QStringLiteral("a b") << TextRange{2, 0} << QStringLiteral("\u0301");
    // This row and the next end in the same text, "a", two spaces, the mark and "b", by different
    // edits. Here the new space goes before the marked one; in the next row it comes between the
    // old space and its mark and takes the mark over.
    QTest::newRow("space before space with mark") << QStringLiteral("a \u0301b") << TextRange{1, 0} << QStringLiteral(" ");
    QTest::newRow("space after space with mark") << QStringLiteral("a \u0301b") << TextRange{2, 0} << QStringLiteral(" ");
    QTest::newRow("replace everything") << QStringLiteral("one two") << TextRange{0, 7} << QStringLiteral("three");
}

// The running count of the text storage: subtract the recount range before the edit, add it
// after, and the result equals a fresh count.
void TestWordBoundaries::editRecountIsExact()
{
    QFETCH(QString, text);
    QFETCH(TextRange, range);
    QFETCH(QString, replacement);

    const TextRange recount = recountRangeForEdit(text, range);
    // The recount range has to enclose the edit. Otherwise its start could shift with the edit,
    // and the new length computed below would not describe the same stretch.
    QVERIFY(recount.location <= range.location && recount.end() >= range.end());
    const unsigned before = wordCountForRange(text, recount);
    QString edited = text;
    edited.replace(range.location, range.length, replacement);
    // The start is unchanged because the edit lies at or after it; the length loses what was
    // removed and gains what was inserted. A range of {0, 8} with nothing removed and 16 code
    // units inserted becomes {0, 24}.
    const unsigned after = wordCountForRange(edited, {recount.location, recount.length - range.length + int(replacement.size())});
    QCOMPARE(qlry::wordCount(text) - before + after, qlry::wordCount(edited));
}

void TestWordBoundaries::randomEditsKeepRunningCount()
{
    QRandomGenerator random(1218);
    // Both ways of segmenting must keep a running count exact, so each gets the same kind of edits
    // with a breaker of its own.
    for (WordBreaker::Segmentation segmentation : {WordBreaker::Segmentation::Icu, WordBreaker::Segmentation::AlphanumericRuns}) {
        WordBreaker breaker(segmentation);
        QString text = randomText(random, 40);
        breaker.setText(text);
        unsigned running = breaker.wordCount();
        for (int step = 0; step < 3000; ++step) {
            // The location may equal the text size, which makes an insertion at the end. The
            // length is 0 to 4, limited by what is left of the text.
            int location = int(random.bounded(int(text.size()) + 1));
            int length = int(random.bounded(std::min<int>(4, int(text.size()) - location) + 1));
            // Keep surrogate pairs whole.
            if (location > 0 && location < text.size() && text[location].isLowSurrogate())
                --location, ++length;
            // An insertion drawn in the middle of a pair becomes a replacement of that pair: with
            // the low half at 5, (5, 0) turns into (4, 1) above and into (4, 2) here.
            if (location + length < text.size() && text[location + length].isLowSurrogate())
                ++length;
            const QString replacement = randomText(random, 3);
            breaker.setText(text);
            // The range and the count to subtract belong to the text before the edit, so both come
            // before replace(). The breaker then needs setText() again before the count to add is
            // taken.
            const TextRange recount = breaker.recountRangeForEdit({location, length});
            running -= breaker.wordCountForRange(recount);
            text.replace(location, length, replacement);
            breaker.setText(text);
            running += breaker.wordCountForRange({recount.location, recount.length - length + int(replacement.size())});
            const unsigned fresh = breaker.wordCount();
            if (running != fresh)
                QFAIL(qPrintable(QStringLiteral("after replacing (%1, %2) by the %3 characters \"").arg(location).arg(length).arg(replacement.size())
                                 + replacement + QStringLiteral("\": \"") + text + QStringLiteral("\", running ")
                                 + QString::number(running) + QStringLiteral(", fresh ") + QString::number(fresh)));
            // Keeps the text short, so that edits often fall near each other and near the ends.
            // The running count belongs to the old text and has to start afresh, after setText()
            // has handed over the new one.
            if (text.size() > 60)
                text = randomText(random, 40), breaker.setText(text), running = breaker.wordCount();
        }
    }
}

// Stretches between fixed boundaries, counted on their own, add up to the whole count.
void TestWordBoundaries::fixedBoundariesSplitTheCount()
{
    // The index names the gap before the character at that position: 1 is the gap between "a" and
    // the space.
    QVERIFY(isFixedWordBoundary(u"a b", 1));
    QVERIFY(!isFixedWordBoundary(u"a  b", 2));
    QVERIFY(isFixedWordBoundary(u"我。爱", 1));
    QVERIFY(!isFixedWordBoundary(u"1\uff0c000", 1)); // the fullwidth comma joins digits
    // Neither end of a text is reported as a fixed boundary, so code that splits a text has to add
    // the ends itself, as the loop below does for the last piece.
    QVERIFY(!isFixedWordBoundary(u" a", 0));
    QVERIFY(!isFixedWordBoundary(u"a ", 2));

    QRandomGenerator random(99);
    for (int round = 0; round < 2000; ++round) {
        const QString text = randomText(random, 40);
        unsigned sum = 0;
        int start = 0;
        for (int i = 1; i <= text.size(); ++i) {
            if (i == text.size() || isFixedWordBoundary(text, i)) {
                // The piece is counted as a text of its own and sees none of its neighbours. The
                // sum comes out right only if nothing across the boundary can affect the words on
                // either side.
                sum += qlry::wordCount(QStringView(text).mid(start, i - start));
                start = i;
            }
        }
        if (sum != qlry::wordCount(text))
            QFAIL(qPrintable(QStringLiteral("pieces of \"") + text + QStringLiteral("\" count ") + QString::number(sum)));
    }
}

void TestWordBoundaries::breakerIsReusedAcrossTextsAndThreads()
{
    // One breaker serves several texts in turn. After each setText() the results must come from
    // the new text alone, with no position or count left over from the one before.
    WordBreaker breaker;
    QVERIFY(breaker.usesIcu());
    const QString first = QStringLiteral("one two three");
    const QString second = QStringLiteral("four");
    breaker.setText(first);
    QCOMPARE(breaker.wordCount(), 3u);
    breaker.setText(second);
    QCOMPARE(breaker.wordCount(), 1u);
    QCOMPARE(breaker.nextWordBoundary(0, true), 4);
    QCOMPARE(breaker.text(), QStringView(second));

    // Each thread counts with its own iterator.
    QString longText;
    for (int i = 0; i < 2000; ++i)
        longText += QStringLiteral("Word’s e.g. 3.14 我爱北京 — ");
    const unsigned expected = qlry::wordCount(longText);
    std::vector<unsigned> counts(4);
    std::vector<std::thread> threads;
    // Each thread writes to its own element, and the vector has its full size before the first
    // thread starts, so the references stay valid. The text and the expected count are only read.
    for (unsigned &count : counts)
        threads.emplace_back([&] {
            // When both counts are right, the sum less the expected count is the expected count
            // again, so one number checks both paths.
            for (int i = 0; i < 5; ++i)
                count = qlry::wordCount(longText) + fullRangeCount(longText) - expected;
        });
    // All threads are joined before the first check, since a failed QCOMPARE returns from the
    // function and destroying a joinable thread ends the program.
    for (std::thread &thread : threads)
        thread.join();
    for (unsigned count : counts)
        QCOMPARE(count, expected);
}

// Without ICU a word is an unbroken run of letters and digits, so apostrophes and full stops
// always split. The text gives six words here, where the rules of the wordCount table would give
// four: don't, the supplementary pair, x and 3.14.
void TestWordBoundaries::alphanumericRunsWithoutIcu()
{
    WordBreaker breaker(WordBreaker::Segmentation::AlphanumericRuns);
    QVERIFY(!breaker.usesIcu());
    const QString text = QString::fromUcs4(U"don't \U0001D49C\U0001D4B7-x ... 3.14");
    breaker.setText(text);
    QCOMPARE(breaker.wordCount(), 6u); // don t 𝒜𝒷 x 3 14
    QCOMPARE(breaker.wordCountForRange({0, int(text.size())}), 6u);
    QCOMPARE(breaker.nextWordBoundary(0, true), 4);
    // The two supplementary letters fill 6 to 9 and the hyphen is at 10, so the next word, x,
    // begins at 11. The row below starts from 7, inside the first letter, and has to return to 6.
    QCOMPARE(breaker.nextWordBoundary(6, true), 11);
    QCOMPARE(breaker.nextWordBoundary(7, false), 6);
    QCOMPARE(breaker.nextWordBoundary(int(text.size()), false), int(text.size()) - 2);
}

void TestWordBoundaries::wordRanges_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("words");

    QTest::newRow("sentence") << QStringLiteral("Hello, world!") << QStringList{QStringLiteral("Hello"), QStringLiteral("world")};
    // Joining punctuation stays only between word characters. The last full stop of "U.S.A." and
    // the quotes and comma around "Don’t" are left out of the range, although the counting rules
    // see the same words.
    QTest::newRow("inside punctuation stays")
            << QStringLiteral("“Don’t,” U.S.A. 3.14 1,000 a.b.")
            << QStringList{QStringLiteral("Don’t"), QStringLiteral("U.S.A"), QStringLiteral("3.14"), QStringLiteral("1,000"),
                           QStringLiteral("a.b")};
    QTest::newRow("hyphen and dashes split") << QStringLiteral("well-known--word—end")
                                             << QStringList{QStringLiteral("well"), QStringLiteral("known"),
                                                            QStringLiteral("word"), QStringLiteral("end")};
    QTest::newRow("through the segmentation") << QStringLiteral("a_b c@d 我们 x́y")
                                              << QStringList{QStringLiteral("a_b"), QStringLiteral("c@d"),
                                                             QStringLiteral("我们"), QStringLiteral("x́y")};
    // Simple words and words with joiners alternate here; the ranges must still come out in text
    // order, each exactly once.
    QTest::newRow("fast words after others") << QStringLiteral("a_b then, c@d now.")
                                             << QStringList{QStringLiteral("a_b"), QStringLiteral("then"),
                                                            QStringLiteral("c@d"), QStringLiteral("now")};
}

void TestWordBoundaries::wordRanges()
{
    QFETCH(QString, text);
    QFETCH(QStringList, words);
    QStringList found;
    std::vector<TextRange> ranges;
    appendWordRanges(text, ranges);
    for (const TextRange &r : ranges)
        found.append(text.mid(r.location, r.length));
    QCOMPARE(found, words);
}

void TestWordBoundaries::wordRangesAreTheCountedOnes()
{
    // Marks belong here beside letters and numbers, because a mark on a space is enough to make a
    // word.
    auto isWordCharacter = [](char32_t c) { return QChar::isLetterOrNumber(c) || QChar::isMark(c); };
    auto holdsWordCharacter = [&](QStringView s) {
        // Goes by code points, as half of a surrogate pair would not be recognised as a letter.
        for (char32_t c : s.toUcs4())
            if (isWordCharacter(c))
                return true;
        return false;
    };
    QRandomGenerator random(1812);
    for (int round = 0; round < 3000; ++round) {
        const QString text = randomText(random, 40);
        // The stretches the count walks: each that holds a word begins where the word does.
        QVector<int> starts;
        // Steps from word start to word start. Text before the first word forms a stretch without
        // a word: "  -- leading" has the stretches 0 to 5 and 5 to the end, and only 5 is
        // recorded.
        for (int i = 0; i < text.size();) {
            const int j = nextWordBoundary(text, i, true);
            if (j == i)
                break;
            if (holdsWordCharacter(QStringView(text).mid(i, j - i)))
                starts.append(i);
            i = j;
        }
        QVector<std::pair<int, int>> words;
        std::vector<TextRange> ranges;
        appendWordRanges(text, ranges);
        for (const TextRange &r : ranges)
            words.append({r.location, r.end()});
        // Has to come before the loop, which uses one index for both lists.
        QCOMPARE(words.size(), starts.size());
        for (int k = 0; k < words.size(); ++k) {
            const auto [start, end] = words[k];
            QCOMPARE(start, starts[k]);
            // In "Hello, world!" the ranges are 0 to 5 and 7 to 12, which leaves ", " and "!" as
            // the gaps. A letter, number or mark in a gap would mean that a range stopped too
            // early.
            const int next = k + 1 < words.size() ? words[k + 1].first : int(text.size());
            QVERIFY(end > start && end <= next);
            // Nothing of the word is left out after it.
            QVERIFY2(!holdsWordCharacter(QStringView(text).mid(end, next - end)), qPrintable(text));
        }
    }
}

// The test needs an application object but no GUI. The moc output is included below because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestWordBoundaries)
#include "tst_wordboundaries.moc"
