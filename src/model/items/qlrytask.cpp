/*
 * Registers the task class with its base class and adds no further properties.
 */
#include "model/items/qlrytask.h"

const qlry::ClassInfo &QLRYtask::staticClassInfo()
{
    static const qlry::ClassInfo info = qlry::ClassInfo::build<QLRYtask>(
            QStringLiteral("QLRYtask"), &QLRYbaseModel::staticClassInfo(), [](auto &) {});
    return info;
}
