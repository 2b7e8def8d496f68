#pragma once

#include <QObject>

class QWidget;

namespace qlry {

// A view of a mirror (whose document keeps no undo) would take the Undo and Redo keys for its
// own document and do nothing with them; with this filter the keys go on to the window's Undo
// and Redo, which undo the project's steps. It lives as long as the view.
class UndoKeysToWindow : public QObject
{
    Q_OBJECT
public:
    static void install(QWidget *view);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
};

} // namespace qlry
