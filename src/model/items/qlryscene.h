#pragma once

#include "model/items/qlrybasemodel.h"

class QLRYactor;
class QLRYchapter;
class QLRYlocation;

// A scene: the hub of the relationships. Links made or broken here update the other side
// (the chapter's, location's and characters' lists of scenes).
class QLRYscene : public QLRYbaseModel
{
    QLRY_OBJECT(QLRYscene)
public:
    QLRYscene();
    explicit QLRYscene(QLRYrootInit tag) : QLRYbaseModel(tag) {}

    qlry::Value startDate() const { return m_startDate; }
    void setStartDate(const qlry::Value &date);
    qlry::Value endDate() const { return m_endDate; }
    void setEndDate(const qlry::Value &date);

    // Moves the scene: out of the old chapter's list (directly, not announced), then to the
    // front of the new chapter's list (announced there). The same for the location.
    std::shared_ptr<QLRYchapter> chapterForScene() const { return m_chapter; }
    void setChapterForScene(std::shared_ptr<QLRYchapter> chapter);
    std::shared_ptr<QLRYlocation> locationForScene() const { return m_location; }
    void setLocationForScene(std::shared_ptr<QLRYlocation> location);

    // The setter replaces the whole list without touching the characters.
    qlry::ListRef actorsInScene() const { return m_actors; }
    void setActorsInScene(qlry::ListRef actors);
    int countOfActorsInScene();
    std::shared_ptr<QLRYactor> objectInActorsInSceneAtIndex(int index);
    // Adds the character unless present, and this scene to the front of the character's
    // scenes unless present there.
    void insertObjectInActorsInSceneAtIndex(std::shared_ptr<QLRYactor> actor, int index);
    // Removes this scene from the character's scenes directly, then the character.
    void removeObjectFromActorsInSceneAtIndex(int index);

    void setStringValueForKey(const qlry::Value &value, const QString &key) override;
    void removeRelationships() override;
    void breakReferenceCycles() override;

    static QStringList mutableKeys();
    static QStringList filteringKeys();
    static QStringList filteringOperatorsForKey(const QString &key);
    static QString defaultOperatorForKey(const QString &key);
    static QStringList toManyRelationshipKeys();
    static QStringList toOneRelationshipKeys();
    static QString inverseForRelationshipKey(const QString &key);

private:
    std::shared_ptr<QLRYscene> selfScene();

    qlry::Value m_startDate;
    qlry::Value m_endDate;
    qlry::ListRef m_actors;
    std::shared_ptr<QLRYchapter> m_chapter;
    std::shared_ptr<QLRYlocation> m_location;
};
