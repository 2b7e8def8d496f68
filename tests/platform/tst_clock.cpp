/*
 * Checks that timers follow the clock they are given. A ManualClock stands still until advance()
 * moves it and runs the callbacks that fall due on the way, so most tests need no real waiting.
 * The last test uses the default clock and needs a running event loop.
 */
#include "platform/clock.h"

#include <QTest>

#include <memory>

using namespace qlry;

class TestClock : public QObject
{
    Q_OBJECT
private slots:
    void timersFireInOrderAtTheirTimes()
    {
        ManualClock clock;
        const QDateTime start = clock.now();
        QStringList fired;
        QList<qint64> at;
        Timer once([&] { fired << "once"; at << start.msecsTo(clock.now()); }, clock);
        Timer every([&] { fired << "every"; at << start.msecsTo(clock.now()); }, clock);
        once.start(2500);
        every.start(1000, true);
        clock.advance(999);
        QVERIFY(fired.isEmpty());
        // Moves from 999 to 3000 in one call. Callbacks run in order of due time, and now() reads
        // each due time, not 3000, while they run.
        clock.advance(2001);
        QCOMPARE(fired, (QStringList{"every", "every", "once", "every"}));
        QCOMPARE(at, (QList<qint64>{1000, 2000, 2500, 3000}));
        QVERIFY(!once.isActive());
        QVERIFY(every.isActive());
        QCOMPARE(start.msecsTo(clock.now()), 3000);
    }

    void restartingMovesTheDueTimeAndStopEndsIt()
    {
        ManualClock clock;
        int fired = 0;
        Timer timer([&] { ++fired; }, clock);
        timer.start(1000);
        clock.advance(600);
        // The due time moves from 1000 to 1600, so nothing fires at 1200.
        timer.start(1000); // a restart counts from now
        clock.advance(600);
        QCOMPARE(fired, 0);
        clock.advance(400);
        QCOMPARE(fired, 1);
        timer.start(100, true);
        timer.stop();
        clock.advance(1000);
        QCOMPARE(fired, 1);
    }

    void aCallbackMayStopAnotherTimerOrItself()
    {
        ManualClock clock;
        int a = 0, b = 0;
        auto second = std::make_unique<Timer>([&] { ++b; }, clock);
        // Fires at 10 and destroys the other timer before it falls due at 20. Ten rounds fit into
        // 100.
        Timer first([&] { ++a; second.reset(); }, clock);
        first.start(10, true);
        second->start(20);
        clock.advance(100);
        QCOMPARE(a, 10);
        QCOMPARE(b, 0);
    }

    void timersOutlivingTheirClockStayQuiet()
    {
        int fired = 0;
        std::unique_ptr<Timer> timer;
        {
            ManualClock clock;
            timer = std::make_unique<Timer>([&] { ++fired; }, clock);
            timer->start(10);
        }
        QVERIFY(!timer->isActive());
        // Starting or destroying a timer whose clock is gone must do nothing.
        timer->start(10);
        timer.reset();
        QCOMPARE(fired, 0);
    }

    void theInstalledClockIsTheCurrentOneUntilTheGuardGoes()
    {
        Clock &system = Clock::current();
        {
            ManualClock clock(QDateTime(QDate(2020, 1, 2), QTime(3, 4)));
            // Declared after the clock, so it is destroyed first and restores the previous clock
            // while this one still exists.
            ScopedClock installed(clock);
            QCOMPARE(&Clock::current(), &clock);
            QCOMPARE(Clock::current().now(), QDateTime(QDate(2020, 1, 2), QTime(3, 4)));
        }
        QCOMPARE(&Clock::current(), &system);
    }

    void theSystemClockRunsOnTheEventLoop()
    {
        bool fired = false;
        Timer timer([&] { fired = true; });
        timer.start(0);
        // Even a zero delay does not fire inside start(); the callback waits for the event loop,
        // which QTRY_VERIFY runs.
        QVERIFY(timer.isActive());
        QTRY_VERIFY(fired);
    }
};

QTEST_GUILESS_MAIN(TestClock)
#include "tst_clock.moc"
