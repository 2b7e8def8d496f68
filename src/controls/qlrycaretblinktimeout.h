#pragma once

#include "platform/clock.h"

#include <QObject>

// Carets stop blinking after a while without input and stay shown, as desktop text fields
// commonly do: a blink is a repaint and a wake-up of the whole interface twice a second, the
// larger part of what the application costs while the writer pauses. The next key, click or
// focus change starts the blinking again. It works through the application's cursor flash time,
// which every text view and field follows as it changes.
class QLRYcaretBlinkTimeout : public QObject
{
    Q_OBJECT
public:
    static constexpr int TimeoutMs = 10000;

    // Watches the application's input; the timeout runs on the clock installed now.
    explicit QLRYcaretBlinkTimeout(QObject *parent = nullptr);
    // Blinking again, at the flash time it had.
    ~QLRYcaretBlinkTimeout() override;

    bool isBlinkingStopped() const { return m_stopped; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void inputSeen();
    void stopBlinking();

    qlry::Timer m_timer;
    int m_flashTime = 0;
    bool m_stopped = false;
};
