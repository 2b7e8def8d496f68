#pragma once

#include "model/items/qlrybasemodel.h"

class QLRYscene;

// A place where scenes are set. Its list of scenes is the other side of each scene's
// location: the scene leads, and changes made here do not touch the scenes.
class QLRYlocation : public QLRYbaseModel
{
    QLRY_OBJECT(QLRYlocation)
public:
    QLRYlocation();
    explicit QLRYlocation(QLRYrootInit tag) : QLRYbaseModel(tag) {}

    qlry::ListRef scenesForLocation() const { return m_scenes; }
    void setScenesForLocation(qlry::ListRef scenes);
    int countOfScenesForLocation();
    std::shared_ptr<QLRYscene> objectInScenesForLocationAtIndex(int index);
    // Inserts unless the list already holds the scene.
    void insertObjectInScenesForLocationAtIndex(std::shared_ptr<QLRYscene> scene, int index);
    void removeObjectFromScenesForLocationAtIndex(int index);

    void breakReferenceCycles() override;

    static QStringList mutableKeys();
    static QStringList toManyRelationshipKeys();

private:
    qlry::ListRef m_scenes;
};
