/*
 * Checks how clichés are found in text, first with small pattern lists written into the tests and
 * last with the list shipped in the resources. Two of the tests turn matches back into the words
 * they cover through found(), so that a failure shows text and not offsets. Ranges are compared
 * directly where merging matters, because findAll reports overlapping matches separately while
 * highlightRanges joins them. The last test reads the source list from disk and needs
 * QUILLORY_SOURCE_DIR to be set.
 */
#include "model/textutilities/qlryclichematcher.h"

#include <QFile>
#include <QTest>

using qlry::TextRange;

Q_DECLARE_METATYPE(qlry::TextRange)

namespace {

// Keeps the order in which findAll returns the ranges, so the expected lists fix that order as
// well as the matches themselves.
QStringList found(const QLRYclicheMatcher &matcher, const QString &text)
{
    QStringList out;
    for (const TextRange &r : matcher.findAll(text))
        out.append(text.mid(r.location, r.length));
    return out;
}

} // namespace

class TestClicheMatcher : public QObject
{
    Q_OBJECT

private slots:
    void matches_data();
    void matches();
    void touchingClichesAreBothHighlighted();
    void listFormat();
    void shippedList();
};

void TestClicheMatcher::matches_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("case-insensitive") << QStringLiteral("At The End Of The Day, we left.")
                                      << QStringList{QStringLiteral("At The End Of The Day")};
    // The three near misses lack the space of "tip top", run on after "flies", and have letters
    // before "time".
    QTest::newRow("whole words only") << QStringLiteral("in tiptop shape; time fliesy; overtime flies")
                                      << QStringList();
    QTest::newRow("punctuation around is fine") << QStringLiteral("(time flies!)") << QStringList{QStringLiteral("time flies")};
    // The pattern has one plain space, but the match keeps the text's own white space, so the
    // expected strings contain the tab and the no-break space.
    QTest::newRow("runs of spaces and a no-break space") << QStringLiteral("time  \t flies, time\u00a0flies")
                                                         << QStringList{QStringLiteral("time  \t flies"),
                                                                        QStringLiteral("time\u00a0flies")};
    // The pattern in matches() is written with a straight apostrophe.
    QTest::newRow("typographic apostrophe") << QStringLiteral("a stone’s throw away")
                                            << QStringList{QStringLiteral("a stone’s throw away")};
    QTest::newRow("not across a line break") << QStringLiteral("time\nflies") << QStringList();
    // Both matches end at the same character; the longer starts at 0 and the shorter at 5, which
    // gives the order here.
    QTest::newRow("overlapping clichés of the list")
            << QStringLiteral("only time will tell")
            << QStringList{QStringLiteral("only time will tell"), QStringLiteral("time will tell")};
    QTest::newRow("every occurrence") << QStringLiteral("Time flies. Time flies.")
                                      << QStringList{QStringLiteral("Time flies"), QStringLiteral("Time flies")};
}

void TestClicheMatcher::matches()
{
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    // "time will tell" stands before "only time will tell" here, yet comes after it in the
    // expected result: the order follows the text, not this list.
    const QLRYclicheMatcher matcher({QStringLiteral("at the end of the day"), QStringLiteral("time flies"),
                                     QStringLiteral("a stone's throw away"), QStringLiteral("time will tell"),
                                     QStringLiteral("only time will tell"), QStringLiteral("tip top")});
    QCOMPARE(found(matcher, text), expected);
}

void TestClicheMatcher::touchingClichesAreBothHighlighted()
{
    const QLRYclicheMatcher matcher({QStringLiteral("over and over"), QStringLiteral("in the nick of time"),
                                     QStringLiteral("time flies")});
    // The second "over and over" begins inside the first; "time" ends one and starts the next.
    const QString text = QStringLiteral("over and over and over, in the nick of time flies");
    QCOMPARE(found(matcher, text), (QStringList{QStringLiteral("over and over"), QStringLiteral("over and over"),
                                                QStringLiteral("in the nick of time"), QStringLiteral("time flies")}));
    // The first two matches cover 0 to 13 and 9 to 22 and merge into {0, 22}. The other two cover
    // 24 to 43 and 39 to 49 and merge as well. The comma and space at 22 and 23 keep the two
    // ranges apart.
    const std::vector<TextRange> highlighted = matcher.highlightRanges(text);
    QCOMPARE(highlighted.size(), size_t(2));
    QCOMPARE(highlighted[0], (TextRange{0, 22}));
    QCOMPARE(highlighted[1], (TextRange{24, int(text.size()) - 24}));
}

void TestClicheMatcher::listFormat()
{
    // Blank lines, a line with just a tab, the carriage return and the spaces at both ends must
    // all go, leaving two entries.
    const QStringList list = QLRYclicheMatcher::parseList("  time flies \r\n\n\t\nover the moon\n");
    QCOMPARE(list, (QStringList{QStringLiteral("time flies"), QStringLiteral("over the moon")}));
    QVERIFY(QLRYclicheMatcher().isEmpty());
    QVERIFY(QLRYclicheMatcher().findAll(QStringLiteral("time flies")).empty());
    // The same cliché twice is one pattern, found once.
    const QLRYclicheMatcher twice({QStringLiteral("Time flies"), QStringLiteral("time   flies")});
    QCOMPARE(twice.patternCount(), 1);
    QCOMPARE(twice.findAll(QStringLiteral("time flies")).size(), size_t(1));
}

void TestClicheMatcher::shippedList()
{
    const QLRYclicheMatcher &shipped = QLRYclicheMatcher::shipped();
    QVERIFY2(shipped.patternCount() >= 300, qPrintable(QString::number(shipped.patternCount())));
    // The list in the resources is the one in the source tree, one cliché a line.
    QFile source(qEnvironmentVariable("QUILLORY_SOURCE_DIR") + QStringLiteral("/resources/model/cliches.txt"));
    QVERIFY(source.open(QIODevice::ReadOnly));
    const QStringList lines = QLRYclicheMatcher::parseList(source.readAll());
    // Patterns that differ just in case or spacing are counted once, so a repeated line in the
    // list makes these numbers differ.
    QCOMPARE(shipped.patternCount(), int(lines.size()));
    // Each cliché of the list is found in a sentence of its own.
    for (const QString &cliche : lines) {
        const QString sentence = QStringLiteral("She said, ") + cliche + QStringLiteral(", and left.");
        const std::vector<TextRange> ranges = shipped.highlightRanges(sentence);
        // The cliché starts at 10, the length of "She said, ". Inequalities leave room for another
        // cliché of the list that widens the highlighted range.
        QVERIFY2(!ranges.empty() && ranges.front().location <= 10 && ranges.back().end() >= 10 + cliche.size(),
                 qPrintable(cliche));
    }
}

QTEST_GUILESS_MAIN(TestClicheMatcher)
#include "tst_clichematcher.moc"
