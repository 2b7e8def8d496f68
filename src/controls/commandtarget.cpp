/*
 * Maps widgets to command targets in one table that owns neither. An entry goes when its widget or
 * its target is destroyed, so lookups during the router's walk find no leftovers.
 */
#include "controls/commandtarget.h"

#include <QHash>
#include <QWidget>

namespace qlry {

namespace {
// Never destroyed: targets that are static objects unregister at exit, in any order.
QHash<const QWidget *, CommandTarget *> &registry()
{
    static auto *targets = new QHash<const QWidget *, CommandTarget *>;
    return *targets;
}
} // namespace

CommandTarget::~CommandTarget()
{
    auto &targets = registry();
    // One target may be registered for several widgets, so the whole table is searched.
    for (auto it = targets.begin(); it != targets.end();) {
        if (it.value() == this)
            it = targets.erase(it);
        else
            ++it;
    }
}

bool CommandTarget::performCommandWithArgument(const QString &id, const QVariant &argument)
{
    Q_UNUSED(argument);
    return performCommand(id);
}

void CommandTarget::setTargetForWidget(QWidget *widget, CommandTarget *target)
{
    if (!widget)
        return;
    auto &targets = registry();
    const bool known = targets.contains(widget);
    if (!target) {
        targets.remove(widget);
        return;
    }
    targets.insert(widget, target);
    // Replacing a target keeps the connection already made. The key is a bare address, which a
    // later widget could reuse.
    if (!known)
        QObject::connect(widget, &QObject::destroyed, [widget] { registry().remove(widget); });
}

CommandTarget *CommandTarget::targetForWidget(const QWidget *widget)
{
    return widget ? registry().value(widget) : nullptr;
}

} // namespace qlry
