/*
 * Registers QLRYannotation as a kind of QLRYbaseModel that adds no keys of its own.
 */
#include "model/items/qlryannotation.h"

const qlry::ClassInfo &QLRYannotation::staticClassInfo()
{
    static const qlry::ClassInfo info = qlry::ClassInfo::build<QLRYannotation>(
            QStringLiteral("QLRYannotation"), &QLRYbaseModel::staticClassInfo(), [](auto &) {});
    return info;
}
