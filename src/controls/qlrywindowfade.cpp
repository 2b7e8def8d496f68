/*
 * Shows or hides a window, either at once or by a timer that changes its opacity step by step. A
 * pending fade is a child object of its window under a fixed name, and that link is the only
 * record of it: pendingFor looks it up, stop deletes it, and it goes when the window is destroyed.
 * fadeIn and fadeOut first stop what is pending, then finish at once or create a fade whose ticks
 * lead to finish. The mode is shared by all windows.
 */
#include "qlrywindowfade.h"

#include "platform/clock.h"

#include <QGuiApplication>

#include <algorithm>

namespace {

QLRYwindowFade::Mode s_mode = QLRYwindowFade::Mode::Automatic;
const char *const fadeObjectName = "QLRYwindowFade";

void bringToFront(QWidget *window)
{
    if (!window->isVisible())
        window->setVisible(true);
    window->raise();
    window->activateWindow();
}

// Only when needed: a platform without window opacity warns at every setting.
void setOpaque(QWidget *window)
{
    if (window->windowOpacity() != 1.0)
        window->setWindowOpacity(1.0);
}

} // namespace

void QLRYwindowFade::setMode(Mode mode)
{
    s_mode = mode;
}

QLRYwindowFade::Mode QLRYwindowFade::mode()
{
    return s_mode;
}

bool QLRYwindowFade::platformHasWindowOpacity()
{
    // Qt sets the opacity on X11 windows; the other platforms here (offscreen, minimal,
    // Wayland, eglfs) ignore it.
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

bool QLRYwindowFade::isStepped()
{
    switch (s_mode) {
    case Mode::Stepped:
        return true;
    case Mode::Instant:
        return false;
    case Mode::Automatic:
        break;
    }
    return platformHasWindowOpacity();
}

QLRYwindowFade *QLRYwindowFade::pendingFor(const QWidget *window)
{
    if (!window)
        return nullptr;
    return window->findChild<QLRYwindowFade *>(QLatin1String(fadeObjectName), Qt::FindDirectChildrenOnly);
}

bool QLRYwindowFade::isFading(const QWidget *window)
{
    return pendingFor(window) != nullptr;
}

void QLRYwindowFade::stop(QWidget *window)
{
    delete pendingFor(window);
}

QLRYwindowFade::QLRYwindowFade(QWidget *window, Direction direction, double step, std::function<void()> done)
    : QObject(window), m_window(window), m_direction(direction), m_step(step),
      m_opacity(direction == Direction::In ? 0.0 : 1.0), m_done(std::move(done))
{
    setObjectName(QLatin1String(fadeObjectName));
    m_timer = std::make_unique<qlry::Timer>([this] { tick(); });
    m_timer->start(direction == Direction::In ? fadeInIntervalMsec : fadeOutIntervalMsec, true);
}

// Defined here because destroying the unique_ptr needs the complete qlry::Timer type, which the
// header only declares.
QLRYwindowFade::~QLRYwindowFade() = default;

void QLRYwindowFade::fadeIn(QWidget *window, double seconds, std::function<void()> done)
{
    if (!window)
        return;
    // Done ahead of the instant path too, or an older fade would go on changing the window
    // afterwards.
    stop(window);
    if (!isStepped() || seconds <= 0) {
        setOpaque(window);
        bringToFront(window);
        if (done)
            done();
        return;
    }
    // Made transparent before it is shown, so that it does not flash at full opacity.
    window->setWindowOpacity(0.0);
    bringToFront(window);
    // For 1.2 seconds the step is about 0.083, so 12 ticks of 50 ms reach full opacity after 0.6
    // s.
    new QLRYwindowFade(window, Direction::In, 0.1 / seconds, std::move(done));
}

void QLRYwindowFade::fadeOut(QWidget *window, double seconds, std::function<void()> done)
{
    if (!window)
        return;
    stop(window);
    if (!isStepped() || seconds <= 0) {
        // Hidden first: a window stopped halfway through a fade would otherwise light up before it
        // goes.
        window->hide();
        setOpaque(window);
        if (done)
            done();
        return;
    }
    window->setWindowOpacity(1.0);
    // For 0.8 seconds the step is 0.125, so 8 ticks of 100 ms take the full 0.8 s.
    new QLRYwindowFade(window, Direction::Out, 0.1 / seconds, std::move(done));
}

void QLRYwindowFade::tick()
{
    if (!m_window) {
        deleteLater();
        return;
    }
    // Kept here: a widget reads its opacity back in steps of 1/255.
    if (m_direction == Direction::In) {
        m_opacity = std::min(1.0, m_opacity + m_step);
        m_window->setWindowOpacity(m_opacity);
        // The tolerance absorbs rounding: ten additions of 0.1 end just below 1.0 and would
        // otherwise cost one more tick.
        if (m_opacity >= 1.0 - 1e-9)
            finish();
    } else {
        m_opacity = std::max(0.0, m_opacity - m_step);
        m_window->setWindowOpacity(m_opacity);
        if (m_opacity <= 1e-9)
            finish();
    }
}

void QLRYwindowFade::finish()
{
    m_timer->stop();
    QWidget *window = m_window;
    // Moved out so that the callback belongs to this call and not to an object on its way out.
    std::function<void()> done = std::move(m_done);
    // Gone before the completion runs, so that it may start the next fade of the window.
    setParent(nullptr);
    // Deferred because this runs inside the timer's own callback, and the timer is a member of the
    // object being deleted.
    deleteLater();
    if (window) {
        if (m_direction == Direction::Out)
            window->hide();
        setOpaque(window);
    }
    if (done)
        done();
}
