// The progress meter as the application runs it: the goal sound asked for once per goal met,
// the panel's settings and its reset, the project goal, and the writing history window.

#include "apptestsupport.h"

#include "qlryprogressmeterwc.h"
#include "qlrysoundplayer.h"
#include "qlrywritinghistorywc.h"
#include "ui_progressMeter.h"

#include "controls/commandnames.h"
#include "controls/commandrouter.h"

#include "model/items/qlrychapter.h"
#include "model/text/zwwordcountingtextstorage.h"

#include "platform/clock.h"

#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>

using qlry::Value;

// Follows words typed into a chapter to the places where progress shows: the goal sound, the meter
// panel and the history window. Before each test, init starts the application with a goal of 3
// words and a new project holding one empty chapter. The tests share that chapter's text storage,
// and appending to it is how they write. A replacement player collects the names of the sounds
// asked for, so nothing has to be heard. cleanup takes everything down again in the reverse
// direction, the environment last.
class TestProgressMeterPanel : public QObject
{
    Q_OBJECT

    std::unique_ptr<AppTestEnvironment> env;
    std::unique_ptr<QLRYappDelegate> delegate;
    std::shared_ptr<QLRYprojectDocument> document;
    // The very storage the chapter holds, so a change made here counts as writing in the project.
    std::shared_ptr<ZWWordCountingTextStorage> text;
    QStringList sounds;

    // An empty range at the end replaces nothing, so the words are appended. Callers begin with a
    // space where a new word is meant: "one two" followed by " three four" makes four words, while
    // without the space it would make three.
    void type(const QString &words) { text->replaceCharactersInRange(qlry::TextRange{text->length(), 0}, words); }

private slots:
    void init()
    {
        env = std::make_unique<AppTestEnvironment>();
        AppTestEnvironment::setDefault(QStringLiteral("tutorialHasRun"), true);
        AppTestEnvironment::setDefault(QStringLiteral("lastDocAtStartup"), false);
        // Set before the application starts, so each test begins with a goal of 3; some change it
        // later.
        AppTestEnvironment::setDefault(QStringLiteral("progressMeterGoal"), 3);
        sounds.clear();
        // The function captures this test object, which is why cleanup replaces it with an empty
        // one.
        QLRYsoundPlayer::setPlayerForTesting([this](const QString &name) {
            sounds << name;
            return true;
        });
        delegate = std::make_unique<QLRYappDelegate>();
        delegate->applicationDidFinishLaunching();
        auto made = delegate->documentController()->openUntitledDocumentOfType(QLRYprojectDocument::projectType, false);
        QVERIFY(made);
        document = std::dynamic_pointer_cast<QLRYprojectDocument>(*made);
        // The panel and the history window show the current project, so it is named explicitly
        // here.
        delegate->documentController()->setCurrentDocument(document);
        auto chapter = std::make_shared<QLRYchapter>();
        text = ZWWordCountingTextStorage::make();
        chapter->setValueForKey(Value(text), QStringLiteral("text"));
        auto chapters = document->containerWithDisplayName(QStringLiteral("Chapters"));
        chapters->insertObjectInObjectsAtIndex(Value(chapter), 0);
    }
    void cleanup()
    {
        // The test's own references to the text and the project go first, so that neither outlives
        // the application that opened the project. The environment goes last, because the
        // application runs inside it.
        text.reset();
        document.reset();
        delegate.reset();
        QLRYsoundPlayer::setPlayerForTesting({});
        env.reset();
    }

    // Each goal met asks for the chosen sound once; with sounds off, or without a goal, none.
    void theGoalSoundIsAskedForOncePerGoal()
    {
        // With a goal of 3, two words are too few, four have passed the goal and bring one sound,
        // and a fifth adds none. Seven words have passed 6, twice the goal, and bring the second.
        type(QStringLiteral("one two"));
        QVERIFY(sounds.isEmpty());
        type(QStringLiteral(" three four"));
        QCOMPARE(sounds, QStringList{"Glass"});
        type(QStringLiteral(" five"));
        QCOMPARE(sounds.size(), 1);
        // Changed while the application runs: the next goal has to ask for the new name, without a
        // restart.
        AppTestEnvironment::setDefault(QStringLiteral("progressMeterCompletionSound"), QStringLiteral("bell"));
        type(QStringLiteral(" six seven"));
        QCOMPARE(sounds, (QStringList{"Glass", "bell"}));

        AppTestEnvironment::setDefault(QStringLiteral("progressMeterPlayCompletionSound"), false);
        // Three more words take the count from 7 to 10, past 9, so a goal is met and only the
        // setting keeps it quiet.
        type(QStringLiteral(" a b c"));
        QCOMPARE(sounds.size(), 2);
        AppTestEnvironment::setDefault(QStringLiteral("progressMeterPlayCompletionSound"), true);
        // A goal of 0 stands for no goal, so not one of the five words that follow may ask for a
        // sound.
        AppTestEnvironment::setDefault(QStringLiteral("progressMeterGoal"), 0);
        for (int i = 0; i < 5; ++i)
            type(QStringLiteral(" more"));
        QCOMPARE(sounds.size(), 2);
        // Deleting words never meets the goal either.
        AppTestEnvironment::setDefault(QStringLiteral("progressMeterGoal"), 1);
        // The first eight characters are "one two " with its space, so two words go. With a goal
        // of 1 even a single word counted by mistake would ask for a sound.
        text->replaceCharactersInRange(qlry::TextRange{0, 8}, QString());
        QCOMPARE(sounds.size(), 2);
    }

    // The double click's command shows the one panel, on the current project.
    void thePanelEditsTheSettingsAndTheProject()
    {
        QVERIFY(qlry::CommandRouter::instance().send(qlry::Commands::ShowProgressMeterPanel));
        QLRYprogressMeterWC *panel = delegate->progressMeterWC();
        QVERIFY(panel);
        QCOMPARE(panel->shownDocument(), document.get());
        const Ui::QuilloryProgressMeter &ui = panel->ui();
        QCOMPARE(ui.goalSpin->value(), 3);
        // The entry's data is the word kept in the settings and its text is what the writer reads,
        // so each is checked for itself.
        QCOMPARE(ui.unitCombo->currentData().toString(), QStringLiteral("Words"));
        QCOMPARE(ui.unitCombo->currentText(), QStringLiteral("Words"));
        QCOMPARE(ui.projectGoalSpin->value(), int(QLRYprojectDocument::defaultProjectGoal));
        QCOMPARE(ui.sessionLabel->text(), QStringLiteral("This session: 0 of 3 words."));

        // Another unit: stored as its word, and every project clears that unit's count.
        document->setCharactersEnteredForProgressMeter(900);
        QVERIFY(focusInShownWindow(ui.unitCombo));
        // One step down from Words selects Pages, and no other key is needed for it to be stored.
        pressOnFocus(Qt::Key_Down);
        QCOMPARE(AppTestEnvironment::defaultValue(QStringLiteral("progressMeterGoalUnits")), Value("Pages"));
        QCOMPARE(document->charactersEnteredForProgressMeter(), 0u);
        // A run of 1500 characters without a space is a single word but enough for one page, so
        // the progress of 1 has to come from the characters.
        type(QString(1500, u'x'));
        QCOMPARE(document->progress(), 1u);
        QCOMPARE(ui.sessionLabel->text(), QStringLiteral("This session: 1 of 3 pages."));
        QTest::mouseClick(ui.resetButton, Qt::LeftButton);
        QCOMPARE(document->charactersEnteredForProgressMeter(), 0u);

        // The sound as a preview.
        ui.soundCombo->addItem(QStringLiteral("bell"), QStringLiteral("bell"));
        // The entry just added is the last one, at count minus one.
        ui.soundCombo->setCurrentIndex(ui.soundCombo->count() - 1);
        QTest::mouseClick(ui.playButton, Qt::LeftButton);
        // One request in all: the page typed above is short of the goal of 3, so it adds no sound
        // of its own.
        QCOMPARE(sounds, QStringList{"bell"});
        QCOMPARE(AppTestEnvironment::defaultValue(QStringLiteral("progressMeterCompletionSound")), Value("bell"));

        // The project's goal is the project's: kept in its file, so the project is edited.
        const int changes = document->changeCount();
        QVERIFY(focusInShownWindow(ui.projectGoalSpin));
        // Selects the old number, so that the typed digits replace it instead of being added to
        // it.
        pressOnFocus(Qt::Key_A, Qt::ControlModifier);
        typeIntoFocus(QStringLiteral("80000"));
        QCOMPARE(document->progressMeterProjectGoal(), 80000u);
        QVERIFY(document->changeCount() > changes);

        // A goal typed and the panel closed: the goal is stored.
        QVERIFY(focusInShownWindow(ui.goalSpin));
        pressOnFocus(Qt::Key_A, Qt::ControlModifier);
        typeIntoFocus(QStringLiteral("12"));
        // Closed straight after the last digit, with no Return and no change of focus, so closing
        // alone has to store the 12.
        panel->window()->close();
        QCOMPARE(AppTestEnvironment::defaultValue(QStringLiteral("progressMeterGoal")).toInt(), 12);
    }

    // The history window shows the last 30 days, the day written on today, and the streak.
    void theWritingHistoryWindow()
    {
        // Fixes today as 20 May 2024, so the dates below hold on whatever day the test runs. The
        // clock is declared before the object that installs it and is therefore destroyed after
        // it.
        qlry::ManualClock clock(QDateTime(QDate(2024, 5, 20), QTime(10, 0)));
        qlry::ScopedClock installed(clock);
        const QString file = env->path(QStringLiteral("Diary.quilloryproj"));
        // Days are stored under the project's path, so the project needs its file before a day can
        // be added for it.
        QVERIFY(document->saveAs(file));
        QLRYwritingDay yesterday;
        yesterday.date = QDate(2024, 5, 19);
        // Net and gross differ so that the checks can tell them apart: the chart has to show the
        // net 800, while the summary adds the gross 900 to today's 3 words and says 903.
        yesterday.netWords = 800;
        yesterday.grossWords = 900;
        yesterday.sessions = 1;
        yesterday.goalMet = true;
        QVERIFY(QLRYwritingHistory().addDays(file, {yesterday}));
        type(QStringLiteral("one two three")); // meets today's goal, not yet in the store

        QVERIFY(qlry::CommandRouter::instance().send(qlry::Commands::ShowWritingHistory));
        QLRYwritingHistoryWC *history = delegate->writingHistoryWC();
        QVERIFY(history);
        QCOMPARE(history->document(), document.get());
        const QVector<QLRYwritingDay> shown = history->shownDaysOfChart();
        QCOMPARE(shown.size(), QLRYwritingHistoryWC::shownDays);
        QCOMPARE(shown.last().date, QDate(2024, 5, 20));
        QCOMPARE(shown.last().netWords, 3);
        QVERIFY(shown.last().goalMet);
        QCOMPARE(shown.at(shown.size() - 2), yesterday);
        // Yesterday was stored with its goal met and today's three words meet the goal of 3, which
        // makes two days in a row.
        QCOMPARE(history->streak(), 2);
        QVERIFY2(history->summaryText().contains(QStringLiteral("903 words written")), qPrintable(history->summaryText()));

        const QList<QAbstractSeries *> series = history->chart()->series();
        QCOMPARE(series.size(), 1);
        const QList<QBarSet *> sets = static_cast<QBarSeries *>(series.first())->barSets();
        QCOMPARE(sets.size(), 2);
        QCOMPARE(sets.at(1)->count(), QLRYwritingHistoryWC::shownDays);
        // Bars run from the oldest day to today, so today is at shownDays - 1 and yesterday at
        // shownDays - 2.
        QCOMPARE(sets.at(1)->at(QLRYwritingHistoryWC::shownDays - 2), 800.0);
        QList<int> picked = sets.at(1)->selectedBars();
        // Sorted so that the check does not depend on the order in which the selected bars are
        // reported.
        std::sort(picked.begin(), picked.end());
        QCOMPARE(picked, (QList<int>{QLRYwritingHistoryWC::shownDays - 2, QLRYwritingHistoryWC::shownDays - 1}));
    }
};

QTEST_MAIN(TestProgressMeterPanel)
#include "tst_progressmeterpanel.moc"
