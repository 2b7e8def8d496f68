/*
 * Runs timers either on the Qt event loop or on a time that is moved by hand. A Timer asks its
 * clock for a backend once, when it is made, and passes its calls on to it, so installing another
 * clock later does not move existing timers. ManualClock and its backends point at each other
 * without ownership, and each side unlinks itself when destroyed, so either may go first.
 */
#include "platform/clock.h"

#include <QTimer>

#include <algorithm>

namespace qlry {

namespace {

class SystemClock : public Clock
{
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }

protected:
    class QtBackend : public Backend
    {
    public:
        explicit QtBackend(std::function<void()> fire)
        {
            m_timer.setTimerType(Qt::CoarseTimer);
            QObject::connect(&m_timer, &QTimer::timeout, std::move(fire));
        }
        void start(int msec, bool repeating) override
        {
            m_timer.setSingleShot(!repeating);
            // A negative delay becomes 0, which fires on the next pass of the event loop.
            m_timer.start(std::max(0, msec));
        }
        void stop() override { m_timer.stop(); }
        bool isActive() const override { return m_timer.isActive(); }

    private:
        QTimer m_timer;
    };

    std::unique_ptr<Backend> makeBackend(std::function<void()> fire) override
    {
        return std::make_unique<QtBackend>(std::move(fire));
    }
};

SystemClock &systemClock()
{
    static SystemClock clock;
    return clock;
}

// Null stands for the system clock. setCurrent also stores null when given the system clock
// itself, as ScopedClock does when it restores it.
Clock *s_current = nullptr;

} // namespace

Clock &Clock::current()
{
    return s_current ? *s_current : systemClock();
}

void Clock::setCurrent(Clock *clock)
{
    s_current = clock == &systemClock() ? nullptr : clock;
}

Timer::Timer(std::function<void()> callback, Clock &clock) : m_callback(std::move(callback))
{
    // The backend calls back through this, so a Timer must stay at its address; that is why it
    // cannot be copied.
    m_backend = clock.makeBackend([this] {
        if (m_callback)
            m_callback();
    });
}

Timer::~Timer() = default;

void Timer::start(int msec, bool repeating)
{
    m_backend->start(msec, repeating);
}

void Timer::stop()
{
    m_backend->stop();
}

bool Timer::isActive() const
{
    return m_backend->isActive();
}

class ManualClock::ManualBackend : public Clock::Backend
{
public:
    ManualBackend(ManualClock *clock, std::function<void()> fire) : m_clock(clock), m_fire(std::move(fire))
    {
        m_clock->m_backends.push_back(this);
    }
    ~ManualBackend() override
    {
        if (m_clock)
            std::erase(m_clock->m_backends, this);
    }
    void start(int msec, bool repeating) override
    {
        if (!m_clock)
            return;
        m_interval = std::max(0, msec);
        m_repeating = repeating;
        // Due times count from the clock's present time, so starting again discards the earlier
        // due time.
        m_due = m_clock->m_now.addMSecs(m_interval);
        m_active = true;
    }
    void stop() override { m_active = false; }
    bool isActive() const override { return m_active && m_clock; }

    ManualClock *m_clock;
    std::function<void()> m_fire;
    QDateTime m_due;
    int m_interval = 0;
    bool m_repeating = false;
    bool m_active = false;
};

ManualClock::ManualClock(const QDateTime &start) : m_now(start) {}

ManualClock::~ManualClock()
{
    for (ManualBackend *backend : m_backends)
        backend->m_clock = nullptr;
}

std::unique_ptr<Clock::Backend> ManualClock::makeBackend(std::function<void()> fire)
{
    return std::make_unique<ManualBackend>(this, std::move(fire));
}

void ManualClock::advance(qint64 msec)
{
    // A negative step counts as 0, which still fires timers due at the present moment.
    advanceTo(m_now.addMSecs(std::max<qint64>(0, msec)));
}

void ManualClock::advanceTo(const QDateTime &time)
{
    if (time < m_now)
        return;
    // With a repeating 1000 ms timer and a single 2500 ms one, advancing by 3000 fires at 1000,
    // 2000, 2500 and 3000. On equal due times the backend made first wins.
    for (;;) {
        // The timer due first; a callback may start, stop or delete timers, so look again each time.
        ManualBackend *next = nullptr;
        for (ManualBackend *backend : m_backends)
            if (backend->m_active && backend->m_due <= time && (!next || backend->m_due < next->m_due))
                next = backend;
        if (!next)
            break;
        // The time moves before the callback runs, so now() and any start() inside it count from
        // the due time.
        m_now = std::max(m_now, next->m_due);
        // The next due time is set before the callback, so a stop() or start() made there holds.
        // The step is at least 1 ms, since a repeating interval of 0 would stay due and the loop
        // would not end.
        if (next->m_repeating)
            next->m_due = m_now.addMSecs(std::max(1, next->m_interval));
        else
            next->m_active = false;
        // The callback may delete its own timer, and with it the backend. The copy keeps the
        // function alive while it runs, and next must not be used afterwards.
        const std::function<void()> fire = next->m_fire;
        fire();
    }
    m_now = time;
}

int ManualClock::activeTimerCount() const
{
    return int(std::count_if(m_backends.begin(), m_backends.end(), [](const ManualBackend *b) { return b->m_active; }));
}

} // namespace qlry
