/*
 * Registers the research class with its base class and adds no properties of its own.
 */
#include "model/items/qlryresearch.h"

const qlry::ClassInfo &QLRYresearch::staticClassInfo()
{
    static const qlry::ClassInfo info = qlry::ClassInfo::build<QLRYresearch>(
            QStringLiteral("QLRYresearch"), &QLRYbaseModel::staticClassInfo(), [](auto &) {});
    return info;
}
