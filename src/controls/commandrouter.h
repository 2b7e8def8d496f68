#pragma once

#include "controls/commandtarget.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVariant>

#include <QAction>
#include <QMenu>
#include <QToolBar>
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
    // Keeps the toolbar's bound actions validated: when the focus moves and on a timer.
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

    // How often toolbars are validated, in milliseconds.
    static constexpr int toolBarValidationInterval() { return 500; }

signals:
    // A command ran (whether or not a target took it); windows may revalidate.
    void commandSent(const QString &id);

private:
    CommandRouter();
    void logFailure(const QString &id, bool validating, const QString &reason);

    QList<QPointer<QAction>> m_actions;
    QList<CommandTarget *> m_fallbacks;
    QList<QPointer<QToolBar>> m_toolBars;
    QTimer m_toolBarTimer;
    QString m_lastValidationFailure;
    bool m_validationQueued = false;
};

} // namespace qlry
