/*
 * Checks how a project counts progress towards a writing goal in words, pages or minutes. Each
 * test starts with a new document whose one chapter holds a text storage; edits go straight into
 * that storage, and the results are read from the document's counters, progress and notifications.
 * The unit and the goal are shared defaults, so init() sets them again before every test, and a
 * change of unit must be both stored and announced. Minutes come from timers driven by a manual
 * clock, which has to be installed before the document that uses it is made.
 */
#include "documenttestsupport.h"

#include "document/qlrydocumentcontroller.h"

#include "platform/clock.h"
#include "platform/notificationcenter.h"

using namespace qlry;

namespace {

// One replacement in the text: length 0 inserts, an empty text deletes, and both together filled
// in replace a passage.
struct Edit
{
    int location = 0;
    int length = 0;
    QString text;
};
using Edits = QList<Edit>;

// Text put in at a place, as typing or pasting does.
Edit typed(int at, const QString &text)
{
    return Edit{at, 0, text};
}

// Counts the goal notifications of one document. The callback holds a pointer to this object, so
// it must stay where it was made and not be copied. The count is declared before the token, so it
// is already set when the observer is registered.
struct GoalMetCount
{
    explicit GoalMetCount(const Object *document)
        : token(NotificationCenter::defaultCenter().addObserver(QLRYprogressMeterGoalMetNotification, document,
                                                                [this](const Notification &) { ++count; }))
    {}
    int count = 0;
    NotificationToken token;
};

// The default is written first, so that whoever hears the notification finds the new unit there.
// No object is named in it.
void setUnit(const QString &unit)
{
    TestEnvironment::setDefault(QStringLiteral("progressMeterGoalUnits"), unit);
    NotificationCenter::defaultCenter().postNotificationName(QLRYprogressMeterGoalUnitsChangedNotification);
}

} // namespace

// Lets a list of edits be a column of test data and be fetched again; the macro has to stand
// outside any namespace.
Q_DECLARE_METATYPE(Edits)

class TestProgressMeter : public QObject
{
    Q_OBJECT

    TestEnvironment env;
    std::shared_ptr<QLRYprojectDocument> document;
    // The same storage that the chapter holds, so an edit made through this pointer is an edit of
    // the project.
    std::shared_ptr<ZWWordCountingTextStorage> text;

private slots:
    // The text has four words and 22 characters (5 + 1 + 4 + 1 + 5 + 1 + 5), which is why edits at
    // 22 add to its end. The goal of 6000 is far beyond what the tests enter, so a test about
    // reaching it sets its own.
    void init()
    {
        TestEnvironment::setDefault(QStringLiteral("progressMeterGoalUnits"), QStringLiteral("Words"));
        TestEnvironment::setDefault(QStringLiteral("progressMeterGoal"), 6000);
        document = std::make_shared<QLRYprojectDocument>();
        auto chapter = std::make_shared<QLRYchapter>();
        text = ZWWordCountingTextStorage::make(AttributedString(QStringLiteral("alpha beta gamma delta")));
        chapter->setValueForKey(Value(text), QStringLiteral("text"));
        appendItem(*document, QStringLiteral("Chapters"), chapter);
    }
    void cleanup()
    {
        document->close();
        document.reset();
    }

    // The counters are fed by the chapter's own storage, one edit at a time.
    void countersPerUnit_data()
    {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<Edits>("edits");
        QTest::addColumn<quint32>("words");
        QTest::addColumn<quint32>("characters");
        QTest::addColumn<quint32>("progress");

        // The first piece has four characters, so the second goes in at 22 + 4 = 26. In the
        // columns after the edits come the words, the characters and the progress.
        QTest::newRow("words typed") << "Words" << Edits{typed(22, " one"), typed(26, " two three")} << 3u << 0u << 3u;
        // Two words come in with eight characters, the same eight are deleted again, which brings
        // the count back to 0, and one word follows.
        QTest::newRow("words typed and some deleted") << "Words" << Edits{typed(22, " one two"), Edit{22, 8, ""}, typed(22, " x")}
                                                      << 1u << 0u << 1u;
        // Deleting more words than were entered leaves the count as it is, never below zero.
        QTest::newRow("more words deleted than entered") << "Words" << Edits{typed(22, " one"), Edit{0, 17, ""}} << 1u << 0u << 1u;
        // The 11 characters "alpha beta " give way to "x", which joins the next word: "xgamma
        // delta" has two words instead of four, and a count of 0 cannot fall.
        QTest::newRow("a word pasted over a longer passage") << "Words" << Edits{Edit{0, 11, "x"}} << 0u << 0u << 0u;
        QTest::newRow("1499 characters are no page") << "Pages" << Edits{typed(22, QString(1499, u'a'))} << 0u << 1499u << 0u;
        // The 1500th character may come in anywhere in the text; progress is the number of whole
        // pages, 1500 / 1500 = 1.
        QTest::newRow("1500 characters are a page") << "Pages" << Edits{typed(22, QString(1499, u'a')), typed(0, "b")}
                                                     << 0u << 1500u << 1u;
        QTest::newRow("five characters typed, two deleted") << "Pages" << Edits{typed(22, "abcde"), Edit{24, 2, ""}}
                                                            << 0u << 3u << 0u;
        // Ten characters deleted against two entered: the deletion is left out as a whole and does
        // not bring the count down to 0.
        QTest::newRow("characters deleted past zero") << "Pages" << Edits{typed(22, "ab"), Edit{0, 10, ""}} << 0u << 2u << 0u;
        QTest::newRow("minutes take nothing from the text") << "Minutes" << Edits{typed(22, " one two")} << 0u << 0u << 0u;
    }
    void countersPerUnit()
    {
        QFETCH(QString, unit);
        QFETCH(Edits, edits);
        // The unit is set before the edits because a change of unit clears the counter of the new
        // one.
        setUnit(unit);
        for (const Edit &edit : edits)
            text->replaceCharactersInRange(TextRange{edit.location, edit.length}, edit.text);
        QTEST(document->wordsEnteredForProgressMeter(), "words");
        QTEST(document->charactersEnteredForProgressMeter(), "characters");
        QTEST(document->progress(), "progress");
    }

    // A storage that is no chapter of the project feeds nothing; the project's own do, and
    // the project total follows them.
    void onlyTheProjectsOwnStoragesCount()
    {
        auto other = std::make_shared<QLRYprojectDocument>();
        auto foreign = std::make_shared<QLRYchapter>();
        auto foreignText = ZWWordCountingTextStorage::make();
        foreign->setValueForKey(Value(foreignText), QStringLiteral("text"));
        appendItem(*other, QStringLiteral("Chapters"), foreign);
        // Taken after the chapter has joined the project, so the four words of init() are already
        // in it.
        const quint32 total = document->totalWordCount();
        int totalChanges = 0;
        FunctionObserver observer([&](const QString &, Object *, const KeyValueChange &) { ++totalChanges; });
        document->addObserver(&observer, QStringLiteral("totalWordCount"));

        foreignText->replaceCharactersInRange(TextRange{0, 0}, QStringLiteral("one two three"));
        QCOMPARE(document->wordsEnteredForProgressMeter(), 0u);
        // The same edit does count in the project that owns the chapter, so the 0 above is not due
        // to a storage that reports nothing.
        QCOMPARE(other->wordsEnteredForProgressMeter(), 3u);
        QCOMPARE(totalChanges, 0);
        text->replaceCharactersInRange(TextRange{0, 0}, QStringLiteral("zero "));
        QCOMPARE(document->wordsEnteredForProgressMeter(), 1u);
        QCOMPARE(document->totalWordCount(), total + 1);
        QCOMPARE(totalChanges, 1);
        // The observer is a local object and must be taken off before it goes out of scope,
        // because the document lives on until cleanup().
        document->removeObserver(&observer, QStringLiteral("totalWordCount"));
        other->close();
    }

    // Minutes come from the minute timer, moved on by a test clock.
    void minutesByTheClock()
    {
        // The document from init() was made before the test clock was installed, so it gives way
        // to a new one.
        document->close();
        // Declared before the object that installs it, so the clock is still there when the
        // installation ends.
        ManualClock clock;
        ScopedClock installed(clock);
        TestEnvironment::setDefault(QStringLiteral("progressMeterGoalUnits"), QStringLiteral("Minutes"));
        document = std::make_shared<QLRYprojectDocument>();
        QVERIFY(!document->progressMeterTimerIsActive());
        document->makeWindowControllers(); // the window loads
        QVERIFY(document->progressMeterTimerIsActive());
        // One second short of a minute counts nothing; the second after it completes the first
        // minute.
        clock.advance(59 * 1000);
        QCOMPARE(document->progress(), 0u);
        clock.advance(1000);
        QCOMPARE(document->progress(), 1u);
        clock.advance(2 * 60 * 1000);
        QCOMPARE(document->minutesPassedForProgressMeter(), 3u);

        // Another unit: the timer runs on but counts nothing.
        setUnit(QStringLiteral("Words"));
        clock.advance(5 * 60 * 1000);
        QVERIFY(document->progressMeterTimerIsActive());
        QCOMPARE(document->minutesPassedForProgressMeter(), 3u);

        // Back to minutes, 30 seconds into a timer minute: the minutes start again, and the
        // next one is a whole minute later.
        clock.advance(30 * 1000);
        // If the timer merely ran on, its next minute would be full after 30 more seconds. The 59
        // seconds that follow without progress show that it was started anew.
        setUnit(QStringLiteral("Minutes"));
        QCOMPARE(document->minutesPassedForProgressMeter(), 0u);
        clock.advance(59 * 1000);
        QCOMPARE(document->progress(), 0u);
        clock.advance(1000);
        QCOMPARE(document->progress(), 1u);

        // The document outlives the local clock, so it must have no timer left on it by the end of
        // the test. cleanup() then closes it once more, and close() has to bear that.
        document->close();
        clock.advance(10 * 60 * 1000);
        QCOMPARE(document->progress(), 1u);
        QCOMPARE(clock.activeTimerCount(), 0);
    }

    // Reaching the goal posts the notification once and clears the current unit's counter only.
    void goalMetOncePerReach()
    {
        TestEnvironment::setDefault(QStringLiteral("progressMeterGoal"), 5);
        // The other two counters get values of their own, to show that they survive when the goal
        // in words is met.
        document->setCharactersEnteredForProgressMeter(700);
        document->setMinutesPassedForProgressMeter(3);
        GoalMetCount met(document.get());
        text->replaceCharactersInRange(TextRange{22, 0}, QStringLiteral(" one two three four"));
        QCOMPARE(met.count, 0);
        QCOMPARE(document->progress(), 4u);
        // Takes the count from 4 to 6, past the goal of 5. The counter goes back to 0 and the
        // sixth word is not carried over.
        text->replaceCharactersInRange(TextRange{text->length(), 0}, QStringLiteral(" five six"));
        QCOMPARE(met.count, 1);
        QCOMPARE(document->wordsEnteredForProgressMeter(), 0u);
        QCOMPARE(document->charactersEnteredForProgressMeter(), 700u);
        QCOMPARE(document->minutesPassedForProgressMeter(), 3u);
        // The next goal needs five more words.
        text->replaceCharactersInRange(TextRange{text->length(), 0}, QStringLiteral(" a b c d"));
        QCOMPARE(met.count, 1);
        text->replaceCharactersInRange(TextRange{text->length(), 0}, QStringLiteral(" e"));
        QCOMPARE(met.count, 2);
    }

    void goalMetInPagesAndMinutes()
    {
        TestEnvironment::setDefault(QStringLiteral("progressMeterGoal"), 1);
        setUnit(QStringLiteral("Pages"));
        GoalMetCount met(document.get());
        // With a goal of one page, 1499 characters fall one short and the next one completes it.
        text->replaceCharactersInRange(TextRange{0, 0}, QString(1499, u'x'));
        QCOMPARE(met.count, 0);
        text->replaceCharactersInRange(TextRange{0, 0}, QStringLiteral("y"));
        QCOMPARE(met.count, 1);
        QCOMPARE(document->charactersEnteredForProgressMeter(), 0u);

        ManualClock clock;
        ScopedClock installed(clock);
        // Made while the test clock is installed. Its window is not loaded here: the change to
        // minutes by itself gets the timer going.
        auto timed = std::make_shared<QLRYprojectDocument>();
        GoalMetCount minuteMet(timed.get());
        setUnit(QStringLiteral("Minutes"));
        clock.advance(60 * 1000);
        QCOMPARE(minuteMet.count, 1);
        QCOMPARE(timed->minutesPassedForProgressMeter(), 0u);
        // The goal is reached again after one more minute, so the timer goes on after the counter
        // was cleared.
        clock.advance(60 * 1000);
        QCOMPARE(minuteMet.count, 2);
        timed->close();
    }

    // A goal of 0 is no goal: nothing is announced, the words are counted.
    void aGoalOfZeroIsNoGoal_data()
    {
        QTest::addColumn<int>("goal");
        QTest::newRow("zero") << 0;
        QTest::newRow("negative") << -5;
    }
    void aGoalOfZeroIsNoGoal()
    {
        QFETCH(int, goal);
        TestEnvironment::setDefault(QStringLiteral("progressMeterGoal"), goal);
        GoalMetCount met(document.get());
        // One edit per word, so there are three occasions on which a goal of 0 or less could
        // wrongly be met.
        for (const QString &word : {QStringLiteral(" one"), QStringLiteral(" two"), QStringLiteral(" three")})
            text->replaceCharactersInRange(TextRange{text->length(), 0}, word);
        // Removes "alpha ", one word, which leaves 3 - 1 = 2.
        text->replaceCharactersInRange(TextRange{0, 6}, QString());
        QCOMPARE(met.count, 0);
        QCOMPARE(document->wordsEnteredForProgressMeter(), 2u);
    }

    // Deleting never meets a goal, even one lowered below the count.
    void deletingNeverMeetsTheGoal()
    {
        GoalMetCount met(document.get());
        text->replaceCharactersInRange(TextRange{22, 0}, QStringLiteral(" a b c d e"));
        QCOMPARE(document->progress(), 5u);
        // No notification is posted for the changed goal, so the document first meets the lower
        // number at the next edit.
        TestEnvironment::setDefault(QStringLiteral("progressMeterGoal"), 3);
        // Brings the count from 5 to 4, which is still above the goal of 3, and yet nothing is
        // announced. The word typed afterwards is what meets it.
        text->replaceCharactersInRange(TextRange{0, 6}, QString());
        QCOMPARE(met.count, 0);
        QCOMPARE(document->progress(), 4u);
        text->replaceCharactersInRange(TextRange{text->length(), 0}, QStringLiteral(" f"));
        QCOMPARE(met.count, 1);
    }

    // Another unit clears the counter of the new unit; the others keep theirs.
    void unitChangeClearsTheNewUnitsCounter_data()
    {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<quint32>("words");
        QTest::addColumn<quint32>("characters");
        QTest::addColumn<quint32>("minutes");
        QTest::newRow("to pages") << "Pages" << 10u << 0u << 2u;
        QTest::newRow("to minutes") << "Minutes" << 10u << 3000u << 0u;
        // The unit is Words already after init(), so it is the notification that clears the
        // counter, not a difference between old and new unit.
        QTest::newRow("to words") << "Words" << 0u << 3000u << 2u;
    }
    void unitChangeClearsTheNewUnitsCounter()
    {
        // All three counters are filled before the unit changes, so each row shows one cleared and
        // two kept.
        document->setWordsEnteredForProgressMeter(10);
        document->setCharactersEnteredForProgressMeter(3000);
        document->setMinutesPassedForProgressMeter(2);
        QFETCH(QString, unit);
        setUnit(unit);
        QTEST(document->wordsEnteredForProgressMeter(), "words");
        QTEST(document->charactersEnteredForProgressMeter(), "characters");
        QTEST(document->minutesPassedForProgressMeter(), "minutes");
    }

    void progressIsAnnounced()
    {
        QList<Value> seen;
        // Reads the value from the object at the moment of the announcement, so it also shows that
        // the new progress is in place by then.
        FunctionObserver observer([&](const QString &, Object *object, const KeyValueChange &) {
            seen.append(object->valueForKey(QStringLiteral("progress")));
        });
        document->addObserver(&observer, QStringLiteral("progress"));
        text->replaceCharactersInRange(TextRange{22, 0}, QStringLiteral(" one two"));
        document->resetProgressMeter();
        document->removeObserver(&observer, QStringLiteral("progress"));
        // How many announcements come is left open: it is enough that 2 was among them and that
        // the reset brought the last one, with 0.
        QVERIFY(seen.contains(Value(2)));
        QCOMPARE(seen.last(), Value(0));
    }

    // The project goal is saved; a file without one shows the default, which is then kept.
    void projectGoal()
    {
        QCOMPARE(document->progressMeterProjectGoal(), QLRYprojectDocument::defaultProjectGoal);
        // Differs from the default, so finding it again in the reopened project shows that it came
        // from the file.
        document->setProgressMeterProjectGoal(80000);
        const QString file = env.path(QStringLiteral("goal.quilloryproj"));
        QVERIFY(document->saveTo(file, QLRYprojectDocument::projectType));
        auto back = QLRYdocumentController::makeProjectWithContentsOfFile(file, QLRYprojectDocument::projectType);
        QVERIFY(back);
        QCOMPARE((*back)->progressMeterProjectGoal(), 80000u);
        QCOMPARE((*back)->progress(), 0u);
        (*back)->close();
    }
};

QTEST_GUILESS_MAIN(TestProgressMeter)
#include "tst_progressmeter.moc"
