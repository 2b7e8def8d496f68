/*
 * Catches the ShortcutOverride event that Qt sends a focused widget ahead of a key press, so that
 * Undo and Redo can reach a window shortcut. The filter is a child of the view, and its presence
 * there marks it as installed.
 */
#include "controls/undokeystowindow.h"

#include <QKeyEvent>
#include <QWidget>

namespace qlry {

void UndoKeysToWindow::install(QWidget *view)
{
    if (view && !isInstalledOn(view))
        view->installEventFilter(new UndoKeysToWindow(view));
}

bool UndoKeysToWindow::isInstalledOn(const QWidget *view)
{
    return view && view->findChild<UndoKeysToWindow *>(QString(), Qt::FindDirectChildrenOnly);
}

bool UndoKeysToWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo)) {
            // Not taken by the view: the window's shortcut gets it.
            event->ignore();
            // If the view saw this event and accepted it, Qt would deliver an ordinary key press
            // and skip the shortcut.
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace qlry
