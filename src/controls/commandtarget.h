#pragma once

#include <QString>
#include <QVariant>

class QWidget;

namespace qlry {

// How a command's menu item or toolbar button shows right now.
struct CommandState
{
    bool enabled = true;
    // Shown as a check mark on checkable actions.
    bool checked = false;
    // A title for the item ("Undo Insert Chapters"); empty keeps the item's own title.
    QString title;
};

// Something that takes menu, toolbar and context-menu commands. Commands carry no receiver:
// CommandRouter offers each one to the targets of the focus widget and its parents up to the
// active window, then to the application's fallback targets, and the first that takes it
// decides. A window controller registers itself for its window with setTargetForWidget.
class CommandTarget
{
public:
    CommandTarget() = default;
    CommandTarget(const CommandTarget &) = delete;
    CommandTarget &operator=(const CommandTarget &) = delete;
    // Unregisters the target from every widget it was set for.
    virtual ~CommandTarget();

    // Answers whether this target takes the command; when it does, sets the state (it arrives
    // enabled, without check mark and title). A target that does not take a command leaves it
    // to the next one.
    virtual bool validateCommand(const QString &id, CommandState &state) = 0;
    // Carries the command out; false passes it on to the next target.
    virtual bool performCommand(const QString &id) = 0;
    // Commands whose item carries a value (a status name, a template name, a file): the value
    // is the action's data(). The default ignores it.
    virtual bool performCommandWithArgument(const QString &id, const QVariant &argument);

    // The target of a widget: a window and its controller, or a view and the controller that
    // runs it. Nothing removes the registration; it also ends when either side goes away.
    static void setTargetForWidget(QWidget *widget, CommandTarget *target);
    static CommandTarget *targetForWidget(const QWidget *widget);
};

} // namespace qlry
