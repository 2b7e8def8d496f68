/*
 * Tells single clicks from double clicks with one timer: a left press starts it, its expiry emits
 * clicked, and a double click that comes first stops it.
 */
#include "controls/qlryclickableprogressindicator.h"

#include <QApplication>
#include <QMetaMethod>
#include <QMouseEvent>

QLRYclickableProgressIndicator::QLRYclickableProgressIndicator(QWidget *parent)
    : QProgressBar(parent), m_pendingClick([this] { emit clicked(); })
{
    setCursor(Qt::PointingHandCursor);
}

int QLRYclickableProgressIndicator::singleClickDelay()
{
    // With a double-click interval of 400 ms this gives 450, so a second click at the very end
    // still beats the timer.
    return QApplication::doubleClickInterval() + 50;
}

void QLRYclickableProgressIndicator::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QProgressBar::mousePressEvent(event);
        return;
    }
    event->accept();
    m_pendingClick.start(singleClickDelay());
}

void QLRYclickableProgressIndicator::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QProgressBar::mouseDoubleClickEvent(event);
        return;
    }
    event->accept();
    if (!isSignalConnected(QMetaMethod::fromSignal(&QLRYclickableProgressIndicator::doubleClicked)))
        return;
    m_pendingClick.stop();
    emit doubleClicked();
}
