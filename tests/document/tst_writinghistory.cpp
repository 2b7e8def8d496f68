/*
 * Follows written words from a chapter's text through the document's writing session into the JSON
 * history file, and reads them back as days for a project path. A Session plays one run of the
 * application, and daysOf reads with a new history object, so most comparisons see what is really
 * on file. The tests use one and the same history file, which init() deletes before each of them.
 * Where the date or the timer matters, a manual clock is installed before any document is made.
 * The later tests cover unreadable files and the arithmetic on days.
 */
#include "documenttestsupport.h"

#include "document/qlrydocumentcontroller.h"
#include "document/qlrywritinghistory.h"

#include "platform/clock.h"
#include "platform/log.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace qlry;

namespace {

// A fixed date keeps the expected days independent of the day on which the tests run.
const QDate monday(2024, 3, 4);

// Net words are those written less those deleted, while gross words count the writing alone.
// Writing two words and deleting one therefore adds 1 to net and 2 to gross.
QLRYwritingDay day(const QDate &date, qint64 net, qint64 gross, int sessions, bool goalMet = false)
{
    QLRYwritingDay d;
    d.date = date;
    d.netWords = net;
    d.grossWords = gross;
    d.sessions = sessions;
    d.goalMet = goalMet;
    return d;
}

// One run of the application on a project: open (or make) it, write in its one chapter.
struct Session
{
    std::shared_ptr<QLRYprojectDocument> document;
    std::shared_ptr<ZWWordCountingTextStorage> text;

    // If the project cannot be read, the result has a null document, so callers check that before
    // they type. The file must contain at least one chapter: value(0) of an empty list is a null
    // pointer, and text() is called on it.
    static Session open(const QString &path)
    {
        Session session;
        auto opened = QLRYdocumentController::makeProjectWithContentsOfFile(path, QLRYprojectDocument::projectType);
        if (!opened)
            return session;
        session.document = *opened;
        // The controller gives an opened document its file.
        session.document->setFilePath(path);
        session.text = session.document->allChapters().value(0)->text();
        return session;
    }
    static Session fresh()
    {
        Session session;
        session.document = std::make_shared<QLRYprojectDocument>();
        auto chapter = std::make_shared<QLRYchapter>();
        session.text = ZWWordCountingTextStorage::make();
        // The chapter gets the very storage that the session keeps, so what type() and
        // deleteFirst() do to it is an edit of the document's own text.
        chapter->setValueForKey(Value(session.text), QStringLiteral("text"));
        appendItem(*session.document, QStringLiteral("Chapters"), chapter);
        return session;
    }
    // The words go to the end of the text, so a new word needs its leading space: after "three", "
    // four" adds a word, whereas "four" would only turn it into "threefour".
    void type(const QString &words) { text->replaceCharactersInRange(TextRange{text->length(), 0}, words); }
    void deleteFirst(int characters) { text->replaceCharactersInRange(TextRange{0, characters}, QString()); }
};

// A failed read gives one day with an invalid date and counts of -1. No expected list contains
// such a day, so an error cannot pass for a project without history, which gives an empty list.
QVector<QLRYwritingDay> daysOf(const QString &path)
{
    Result<QVector<QLRYwritingDay>> days = QLRYwritingHistory().daysForProject(path);
    return days ? *days : QVector<QLRYwritingDay>{day(QDate(), -1, -1, -1)};
}

} // namespace

class TestWritingHistory : public QObject
{
    Q_OBJECT

    TestEnvironment env;

private slots:
    void init()
    {
        // The history file outlives a test, and days left in it would be added to the next one's.
        // With the goal set to four words, three stay below it and the fourth meets it.
        QFile::remove(QLRYwritingHistory::defaultFilePath());
        TestEnvironment::setDefault(QStringLiteral("progressMeterGoalUnits"), QStringLiteral("Words"));
        TestEnvironment::setDefault(QStringLiteral("progressMeterGoal"), 4);
    }

    void theStoreIsInTheDataFolder()
    {
        QCOMPARE(QLRYwritingHistory::defaultFilePath(), env.home + "/.local/share/Quillory/writing-history.json");
    }

    // Two runs on the same file add up per day; a Save As takes the days along to the new name.
    void twoSessionsAndASaveAs()
    {
        ManualClock clock(QDateTime(monday, QTime(9, 0)));
        // Declared after the clock, so it is destroyed first and the clock still exists while it
        // is being taken out.
        ScopedClock installed(clock);
        const QString first = env.path(QStringLiteral("Novel.quilloryproj"));
        const QString second = env.path(QStringLiteral("Novel v2.quilloryproj"));

        // Run one: a new project, three words, saved under a name (which takes the words along).
        Session one = Session::fresh();
        one.type(QStringLiteral("one two three"));
        QVERIFY(one.document->saveAs(first));
        QCOMPARE(daysOf(first), (QVector<QLRYwritingDay>{day(monday, 3, 3, 1)}));
        one.type(QStringLiteral(" four")); // meets the goal of four
        one.document->close();
        // The word typed after the save belongs to the same run, so the day goes from 3 to 4 words
        // while its sessions stay at 1.
        QCOMPARE(daysOf(first), (QVector<QLRYwritingDay>{day(monday, 4, 4, 1, true)}));

        // Run two, the same day and the next: words written and some deleted.
        clock.advanceTo(QDateTime(monday, QTime(20, 0)));
        Session two = Session::open(first);
        QVERIFY(two.document);
        two.type(QStringLiteral(" five six"));
        two.deleteFirst(4); // "one "
        clock.advanceTo(QDateTime(monday.addDays(1), QTime(0, 30)));
        two.type(QStringLiteral(" seven"));
        QVERIFY(two.document->save());
        // Monday had 4 net and 4 gross words. " five six" adds 2 to both and deleting "one " takes
        // 1 from net, which gives 5 and 6 in a second session. " seven" is typed after midnight,
        // so it counts for Tuesday, with a session of its own though the run is the same.
        const QVector<QLRYwritingDay> kept{day(monday, 5, 6, 2, true), day(monday.addDays(1), 1, 1, 1)};
        QCOMPARE(daysOf(first), kept);

        // Saved under a new name: the new file has the days, and what follows goes to it alone.
        QVERIFY(two.document->saveAs(second));
        QCOMPARE(daysOf(second), kept);
        two.type(QStringLiteral(" eight nine ten"));
        two.document->close();
        QCOMPARE(daysOf(first), kept);
        // Tuesday had 1 word and gets 3 more, which meets the goal of 4. It is still one session,
        // as the Save As did not begin another.
        QCOMPARE(daysOf(second), (QVector<QLRYwritingDay>{day(monday, 5, 6, 2, true), day(monday.addDays(1), 4, 4, 1, true)}));
    }

    // A minute after writing began the history is kept, without a save.
    void keptAMinuteAfterWriting()
    {
        ManualClock clock(QDateTime(monday, QTime(9, 0)));
        ScopedClock installed(clock);
        const QString file = env.path(QStringLiteral("Timed.quilloryproj"));
        Session session = Session::fresh();
        QVERIFY(session.document->saveAs(file));
        session.type(QStringLiteral("a b"));
        // The clock stops one second short of the minute, where nothing may be on file yet; the
        // next second completes it.
        clock.advance(59 * 1000);
        QVERIFY(daysOf(file).isEmpty());
        clock.advance(1000);
        QCOMPARE(daysOf(file), (QVector<QLRYwritingDay>{day(monday, 2, 2, 1)}));
        // What the window shows includes what is not yet kept.
        session.type(QStringLiteral(" c"));
        Result<QVector<QLRYwritingDay>> shown = session.document->writingHistoryDays();
        QVERIFY(shown);
        // The 2 words on file and the 1 still pending are shown as a single day with one session,
        // not two.
        QCOMPARE(*shown, (QVector<QLRYwritingDay>{day(monday, 3, 3, 1)}));
        session.document->close();
        QCOMPARE(daysOf(file), (QVector<QLRYwritingDay>{day(monday, 3, 3, 1)}));
    }

    // A damaged file is copied aside before the new one replaces it; what could be read stays.
    void aDamagedFileIsKeptAside()
    {
        const QString store = QLRYwritingHistory::defaultFilePath();
        QDir().mkpath(QFileInfo(store).path());
        const QString project = env.path(QStringLiteral("Damaged.quilloryproj"));
        const QString key = QLRYwritingHistory::keyForPath(project);
        const QJsonObject good{{"net", 7}, {"gross", 9}, {"sessions", 1}, {"goalMet", false}};
        QJsonObject days;
        days.insert("2024-03-01", good);
        // Neither this day, whose net is not a number, nor the next, whose key is not a date, can
        // be read. Only 1 March is expected back.
        days.insert("2024-03-02", QJsonObject{{"net", "many"}});
        days.insert("yesterday", good);
        QJsonObject projects;
        projects.insert(key, QJsonObject{{"days", days}});
        const QJsonObject root{{"version", 1}, {"projects", projects}};
        const QByteArray bytes = QJsonDocument(root).toJson();
        QVERIFY(writeFile(store, bytes));
        QCOMPARE(daysOf(project), (QVector<QLRYwritingDay>{day(QDate(2024, 3, 1), 7, 9, 1)}));

        LogCapture log;
        QLRYwritingHistory history;
        QVERIFY(history.addDays(project, {day(QDate(2024, 3, 1), 1, 1, 1)}));
        // The added day is summed with the one that could be read: 7 + 1 net, 9 + 1 gross and 1 +
        // 1 sessions.
        QCOMPARE(daysOf(project), (QVector<QLRYwritingDay>{day(QDate(2024, 3, 1), 8, 10, 2)}));
        const QStringList aside = QDir(QFileInfo(store).path()).entryList({"writing-history.json.damaged-*"});
        QCOMPARE(aside.size(), 1);
        // The copy must have the original bytes, including the two entries that are lost from the
        // new file.
        QCOMPARE(readFile(QFileInfo(store).path() + "/" + aside.first()), bytes);
        QCOMPARE(log.lines().size(), 1);

        // Not JSON at all: the same, and the new file holds only what is added.
        for (const QString &name : aside)
            QFile::remove(QFileInfo(store).path() + "/" + name);
        QVERIFY(writeFile(store, "{ not json"));
        QVERIFY(history.addDays(project, {day(QDate(2024, 3, 5), 2, 2, 1)}));
        QCOMPARE(daysOf(project), (QVector<QLRYwritingDay>{day(QDate(2024, 3, 5), 2, 2, 1)}));
        // The earlier copy was deleted above, so the one found here was made for the second
        // damage.
        QCOMPARE(QDir(QFileInfo(store).path()).entryList({"writing-history.json.damaged-*"}).size(), 1);
    }

    // Something in the way of the file: an error, nothing replaced, and the document keeps
    // its session for the next try.
    void aFolderInTheWayIsAnError()
    {
        const QString store = QLRYwritingHistory::defaultFilePath();
        // This makes a folder with the history file's own name, so the path exists but cannot be
        // opened as a file.
        QVERIFY(QDir().mkpath(store));
        const QString file = env.path(QStringLiteral("Blocked.quilloryproj"));
        Session session = Session::fresh();
        QVERIFY(session.document->saveAs(file));
        session.type(QStringLiteral("one two"));
        LogCapture log;
        Result<void> flushed = session.document->flushWritingHistory();
        QVERIFY(!flushed);
        QVERIFY2(flushed.errorString().contains("is not a file"), qPrintable(flushed.errorString()));
        QVERIFY(QFileInfo(store).isDir());
        QVERIFY(session.document->writingSession().hasPending());
        QCOMPARE(log.lines().size(), 1);

        // The folder must go for the second flush to succeed, and init() could not clear it for
        // later tests, as QFile::remove() does not delete folders.
        QVERIFY(QDir(store).removeRecursively());
        QVERIFY(session.document->flushWritingHistory());
        QCOMPARE(daysOf(file).size(), 1);
        // The size alone would also fit the single day that daysOf returns for an error; the word
        // count rules that out.
        QCOMPARE(daysOf(file).first().netWords, 2);
        session.document->close();
    }

    void aFileTooLargeIsNotRead()
    {
        const QString store = QLRYwritingHistory::defaultFilePath();
        QDir().mkpath(QFileInfo(store).path());
        QFile file(store);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // resize() brings the file to one byte over the limit without writing the data. Unlike a
        // damaged file, one this large is not replaced: adding days fails too, and the size stays
        // the same.
        QVERIFY(file.resize(QLRYwritingHistory::maximumFileSize + 1));
        file.close();
        QLRYwritingHistory history;
        QVERIFY(!history.daysForProject(env.path("x.quilloryproj")));
        QVERIFY(!history.addDays(env.path("x.quilloryproj"), {day(monday, 1, 1, 1)}));
        QCOMPARE(QFileInfo(store).size(), QLRYwritingHistory::maximumFileSize + 1);
    }

    void streak_data()
    {
        QTest::addColumn<QList<int>>("daysBackMet"); // days before today on which the goal was met
        QTest::addColumn<int>("streak");
        QTest::newRow("none") << QList<int>{} << 0;
        QTest::newRow("today only") << QList<int>{0} << 1;
        // Days 0, 1 and 2 follow one another and count as 3; the gap at day 3 ends the streak, so
        // day 5 is left out.
        QTest::newRow("today and the two days before") << QList<int>{0, 1, 2, 5} << 3;
        // Today may still be open: without it the count starts at yesterday and gives 2.
        QTest::newRow("not yet today") << QList<int>{1, 2} << 2;
        QTest::newRow("broken yesterday") << QList<int>{0, 2, 3} << 1;
        QTest::newRow("last met two days ago") << QList<int>{2, 3} << 0;
    }
    // All seven days have the same words and differ only in goalMet, so the flag decides and not
    // the word count. They are listed newest first, so the result cannot depend on ascending
    // dates.
    void streak()
    {
        QFETCH(QList<int>, daysBackMet);
        QVector<QLRYwritingDay> days;
        for (int back = 0; back < 7; ++back)
            days.append(day(monday.addDays(-back), 10, 10, 1, daysBackMet.contains(back)));
        QTEST(QLRYwritingHistory::currentStreak(days, monday), "streak");
    }

    // Thirty days ending today begin 29 days back, so index 27 is the day two days ago and index
    // 28 is yesterday, filled in as an empty day. The entry from 40 days back falls outside and is
    // dropped.
    void lastDaysFillTheGaps()
    {
        const QVector<QLRYwritingDay> last =
                QLRYwritingHistory::lastDays({day(monday.addDays(-40), 5, 5, 1), day(monday.addDays(-2), 3, 4, 1)}, monday, 30);
        QCOMPARE(last.size(), 30);
        QCOMPARE(last.first().date, monday.addDays(-29));
        QCOMPARE(last.last().date, monday);
        QCOMPARE(last.at(27), day(monday.addDays(-2), 3, 4, 1));
        QVERIFY(last.at(28).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestWritingHistory)
#include "tst_writinghistory.moc"
