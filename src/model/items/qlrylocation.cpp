/*
 * Keeps a location's ordered list of scenes and offers it both as one property and as an indexed
 * collection under the same key. QLRYscene drives this list when its own location changes: it
 * takes itself out of the old location's list directly, then calls the indexed insert on the new
 * one. The list pointer can be null, after breakReferenceCycles for example, so counting and
 * reading check it first.
 */
#include "model/items/qlrylocation.h"

#include "model/items/qlryscene.h"

#include "platform/programmingerror.h"

using qlry::List;
using qlry::ListRef;
using qlry::Value;

const qlry::ClassInfo &QLRYlocation::staticClassInfo()
{
    static const qlry::ClassInfo info = qlry::ClassInfo::build<QLRYlocation>(
            QStringLiteral("QLRYlocation"), &QLRYbaseModel::staticClassInfo(), [](auto &b) {
                const QString key = QStringLiteral("scenesForLocation");
                b.property(key, &QLRYlocation::scenesForLocation, &QLRYlocation::setScenesForLocation);
                // The indexed accessors are registered under the same key as the whole-list
                // property, so both routes reach m_scenes.
                b.toMany(key, &QLRYlocation::countOfScenesForLocation, &QLRYlocation::objectInScenesForLocationAtIndex,
                         &QLRYlocation::insertObjectInScenesForLocationAtIndex,
                         &QLRYlocation::removeObjectFromScenesForLocationAtIndex);
            });
    return info;
}

QLRYlocation::QLRYlocation() : m_scenes(List::make()) {}

void QLRYlocation::setScenesForLocation(ListRef scenes)
{
    setAnnounced(QStringLiteral("scenesForLocation"), m_scenes, std::move(scenes));
}

int QLRYlocation::countOfScenesForLocation()
{
    return m_scenes ? m_scenes->count() : 0;
}

std::shared_ptr<QLRYscene> QLRYlocation::objectInScenesForLocationAtIndex(int index)
{
    // With no list every index is out of range. With 3 scenes, 0 to 2 are valid and 3 throws.
    if (!m_scenes || index < 0 || index >= m_scenes->count())
        throw qlry::ProgrammingError(
                qlry::ProgrammingError::RangeError,
                QStringLiteral("objectInScenesForLocationAtIndex: index %1 beyond bounds").arg(index));
    return m_scenes->at(index).as<QLRYscene>();
}

void QLRYlocation::insertObjectInScenesForLocationAtIndex(std::shared_ptr<QLRYscene> scene, int index)
{
    if (!scene)
        throw qlry::ProgrammingError(qlry::ProgrammingError::InvalidArgument,
                                     QStringLiteral("insertObjectInScenesForLocationAtIndex: not a scene"));
    const Value entry(scene);
    // A scene already listed keeps its position and no insertion is announced. To move a scene,
    // remove it first, as QLRYscene::setLocationForScene does.
    if (m_scenes && m_scenes->contains(entry))
        return;
    announcedInsert(QStringLiteral("scenesForLocation"), m_scenes, entry, index);
}

void QLRYlocation::removeObjectFromScenesForLocationAtIndex(int index)
{
    announcedRemove(QStringLiteral("scenesForLocation"), m_scenes, index);
}

void QLRYlocation::breakReferenceCycles()
{
    QLRYbaseModel::breakReferenceCycles();
    // The scenes point back at their location, so dropping the list ends the mutual ownership.
    // Afterwards the count is 0 and reading by index throws.
    m_scenes.reset();
}

QStringList QLRYlocation::mutableKeys()
{
    return QLRYbaseModel::mutableKeys() << QStringLiteral("scenesForLocation");
}

QStringList QLRYlocation::toManyRelationshipKeys()
{
    return {QStringLiteral("scenesForLocation")};
}
