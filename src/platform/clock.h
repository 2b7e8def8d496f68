#pragma once

#include <QDateTime>

#include <functional>
#include <memory>
#include <vector>

namespace qlry {

class Timer;

// The time and the timers of the application's timed behaviour: the progress meter's minutes,
// the gauge's delayed click, the restore of a faded window, the day a session is written on.
// The system clock runs on the event loop; tests install a ManualClock and move its time on
// instead of waiting.
class Clock
{
public:
    virtual ~Clock() = default;

    // The installed clock, else the system clock. Objects take the clock when they are made.
    static Clock &current();
    // Installs a clock (nothing: the system clock again). The caller keeps it alive while
    // installed.
    static void setCurrent(Clock *clock);

    virtual QDateTime now() const = 0;

protected:
    friend class Timer;
    // What runs a timer: starting again replaces the previous start.
    class Backend
    {
    public:
        virtual ~Backend() = default;
        virtual void start(int msec, bool repeating) = 0;
        virtual void stop() = 0;
        virtual bool isActive() const = 0;
    };
    virtual std::unique_ptr<Backend> makeBackend(std::function<void()> fire) = 0;
};

// A timer on a clock, by default the one installed when it is made.
class Timer
{
public:
    explicit Timer(std::function<void()> callback, Clock &clock = Clock::current());
    ~Timer();
    Timer(const Timer &) = delete;
    Timer &operator=(const Timer &) = delete;

    // (Re)starts: the callback runs msec from now, and every msec after that when repeating.
    void start(int msec, bool repeating = false);
    void stop();
    bool isActive() const;

private:
    std::function<void()> m_callback;
    std::unique_ptr<Clock::Backend> m_backend;
};

// A clock whose time moves only when told; its timers fire in advance(), in the order they
// fall due. Timers still made on it when it goes stop firing.
class ManualClock : public Clock
{
public:
    explicit ManualClock(const QDateTime &start = QDateTime(QDate(2024, 3, 4), QTime(9, 0)));
    ~ManualClock() override;

    QDateTime now() const override { return m_now; }
    // Moves the time on by msec, firing every timer that falls due on the way, each at its time.
    void advance(qint64 msec);
    // Moves to a later time the same way; an earlier one is ignored.
    void advanceTo(const QDateTime &time);
    int activeTimerCount() const;

protected:
    std::unique_ptr<Backend> makeBackend(std::function<void()> fire) override;

private:
    class ManualBackend;
    friend class ManualBackend;
    QDateTime m_now;
    std::vector<ManualBackend *> m_backends;
};

// Installs a clock for the lifetime of the guard (tests).
class ScopedClock
{
public:
    explicit ScopedClock(Clock &clock) : m_previous(&Clock::current()) { Clock::setCurrent(&clock); }
    ~ScopedClock() { Clock::setCurrent(m_previous); }
    ScopedClock(const ScopedClock &) = delete;
    ScopedClock &operator=(const ScopedClock &) = delete;

private:
    Clock *m_previous;
};

} // namespace qlry
