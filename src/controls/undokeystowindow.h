#pragma once

#include <QObject>

class QWidget;

namespace qlry {

// A view of a mirror (whose document keeps no undo) would take the Undo and Redo keys for its
// own document and do nothing with them; with this filter the keys go on to the window's Undo
// and Redo, which undo the project's steps. It lives as long as the view; installing it again
// changes nothing.
class UndoKeysToWindow : public QObject
{
    Q_OBJECT
public:
    static void install(QWidget *view);
    // Whether the view's Undo and Redo are the window's: the command router then leaves them to
    // the document rather than the view's own history (a QLineEdit keeps one).
    static bool isInstalledOn(const QWidget *view);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
};

} // namespace qlry
