/*
 * Centres a window over the active one the first time it is asked to, and notes that in a property
 * of the window itself, so that later calls leave its position alone.
 */
#include "qlrywindowplacement.h"

#include <QApplication>
#include <QVariant>
#include <QWidget>

void QLRYwindowPlacement::placeOverActiveWindowOnFirstShow(QWidget *window)
{
    if (!window || window->isVisible() || !window->property("qlryPlaced").isNull())
        return;
    window->setProperty("qlryPlaced", true);
    // A window that was never given a size has to get its natural one first, because the centring
    // below works from its frame.
    if (!window->testAttribute(Qt::WA_Resized))
        window->adjustSize();
    QWidget *from = QApplication::activeWindow();
    if (!from || from == window)
        return;
    QRect frame = window->frameGeometry();
    frame.moveCenter(from->frameGeometry().center());
    window->move(frame.topLeft());
}
