/*
 * Checks the table of word frequencies: which spellings count as one word, how entries are
 * ordered, how texts add up, and how the next occurrence of a word is found. Short texts are
 * compared with tables written by hand, in the form that table() produces. Longer texts are
 * generated in loops, so their counts can be worked out. Totals are also held against the sum of
 * the entries, the general word count and a count made text by text.
 */
#include "model/textutilities/qlrywordfrequency.h"

#include "platform/text/wordboundaries.h"

#include <QTest>

using qlry::TextRange;
using Entry = QLRYwordFrequency::Entry;

// Needed for the column of expected ranges in findWord_data().
Q_DECLARE_METATYPE(qlry::TextRange)

namespace {

// Gives one row per entry, as word, tab and count, in the order of entries(). Comparing rows
// therefore also checks the sorting: higher counts first, equal counts by word.
QStringList table(const QLRYwordFrequency &frequency)
{
    QStringList rows;
    for (const Entry &e : frequency.entries())
        rows.append(e.word + QLatin1Char('\t') + QString::number(e.frequency));
    return rows;
}

} // namespace

class TestWordFrequency : public QObject
{
    Q_OBJECT

private slots:
    void smallTextByHand();
    void edgeCases_data();
    void edgeCases();
    void frequenciesAddUpToTheWordCount();
    void manyDistinctWords();
    void manyTextsOnThePool();
    void findWord_data();
    void findWord();
};

void TestWordFrequency::smallTextByHand()
{
    // Counted by hand: the 4, a 3, cat 2, sat 2, and one each of the rest, across two texts.
    QLRYwordFrequency frequency;
    frequency.addText(QStringLiteral("The cat sat on the mat. A cat, a hat — and THE bat!"));
    // A further call adds to the counts of the first text. The typographic apostrophe of "dog’s"
    // is stored as a straight one, and the word stays separate from "dog".
    frequency.addText(QStringLiteral("“A dog sat,” the dog’s owner said."));
    QCOMPARE(table(frequency), (QStringList{
                                       QStringLiteral("the\t4"), QStringLiteral("a\t3"), QStringLiteral("cat\t2"),
                                       QStringLiteral("sat\t2"), QStringLiteral("and\t1"), QStringLiteral("bat\t1"),
                                       QStringLiteral("dog\t1"), QStringLiteral("dog's\t1"), QStringLiteral("hat\t1"),
                                       QStringLiteral("mat\t1"), QStringLiteral("on\t1"), QStringLiteral("owner\t1"),
                                       QStringLiteral("said\t1")}));
    // 4 + 3 + 2 + 2 and nine single words make 20 in total; the four repeated words and the nine
    // make 13 distinct ones.
    QCOMPARE(frequency.totalWordCount(), quint64(20));
    QCOMPARE(frequency.distinctWordCount(), 13);
}

void TestWordFrequency::edgeCases_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("The the THE.") << QStringLiteral("The the THE.") << QStringList{QStringLiteral("the\t3")};
    QTest::newRow("only punctuation and spaces") << QStringLiteral(" -- ... !? * “ ” ") << QStringList();
    QTest::newRow("dashes around a word") << QStringLiteral("--word-- —word—")
                                          << QStringList{QStringLiteral("word\t2")};
    // Full stops inside the abbreviation stay and the last one is dropped, so the entry is
    // "u.s.a".
    QTest::newRow("apostrophes and abbreviations stay, either apostrophe")
            << QStringLiteral("Don't DON’T U.S.A. u.s.a.")
            << QStringList{QStringLiteral("don't\t2"), QStringLiteral("u.s.a\t2")};
    // The point inside "3.14" stays as well, and among words counted once digits sort before
    // letters.
    QTest::newRow("digits are words") << QStringLiteral("1984 and 1984, 3.14")
                                      << QStringList{QStringLiteral("1984\t2"), QStringLiteral("3.14\t1"),
                                                     QStringLiteral("and\t1")};
    // "imagined" and "imagining" share a long beginning and must stay apart. The last "imagined"
    // ends exactly where the text does.
    QTest::newRow("short, long and near the end alike")
            << QStringLiteral("Imagined IMAGINED imagining, Imagining; ab AB imagined")
            << QStringList{QStringLiteral("imagined\t3"), QStringLiteral("ab\t2"), QStringLiteral("imagining\t2")};
    QTest::newRow("accents fold to lower case") << QStringLiteral("École école ÉCOLE")
                                                << QStringList{QStringLiteral("école\t3")};
}

void TestWordFrequency::edgeCases()
{
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    QLRYwordFrequency frequency;
    frequency.addText(text);
    QCOMPARE(table(frequency), expected);
}

void TestWordFrequency::frequenciesAddUpToTheWordCount()
{
    // Latin prose goes the fast way, the rest through the segmentation of every word count.
    const QString text = QStringLiteral("Hello, world! 我们在北京。 Ünïcödé wörds and emoji \U0001F600 here; "
                                        "a_b c@d 5:30 x.y. ‘quoted’ แมวกินปลา \u05e9\u05dc\u05d5\u05dd.");
    QLRYwordFrequency frequency;
    frequency.addText(text);
    // Both ways of counting must agree on what a word is, or the table and the word count would
    // contradict each other for the same text.
    QCOMPARE(frequency.totalWordCount(), quint64(qlry::wordCount(text)));
    quint64 sum = 0;
    for (const Entry &e : frequency.entries())
        sum += e.frequency;
    // Checked as well as the total, which could be right while an entry was lost or counted twice.
    QCOMPARE(sum, frequency.totalWordCount());
}

void TestWordFrequency::manyDistinctWords()
{
    // Enough words for the table to grow several times.
    QString text;
    for (int i = 0; i < 20000; ++i)
        text += QStringLiteral("w%1 common ").arg(i);
    QLRYwordFrequency frequency;
    frequency.addText(text);
    // The 20,000 numbered words and "common".
    QCOMPARE(frequency.distinctWordCount(), 20001);
    const std::vector<Entry> entries = frequency.entries();
    QCOMPARE(entries.front(), (Entry{QStringLiteral("common"), 20000}));
    QCOMPARE(entries[1], (Entry{QStringLiteral("w0"), 1}));
    // Equal counts are sorted as text and not as numbers, so "w9999" comes after "w19999" and is
    // last.
    QCOMPARE(entries.back(), (Entry{QStringLiteral("w9999"), 1}));
}

void TestWordFrequency::manyTextsOnThePool()
{
    // Long enough together to be counted on several threads and added up.
    QStringList texts;
    for (int t = 0; t < 40; ++t) {
        QString text;
        // The number of distinct words depends on t, so the texts share some words and not others.
        // Adding up partial tables must both raise existing counts and insert new words.
        for (int i = 0; i < 1500; ++i)
            text += QStringLiteral("Word%1 shared%2 “Quoted” extraordinarily, ").arg(i % (t + 7)).arg(t % 3);
        texts.append(text);
    }
    QLRYwordFrequency pooled;
    // The list holds views and no copies, so the strings in texts must stay alive and unchanged
    // during the call.
    pooled.addTexts(QList<QStringView>(texts.begin(), texts.end()));
    QLRYwordFrequency oneByOne;
    for (const QString &text : texts)
        oneByOne.addText(text);
    QCOMPARE(pooled.totalWordCount(), oneByOne.totalWordCount());
    QCOMPARE(pooled.distinctWordCount(), oneByOne.distinctWordCount());
    QVERIFY(pooled.entries() == oneByOne.entries());
    // 40 texts with 1,500 rounds each give 60,000. "quoted" occurs as often and comes later in the
    // alphabet.
    QCOMPARE(pooled.entries().front(), (Entry{QStringLiteral("extraordinarily"), 60000}));
}

void TestWordFrequency::findWord_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<int>("from");
    QTest::addColumn<TextRange>("expected");

    // "The cat, the Cattle and THE cat."
    QTest::newRow("first") << QStringLiteral("the") << 0 << TextRange{0, 3};
    // Position 1 lies inside the first "The", which no longer counts, so the search goes on to the
    // word at 9.
    QTest::newRow("the next one, any case") << QStringLiteral("the") << 1 << TextRange{9, 3};
    // Skips "Cattle" at 13, which merely begins with the word, and stops at 28.
    QTest::newRow("whole words only") << QStringLiteral("cat") << 6 << TextRange{28, 3};
    // The last "cat" starts at 28, before the starting position, so the search begins again at the
    // front and finds the one at 4.
    QTest::newRow("wraps around") << QStringLiteral("cat") << 29 << TextRange{4, 3};
    QTest::newRow("not there") << QStringLiteral("dog") << 0 << TextRange{TextRange::NotFound, 0};
}

void TestWordFrequency::findWord()
{
    QFETCH(QString, word);
    QFETCH(int, from);
    QFETCH(TextRange, expected);
    // The offsets in the rows count on this exact sentence; changing it means working them out
    // again.
    QCOMPARE(QLRYwordFrequency::findWord(QStringLiteral("The cat, the Cattle and THE cat."), word, from), expected);
}

QTEST_GUILESS_MAIN(TestWordFrequency)
#include "tst_wordfrequency.moc"
