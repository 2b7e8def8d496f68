#pragma once

#include "controls/commandtarget.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <QAction>
#include <QMenu>
#include <QToolBar>
class QKeyEvent;
class QWidget;

namespace qlry {

// Sends commands without a receiver along a chain of targets, to the first that takes them:
//   1. the focus widget and each of its parents up to its window, for those with a registered
//      CommandTarget (the window's one is its controller); a focused text field or text view
//      takes the standard edit commands itself, after its own target if it has one;
//   2. the fallback targets the application sets, in order (the active document, the
//      application delegate, the document controller).
// The first target whose validateCommand takes the command decides: disabled means nothing
// happens, otherwise its performCommand runs and, answering false, passes the command on.
// Exceptions raised by a target are caught here, logged and never reach Qt's event loop.
class CommandRouter : public QObject
{
    Q_OBJECT
public:
    static CommandRouter &instance();

    // The action sends the command when triggered, with its data() as the argument, and is
    // validated with the menus and toolbars it is in.
    void bindAction(QAction *action, const QString &id);
    static QString commandOfAction(const QAction *action);

    // Validates the menu's bound actions (also of its submenus) each time it is about to show.
    void watchMenu(QMenu *menu);
    // Validates the toolbar's bound actions now; afterwards they follow every revalidation.
    void watchToolBar(QToolBar *toolBar);

    void setFallbackTargets(const QList<CommandTarget *> &targets);
    QList<CommandTarget *> fallbackTargets() const;
    // The targets a command goes to now, first to last (the standard-edit target of a text
    // widget included).
    QList<CommandTarget *> targetChain() const;

    // Sends the command; answers whether a target carried it out.
    bool send(const QString &id, const QVariant &argument = QVariant());
    // The state of the first target that takes the command; disabled when none does.
    CommandState validate(const QString &id);
    void validateAction(QAction *action);
    // Validates every bound action, visible or not (keyboard shortcuts follow the state).
    void validateAllActions();
    // Validates every bound action once control is back in the event loop; several requests in
    // one turn validate once. Nothing polls: validation runs when the focus moves, the focused
    // text's selection, undo state or emptiness changes, a focused list's selection changes,
    // the clipboard changes, a command ran or a mouse button went up. Whoever changes what a
    // command depends on in another way asks for it here.
    void requestValidation();

signals:
    // A command ran (whether or not a target took it); windows may revalidate.
    void commandSent(const QString &id);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    CommandRouter();
    void logFailure(const QString &id, bool validating, const QString &reason);
    // Follows the focus widget's own changes that enable or disable edit commands.
    void watchFocusWidget(QWidget *focus);
    // A disabled action's shortcut never fires: the actions the key would trigger are
    // validated before the shortcut map looks at them.
    void validateShortcutsFor(const QKeyEvent &key);

    QList<QPointer<QAction>> m_actions;
    QList<CommandTarget *> m_fallbacks;
    QList<QPointer<QToolBar>> m_toolBars;
    QList<QMetaObject::Connection> m_focusConnections;
    QString m_lastValidationFailure;
    bool m_validationQueued = false;
};

} // namespace qlry
