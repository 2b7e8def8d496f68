/*
 * Opens the button's menu on the press itself, by mouse or key; without a menu, events take the
 * usual way through QPushButton.
 */
#include "controls/qlrymenubutton.h"

#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

void QLRYmenuButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && menu()) {
        event->accept();
        openMenu();
        return;
    }
    QPushButton::mousePressEvent(event);
}

void QLRYmenuButton::keyPressEvent(QKeyEvent *event)
{
    if (menu() && (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Down)) {
        event->accept();
        openMenu();
        return;
    }
    QPushButton::keyPressEvent(event);
}

void QLRYmenuButton::openMenu()
{
    // The menu is fetched after the signal, so a receiver can still fill or replace it.
    emit menuAboutToOpen();
    if (QMenu *m = menu())
        m->popup(mapToGlobal(QPoint(0, height())));
}
