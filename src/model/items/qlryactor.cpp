/*
 * Implements an item whose own state is a list of scenes, the counterpart of actorsInScene on the
 * scene. Reads go through scenesForActor, which replaces a missing list, and edits go through the
 * announced helpers. Linking by typed name and removeRelationships work from the other end: they
 * change the scene's actorsInScene, and this list follows through the inverse relationship. The
 * static methods extend the base model's key lists and filtering rules with the scenes key.
 */
#include "model/items/qlryactor.h"

#include "model/items/currentdocument.h"
#include "model/items/filteroperatornames.h"
#include "model/items/modelformat.h"
#include "model/items/qlryscene.h"

#include "platform/log.h"
#include "platform/programmingerror.h"

using qlry::List;
using qlry::ListRef;
using qlry::Value;

const qlry::ClassInfo &QLRYactor::staticClassInfo()
{
    static const qlry::ClassInfo info = qlry::ClassInfo::build<QLRYactor>(
            QStringLiteral("QLRYactor"), &QLRYbaseModel::staticClassInfo(), [](auto &b) {
                const QString key = QStringLiteral("scenesForActor");
                b.property(key, &QLRYactor::scenesForActor, &QLRYactor::setScenesForActor);
                // Registered under the same key as the property, so the scenes can be replaced as
                // a whole or changed one entry at a time.
                b.toMany(key, &QLRYactor::countOfScenesForActor, &QLRYactor::objectInScenesForActorAtIndex,
                         &QLRYactor::insertObjectInScenesForActorAtIndex,
                         &QLRYactor::removeObjectFromScenesForActorAtIndex);
            });
    return info;
}

QLRYactor::QLRYactor() : m_scenes(List::make()) {}

ListRef QLRYactor::scenesForActor()
{
    // breakReferenceCycles leaves this pointer null. Making a list here lets the other methods use
    // the result without a check.
    if (!m_scenes)
        m_scenes = List::make();
    return m_scenes;
}

void QLRYactor::setScenesForActor(ListRef scenes)
{
    setAnnounced(QStringLiteral("scenesForActor"), m_scenes, std::move(scenes));
}

int QLRYactor::countOfScenesForActor()
{
    return scenesForActor()->count();
}

std::shared_ptr<QLRYscene> QLRYactor::objectInScenesForActorAtIndex(int index)
{
    ListRef list = scenesForActor();
    // With two scenes in the list, indexes 0 and 1 pass, while -1 and 2 throw.
    if (index < 0 || index >= list->count())
        throw qlry::ProgrammingError(
                qlry::ProgrammingError::RangeError,
                QStringLiteral("objectInScenesForActorAtIndex: index %1 beyond bounds").arg(index));
    return list->at(index).as<QLRYscene>();
}

void QLRYactor::insertObjectInScenesForActorAtIndex(std::shared_ptr<QLRYscene> scene, int index)
{
    if (!scene)
        throw qlry::ProgrammingError(qlry::ProgrammingError::InvalidArgument,
                                     QStringLiteral("insertObjectInScenesForActorAtIndex: not a scene"));
    const Value entry(scene);
    // A scene that is already listed keeps its position: the requested index is ignored and
    // nothing is announced, so inserting cannot create duplicates.
    if (scenesForActor()->contains(entry))
        return;
    announcedInsert(QStringLiteral("scenesForActor"), m_scenes, entry, index);
}

void QLRYactor::removeObjectFromScenesForActorAtIndex(int index)
{
    // Called for its side effect: m_scenes must point to a list before announcedRemove works on
    // it.
    scenesForActor();
    announcedRemove(QStringLiteral("scenesForActor"), m_scenes, index);
}

void QLRYactor::setStringValueForKey(const Value &value, const QString &key)
{
    if (key != QLatin1String("scenesForActor")) {
        QLRYbaseModel::setStringValueForKey(value, key);
        return;
    }
    // Linking needs a string, a current document and a scene of that name. If one of them is
    // missing, the method returns without changing anything or reporting an error.
    if (!value.isString())
        return;
    QLRYdocumentServices *document = QLRYcurrentDocument::get();
    if (!document)
        return;
    // The cast turns an object that is not a scene into null, just like a name that was not found.
    auto scene = std::dynamic_pointer_cast<QLRYscene>(
            document->objectNamedOfType(value.toString(), QStringLiteral("scenes")));
    // The link is made from the scene's end, under the key that inverseForRelationshipKey names
    // for scenesForActor.
    if (scene)
        scene->mutableArrayValueForKey(QStringLiteral("actorsInScene")).append(Value(self()));
}

void QLRYactor::removeRelationships()
{
    // Each removal takes the scene out of this character's list, so walk a copy.
    const ListRef scenes = scenesForActor()->copy();
    for (const Value &entry : *scenes) {
        auto scene = entry.as<QLRYscene>();
        // Entries that are not scenes have no actorsInScene to clear, so they are passed over.
        if (!scene)
            continue;
        qlry::systemLog(
                QLRYformat(QStringLiteral("remove %@ from %@"), {name().description(), scene->name().description()}));
        scene->mutableArrayValueForKey(QStringLiteral("actorsInScene")).removeObject(Value(self()));
    }
}

void QLRYactor::breakReferenceCycles()
{
    QLRYbaseModel::breakReferenceCycles();
    // Unlike removeRelationships, this drops the list without announcing it or touching the
    // scenes. Scenes and their characters refer to each other through their lists, and letting go
    // of one side breaks that cycle.
    m_scenes.reset();
}

QStringList QLRYactor::mutableKeys()
{
    // The base method returns its list by value, so appending here does not alter the keys of
    // other classes.
    return QLRYbaseModel::mutableKeys() << QStringLiteral("scenesForActor");
}

QStringList QLRYactor::filteringKeys()
{
    return QLRYbaseModel::filteringKeys() << QStringLiteral("scenesForActor");
}

QStringList QLRYactor::filteringOperatorsForKey(const QString &key)
{
    if (key == QLatin1String("scenesForActor"))
        return containsOperators();
    // The base helper is static and cannot find this class's key list by overriding, so the list
    // is passed in.
    return baseOperatorsForKey(filteringKeys(), key);
}

QString QLRYactor::defaultOperatorForKey(const QString &key)
{
    if (key == QLatin1String("scenesForActor"))
        return QLRYcontainsOperator;
    return QLRYbaseModel::defaultOperatorForKey(key);
}

QStringList QLRYactor::toManyRelationshipKeys()
{
    return {QStringLiteral("scenesForActor")};
}

QString QLRYactor::inverseForRelationshipKey(const QString &key)
{
    if (key == QLatin1String("scenesForActor"))
        return QStringLiteral("actorsInScene");
    // An empty string tells the caller that the key has no inverse.
    return {};
}
