#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

namespace qlry {
class Timer;
}

// Fading a top-level window in and out through its opacity (the full-screen editor, the
// about window). The steps run on qlry::Timer, so a test moves them on with a ManualClock.
//
//  - fadeIn(window, seconds): opacity 0, the window shown and brought to the front, then every
//    0.05 s the opacity grows by 0.1 ÷ seconds: full opacity arrives after half the time.
//  - fadeOut(window, seconds): from full opacity, every 0.1 s it falls by 0.1 ÷ seconds; at 0
//    the window is hidden and its opacity set back to 1, so that it shows again as it was.
//
// Starting a fade stops the one pending for that window (its completion does not run). Where
// the platform draws no window opacity (offscreen, Wayland), or in Instant mode, a fade is
// the show or hide alone, done before the call returns.
class QLRYwindowFade : public QObject
{
    Q_OBJECT
public:
    enum class Mode {
        Automatic, // stepped where the platform has window opacity, else instant
        Stepped,
        Instant,
    };

    static constexpr double fullScreenFadeInSeconds = 1.2;
    static constexpr double fullScreenFadeOutSeconds = 0.8;
    static constexpr int fadeInIntervalMsec = 50;
    static constexpr int fadeOutIntervalMsec = 100;

    // `done` runs once the fade has ended (the window is then opaque, or hidden).
    static void fadeIn(QWidget *window, double seconds, std::function<void()> done = {});
    static void fadeOut(QWidget *window, double seconds, std::function<void()> done = {});
    // Stops a pending fade where it stands; its completion does not run.
    static void stop(QWidget *window);
    static bool isFading(const QWidget *window);

    static void setMode(Mode mode);
    static Mode mode();
    // Whether fades are stepped now (the mode, and for Automatic the platform).
    static bool isStepped();
    static bool platformHasWindowOpacity();

    ~QLRYwindowFade() override;

private:
    enum class Direction { In, Out };
    QLRYwindowFade(QWidget *window, Direction direction, double step, std::function<void()> done);
    static QLRYwindowFade *pendingFor(const QWidget *window);
    void tick();
    void finish();

    QPointer<QWidget> m_window;
    Direction m_direction;
    double m_step;
    double m_opacity;
    std::function<void()> m_done;
    std::unique_ptr<qlry::Timer> m_timer;
};
