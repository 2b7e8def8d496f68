#include "controls/qlrypendingedits.h"

#include <QAbstractItemView>
#include <QMetaObject>
#include <QWidget>

namespace QLRYpendingEdits {

bool commitOpenEditor(QWidget *window)
{
    if (!window)
        return false;
    // A cell editor is a child of its view's viewport; the focus may sit in a part of it.
    for (QWidget *editor = window->focusWidget(); editor && editor != window; editor = editor->parentWidget()) {
        QWidget *viewport = editor->parentWidget();
        auto *view = viewport ? qobject_cast<QAbstractItemView *>(viewport->parentWidget()) : nullptr;
        if (!view || view->viewport() != viewport)
            continue;
        // The view takes only its own editors: anything else in the viewport is left alone.
        QMetaObject::invokeMethod(view, "commitData", Qt::DirectConnection, Q_ARG(QWidget *, editor));
        return true;
    }
    return false;
}

} // namespace QLRYpendingEdits
