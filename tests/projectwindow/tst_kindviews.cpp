/*
 * Checks the lists the project window shows for characters, chapters, locations and submissions,
 * where they differ from the plain list. A test builds a document with a Window, appends items to
 * the named views, then shows a view with some rows selected and runs commands through the window
 * controller, as a menu would. Editors and links do not really open: a factory and a URL opener
 * installed once for the run write into s_opened and m_openedUrls instead. init() empties both
 * records before each test, so their contents belong to the running test alone.
 */
#include "projectwindowtestsupport.h"

#include "projectwindow/qlryactorviewcontroller.h"
#include "projectwindow/qlryfilteringarraycontroller.h"
#include "projectwindow/qlrygenericviewcontroller.h"
#include "projectwindow/qlrylocationviewcontroller.h"
#include "projectwindow/qlryprojectcommands.h"
#include "projectwindow/qlryprojectwc.h"
#include "projectwindow/qlrysubmissionviewcontroller.h"

#include "controls/qlryclickableurlfield.h"

#include "document/qlryeditorwindowcontroller.h"

#include "model/items/qlryactor.h"
#include "model/items/qlrychapter.h"
#include "model/items/qlrylocation.h"
#include "model/items/qlryscene.h"
#include "model/items/qlrysubmission.h"

#include "platform/undomanager.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTest>

using qlry::Value;
namespace Cmd = QLRYprojectCommands;

namespace {

// An item editor that only remembers what it was opened for.
class StubEditor : public QLRYeditorWindowController
{
public:
    // The item is taken by value and moved into the member, so the editor keeps its own reference
    // and hands that same one back from editedObject().
    explicit StubEditor(qlry::ObjectRef item) : m_item(std::move(item)) {}
    EditorKind editorKind() const override { return EditorKind::Item; }
    qlry::ObjectRef editedObject() const override { return m_item; }
    void setDocument(qlry::Document *document) override { m_document = document; }
    qlry::Document *document() const override { return m_document; }
    void showWindow() override {}
    void closeWindow() override {}

private:
    qlry::ObjectRef m_item;
    // A plain pointer that the editor does not own; it stays null until setDocument() is called.
    qlry::Document *m_document = nullptr;
};

// Shared by the whole file because the factory lambda that fills it captures nothing. init()
// clears it, and openingScenes() also clears it halfway to count afresh.
QStringList s_opened; // names of the items editors were opened for, in order

// A document with the window opened on it. The members are destroyed in reverse order, so wc goes
// first, while the document it was given by reference still exists; swapping the two declarations
// would break that.
struct Window
{
    std::shared_ptr<QLRYprojectDocument> document = std::make_shared<QLRYprojectDocument>();
    std::unique_ptr<QLRYprojectWC> wc;

    // The document is made current before the test appends items or opens the window, so both
    // steps already find it in place.
    Window() { QLRYcurrentDocument::set(document.get()); }
    std::shared_ptr<QLRYcustomObjectContainer> view(const QString &name) const { return viewNamed(*document, name); }
    // Opens the window on a view and selects rows of it.
    QLRYgenericViewController *show(const QString &viewName, const QVector<int> &rows = {})
    {
        // The window is made on the first call only, so items appended before show() are there
        // when it opens, and later calls switch views within the same window.
        if (!wc)
            wc = std::make_unique<QLRYprojectWC>(*document);
        // The switch has to come first: the array controller asked for next is the one of the
        // active view, so rows selected earlier would land in the list of the view being left.
        wc->switchToView(viewName);
        wc->activeArrayController()->setSelectionIndexes(rows);
        return wc->activeViewController();
    }
};

// Separators become "-", so that one comparison checks the titles, their order and the grouping of
// a menu.
QStringList titlesOf(QMenu *menu)
{
    QStringList titles;
    for (QAction *action : menu->actions())
        titles.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    return titles;
}

// Gives the first entry whose text matches exactly, or null if there is none.
QAction *entryTitled(QMenu *menu, const QString &title)
{
    for (QAction *action : menu->actions())
        if (action->text() == title)
            return action;
    return nullptr;
}

// A null list gives no names, so a relation that was never filled compares equal to one that has
// been emptied.
QStringList sceneNames(const qlry::ListRef &scenes)
{
    return scenes ? namesOf(scenes->items()) : QStringList();
}

} // namespace

// Qt Test runs the private slots in the order they are declared. initTestCase() runs once, init()
// before each test and before each row of a test that has a _data function.
class TestKindViews : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void controllerAndIconsOfEachKind_data();
    void controllerAndIconsOfEachKind();
    void contextMenuOfEachKind_data();
    void contextMenuOfEachKind();
    void addToSceneOnTwoActorsAddsBoth();
    void addSceneLeavesTheLastSelected_data();
    void addSceneLeavesTheLastSelected();
    void openSceneMenuListsEachSceneOnceAndDropsStale();
    void openingScenes();
    void scenesOfTheShownItemFollowChanges();
    void submissionFieldsAreBoundBothWays();
    void submissionLinksOpenTheirAddress();

private:
    std::unique_ptr<TestEnvironment> m_environment;
    // Filled by the opener lambda through its captured this, which works because the test object
    // lives for the whole run.
    QList<QUrl> m_openedUrls;
};

void TestKindViews::initTestCase()
{
    // The factory is set on the class rather than on one list, so it serves the windows of all
    // tests here. It notes the name the item has at the moment of opening, which is how a renamed
    // scene shows up under its new name.
    QLRYgenericViewController::setItemEditorFactory(
            [](QLRYprojectDocument &, const qlry::ObjectRef &item) -> std::shared_ptr<qlry::DocumentWindowController> {
                s_opened.append(item->valueForKey(QStringLiteral("name")).toString());
                return std::make_shared<StubEditor>(item);
            });
    QLRYclickableURLField::setUrlOpener([this](const QUrl &url) {
        m_openedUrls.append(url);
        // Reports the address as opened, which the link test expects back from openUrl(), without
        // starting a browser or mail program.
        return true;
    });
}

void TestKindViews::init()
{
    // The old environment is destroyed before the new one is built. Assigning directly would
    // construct the new one first and then run the old destructor on top of it.
    m_environment.reset();
    m_environment = std::make_unique<TestEnvironment>();
    s_opened.clear();
    m_openedUrls.clear();
}

// The column names must match the QFETCH names in the test. The icon column holds a base name to
// which the test adds "+" and "-", so "Actors32" stands for "Actors32+" and "Actors32-".
void TestKindViews::controllerAndIconsOfEachKind_data()
{
    QTest::addColumn<QString>("view");
    QTest::addColumn<QString>("controllerClass");
    QTest::addColumn<QString>("icon");
    QTest::newRow("characters") << "Characters" << "QLRYactorViewController" << "Actors32";
    QTest::newRow("chapters") << "Chapters" << "QLRYchapterViewController" << "Chapters32";
    QTest::newRow("locations") << "Locations" << "QLRYlocationViewController" << "Locations32";
    QTest::newRow("submissions") << "Submissions" << "QLRYsubmissionViewController" << "Submissions32";
    QTest::newRow("research") << "Research" << "QLRYresearchViewController" << "Research32";
    // Tasks have no controller class of their own and get the generic one, yet they still have
    // their own icons.
    QTest::newRow("tasks") << "Tasks" << "QLRYgenericViewController" << "Tasks32";
}

void TestKindViews::controllerAndIconsOfEachKind()
{
    QFETCH(QString, view);
    QFETCH(QString, controllerClass);
    QFETCH(QString, icon);
    Window w;
    QLRYgenericViewController *list = w.show(view);
    // The class name is read from the object itself, so it tells the exact class. A qobject_cast
    // to the generic controller would also accept each of its subclasses.
    QCOMPARE(QString::fromLatin1(list->metaObject()->className()), controllerClass);
    QCOMPARE(list->addIcon(), icon + QLatin1Char('+'));
    QCOMPARE(list->removeIcon(), icon + QLatin1Char('-'));
    // The toolbar follows the active list: with Characters shown, its insert button uses
    // "Actors32+" as well.
    QCOMPARE(w.wc->toolbarImageName(QStringLiteral("insertObjectItem")), icon + QLatin1Char('+'));
}

// The wording differs because the relation does: a scene can hold several actors, so they are
// added to it, while a scene has one chapter and one location, so for those the scene is what gets
// added.
void TestKindViews::contextMenuOfEachKind_data()
{
    QTest::addColumn<QString>("view");
    QTest::addColumn<QString>("openAll");
    QTest::addColumn<QString>("addScene");
    QTest::newRow("characters") << "Characters" << "Open all scenes for this character" << "Add to scene";
    QTest::newRow("chapters") << "Chapters" << "Open all scenes for this chapter" << "Add scene";
    QTest::newRow("locations") << "Locations" << "Open all scenes for this location" << "Add scene";
}

void TestKindViews::contextMenuOfEachKind()
{
    QFETCH(QString, view);
    QFETCH(QString, openAll);
    QFETCH(QString, addScene);
    Window w;
    // The three kinds share this base class for their scene menus. The cast gives null for another
    // kind of list, hence the check before the pointer is used.
    auto *list = qobject_cast<QLRYsceneMenusViewController *>(w.show(view));
    QVERIFY(list);
    QMenu *menu = list->contextMenu();
    QCOMPARE(titlesOf(menu), (QStringList{QStringLiteral("Open in new window"), QStringLiteral("Insert item"),
                                          QStringLiteral("Remove items"), QStringLiteral("-"), QStringLiteral("Add Tag"),
                                          QStringLiteral("Set Status"), QStringLiteral("-"), openAll,
                                          QStringLiteral("Open scene"), addScene}));
    // The entries must open the very menus the controller hands out, since those are the ones
    // menuNeedsUpdate() fills.
    QCOMPARE(entryTitled(menu, QStringLiteral("Open scene"))->menu(), list->scenesMenu());
    QCOMPARE(list->scenesMenu()->objectName(), QStringLiteral("scenes"));
    QCOMPARE(entryTitled(menu, addScene)->menu(), list->otherScenesMenu());
    QCOMPARE(list->otherScenesMenu()->objectName(), QStringLiteral("otherScenes"));
    // Asking again gives the same menu instead of a new one, so entries and submenus a caller
    // holds on to stay valid.
    QVERIFY(list->contextMenu() == menu);
}

// Runs one command on two selected actors and looks at the relation from both ends: the scene must
// list both actors, and each actor must list the scene.
void TestKindViews::addToSceneOnTwoActorsAddsBoth()
{
    Window w;
    auto anna = appendItem<QLRYactor>(w.view(QStringLiteral("Characters")), QStringLiteral("Anna"));
    auto ben = appendItem<QLRYactor>(w.view(QStringLiteral("Characters")), QStringLiteral("Ben"));
    auto ball = appendItem<QLRYscene>(w.view(QStringLiteral("Scenes")), QStringLiteral("Ball"));
    auto *list = qobject_cast<QLRYactorViewController *>(w.show(QStringLiteral("Characters"), {0, 1}));
    // Called for its effect alone: the submenus belong to this menu, so it is asked for before
    // they are used.
    list->contextMenu();
    // The menu is not opened on screen here, so the update that fills it is called by hand.
    list->menuNeedsUpdate(list->otherScenesMenu());
    QCOMPARE(titlesOf(list->otherScenesMenu()), QStringList{QStringLiteral("Ball")});

    // The entry carries the scene itself as its data, not the title. The command therefore finds
    // the right scene whatever it is called.
    QVERIFY(w.wc->performCommandWithArgument(Cmd::addToSceneNamed, list->otherScenesMenu()->actions().first()->data()));
    QCOMPARE(sceneNames(ball->actorsInScene()), (QStringList{QStringLiteral("Anna"), QStringLiteral("Ben")}));
    QCOMPARE(sceneNames(anna->scenesForActor()), QStringList{QStringLiteral("Ball")});
    QCOMPARE(sceneNames(ben->scenesForActor()), QStringList{QStringLiteral("Ball")});
    // Now the scene is theirs: it moves from the one submenu to the other.
    list->menuNeedsUpdate(list->otherScenesMenu());
    list->menuNeedsUpdate(list->scenesMenu());
    QVERIFY(list->otherScenesMenu()->actions().isEmpty());
    QCOMPARE(titlesOf(list->scenesMenu()), QStringList{QStringLiteral("Ball")});
    // Adding again adds no second entry.
    w.wc->performCommandWithArgument(Cmd::addToSceneNamed, QVariant::fromValue(Value(ball)));
    // Both actors are in the scene already, so the repeated command must leave the count at 2 and
    // not raise it to 4.
    QCOMPARE(ball->countOfActorsInScene(), 2);
}

// The key is the scene's own side of the relation, holding a single chapter or location; the test
// works out the matching list on the other side itself.
void TestKindViews::addSceneLeavesTheLastSelected_data()
{
    QTest::addColumn<QString>("view");
    QTest::addColumn<QString>("key");
    QTest::newRow("chapters") << "Chapters" << "chapterForScene";
    QTest::newRow("locations") << "Locations" << "locationForScene";
}

// Both selected items receive the scene in turn, but the scene can point to one only. With rows 0
// and 1 selected, "One" gets it first and "Two" then takes it over.
void TestKindViews::addSceneLeavesTheLastSelected()
{
    QFETCH(QString, view);
    QFETCH(QString, key);
    Window w;
    const auto items = w.view(view);
    if (view == QLatin1String("Chapters")) {
        appendItem<QLRYchapter>(items, QStringLiteral("One"));
        appendItem<QLRYchapter>(items, QStringLiteral("Two"));
    } else {
        appendItem<QLRYlocation>(items, QStringLiteral("One"));
        appendItem<QLRYlocation>(items, QStringLiteral("Two"));
    }
    auto ball = appendItem<QLRYscene>(w.view(QStringLiteral("Scenes")), QStringLiteral("Ball"));
    w.show(view, {0, 1});
    QVERIFY(w.wc->performCommandWithArgument(Cmd::addToSceneNamed, QVariant::fromValue(Value(ball))));
    // Read by key instead of through a getter, so that the same lines serve chapters and
    // locations.
    const auto holder = ball->valueForKey(key).as<QLRYbaseModel>();
    QVERIFY(holder);
    QCOMPARE(holder->name().toString(), QStringLiteral("Two"));
    // Both sides: only the last one lists the scene.
    const QString inverse = view == QLatin1String("Chapters") ? QStringLiteral("scenesInChapter")
                                                              : QStringLiteral("scenesForLocation");
    QCOMPARE(sceneNames(items->objects()->at(1).toObject()->valueForKey(inverse).toList()), QStringList{QStringLiteral("Ball")});
    // Handing the scene to "Two" must also take it off the list of "One"; setting only the scene's
    // side would leave it in both lists.
    QCOMPARE(sceneNames(items->objects()->at(0).toObject()->valueForKey(inverse).toList()), QStringList());
}

// Anna and Ben are both in the ball, Anna alone is in the duel and nobody is in the feast. With
// both actors selected, the ball is reached twice but must be listed once.
void TestKindViews::openSceneMenuListsEachSceneOnceAndDropsStale()
{
    Window w;
    auto anna = appendItem<QLRYactor>(w.view(QStringLiteral("Characters")), QStringLiteral("Anna"));
    auto ben = appendItem<QLRYactor>(w.view(QStringLiteral("Characters")), QStringLiteral("Ben"));
    const auto scenes = w.view(QStringLiteral("Scenes"));
    auto ball = appendItem<QLRYscene>(scenes, QStringLiteral("Ball"));
    auto duel = appendItem<QLRYscene>(scenes, QStringLiteral("Duel"));
    appendItem<QLRYscene>(scenes, QStringLiteral("Feast"));
    for (const auto &actor : {anna, ben})
        ball->mutableArrayValueForKey(QStringLiteral("actorsInScene")).append(Value(actor));
    duel->mutableArrayValueForKey(QStringLiteral("actorsInScene")).append(Value(anna));

    auto *list = qobject_cast<QLRYactorViewController *>(w.show(QStringLiteral("Characters"), {0, 1}));
    list->contextMenu();
    list->menuNeedsUpdate(list->scenesMenu());
    QStringList titles = titlesOf(list->scenesMenu());
    // Sorted first, because the order in which the selected actors' scenes are gathered is not
    // part of what is checked here.
    titles.sort();
    QCOMPARE(titles, (QStringList{QStringLiteral("Ball"), QStringLiteral("Duel")}));
    list->menuNeedsUpdate(list->otherScenesMenu());
    QCOMPARE(titlesOf(list->otherScenesMenu()), QStringList{QStringLiteral("Feast")});

    // Anna leaves the duel: its entry goes, the entry kept still opens the ball.
    duel->mutableArrayValueForKey(QStringLiteral("actorsInScene")).removeObject(Value(anna));
    list->menuNeedsUpdate(list->scenesMenu());
    QCOMPARE(titlesOf(list->scenesMenu()), QStringList{QStringLiteral("Ball")});
    list->menuNeedsUpdate(list->otherScenesMenu());
    // Entries that still apply keep their place and new ones go to the end. That is why Duel
    // follows Feast here although it comes before it in the project.
    QCOMPARE(titlesOf(list->otherScenesMenu()), (QStringList{QStringLiteral("Feast"), QStringLiteral("Duel")}));
    // The first entry was kept through the update, so this shows that its data still leads to the
    // ball and was not mixed up with the entry that went.
    w.wc->performCommandWithArgument(Cmd::openSceneNamed, list->scenesMenu()->actions().first()->data());
    QCOMPARE(s_opened, QStringList{QStringLiteral("Ball")});
}

// Covers both ways of opening scenes from the menu, all scenes of one item or a single chosen
// scene, and what the commands do with arguments they can't use.
void TestKindViews::openingScenes()
{
    Window w;
    auto paris = appendItem<QLRYlocation>(w.view(QStringLiteral("Locations")), QStringLiteral("Paris"));
    appendItem<QLRYlocation>(w.view(QStringLiteral("Locations")), QStringLiteral("Rome"));
    // The location is set on the scene's side only; the scenes listed for Paris follow from that.
    for (const char *name : {"Ball", "Duel"})
        appendItem<QLRYscene>(w.view(QStringLiteral("Scenes")), QLatin1String(name))->setLocationForScene(paris);
    auto *list = qobject_cast<QLRYlocationViewController *>(w.show(QStringLiteral("Locations"), {0}));
    QMenu *menu = list->contextMenu();
    QAction *openAll = entryTitled(menu, QStringLiteral("Open all scenes for this location"));

    // The entry carries the one selected item.
    emit menu->aboutToShow();
    // The entry gets its data when the menu is about to open. Emitting the signal does that
    // without showing the menu, and it must be repeated after each change of selection.
    QCOMPARE(openAll->data().value<Value>().toObject(), qlry::ObjectRef(paris));
    QVERIFY(w.wc->performCommandWithArgument(Cmd::openAllScenesForItem, openAll->data()));
    QCOMPARE(s_opened.size(), 2);
    // Both scenes must be opened, in whichever order; only the number and the names count.
    QVERIFY(s_opened.contains(QStringLiteral("Ball")) && s_opened.contains(QStringLiteral("Duel")));

    // With two selected it opens nothing.
    s_opened.clear();
    w.wc->activeArrayController()->setSelectionIndexes({0, 1});
    emit menu->aboutToShow();
    // The entry is the same object as before and only its data has changed. With two items
    // selected it is an invalid QVariant, which the command must accept without opening anything.
    QVERIFY(!openAll->data().isValid());
    w.wc->performCommandWithArgument(Cmd::openAllScenesForItem, openAll->data());
    QVERIFY(s_opened.isEmpty());

    // "Open scene" always opens a new editor, even for a scene being edited.
    const Value ball = paris->scenesForLocation()->at(0);
    // s_opened is empty at this point, so a count of 2 after two identical commands means that the
    // second did not fall back on the editor of the first.
    w.wc->performCommandWithArgument(Cmd::openSceneNamed, QVariant::fromValue(ball));
    w.wc->performCommandWithArgument(Cmd::openSceneNamed, QVariant::fromValue(ball));
    QCOMPARE(s_opened.size(), 2);
    // An argument that is no scene does nothing.
    w.wc->performCommandWithArgument(Cmd::openSceneNamed, QVariant::fromValue(Value(paris)));
    // A title alone is not enough: the argument must hold a scene object, even though a scene
    // called "Ball" exists. The location in the line before fails for the same reason, being the
    // wrong kind of object.
    w.wc->performCommandWithArgument(Cmd::addToSceneNamed, QStringLiteral("Ball"));
    QCOMPARE(s_opened.size(), 2);
    QVERIFY(!w.wc->activeViewController()->respondsToCommand(Cmd::setChapterNamed));
}

// The detail area lists the scenes of the selected actor. It has to follow changes made on the
// scene's side, as well as the selection.
void TestKindViews::scenesOfTheShownItemFollowChanges()
{
    Window w;
    auto anna = appendItem<QLRYactor>(w.view(QStringLiteral("Characters")), QStringLiteral("Anna"));
    auto ball = appendItem<QLRYscene>(w.view(QStringLiteral("Scenes")), QStringLiteral("Ball"));
    auto *list = w.show(QStringLiteral("Characters"), {0});
    auto *shown = list->mdView()->findChild<QListWidget *>(QStringLiteral("scenesList"));
    QVERIFY(shown);
    QCOMPARE(shown->count(), 0);
    // Only the scene is told about the actor, and the selection stays as it is, so the new row
    // proves that the list watches the relation.
    ball->mutableArrayValueForKey(QStringLiteral("actorsInScene")).append(Value(anna));
    QCOMPARE(shown->count(), 1);
    QCOMPARE(shown->item(0)->text(), QStringLiteral("Ball"));
    ball->setValueForKey(QStringLiteral("Grand ball"), QStringLiteral("name"));
    // With nothing selected the list empties. Selecting Anna again fills it anew, and by then the
    // scene's new name must be the one shown.
    w.wc->activeArrayController()->setSelectionIndexes({});
    QCOMPARE(shown->count(), 0);
    w.wc->activeArrayController()->setSelectionIndexes({0});
    QCOMPARE(shown->item(0)->text(), QStringLiteral("Grand ball"));
    // The signal is emitted directly, with no mouse event, and leads to the same editor factory as
    // the menu commands.
    emit shown->itemDoubleClicked(shown->item(0));
    QCOMPARE(s_opened, QStringList{QStringLiteral("Grand ball")});
}

// Follows one submission through its fields in both directions: typing changes the item, a change
// to the item shows in the field, and selecting another item cuts the tie to the first.
void TestKindViews::submissionFieldsAreBoundBothWays()
{
    Window w;
    auto agency = appendItem<QLRYsubmission>(w.view(QStringLiteral("Submissions")), QStringLiteral("Agency one"));
    agency->setValueForKey(QStringLiteral("Lyon"), QStringLiteral("city"));
    // The date has a time of day although the field shows only the day. The checks below follow
    // that 9:30 to see that it survives.
    agency->setValueForKey(QDateTime(QDate(2024, 3, 5), QTime(9, 30)), QStringLiteral("dateSubmitted"));
    appendItem<QLRYsubmission>(w.view(QStringLiteral("Submissions")), QStringLiteral("Agency two"));
    auto *list = qobject_cast<QLRYsubmissionViewController *>(w.show(QStringLiteral("Submissions"), {0}));
    QVERIFY(list);
    QLineEdit *city = list->fieldForKey(QStringLiteral("city"));
    QCOMPARE(city->text(), QStringLiteral("Lyon"));
    QCOMPARE(list->dateSubmittedField()->date(), QDate(2024, 3, 5));
    // The number of text fields is fixed here, so a key added to or removed from textKeys() needs
    // this number changed too.
    QCOMPARE(QStringList(QLRYsubmissionViewController::textKeys()).size(), 11);

    // Typed: written through the key-value path as it is typed, so undoable.
    w.document->undoManager()->removeAllActions();
    // Selecting the old text makes the typing replace "Lyon" instead of adding to it.
    city->selectAll();
    QTest::keyClicks(city, QStringLiteral("Paris"));
    QCOMPARE(agency->valueForKey(QStringLiteral("city")).toString(), QStringLiteral("Paris"));
    QVERIFY(w.document->undoManager()->canUndo());
    // Leaving the fields writes nothing, the date neither.
    const Value modified = agency->lastModifiedDate();
    // The signals stand for the writer leaving the fields. Comparing the modification date catches
    // even a write of an unchanged value, which comparing the values alone would miss.
    emit city->editingFinished();
    emit list->dateSubmittedField()->editingFinished();
    QCOMPARE(agency->lastModifiedDate(), modified);
    QCOMPARE(agency->valueForKey(QStringLiteral("dateSubmitted")).toDate(), QDateTime(QDate(2024, 3, 5), QTime(9, 30)));
    // Only the day is changed, and it is joined with the time already stored: 5 March 9:30 becomes
    // 1 April 9:30. The stored value is turned into local time because the expected one is local.
    list->dateSubmittedField()->setDate(QDate(2024, 4, 1));
    emit list->dateSubmittedField()->editingFinished();
    QCOMPARE(agency->valueForKey(QStringLiteral("dateSubmitted")).toDate().toLocalTime(),
             QDateTime(QDate(2024, 4, 1), QTime(9, 30)));

    // Changed elsewhere (an undo): the field follows.
    w.document->undoManager()->closeEventGroup();
    // Written straight to the item, past the field, as an undo would do it.
    agency->setValueForKey(QStringLiteral("Nice"), QStringLiteral("city"));
    QCOMPARE(city->text(), QStringLiteral("Nice"));
    // Another submission shows its own, empty fields, and no longer the first one's changes.
    w.wc->activeArrayController()->setSelectionIndexes({1});
    QCOMPARE(city->text(), QString());
    // The first submission changes while the second is shown. Had the field kept watching the
    // first, "Metz" would appear in it.
    agency->setValueForKey(QStringLiteral("Metz"), QStringLiteral("city"));
    QCOMPARE(city->text(), QString());
    w.wc->activeArrayController()->setSelectionIndexes({});
    QVERIFY(!city->isEnabled());
}

// Compares an address without a scheme with one that has its own, and checks that the link follows
// the item afterwards.
void TestKindViews::submissionLinksOpenTheirAddress()
{
    Window w;
    auto agency = appendItem<QLRYsubmission>(w.view(QStringLiteral("Submissions")), QStringLiteral("Agency"));
    agency->setValueForKey(QStringLiteral("agency.example"), QStringLiteral("homepage"));
    agency->setValueForKey(QStringLiteral("mailto:desk@agency.example"), QStringLiteral("email"));
    auto *list = qobject_cast<QLRYsubmissionViewController *>(w.show(QStringLiteral("Submissions"), {0}));
    QCOMPARE(list->homepageField()->text(), QStringLiteral("agency.example"));
    QCOMPARE(list->homepageField()->urlString(), QStringLiteral("http://agency.example"));
    QVERIFY(list->homepageField()->openUrl());
    QVERIFY(list->emailField()->openUrl());
    QCOMPARE(m_openedUrls, (QList<QUrl>{QUrl(QStringLiteral("http://agency.example")),
                                        QUrl(QStringLiteral("mailto:desk@agency.example"))}));
    // An address changed elsewhere is the one opened next.
    agency->setValueForKey(QStringLiteral("other.example"), QStringLiteral("homepage"));
    QCOMPARE(list->homepageField()->urlString(), QStringLiteral("http://other.example"));
}

// Supplies main() with a QApplication, which the widgets need. The moc file is included below
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestKindViews)
#include "tst_kindviews.moc"
