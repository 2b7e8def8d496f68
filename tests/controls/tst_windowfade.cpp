// Window fades: stepped on the clock (a ManualClock here), instant where there is no opacity.
#include "controls/qlrywindowfade.h"

#include "platform/clock.h"

#include <QTest>
#include <QWidget>

// Each test passes a callback to the fade and watches the window's visibility and opacity beside
// it, so both the look and the moment of completion are pinned down.
class TestWindowFade : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs this after each test function, also after one that failed early. The mode is set
    // through a static call, so a Stepped mode left behind would carry over into the next test.
    void cleanup() { QLRYwindowFade::setMode(QLRYwindowFade::Mode::Automatic); }

    void offscreenFadesAreInstant()
    {
        QWidget window;
        int done = 0;
        QLRYwindowFade::fadeIn(&window, 1.2, [&] { ++done; });
        QVERIFY(window.isVisible());
        QCOMPARE(window.windowOpacity(), 1.0);
        QCOMPARE(done, 1);
        QLRYwindowFade::fadeOut(&window, 0.8, [&] { ++done; });
        QVERIFY(!window.isVisible());
        // The hidden window has its full opacity back, so a later plain show() does not bring up
        // an invisible window.
        QCOMPARE(window.windowOpacity(), 1.0);
        QCOMPARE(done, 2);
        QVERIFY(!QLRYwindowFade::isFading(&window));
    }

    void steppedFadeInIsOpaqueAfterHalfItsTime()
    {
        // The clock must be installed before the fade starts. Declared ahead of the window, it
        // also outlives it, since locals are destroyed in reverse order.
        qlry::ManualClock clock;
        qlry::ScopedClock installed(clock);
        QLRYwindowFade::setMode(QLRYwindowFade::Mode::Stepped);
        QWidget window;
        bool done = false;
        QLRYwindowFade::fadeIn(&window, 1.2, [&] { done = true; });
        QVERIFY(window.isVisible());
        QCOMPARE(window.windowOpacity(), 0.0);
        // The fade is given 1.2 s but has to be over after 600 ms, so 300 ms is its midpoint and
        // the opacity lies near 0.5.
        clock.advance(300);
        QVERIFY(window.windowOpacity() > 0.4 && window.windowOpacity() < 0.6);
        QVERIFY(!done);
        clock.advance(300);
        QVERIFY(done);
        QCOMPARE(window.windowOpacity(), 1.0);
        QVERIFY(!QLRYwindowFade::isFading(&window));
    }

    void steppedFadeOutHidesAtTheEndOpaqueAgain()
    {
        qlry::ManualClock clock;
        qlry::ScopedClock installed(clock);
        QLRYwindowFade::setMode(QLRYwindowFade::Mode::Stepped);
        QWidget window;
        window.show();
        bool done = false;
        QLRYwindowFade::fadeOut(&window, 0.8, [&] { done = true; });
        // 700 of 800 ms leave an eighth of the way, an opacity of about 0.125 if it falls evenly.
        clock.advance(700);
        QVERIFY(window.isVisible());
        QVERIFY(window.windowOpacity() < 0.2);
        clock.advance(100);
        QVERIFY(done);
        QVERIFY(!window.isVisible());
        QCOMPARE(window.windowOpacity(), 1.0);
    }

    void aNewFadeReplacesThePendingOne()
    {
        qlry::ManualClock clock;
        qlry::ScopedClock installed(clock);
        QLRYwindowFade::setMode(QLRYwindowFade::Mode::Stepped);
        QWidget window;
        window.show();
        bool hidden = false;
        QLRYwindowFade::fadeOut(&window, 0.8, [&] { hidden = true; });
        clock.advance(300);
        QLRYwindowFade::fadeIn(&window, 1.2);
        // Long enough for the 500 ms left of the fade-out and for the whole fade-in, so a fade-out
        // still pending would have set hidden by now.
        clock.advance(2000);
        QVERIFY(!hidden);
        QVERIFY(window.isVisible());
        QCOMPARE(window.windowOpacity(), 1.0);
        QCOMPARE(clock.activeTimerCount(), 0);
    }
};

QTEST_MAIN(TestWindowFade)
#include "tst_windowfade.moc"
