/*
 * Links scenes with chapters, locations and characters, then checks that both sides agree and
 * which changes are announced. A test builds its items in a Graph, changes one side, and compares
 * the other side's list, usually through itemsOf and items, while a ChangeLog records the
 * announcements for one key. The tests of typed names also need a document, since names are looked
 * up among its items. That document is reached through QLRYcurrentDocument, which is shared by the
 * whole program, so cleanup resets it after each test.
 */
#include "fakedocument.h"

#include "model/items/currentdocument.h"
#include "model/items/modelclassoperations.h"
#include "model/items/modelregistration.h"
#include "model/items/qlryactor.h"
#include "model/items/qlrychapter.h"
#include "model/items/qlrylocation.h"
#include "model/items/qlryscene.h"

#include "platform/log.h"

#include <QTest>

using qlry::List;
using qlry::ListRef;
using qlry::Value;

namespace {

// Makes named items and breaks their reference cycles at the end, as a closing document does.
class Graph
{
public:
    // Runs while m_items still holds the items, so all of them are alive while the links between
    // them are cut.
    ~Graph()
    {
        for (const auto &item : m_items)
            item->breakReferenceCycles();
    }
    // The name is set before the item is returned, so a ChangeLog attached afterwards does not see
    // it. The graph keeps its own reference, and the item lives at least as long as the graph.
    template<typename T>
    std::shared_ptr<T> make(const QString &name)
    {
        auto item = std::make_shared<T>();
        item->setName(Value(name));
        m_items.append(item);
        return item;
    }

private:
    QVector<std::shared_ptr<QLRYbaseModel>> m_items;
};

// Copies a list into a vector that QCOMPARE can compare by identity and order. A null list gives
// an empty vector, so this alone cannot tell a missing list from an empty one.
QVector<std::shared_ptr<QLRYbaseModel>> itemsOf(const ListRef &list)
{
    QVector<std::shared_ptr<QLRYbaseModel>> out;
    if (list)
        for (const Value &v : *list)
            out.append(v.as<QLRYbaseModel>());
    return out;
}

// The expected counterpart of itemsOf. Casting to the base class gives both sides the same type,
// and it lets items of different classes stand in one call.
template<typename... T>
QVector<std::shared_ptr<QLRYbaseModel>> items(const std::shared_ptr<T> &...i)
{
    return {std::static_pointer_cast<QLRYbaseModel>(i)...};
}

// Records the kinds of change announced for one key.
class ChangeLog
{
public:
    // The callback holds this, so a ChangeLog must stay where it was made. Attach it after the
    // setup steps whose changes should not be counted.
    ChangeLog(qlry::Object &object, const QString &key)
        : m_observer([this](const QString &, qlry::Object *, const qlry::KeyValueChange &c) { kinds.append(c.kind); })
    {
        object.addObserver(&m_observer, key);
    }
    // Declared before m_observer, so it exists before the callback can run and outlives the
    // observer.
    QVector<qlry::ChangeKind> kinds;

private:
    qlry::FunctionObserver m_observer;
};

} // namespace

class TestRelationships : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { registerModelClasses(); }
    // Qt Test calls this after each test and each row, also after a failed one, so no later test
    // finds the document of an earlier one.
    void cleanup() { QLRYcurrentDocument::set(nullptr); }

    void chapterMoves();
    void locationFollowsTheSameSteps();
    void actorsOfAScene();
    void otherSideInsertionKeepsItemsUnique();
    void deletingAChapter();
    void deletingACharacterLogs();
    void deletingASceneKeepsItsOwnLinks();
    void typedNames_data();
    void typedNames();
    void typedNamesNeedADocument();
    void declarations_data();
    void declarations();
};

// Follows one scene through four settings of its chapter. A newly linked scene goes to the front
// of the chapter's list, and the scene leaves its old chapter in the same step.
void TestRelationships::chapterMoves()
{
    Graph g;
    auto s1 = g.make<QLRYscene>("S1");
    auto s2 = g.make<QLRYscene>("S2");
    auto c1 = g.make<QLRYchapter>("C1");
    auto c2 = g.make<QLRYchapter>("C2");
    ChangeLog onC1(*c1, QStringLiteral("scenesInChapter"));
    ChangeLog onS1(*s1, QStringLiteral("chapterForScene"));

    s1->setChapterForScene(c1);
    QCOMPARE(itemsOf(c1->scenesInChapter()), items(s1));
    QCOMPARE(onC1.kinds, QVector<qlry::ChangeKind>{qlry::ChangeKind::Insertion});

    s1->setChapterForScene(c2);
    s2->setChapterForScene(c2);
    QVERIFY(c1->scenesInChapter()->isEmpty());
    QCOMPARE(onC1.kinds.size(), 1); // the removal from the old chapter is direct, not announced
    // S1 arrived first and S2 was put in front of it.
    QCOMPARE(itemsOf(c2->scenesInChapter()), items(s2, s1));

    // The chapter it already has: back to the front.
    s1->setChapterForScene(c2);
    // Setting the same chapter again is not skipped: the scene is taken out and inserted at the
    // front, which turns S2, S1 into S1, S2 without a duplicate.
    QCOMPARE(itemsOf(c2->scenesInChapter()), items(s1, s2));

    // Through key-value coding, as undo does it.
    s1->setValueForKey(Value(), QStringLiteral("chapterForScene"));
    QVERIFY(!s1->chapterForScene());
    QCOMPARE(itemsOf(c2->scenesInChapter()), items(s2));
    // One announcement per setting: C1, C2, C2 again and nothing. The repeated chapter counts too.
    QCOMPARE(onS1.kinds.size(), 4);
}

// Moves a scene between two locations and then to none. The list that is left must be emptied each
// time, as with chapters.
void TestRelationships::locationFollowsTheSameSteps()
{
    Graph g;
    auto s1 = g.make<QLRYscene>("S1");
    auto harbour = g.make<QLRYlocation>("Harbour");
    auto attic = g.make<QLRYlocation>("Attic");
    s1->setLocationForScene(harbour);
    s1->setLocationForScene(attic);
    QVERIFY(harbour->scenesForLocation()->isEmpty());
    QCOMPARE(itemsOf(attic->scenesForLocation()), items(s1));
    s1->setLocationForScene(nullptr);
    QVERIFY(attic->scenesForLocation()->isEmpty());
}

void TestRelationships::actorsOfAScene()
{
    Graph g;
    auto s = g.make<QLRYscene>("S");
    auto anna = g.make<QLRYactor>("Anna");
    ChangeLog onAnna(*anna, QStringLiteral("scenesForActor"));

    auto proxy = s->mutableArrayValueForKey(QStringLiteral("actorsInScene"));
    proxy.append(Value(anna));
    // The second append of the same character must have no effect on either side: one entry in the
    // scene, one in Anna's list and a single announced insertion.
    proxy.append(Value(anna));
    QCOMPARE(itemsOf(s->actorsInScene()), items(anna));
    QCOMPARE(itemsOf(anna->scenesForActor()), items(s));
    QCOMPARE(onAnna.kinds, QVector<qlry::ChangeKind>{qlry::ChangeKind::Insertion});

    proxy.removeAt(0);
    QVERIFY(s->actorsInScene()->isEmpty());
    QVERIFY(anna->scenesForActor()->isEmpty());
    QCOMPARE(onAnna.kinds.size(), 1); // the other side's removal is direct

    // Replacing the whole list does not touch the characters.
    s->setActorsInScene(List::make({Value(anna)}));
    QVERIFY(anna->scenesForActor()->isEmpty());
}

void TestRelationships::otherSideInsertionKeepsItemsUnique()
{
    Graph g;
    auto s = g.make<QLRYscene>("S");
    auto place = g.make<QLRYlocation>("Harbour");
    s->setLocationForScene(place);
    // The location already lists the scene from the call above, so inserting it again has to leave
    // one entry and not two.
    place->mutableArrayValueForKey(QStringLiteral("scenesForLocation")).insert(0, Value(s));
    QCOMPARE(itemsOf(place->scenesForLocation()), items(s));
    // Changes on the other side never reach the scene.
    place->mutableArrayValueForKey(QStringLiteral("scenesForLocation")).removeAt(0);
    QVERIFY(s->locationForScene() == place);
}

void TestRelationships::deletingAChapter()
{
    Graph g;
    auto chapter = g.make<QLRYchapter>("C");
    QVector<std::shared_ptr<QLRYscene>> scenes;
    // With several scenes the test also catches a walk that skips entries as the list shrinks:
    // going forward by index over three would leave the middle one linked.
    for (int i = 0; i < 3; ++i) {
        scenes.append(g.make<QLRYscene>(QStringLiteral("S%1").arg(i)));
        scenes.last()->setChapterForScene(chapter);
    }
    chapter->removeRelationships();
    QVERIFY(chapter->scenesInChapter()->isEmpty());
    for (const auto &s : scenes)
        QVERIFY(!s->chapterForScene());
}

// Deleting a character clears both sides and writes one log line per scene, in the order of the
// character's own list.
void TestRelationships::deletingACharacterLogs()
{
    Graph g;
    auto anna = g.make<QLRYactor>("Anna");
    QVector<std::shared_ptr<QLRYscene>> scenes;
    for (int i = 1; i <= 3; ++i) {
        scenes.append(g.make<QLRYscene>(QStringLiteral("Scene %1").arg(i)));
        scenes.last()->insertObjectInActorsInSceneAtIndex(anna, 0);
    }
    // Starts after the links are made, so only lines from the removal are captured.
    qlry::LogCapture log;
    anna->removeRelationships();
    // Each scene went to the front of Anna's list, so the last one comes first.
    QCOMPARE(log.lines(),
             (QStringList{"remove Anna from Scene 3", "remove Anna from Scene 2", "remove Anna from Scene 1"}));
    QVERIFY(anna->scenesForActor()->isEmpty());
    for (const auto &s : scenes)
        QVERIFY(s->actorsInScene()->isEmpty());
}

// Removing a scene's relationships takes it out of the lists of its chapter, location and
// characters, but the scene keeps its own references to them. The second scene shows that the
// chapter loses just the one entry.
void TestRelationships::deletingASceneKeepsItsOwnLinks()
{
    Graph g;
    auto s = g.make<QLRYscene>("S");
    auto other = g.make<QLRYscene>("Other");
    auto chapter = g.make<QLRYchapter>("C");
    auto place = g.make<QLRYlocation>("L");
    auto anna = g.make<QLRYactor>("Anna");
    auto ben = g.make<QLRYactor>("Ben");
    s->setChapterForScene(chapter);
    other->setChapterForScene(chapter);
    s->setLocationForScene(place);
    s->insertObjectInActorsInSceneAtIndex(anna, 0);
    s->insertObjectInActorsInSceneAtIndex(ben, 1);
    // Attached after both scenes were added, so the removal is the only change it can hear. That
    // removal is announced, unlike the one in chapterMoves when a scene changes chapter.
    ChangeLog onChapter(*chapter, QStringLiteral("scenesInChapter"));

    s->removeRelationships();
    QCOMPARE(itemsOf(chapter->scenesInChapter()), items(other));
    QVERIFY(place->scenesForLocation()->isEmpty());
    QVERIFY(anna->scenesForActor()->isEmpty());
    QVERIFY(ben->scenesForActor()->isEmpty());
    QCOMPARE(onChapter.kinds, QVector<qlry::ChangeKind>{qlry::ChangeKind::Removal});
    QVERIFY(s->chapterForScene() == chapter);
    QVERIFY(s->locationForScene() == place);
    QCOMPARE(itemsOf(s->actorsInScene()), items(anna, ben));
}

// A typed name matches regardless of case, as "HARBOUR" does for "Harbour". A name that matches no
// item leaves the link unset.
void TestRelationships::typedNames_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("links");
    QTest::newRow("location, other case") << "locationForScene"
                                          << "HARBOUR" << true;
    QTest::newRow("unknown location") << "locationForScene"
                                      << "Nowhere" << false;
    QTest::newRow("chapter") << "chapterForScene"
                             << "chapter one" << true;
    QTest::newRow("character") << "actorsInScene"
                               << "anna" << true;
    QTest::newRow("scene of a character") << "scenesForActor"
                                          << "the storm" << true;
    QTest::newRow("unknown character") << "actorsInScene"
                                       << "Zed" << false;
}

void TestRelationships::typedNames()
{
    QFETCH(QString, key);
    QFETCH(QString, typed);
    QFETCH(bool, links);
    Graph g;
    FakeDocument doc;
    auto scene = g.make<QLRYscene>("The Storm");
    auto anna = g.make<QLRYactor>("Anna");
    auto place = g.make<QLRYlocation>("Harbour");
    auto chapter = g.make<QLRYchapter>("Chapter One");
    // These keys are the names under which the document is asked for its items, so they have to
    // match what the lookup uses for each relationship.
    doc.items[QStringLiteral("scenes")] = {scene};
    doc.items[QStringLiteral("actors")] = {anna};
    doc.items[QStringLiteral("locations")] = {place};
    doc.items[QStringLiteral("chapters")] = {chapter};
    QLRYcurrentDocument::set(&doc);

    // This key belongs to the character, so it is typed there; the other keys belong to the scene.
    // Either way the scene's side is checked below.
    if (key == QLatin1String("scenesForActor"))
        anna->setStringValueForKey(Value(typed), key);
    else
        scene->setStringValueForKey(Value(typed), key);

    // One flag serves all rows, because the scene starts without links and a row types into a
    // single key.
    const bool linked = scene->locationForScene() || scene->chapterForScene() || !scene->actorsInScene()->isEmpty();
    QCOMPARE(linked, links);
    if (key == QLatin1String("locationForScene") && links)
        QCOMPARE(itemsOf(place->scenesForLocation()), items(scene));
    // Needs no check of links, since the one row with this key expects a match.
    if (key == QLatin1String("chapterForScene"))
        QCOMPARE(itemsOf(chapter->scenesInChapter()), items(scene));
    if ((key == QLatin1String("actorsInScene") || key == QLatin1String("scenesForActor")) && links)
        QCOMPARE(itemsOf(anna->scenesForActor()), items(scene));
    // No item is ever made for an unknown name.
    QCOMPARE(doc.items.value(QStringLiteral("locations")).size(), 1);
}

void TestRelationships::typedNamesNeedADocument()
{
    Graph g;
    auto place = g.make<QLRYlocation>("Harbour");
    auto scene = g.make<QLRYscene>("S");
    {
        FakeDocument doc;
        doc.items[QStringLiteral("locations")] = {place};
        QLRYcurrentDocument::set(&doc);
        // The document is present and holds a location, so it is the number itself that is
        // refused.
        scene->setStringValueForKey(Value(3), QStringLiteral("locationForScene")); // not a string
        QVERIFY(!scene->locationForScene());
    }
    // The document went away: the current document reads as nothing.
    QVERIFY(!QLRYcurrentDocument::get());
    // The same location still exists and the name fits, but without a current document there is
    // nowhere to look it up, and the scene stays unlinked.
    scene->setStringValueForKey(Value("Harbour"), QStringLiteral("locationForScene"));
    QVERIFY(!scene->locationForScene());
}

void TestRelationships::declarations_data()
{
    QTest::addColumn<QString>("className");
    QTest::addColumn<QStringList>("toMany");
    QTest::addColumn<QStringList>("toOne");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("inverse");
    // Both relationship lists are compared in order, so the chapter has to come before the
    // location.
    QTest::newRow("scene") << "QLRYscene" << QStringList{"actorsInScene"}
                           << QStringList{"chapterForScene", "locationForScene"} << "locationForScene"
                           << "scenesForLocation";
    QTest::newRow("actor") << "QLRYactor" << QStringList{"scenesForActor"} << QStringList() << "scenesForActor"
                           << "actorsInScene";
    QTest::newRow("chapter") << "QLRYchapter" << QStringList{"scenesInChapter"} << QStringList() << "scenesInChapter"
                             << "chapterForScene";
    // An empty inverse is expected here, although the scene's locationForScene names
    // scenesForLocation as its own. The inverse is declared per class and is not worked out from
    // the other side.
    QTest::newRow("location") << "QLRYlocation" << QStringList{"scenesForLocation"} << QStringList()
                              << "scenesForLocation" << QString();
    // A class without relationships gives two empty lists, and an ordinary key such as "name" has
    // an empty inverse.
    QTest::newRow("task") << "QLRYtask" << QStringList() << QStringList() << "name" << QString();
}

void TestRelationships::declarations()
{
    QFETCH(QString, className);
    QFETCH(QStringList, toMany);
    QFETCH(QStringList, toOne);
    QFETCH(QString, key);
    QFETCH(QString, inverse);
    const QLRYmodelClassOperations *ops = QLRYmodelClassOperations::forClassName(className);
    // Stops the row here if the class has no operations, before the pointer is used.
    QVERIFY(ops);
    QCOMPARE(ops->toManyRelationshipKeys(), toMany);
    QCOMPARE(ops->toOneRelationshipKeys(), toOne);
    QCOMPARE(ops->inverseForRelationshipKey(key), inverse);
}

QTEST_MAIN(TestRelationships)
#include "tst_relationships.moc"
