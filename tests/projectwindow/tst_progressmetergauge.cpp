/*
 * Checks the progress gauge in the project window's toolbar: what it counts, what it says and how
 * it reacts to clicks. init() builds a project with one chapter and opens its window, and the
 * tests then type into the chapter's text or click the bar. Time is a manual clock that moves only
 * when a test advances it, so click delays and timed messages can be checked to the millisecond.
 * cleanup() takes everything down again in a fixed order.
 */
#include "projectwindowtestsupport.h"

#include "controls/commandnames.h"
#include "controls/commandrouter.h"
#include "controls/commandtarget.h"
#include "controls/qlryclickableprogressindicator.h"

#include "model/items/currentdocument.h"
#include "model/items/qlrychapter.h"
#include "model/text/zwwordcountingtextstorage.h"

#include "platform/clock.h"

#include "projectwindow/qlryprogressmetergauge.h"
#include "projectwindow/qlryprojectwc.h"

#include <QTest>

using qlry::Value;

namespace {

// Takes the panel command in place of the application.
class PanelRequests : public qlry::CommandTarget
{
public:
    // Claims the panel command alone and leaves others to further targets. Because of this,
    // performCommand() can count its calls without looking at which command it was given.
    bool validateCommand(const QString &id, qlry::CommandState &) override
    {
        return id == qlry::Commands::ShowProgressMeterPanel;
    }
    bool performCommand(const QString &) override
    {
        ++count;
        return true;
    }
    int count = 0;
};

} // namespace

// The environment is declared first and so outlives the other members. The remaining objects are
// rebuilt for each test in init().
class TestProgressMeterGauge : public QObject
{
    Q_OBJECT

    TestEnvironment env;
    std::unique_ptr<qlry::ManualClock> clock;
    // Refers to the manual clock by reference, so it has to be released before the clock is;
    // cleanup() keeps to that order.
    std::unique_ptr<qlry::ScopedClock> installed;
    std::shared_ptr<QLRYprojectDocument> document;
    std::shared_ptr<ZWWordCountingTextStorage> text;
    std::unique_ptr<QLRYprojectWC> wc;
    PanelRequests panel;

    // Looked up through the window each time, since each test has a new window and with it a new
    // gauge.
    QLRYprogressMeterGauge *gauge() const { return wc->progressMeter(); }
    QLRYclickableProgressIndicator *bar() const { return gauge()->indicator(); }

private slots:
    void init()
    {
        // The goal is stored before the window is built, so the gauge starts out with 10 words.
        TestEnvironment::setDefault(QStringLiteral("progressMeterGoalUnits"), QStringLiteral("Words"));
        TestEnvironment::setDefault(QStringLiteral("progressMeterGoal"), 10);
        clock = std::make_unique<qlry::ManualClock>();
        installed = std::make_unique<qlry::ScopedClock>(*clock);
        document = std::make_shared<QLRYprojectDocument>();
        QLRYcurrentDocument::set(document.get());
        auto chapter = std::make_shared<QLRYchapter>();
        // Five words are there before the session starts. They count towards the project, but not
        // towards the session, which begins at 0.
        text = ZWWordCountingTextStorage::make(qlry::AttributedString(QStringLiteral("It was a dark night")));
        chapter->setValueForKey(Value(text), QStringLiteral("text"));
        viewNamed(*document, QStringLiteral("Chapters"))->insertObjectInObjectsAtIndex(Value(chapter), 0);
        wc = std::make_unique<QLRYprojectWC>(*document);
        wc->showWindow();
        // The tests send real mouse events to the bar, so the window has to be on screen first.
        QVERIFY(QTest::qWaitForWindowExposed(wc->window()));
        qlry::CommandRouter::instance().setFallbackTargets({&panel});
        panel.count = 0;
    }
    void cleanup()
    {
        // The router holds a pointer to panel, so that is withdrawn first. The window goes before
        // the document it works on, and the clock goes last because the others may still use it.
        qlry::CommandRouter::instance().setFallbackTargets({});
        wc.reset();
        document->close();
        document.reset();
        QLRYcurrentDocument::set(nullptr);
        installed.reset();
        clock.reset();
    }

    // The toolbar item shows the gauge, on the session, and follows the typing.
    void theGaugeIsInTheToolbar()
    {
        QVERIFY(gauge());
        QCOMPARE(wc->toolbarItem(QStringLiteral("progressMeterItem"))->text(), QStringLiteral("Progress Meter"));
        QVERIFY(gauge()->isVisible());
        QCOMPARE(gauge()->mode(), QLRYprogressMeterGauge::Mode::Session);
        QCOMPARE(gauge()->label(), QStringLiteral("Progress Meter"));
        QCOMPARE(gauge()->shownMaximum(), 10);
        // An empty range at the end of the text inserts without replacing anything. The three
        // added words are the session's whole count; the five from before stay out of it.
        text->replaceCharactersInRange(qlry::TextRange{text->length(), 0}, QStringLiteral(" and a storm"));
        QCOMPARE(gauge()->shownValue(), 3);
        QCOMPARE(bar()->text(), QStringLiteral("3 of 10 words"));
        TestEnvironment::setDefault(QStringLiteral("progressMeterGoal"), 0);
        QCOMPARE(bar()->text(), QStringLiteral("3 words, no goal"));
        QCOMPARE(gauge()->shownMaximum(), 1); // never the busy bar of an empty range
    }

    // Meeting the goal shows on the bar for a while, whatever the sound does.
    void theBarSaysWhenTheGoalIsMet()
    {
        // With a goal of 2, the first added word falls short and the second meets it. The session
        // then starts again from 0, which is why the message reads "0 of 2" and not "2 of 2".
        TestEnvironment::setDefault(QStringLiteral("progressMeterGoal"), 2);
        text->replaceCharactersInRange(qlry::TextRange{text->length(), 0}, QStringLiteral(" and"));
        QVERIFY(!gauge()->showsGoalMet());
        text->replaceCharactersInRange(qlry::TextRange{text->length(), 0}, QStringLiteral(" stormy"));
        QVERIFY(gauge()->showsGoalMet());
        QCOMPARE(bar()->text(), QStringLiteral("Goal met! 0 of 2 words"));
        // Moving the clock by exactly the display time must be enough to remove the message.
        clock->advance(QLRYprogressMeterGauge::goalMetShownFor);
        QCOMPARE(bar()->text(), QStringLiteral("0 of 2 words"));
    }

    // A single click switches once the double-click interval has passed, not before.
    void aSingleClickSwitchesAfterTheInterval()
    {
        QTest::mouseClick(bar(), Qt::LeftButton);
        QCOMPARE(gauge()->mode(), QLRYprogressMeterGauge::Mode::Session);
        // Stops one millisecond short of the delay and then adds the last one, so both sides of
        // the limit are checked.
        clock->advance(QLRYclickableProgressIndicator::singleClickDelay() - 1);
        QCOMPARE(gauge()->mode(), QLRYprogressMeterGauge::Mode::Session);
        clock->advance(1);
        QCOMPARE(gauge()->mode(), QLRYprogressMeterGauge::Mode::Project);
        QCOMPARE(gauge()->label(), QStringLiteral("Project Goal"));
        QCOMPARE(gauge()->shownMaximum(), int(QLRYprojectDocument::defaultProjectGoal));
        // Project mode counts the whole text: the five words from init(), then six once "Yes, " is
        // put in front.
        QCOMPARE(gauge()->shownValue(), 5);
        text->replaceCharactersInRange(qlry::TextRange{0, 0}, QStringLiteral("Yes, "));
        QCOMPARE(gauge()->shownValue(), 6);
        // The project's goal belongs to the document, and the gauge must follow a change to it
        // without being clicked.
        document->setProgressMeterProjectGoal(80000);
        QCOMPARE(gauge()->shownMaximum(), 80000);
        QCOMPARE(panel.count, 0);

        QTest::mouseClick(bar(), Qt::LeftButton);
        clock->advance(QLRYclickableProgressIndicator::singleClickDelay());
        QCOMPARE(gauge()->label(), QStringLiteral("Progress Meter"));
        // Another button does nothing.
        QTest::mouseClick(bar(), Qt::RightButton);
        clock->advance(QLRYclickableProgressIndicator::singleClickDelay());
        QCOMPARE(gauge()->mode(), QLRYprogressMeterGauge::Mode::Session);
    }

    // A double click asks for the panel at once and takes back its first click.
    void aDoubleClickShowsThePanelWithoutSwitching()
    {
        // The simulated double click begins with an ordinary click, which starts the wait for a
        // switch. The panel must be asked for although the clock has not moved.
        QTest::mouseDClick(bar(), Qt::LeftButton);
        QCOMPARE(panel.count, 1);
        // Ten times the delay shows that the first click was dropped and not merely postponed.
        clock->advance(10 * QLRYclickableProgressIndicator::singleClickDelay());
        QCOMPARE(gauge()->mode(), QLRYprogressMeterGauge::Mode::Session);
        QVERIFY(!bar()->hasPendingClick());
    }

    // Two separate clicks switch twice.
    void twoSlowClicksSwitchTwice()
    {
        QTest::mouseClick(bar(), Qt::LeftButton);
        clock->advance(QLRYclickableProgressIndicator::singleClickDelay());
        // The delay argument keeps the two clicks apart in Qt's own timing. The manual clock has
        // no say there, and without the delay Qt could take them for a double click.
        QTest::mouseClick(bar(), Qt::LeftButton, {}, QPoint(), QLRYclickableProgressIndicator::singleClickDelay());
        clock->advance(QLRYclickableProgressIndicator::singleClickDelay());
        // The first click led to the project and the second back to the session, so ending in
        // session mode with no panel request means that both were taken as single clicks.
        QCOMPARE(gauge()->mode(), QLRYprogressMeterGauge::Mode::Session);
        QCOMPARE(panel.count, 0);
    }
};

QTEST_MAIN(TestProgressMeterGauge)
#include "tst_progressmetergauge.moc"
