/*
 * Maintains a scene's links to a chapter, a location and a list of characters, and mirrors them in
 * the scene lists on the other side. The chapter and location setters detach the scene from the
 * old owner, store the new one and then insert the scene there; character links are mirrored by
 * the indexed insert and remove. Text given for a link key is first resolved to an object by name
 * through the current document, then takes the same routes. The static key lists extend the base
 * class's lists, and the operator choices depend on them.
 */
#include "model/items/qlryscene.h"

#include "model/items/currentdocument.h"
#include "model/items/filteroperatornames.h"
#include "model/items/qlryactor.h"
#include "model/items/qlrychapter.h"
#include "model/items/qlrylocation.h"

#include "platform/programmingerror.h"

using qlry::List;
using qlry::ListRef;
using qlry::Value;

const qlry::ClassInfo &QLRYscene::staticClassInfo()
{
    static const qlry::ClassInfo info = qlry::ClassInfo::build<QLRYscene>(
            QStringLiteral("QLRYscene"), &QLRYbaseModel::staticClassInfo(), [](auto &b) {
                const QString actors = QStringLiteral("actorsInScene");
                b.property(actors, &QLRYscene::actorsInScene, &QLRYscene::setActorsInScene);
                b.toMany(actors, &QLRYscene::countOfActorsInScene, &QLRYscene::objectInActorsInSceneAtIndex,
                         &QLRYscene::insertObjectInActorsInSceneAtIndex,
                         &QLRYscene::removeObjectFromActorsInSceneAtIndex);
                b.property(QStringLiteral("startDate"), &QLRYscene::startDate, &QLRYscene::setStartDate);
                b.property(QStringLiteral("endDate"), &QLRYscene::endDate, &QLRYscene::setEndDate);
                b.property(QStringLiteral("chapterForScene"), &QLRYscene::chapterForScene,
                           &QLRYscene::setChapterForScene);
                b.property(QStringLiteral("locationForScene"), &QLRYscene::locationForScene,
                           &QLRYscene::setLocationForScene);
            });
    return info;
}

QLRYscene::QLRYscene() : m_actors(List::make()) {}

std::shared_ptr<QLRYscene> QLRYscene::selfScene()
{
    // shared_from_this needs a shared_ptr that already owns the scene, so the link-changing
    // methods cannot be used from a constructor or on a scene created on the stack.
    return std::static_pointer_cast<QLRYscene>(shared_from_this());
}

void QLRYscene::setStartDate(const Value &date)
{
    setAnnounced(QStringLiteral("startDate"), m_startDate, date);
}

void QLRYscene::setEndDate(const Value &date)
{
    setAnnounced(QStringLiteral("endDate"), m_endDate, date);
}

// Passing null just detaches the scene from its current chapter. The order matters: the old
// chapter is reached through m_chapter, which the announced assignment then overwrites.
void QLRYscene::setChapterForScene(std::shared_ptr<QLRYchapter> chapter)
{
    if (m_chapter)
        m_chapter->scenesInChapter()->removeAllIdentical(Value(selfScene()));
    setAnnounced(QStringLiteral("chapterForScene"), m_chapter, chapter);
    if (chapter)
        chapter->insertObjectInScenesInChapterAtIndex(selfScene(), 0);
}

void QLRYscene::setLocationForScene(std::shared_ptr<QLRYlocation> location)
{
    if (m_location) {
        // The location's list may be null once its reference cycles have been broken, hence the
        // check before removing.
        if (ListRef scenes = m_location->scenesForLocation())
            scenes->removeAllIdentical(Value(selfScene()));
    }
    setAnnounced(QStringLiteral("locationForScene"), m_location, location);
    // Because the scene was removed above, setting the same location again moves it to the front:
    // [A, this, B] becomes [A, B] and then [this, A, B]. Without the removal, the location's
    // insert would find the scene present and leave it where it was.
    if (location)
        location->insertObjectInScenesForLocationAtIndex(selfScene(), 0);
}

void QLRYscene::setActorsInScene(ListRef actors)
{
    setAnnounced(QStringLiteral("actorsInScene"), m_actors, std::move(actors));
}

int QLRYscene::countOfActorsInScene()
{
    return m_actors ? m_actors->count() : 0;
}

std::shared_ptr<QLRYactor> QLRYscene::objectInActorsInSceneAtIndex(int index)
{
    // The list is tested before its count is read; a scene without a list rejects every index,
    // while countOfActorsInScene reports 0 for it.
    if (!m_actors || index < 0 || index >= m_actors->count())
        throw qlry::ProgrammingError(qlry::ProgrammingError::RangeError,
                                     QStringLiteral("objectInActorsInSceneAtIndex: index %1 beyond bounds").arg(index));
    return m_actors->at(index).as<QLRYactor>();
}

void QLRYscene::insertObjectInActorsInSceneAtIndex(std::shared_ptr<QLRYactor> actor, int index)
{
    if (!actor)
        throw qlry::ProgrammingError(qlry::ProgrammingError::InvalidArgument,
                                     QStringLiteral("insertObjectInActorsInSceneAtIndex: not a character"));
    const Value entry(actor);
    // A character already in the list is not added twice, and index is then ignored.
    if (!m_actors || !m_actors->contains(entry))
        announcedInsert(QStringLiteral("actorsInScene"), m_actors, entry, index);
    // This runs even when the character was already present, which restores the other side where
    // it is lacking, for example after setActorsInScene, which replaces the list without updating
    // the characters.
    actor->insertObjectInScenesForActorAtIndex(selfScene(), 0);
}

void QLRYscene::removeObjectFromActorsInSceneAtIndex(int index)
{
    // The range is checked before either side changes, so a bad index throws with both lists
    // intact.
    if (!m_actors || index < 0 || index >= m_actors->count())
        throw qlry::ProgrammingError(
                qlry::ProgrammingError::RangeError,
                QStringLiteral("removeObjectFromActorsInSceneAtIndex: index %1 beyond bounds").arg(index));
    // The character has to be read before the announced removal, since afterwards the index refers
    // to the next entry or to none.
    if (auto actor = m_actors->at(index).as<QLRYactor>())
        actor->scenesForActor()->removeAllIdentical(Value(selfScene()));
    announcedRemove(QStringLiteral("actorsInScene"), m_actors, index);
}

// Turns a name into a link for the three relationship keys and hands other keys to the base class.
// A value that is not a string, a missing current document or a name that finds no object of the
// expected type leaves the scene unchanged without an error.
void QLRYscene::setStringValueForKey(const Value &value, const QString &key)
{
    const bool actors = key == QLatin1String("actorsInScene");
    const bool location = key == QLatin1String("locationForScene");
    const bool chapter = key == QLatin1String("chapterForScene");
    if (!actors && !location && !chapter) {
        QLRYbaseModel::setStringValueForKey(value, key);
        return;
    }
    if (!value.isString())
        return;
    QLRYdocumentServices *document = QLRYcurrentDocument::get();
    if (!document)
        return;
    const QString type = actors ? QStringLiteral("actors")
            : location          ? QStringLiteral("locations")
                                : QStringLiteral("chapters");
    const qlry::ObjectRef found = document->objectNamedOfType(value.toString(), type);
    if (actors) {
        // The cast gives null both for an empty result and for an object of another class, so one
        // test covers both cases.
        if (auto actor = std::dynamic_pointer_cast<QLRYactor>(found))
            mutableArrayValueForKey(key).append(Value(actor));
    } else if (location) {
        if (auto place = std::dynamic_pointer_cast<QLRYlocation>(found))
            setLocationForScene(place);
    } else if (auto ch = std::dynamic_pointer_cast<QLRYchapter>(found)) {
        setChapterForScene(ch);
    }
}

// Takes the scene out of the lists of its chapter, location and characters through their key-based
// array proxies, unlike the setters, which edit the old owner's list directly. The scene's own
// fields keep their values; breakReferenceCycles is what clears them.
void QLRYscene::removeRelationships()
{
    const Value me(selfScene());
    if (m_chapter)
        m_chapter->mutableArrayValueForKey(QStringLiteral("scenesInChapter")).removeObject(me);
    if (m_location)
        m_location->mutableArrayValueForKey(QStringLiteral("scenesForLocation")).removeObject(me);
    if (m_actors) {
        // The loop runs over a copy so that it stays valid if a removal on the character's side
        // leads to a change in m_actors.
        const ListRef actors = m_actors->copy();
        for (const Value &entry : *actors)
            if (auto actor = entry.as<QLRYactor>())
                actor->mutableArrayValueForKey(QStringLiteral("scenesForActor")).removeObject(me);
    }
}

void QLRYscene::breakReferenceCycles()
{
    QLRYbaseModel::breakReferenceCycles();
    // These resets neither announce a change nor touch the other side's lists, so call
    // removeRelationships beforehand if the scene must also disappear from those; it needs the
    // pointers cleared here.
    m_chapter.reset();
    m_location.reset();
    m_actors.reset();
}

QStringList QLRYscene::mutableKeys()
{
    // Static methods are not virtual, so the base class's keys have to be joined in explicitly. A
    // new stored property needs an entry here as well as in staticClassInfo.
    return QLRYbaseModel::mutableKeys() << QStringLiteral("actorsInScene") << QStringLiteral("startDate")
                                        << QStringLiteral("endDate") << QStringLiteral("chapterForScene")
                                        << QStringLiteral("locationForScene");
}

QStringList QLRYscene::filteringKeys()
{
    // endDate is stored but is not offered for filtering.
    return QLRYbaseModel::filteringKeys() << QStringLiteral("actorsInScene") << QStringLiteral("startDate")
                                          << QStringLiteral("locationForScene") << QStringLiteral("chapterForScene");
}

QStringList QLRYscene::filteringOperatorsForKey(const QString &key)
{
    // The operators follow the kind of key: characters and locations are matched by containment,
    // the start date gets the full set, and a chapter can be matched by identity or containment.
    if (key == QLatin1String("actorsInScene") || key == QLatin1String("locationForScene"))
        return containsOperators();
    if (key == QLatin1String("startDate"))
        return allOperators();
    if (key == QLatin1String("chapterForScene"))
        return {QLRYisOperator, QLRYisNotOperator, QLRYcontainsOperator, QLRYdoesNotContainOperator};
    // Passing this class's filteringKeys lets the base helper work with the scene's extended list,
    // which it could not reach by itself through a static call.
    return baseOperatorsForKey(filteringKeys(), key);
}

QString QLRYscene::defaultOperatorForKey(const QString &key)
{
    if (key == QLatin1String("actorsInScene") || key == QLatin1String("locationForScene"))
        return QLRYcontainsOperator;
    return QLRYbaseModel::defaultOperatorForKey(key);
}

QStringList QLRYscene::toManyRelationshipKeys()
{
    return {QStringLiteral("actorsInScene")};
}

QStringList QLRYscene::toOneRelationshipKeys()
{
    return {QStringLiteral("chapterForScene"), QStringLiteral("locationForScene")};
}

QString QLRYscene::inverseForRelationshipKey(const QString &key)
{
    // Gives the key on the other object that lists this scene. These names must match the keys
    // used in removeRelationships; a key that is not a relationship gives a null string.
    if (key == QLatin1String("actorsInScene"))
        return QStringLiteral("scenesForActor");
    if (key == QLatin1String("chapterForScene"))
        return QStringLiteral("scenesInChapter");
    if (key == QLatin1String("locationForScene"))
        return QStringLiteral("scenesForLocation");
    return {};
}
