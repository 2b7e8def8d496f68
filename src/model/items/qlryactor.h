#pragma once

#include "model/items/qlrybasemodel.h"

class QLRYscene;

// A character of the book. Its list of scenes is the other side of each scene's characters:
// the scene leads, and changes made here do not touch the scenes.
class QLRYactor : public QLRYbaseModel
{
    QLRY_OBJECT(QLRYactor)
public:
    QLRYactor();
    explicit QLRYactor(QLRYrootInit tag) : QLRYbaseModel(tag) {}

    // Filled with an empty list when read while empty.
    qlry::ListRef scenesForActor();
    void setScenesForActor(qlry::ListRef scenes);
    int countOfScenesForActor();
    std::shared_ptr<QLRYscene> objectInScenesForActorAtIndex(int index);
    // Inserts unless the list already holds the scene.
    void insertObjectInScenesForActorAtIndex(std::shared_ptr<QLRYscene> scene, int index);
    void removeObjectFromScenesForActorAtIndex(int index);

    void setStringValueForKey(const qlry::Value &value, const QString &key) override;
    void removeRelationships() override;
    void breakReferenceCycles() override;

    static QStringList mutableKeys();
    static QStringList filteringKeys();
    static QStringList filteringOperatorsForKey(const QString &key);
    static QString defaultOperatorForKey(const QString &key);
    static QStringList toManyRelationshipKeys();
    static QString inverseForRelationshipKey(const QString &key);

private:
    qlry::ListRef m_scenes;
};
