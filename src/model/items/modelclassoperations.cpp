/*
 * Maps class descriptions to tables of static functions, so that a caller with only a ClassInfo or
 * a class name can reach key lists and filtering rules. The first lookup builds the whole table,
 * including the key lists computed from those functions. Lookups by name and by object both end in
 * forClass, which climbs the superclass chain until it meets an entry.
 */
#include "model/items/modelclassoperations.h"

#include "model/items/modelregistration.h"
#include "model/items/qlryactor.h"
#include "model/items/qlryannotation.h"
#include "model/items/qlrychapter.h"
#include "model/items/qlryfilter.h"
#include "model/items/qlrylocation.h"
#include "model/items/qlryresearch.h"
#include "model/items/qlryscene.h"
#include "model/items/qlrysubmission.h"
#include "model/items/qlrytask.h"

#include <QHash>

namespace {

QStringList noKeys()
{
    return {};
}
QStringList noKeysForKey(const QString &)
{
    return {};
}
QString noKey(const QString &)
{
    return {};
}

QHash<const qlry::ClassInfo *, QLRYmodelClassOperations> buildTable()
{
    QHash<const qlry::ClassInfo *, QLRYmodelClassOperations> table;
    table.insert(&QLRYbaseModel::staticClassInfo(), QLRYmodelClassOperations::of<QLRYbaseModel>());
    table.insert(&QLRYactor::staticClassInfo(), QLRYmodelClassOperations::of<QLRYactor>());
    table.insert(&QLRYchapter::staticClassInfo(), QLRYmodelClassOperations::of<QLRYchapter>());
    table.insert(&QLRYscene::staticClassInfo(), QLRYmodelClassOperations::of<QLRYscene>());
    table.insert(&QLRYlocation::staticClassInfo(), QLRYmodelClassOperations::of<QLRYlocation>());
    table.insert(&QLRYsubmission::staticClassInfo(), QLRYmodelClassOperations::of<QLRYsubmission>());
    table.insert(&QLRYtask::staticClassInfo(), QLRYmodelClassOperations::of<QLRYtask>());
    table.insert(&QLRYresearch::staticClassInfo(), QLRYmodelClassOperations::of<QLRYresearch>());
    table.insert(&QLRYannotation::staticClassInfo(), QLRYmodelClassOperations::of<QLRYannotation>());

    // This entry is filled by hand, with stubs where a filter has nothing to answer. They keep
    // each pointer callable: the loop below calls four of them without a null check.
    QLRYmodelClassOperations filter;
    filter.mutableKeys = &QLRYfilter::mutableKeys;
    filter.noPropertyChangeNotificationKeys = &noKeys;
    filter.searchKeys = &noKeys;
    filter.filteringKeys = &noKeys;
    filter.filteringOperatorsForKey = &noKeysForKey;
    filter.defaultOperatorForKey = &noKey;
    filter.toManyRelationshipKeys = &noKeys;
    filter.toOneRelationshipKeys = &noKeys;
    filter.inverseForRelationshipKey = &noKey;
    table.insert(&QLRYfilter::staticClassInfo(), filter);
    // Runs after the last insert so that the filter entry gets its lists too. For QLRYactor,
    // relationshipKeys starts with scenesForActor, its single to-many key, followed by any to-one
    // keys.
    for (QLRYmodelClassOperations &ops : table)
        ops.keys = {ops.mutableKeys(), ops.noPropertyChangeNotificationKeys(),
                    ops.toManyRelationshipKeys() + ops.toOneRelationshipKeys()};
    return table;
}

} // namespace

const QLRYmodelClassOperations *QLRYmodelClassOperations::forClass(const qlry::ClassInfo *info)
{
    // The table is const and lives until the program ends, so pointers returned into it stay valid
    // and callers do not own them.
    static const QHash<const qlry::ClassInfo *, QLRYmodelClassOperations> table = buildTable();
    // The class itself is tried first, then its ancestors, so a subclass without an entry gets
    // that of its closest listed ancestor. A null info skips the loop and gives null.
    for (const qlry::ClassInfo *c = info; c; c = c->superclass()) {
        auto it = table.constFind(c);
        if (it != table.constEnd())
            return &it.value();
    }
    return nullptr;
}

const QLRYmodelClassOperations *QLRYmodelClassOperations::forClassName(const QString &className)
{
    // Registration has to come before the lookup, since classNamed can find the model classes only
    // once they are registered.
    registerModelClasses();
    return forClass(qlry::ClassRegistry::classNamed(className));
}

QStringList QLRYmodelClassOperations::mutableKeysOfObject(const qlry::Object &object)
{
    // Reads the list stored in the table instead of calling the function pointer, which would
    // build the list again for each object.
    const QLRYmodelClassOperations *ops = forClass(&object.classInfo());
    return ops ? ops->keys.mutableKeys : QStringList();
}
