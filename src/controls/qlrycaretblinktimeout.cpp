#include "controls/qlrycaretblinktimeout.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QStyleHints>

QLRYcaretBlinkTimeout::QLRYcaretBlinkTimeout(QObject *parent)
    : QObject(parent), m_timer([this] { stopBlinking(); }),
      m_flashTime(QGuiApplication::styleHints()->cursorFlashTime())
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(this);
    m_timer.start(TimeoutMs);
}

QLRYcaretBlinkTimeout::~QLRYcaretBlinkTimeout()
{
    if (m_stopped)
        QGuiApplication::styleHints()->setCursorFlashTime(m_flashTime);
}

bool QLRYcaretBlinkTimeout::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::FocusIn:
    case QEvent::WindowActivate:
        // Seen before the widget has it: a caret that moves or gains focus blinks at once.
        inputSeen();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void QLRYcaretBlinkTimeout::inputSeen()
{
    if (m_stopped) {
        m_stopped = false;
        QGuiApplication::styleHints()->setCursorFlashTime(m_flashTime);
    }
    m_timer.start(TimeoutMs);
}

void QLRYcaretBlinkTimeout::stopBlinking()
{
    // A flash time set elsewhere meanwhile (preferences, the desktop) is the one to go back to.
    const int current = QGuiApplication::styleHints()->cursorFlashTime();
    if (current <= 0)
        return;
    m_flashTime = current;
    m_stopped = true;
    QGuiApplication::styleHints()->setCursorFlashTime(0);
}
