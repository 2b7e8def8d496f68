/*
 * Runs the commands for quotes, letter case, text status and paste-and-count on a word-counting
 * text storage, then checks the text, its attributes and the undo stack. Many data rows mark the
 * selection with two bars, which parseSelection turns into a plain string and a range. Commands
 * with different signatures are wrapped in one Command type, so that a single test can take them
 * through undo and redo. Observers and listeners count what an edit sends out, to show that it is
 * announced once or not at all.
 */
#include "model/text/zwwordcountingtextstorage.h"
#include "model/textutilities/qlrypasteandcount.h"
#include "model/textutilities/qlryquoteconversion.h"
#include "model/textutilities/qlrytextcase.h"
#include "model/textutilities/qlrytextchange.h"
#include "model/textutilities/qlrytextstatusmarks.h"

#include "platform/log.h"
#include "platform/notificationcenter.h"
#include "platform/undomanager.h"

#include <QTest>

#include <functional>

using namespace qlry;

// Lets a TextRange be a column of the data tables below.
Q_DECLARE_METATYPE(qlry::TextRange)

namespace {

// "before|selected|after": the text without the bars, and the range between them.
std::pair<QString, TextRange> parseSelection(const QString &marked)
{
    // A row needs exactly two bars: a missing one leaves an offset of -1, and a third would stay
    // in the text.
    const qsizetype first = marked.indexOf(QLatin1Char('|'));
    const qsizetype second = marked.indexOf(QLatin1Char('|'), first + 1);
    QString text = marked;
    // The later bar goes first, since removing the earlier one would shift it. For "A |b| c" the
    // bars are at 2 and 4, which gives "A b c" and the range {2, 1}.
    text.remove(second, 1);
    text.remove(first, 1);
    return {text, TextRange{int(first), int(second - first - 1)}};
}

const Attributes italic{{TextAttribute::Obliqueness, Value(0.2)}};
// A mark that is easy to find again: it shows which characters a command carried the attributes
// over to.
const Attributes draft{{QLRYtextStatusAttribute, Value(QStringLiteral("Draft"))}};

// The text with a second run of attributes from the middle on, so that each command meets a
// run boundary and must keep it where it was.
std::shared_ptr<ZWWordCountingTextStorage> storageWithRuns(const QString &text)
{
    // With an odd length the plain half is the shorter one: 11 characters give runs of 5 and 6.
    AttributedString s(text.left(text.size() / 2));
    s.append(text.mid(text.size() / 2), italic);
    return ZWWordCountingTextStorage::make(s);
}

// Reduces a text to the lengths of its runs. Equal lists before and after a command mean that no
// boundary moved and no run was split or joined.
QVector<int> runLengths(const AttributedString &text)
{
    QVector<int> lengths;
    for (const AttributedString::Run &run : text.runs())
        lengths.append(run.length);
    return lengths;
}

// Counts the statistics notifications of one storage and adds up the change in words they report.
// The observer captures this, so the object has to stay at its address while it is observing.
struct StatisticsCount
{
    explicit StatisticsCount(const Object *storage)
        : token(NotificationCenter::defaultCenter().addObserver(
                  ZWTextStorageStatisticsDidChangeNotification, storage, [this](const Notification &n) {
                      ++count;
                      // The cast relies on the observer being bound to the storage given to the
                      // constructor, which the tests create as a ZWWordCountingTextStorage.
                      auto *s = static_cast<const ZWWordCountingTextStorage *>(n.object);
                      // Both counts are widened to a signed type before the subtraction, so that
                      // going from 6 words to 3 adds -3.
                      words += qint64(s->wordCount()) - qint64(s->previousWordCount());
                  }))
    {}
    int count = 0;
    qint64 words = 0;
    // Declared last, so that the counters are initialised before the observer is registered and
    // are still there while the token is destroyed.
    NotificationToken token;
};

using Command = std::function<bool(const std::shared_ptr<ZWWordCountingTextStorage> &, TextRange, UndoManager *)>;

// Binds the mode, the one argument of convertRange that Command has no place for.
Command caseCommand(QLRYtextCase::Case mode)
{
    return [mode](const auto &storage, TextRange range, UndoManager *undo) {
        return QLRYtextCase::convertRange(storage, range, mode, undo);
    };
}

// The status is captured by value, because the command runs after the caller's string may be gone.
Command statusCommand(const QString &status)
{
    return [status](const auto &storage, TextRange range, UndoManager *undo) {
        return QLRYtextStatusMarks::setTextStatusForRange(storage, status, range, undo);
    };
}

} // namespace

class TestTextUtilities : public QObject
{
    Q_OBJECT

private slots:
    void quoteConversionInContext_data();
    void quoteConversionInContext();
    void caseConversion_data();
    void caseConversion();
    void textStatusSetAndClear_data();
    void textStatusSetAndClear();
    void pasteAndCountPerUnit_data();
    void pasteAndCountPerUnit();
    void undoRestoresTheExactOriginal_data();
    void undoRestoresTheExactOriginal();
    void undoLeavesTextChangedSinceAlone();
    void eachCommandIsAStepOfItsOwn();
};

void TestTextUtilities::quoteConversionInContext_data()
{
    QTest::addColumn<QString>("marked");
    QTest::addColumn<bool>("smart");
    QTest::addColumn<QString>("expected");

    QTest::newRow("a quoted word mid-chapter, nowhere else")
            << QStringLiteral("He said \"no\" and |then \"yes\" twice| and \"maybe\".") << true
            << QStringLiteral("He said \"no\" and then “yes” twice and \"maybe\".");
    // The character before the selection decides the direction of its first quote, although it
    // lies outside the range. The space opens the quote here; the letter e closes it in the next
    // row.
    QTest::newRow("selection starting after a space opens")
            << QStringLiteral("She said |\"Go|.") << true << QStringLiteral("She said “Go.");
    QTest::newRow("selection starting after a letter closes")
            << QStringLiteral("gone|\" she said|") << true << QStringLiteral("gone” she said");
    // With no character before it, the first quote opens.
    QTest::newRow("at the start of the text") << QStringLiteral("|\"Hi,\" he said.|") << true
                                              << QStringLiteral("“Hi,” he said.");
    QTest::newRow("after a line break") << QStringLiteral("End.\n|'Begin'|") << true << QStringLiteral("End.\n‘Begin’");
    // The quote after "dogs" has a space behind it but still closes, as it follows a letter.
    QTest::newRow("apostrophes close") << QStringLiteral("|don't, the dogs' bowls|") << true
                                       << QStringLiteral("don’t, the dogs’ bowls");
    // The single quote follows a double quote of the same selection that has just become an
    // opening one, so it opens too. The later quotes follow a comma and a full stop and close.
    QTest::newRow("nested quotes open inside the selection")
            << QStringLiteral("|\"'Run,' he said.\"|") << true << QStringLiteral("“‘Run,’ he said.”");
    // The opening quote before the selection has the effect of a space: the first straight quote
    // opens, and the one after the letter d closes.
    QTest::newRow("a single quote after a typographic double opening opens")
            << QStringLiteral("“|'quoted'|”") << true << QStringLiteral("“‘quoted’”");
    QTest::newRow("a double quote after a typographic single opening opens")
            << QStringLiteral("‘|\"a\"|’") << true << QStringLiteral("‘“a”’");
    QTest::newRow("typographic quotes stay as they are")
            << QStringLiteral("|“one” and \"two\"|") << true << QStringLiteral("“one” and “two”");
    // The same typographic character serves as closing quote and as apostrophe, and both turn into
    // the straight one.
    QTest::newRow("both kinds made straight")
            << QStringLiteral("|‘a’ “b” don’t|") << false << QStringLiteral("'a' \"b\" don't");
    QTest::newRow("straight only inside the selection")
            << QStringLiteral("“x” |“y”| “z”") << false << QStringLiteral("“x” \"y\" “z”");
}

void TestTextUtilities::quoteConversionInContext()
{
    QFETCH(QString, marked);
    QFETCH(bool, smart);
    QFETCH(QString, expected);
    const auto [text, range] = parseSelection(marked);
    // The run boundary falls in the middle of the whole text, not of the selection, so the rows
    // place it differently in relation to the converted quotes.
    const auto storage = storageWithRuns(text);
    const AttributedString before = storage->attributedString();
    UndoManager undo;

    const bool changed = smart ? QLRYquoteConversion::convertRangeToSmartQuotes(storage, range, &undo)
                               : QLRYquoteConversion::convertRangeToStraightQuotes(storage, range, &undo);
    QVERIFY(changed);
    QCOMPARE(storage->string(), expected);
    // Quotes are changed one for one: every other character keeps its attributes.
    QCOMPARE(runLengths(storage->attributedString()), runLengths(before));
    QCOMPARE(undo.undoActionName(), smart ? QStringLiteral("Convert to Smart Quotes")
                                          : QStringLiteral("Convert to Straight Quotes"));

    // Converting again changes nothing and adds no step.
    const bool again = smart ? QLRYquoteConversion::convertRangeToSmartQuotes(storage, range, &undo)
                             : QLRYquoteConversion::convertRangeToStraightQuotes(storage, range, &undo);
    QVERIFY(!again);
    QCOMPARE(undo.undoCount(), 1);
}

void TestTextUtilities::caseConversion_data()
{
    QTest::addColumn<QString>("marked");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("expected");

    // The mode travels through the table as an int and is cast back to the enum in
    // caseConversion().
    const int upper = int(QLRYtextCase::Case::Upper), lower = int(QLRYtextCase::Case::Lower),
              title = int(QLRYtextCase::Case::Title);
    QTest::newRow("upper") << QStringLiteral("say |hello World| now") << upper << QStringLiteral("say HELLO WORLD now");
    // Six characters become seven, so this row shows whether the command copes with a range that
    // grows.
    QTest::newRow("upper lengthens ß") << QStringLiteral("|Straße|") << upper << QStringLiteral("STRASSE");
    QTest::newRow("lower") << QStringLiteral("|ÉCOLE Rue|") << lower << QStringLiteral("école rue");
    // The s after the apostrophe stays small: an apostrophe inside a word does not start a new
    // one.
    QTest::newRow("title") << QStringLiteral("|the QUICK brown fox's tail|") << title
                           << QStringLiteral("The Quick Brown Fox's Tail");
    // The hyphen does start a new word, giving two capitals in "Well-Known", while "3rd" begins
    // with a digit and its letters stay small.
    QTest::newRow("title by the word rule") << QStringLiteral("|a well-known “fact” 3rd|") << title
                                            << QStringLiteral("A Well-Known “Fact” 3rd");
    // "THING" becomes lower case without a capital, because its word begins before the range with
    // "some". "else" begins inside the range and gets one.
    QTest::newRow("title inside a word leaves its start alone")
            << QStringLiteral("some|THING else|") << title << QStringLiteral("something Else");
}

void TestTextUtilities::caseConversion()
{
    QFETCH(QString, marked);
    QFETCH(int, mode);
    QFETCH(QString, expected);
    const auto [text, range] = parseSelection(marked);
    // Draft lies on exactly the selected characters, with plain text around them, so the extent of
    // that run after the conversion shows where the attributes went.
    AttributedString styled(text.left(range.location));
    styled.append(text.mid(range.location, range.length), draft);
    styled.append(text.mid(range.end()), {});
    const auto storage = ZWWordCountingTextStorage::make(styled);
    UndoManager undo;

    QVERIFY(QLRYtextCase::convertRange(storage, range, QLRYtextCase::Case(mode), &undo));
    QCOMPARE(storage->string(), expected);
    // The converted characters, however many, carry the range's attributes and nothing else does.
    const int converted = int(expected.size() - text.size()) + range.length;
    TextRange run;
    // run receives the extent of the attributes found at this index. It would differ if a
    // converted character lost the mark or a neighbour gained it.
    const Attributes inside = storage->storedAttributesAtIndex(range.location, &run);
    QCOMPARE(inside.value(QLRYtextStatusAttribute).toString(), QStringLiteral("Draft"));
    QCOMPARE(run, (TextRange{range.location, converted}));
    QCOMPARE(undo.undoActionName(), QLRYtextCase::actionName(QLRYtextCase::Case(mode)));
    // An empty range changes nothing.
    QVERIFY(!QLRYtextCase::convertRange(storage, TextRange{range.location, 0}, QLRYtextCase::Case(mode), &undo));
    QCOMPARE(undo.undoCount(), 1);
}

void TestTextUtilities::textStatusSetAndClear_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<TextRange>("range");
    // Per character: the first letter of its status or '.', and 'b' where a background colour is stored.
    QTest::addColumn<QString>("statuses");
    QTest::addColumn<QString>("backgrounds");

    // The text is "abcdefghij" with "cdef" marked Draft over a stored background colour.
    const QString unchanged = QStringLiteral("..DDDD....");
    const QString colour = QStringLiteral("..bbbb....");
    const QString none = QStringLiteral("..........");
    // The range covers b, c and d. The b gains a status but no colour, and c and d keep theirs:
    // setting a status leaves backgrounds alone, while clearing one removes them.
    QTest::newRow("set") << QStringLiteral("Revised") << TextRange{1, 3} << QStringLiteral(".RRRDD....") << colour;
    QTest::newRow("set over the end of a mark") << QStringLiteral("Revised") << TextRange{4, 4}
                                                << QStringLiteral("..DDRRRR..") << colour;
    QTest::newRow("None clears mark and colour") << QStringLiteral("None") << TextRange{0, 10} << none << none;
    // Clears d and e, so the mark is split and c and f keep both status and colour.
    QTest::newRow("No Value clears") << QStringLiteral("No Value") << TextRange{3, 2} << QStringLiteral("..D..D....")
                                     << QStringLiteral("..b..b....");
    QTest::newRow("the empty name clears") << QString() << TextRange{2, 4} << none << none;
    QTest::newRow("an empty range does nothing") << QStringLiteral("Revised") << TextRange{1, 0} << unchanged << colour;
    // The range would end at 11 in a text of 10 characters. It is refused as a whole, not cut down
    // to the part that fits.
    QTest::newRow("past the end does nothing") << QStringLiteral("None") << TextRange{5, 6} << unchanged << colour;
    // The length is not zero here, so a check for an empty range would not catch this one.
    QTest::newRow("not found does nothing") << QStringLiteral("None") << TextRange{TextRange::NotFound, 2} << unchanged
                                            << colour;
}

void TestTextUtilities::textStatusSetAndClear()
{
    QFETCH(QString, status);
    QFETCH(TextRange, range);
    QFETCH(QString, statuses);
    QFETCH(QString, backgrounds);
    AttributedString text(QStringLiteral("ab"));
    text.append(QStringLiteral("cdef"), {{QLRYtextStatusAttribute, Value(QStringLiteral("Draft"))},
                                        {TextAttribute::BackgroundColor, Value(QColor(Qt::yellow))}});
    text.append(QStringLiteral("ghij"), {});
    const auto storage = ZWWordCountingTextStorage::make(text);
    // Created after the storage is filled, so that it counts just what the command causes.
    const StatisticsCount statistics(storage.get());
    UndoManager undo;

    const bool changed = QLRYtextStatusMarks::setTextStatusForRange(storage, status, range, &undo);
    QString shownStatuses, shownBackgrounds;
    // Draws the stored attributes as two strings with one letter per character, so that a failure
    // shows at which position a mark is wrong.
    for (int i = 0; i < storage->length(); ++i) {
        const Attributes a = storage->storedAttributesAtIndex(i);
        const QString s = a.value(QLRYtextStatusAttribute).toString();
        // A character without a status yields an empty string, which is drawn as a dot; at(0)
        // needs at least one character.
        shownStatuses += s.isEmpty() ? QChar(u'.') : s.at(0);
        shownBackgrounds += a.contains(TextAttribute::BackgroundColor) ? QChar(u'b') : QChar(u'.');
    }
    QCOMPARE(shownStatuses, statuses);
    QCOMPARE(shownBackgrounds, backgrounds);
    // No row puts Draft over Draft, so the command reports a change exactly when the picture of
    // the statuses differs from the starting one.
    QCOMPARE(changed, statuses != QStringLiteral("..DDDD...."));
    QCOMPARE(undo.undoCount(), changed ? 1 : 0);
    // Marks are attributes: no word is counted and no statistics are posted.
    QCOMPARE(statistics.count, 0);
}

void TestTextUtilities::pasteAndCountPerUnit_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("marked");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<bool>("pastes");
    QTest::addColumn<qint64>("amount");

    const QString ten = QStringLiteral("one two three four five six seven eight nine ten");
    // The paste lands between two spaces, so no pasted word joins a neighbour and the count rises
    // by the full ten.
    QTest::newRow("words: ten words between two spaces") << QStringLiteral("Words") << QStringLiteral("Start ||  end.")
                                                          << ten << true << qint64(10);
    // The amount is the net change, not the size of the paste: four words go and one comes, which
    // makes -3.
    QTest::newRow("words: replacing a longer selection") << QStringLiteral("Words")
                                                         << QStringLiteral("A |b c d e| f") << QStringLiteral("x") << true
                                                         << qint64(-3);
    // Nothing is selected, so the amount is the full 48 characters of the pasted text.
    QTest::newRow("pages: the characters") << QStringLiteral("Pages") << QStringLiteral("Start ||  end.") << ten << true
                                           << qint64(ten.size());
    // For this unit the command refuses to paste, so text, statistics and undo stack must stay
    // untouched.
    QTest::newRow("minutes: nothing at all") << QStringLiteral("Minutes") << QStringLiteral("Start ||  end.") << ten
                                             << false << qint64(0);
    // An empty paste must not delete the selected x.
    QTest::newRow("nothing to paste") << QStringLiteral("Words") << QStringLiteral("Start |x| end.") << QString()
                                      << false << qint64(0);
}

void TestTextUtilities::pasteAndCountPerUnit()
{
    QFETCH(QString, unit);
    QFETCH(QString, marked);
    QFETCH(QString, pasted);
    QFETCH(bool, pastes);
    QFETCH(qint64, amount);
    const auto [text, range] = parseSelection(marked);
    const auto storage = ZWWordCountingTextStorage::make(AttributedString(text));
    const StatisticsCount statistics(storage.get());
    int edits = 0;
    int changeInLength = 0;
    // The lambda holds references to the two counters, which are declared before the listener and
    // so outlive it.
    FunctionTextStorageListener listener([&](TextStorage &, const TextStorageEdit &edit) {
        ++edits;
        changeInLength += edit.changeInLength;
    });
    storage->addListener(&listener);
    UndoManager undo;

    const QLRYpasteAndCount::Result result = QLRYpasteAndCount::pasteAndCount(storage, range, pasted, unit, &undo);
    QCOMPARE(result.pasted, pastes);
    QCOMPARE(result.amount, amount);
    // A refused paste makes no edit, so the checks further down do not apply to it.
    if (!pastes) {
        QCOMPARE(storage->string(), text);
        QCOMPARE(statistics.count, 0);
        QCOMPARE(undo.undoCount(), 0);
        return;
    }
    // The expected text is built on a copy, since QString::replace changes the string it is called
    // on.
    QCOMPARE(storage->string(), QString(text).replace(range.location, range.length, pasted));
    // The range returned covers the new text, not the old selection, whose length may differ.
    QCOMPARE(result.range, (TextRange{range.location, int(pasted.size())}));
    // One edit, so the meter hears of it once: through the statistics in words, through the
    // edit's change in length in pages.
    QCOMPARE(edits, 1);
    QCOMPARE(statistics.count, 1);
    // Replacing "b c d e" by "x" takes the text from 6 words to 3, so the notification must add up
    // to the same -3 as the result.
    if (unit == QLatin1String("Words"))
        QCOMPARE(statistics.words, amount);
    else
        QCOMPARE(qint64(changeInLength), amount);
    QCOMPARE(undo.undoActionName(), QStringLiteral("Paste and Count"));
}

void TestTextUtilities::undoRestoresTheExactOriginal_data()
{
    QTest::addColumn<Command>("command");
    QTest::addColumn<TextRange>("range");

    using namespace QLRYquoteConversion;
    // The ranges are offsets into the 59 characters built in undoRestoresTheExactOriginal(), where
    // the runs start at 0, 10 and 41. {0, 40} crosses the first boundary and takes in the straight
    // quotes of the second run. The functions are wrapped in Command because a value must have the
    // exact type of its column.
    QTest::newRow("smart quotes") << Command(convertRangeToSmartQuotes) << TextRange{0, 40};
    QTest::newRow("straight quotes") << Command(convertRangeToStraightQuotes) << TextRange{0, 40};
    QTest::newRow("upper case") << caseCommand(QLRYtextCase::Case::Upper) << TextRange{3, 30};
    QTest::newRow("lower case") << caseCommand(QLRYtextCase::Case::Lower) << TextRange{3, 30};
    QTest::newRow("title case") << caseCommand(QLRYtextCase::Case::Title) << TextRange{0, 40};
    QTest::newRow("status set") << statusCommand(QStringLiteral("Revised")) << TextRange{5, 20};
    QTest::newRow("status cleared") << statusCommand(QStringLiteral("None")) << TextRange{0, 40};
    // Reduces the result to its pasted flag to fit Command. The range starts on the run boundary
    // at 10 and ends inside the word "straight", so the undo has to put back a broken word along
    // with its Draft mark.
    QTest::newRow("paste and count") << Command([](const auto &storage, TextRange range, UndoManager *undo) {
        return QLRYpasteAndCount::pasteAndCount(storage, range, QStringLiteral("pasted words"),
                                                QStringLiteral("Words"), undo).pasted;
    }) << TextRange{10, 12};
}

void TestTextUtilities::undoRestoresTheExactOriginal()
{
    QFETCH(Command, command);
    QFETCH(TextRange, range);
    // Typographic and straight quotes, a straße, mixed case and three runs, one of them marked.
    AttributedString text(QStringLiteral("“Already” "));
    text.append(QStringLiteral("and \"straight\" STRAßE 'quotes' "), draft);
    text.append(QStringLiteral("with ‘Mixed’ Case."), italic);
    const auto storage = ZWWordCountingTextStorage::make(text);
    // Kept so that the undo is checked against the storage's running word count as well as its
    // text.
    const quint32 words = storage->wordCount();
    UndoManager undo;

    QVERIFY(command(storage, range, &undo));
    const AttributedString after = storage->attributedString();
    // Without a real change, the comparisons after the undo would hold for a command that did
    // nothing.
    QVERIFY(after != text);
    QCOMPARE(undo.undoCount(), 1);

    // Comparing attributed strings covers runs as well as characters. In upper case STRAßE has
    // grown to STRASSE, so here the undo must also shorten the text.
    undo.undo();
    QCOMPARE(storage->attributedString(), text);
    QCOMPARE(storage->wordCount(), words);
    QVERIFY(undo.canRedo());
    undo.redo();
    QCOMPARE(storage->attributedString(), after);
    // The second undo shows that redo has registered its own way back, and that it restores the
    // original just as exactly.
    undo.undo();
    QCOMPARE(storage->attributedString(), text);
}

void TestTextUtilities::undoLeavesTextChangedSinceAlone()
{
    const auto storage = ZWWordCountingTextStorage::make(AttributedString(QStringLiteral("make it loud")));
    UndoManager undo;
    // "loud" starts at 8, after "make it ", and becomes "LOUD".
    QVERIFY(QLRYtextCase::convertRange(storage, TextRange{8, 4}, QLRYtextCase::Case::Upper, &undo));
    // An edit the undo manager does not know of, inside the converted range.
    storage->replaceCharactersInRange(TextRange{9, 1}, QStringLiteral("X"));
    // Starts after the conversion and the foreign edit, so that the one line counted below comes
    // from the undo.
    LogCapture log;
    undo.undo();
    // The undo finds "LXUD" where it left "LOUD". It leaves the newer text as it is and logs the
    // name of the action, where restoring "loud" would have wiped out the X.
    QCOMPARE(storage->string(), QStringLiteral("make it LXUD"));
    QCOMPARE(log.lines().size(), 1);
    QVERIFY(log.lines().first().contains(QStringLiteral("Make Upper Case")));
}

void TestTextUtilities::eachCommandIsAStepOfItsOwn()
{
    const auto storage = ZWWordCountingTextStorage::make(AttributedString(QStringLiteral("\"loud\" words")));
    UndoManager undo;
    // Something else registered in the same turn of the event loop.
    undo.registerUndo([] {});
    QVERIFY(QLRYquoteConversion::convertRangeToSmartQuotes(storage, TextRange{0, 6}, &undo));
    QVERIFY(QLRYtextCase::convertRange(storage, TextRange{0, 12}, QLRYtextCase::Case::Upper, &undo));
    // Nothing returns to the event loop between the registrations, yet the empty step, the quotes
    // and the case must count as three and not be gathered into one.
    QCOMPARE(undo.undoCount(), 3);
    QCOMPARE(undo.undoActionName(), QStringLiteral("Make Upper Case"));
    // Takes back the capitals alone; the typographic quotes of the earlier command must survive
    // until the next undo.
    undo.undo();
    QCOMPARE(storage->string(), QStringLiteral("“loud” words"));
    QCOMPARE(undo.undoActionName(), QStringLiteral("Convert to Smart Quotes"));
    undo.undo();
    QCOMPARE(storage->string(), QStringLiteral("\"loud\" words"));
}

QTEST_GUILESS_MAIN(TestTextUtilities)
#include "tst_textutilities.moc"
