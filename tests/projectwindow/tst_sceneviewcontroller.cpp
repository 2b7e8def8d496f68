/*
 * Exercises the scene list of a project window from end to end: a document is filled, a window is
 * opened on it, and after each action the model, menus, pop-ups and fields are compared with fixed
 * expectations. The tests other than popupLists() build a Project and call its open(), since the
 * window, its active list and its selection exist only from then on. Rows are chosen by number, so
 * the order in which Project adds its scenes matters: Ball 0, Duel 1, Feast 2, Storm 3. Editors
 * are replaced by recorders that init() installs and cleanup() removes, and m_opened keeps them in
 * the order they were created.
 */
#include "projectwindowtestsupport.h"

#include "projectwindow/masterarraycontroller.h"
#include "projectwindow/qlryactorsinscenearraycontroller.h"
#include "projectwindow/qlryactorsinscenelistview.h"
#include "projectwindow/qlryactorstabledraganddropdatasource.h"
#include "projectwindow/qlryfilteringarraycontroller.h"
#include "projectwindow/qlryprojectcommands.h"
#include "projectwindow/qlryprojectwc.h"
#include "projectwindow/qlrysceneviewcontroller.h"

#include "document/qlryeditorwindowcontroller.h"

#include "model/items/modelconstants.h"
#include "model/items/qlryactor.h"
#include "model/items/qlrychapter.h"
#include "model/items/qlrylocation.h"
#include "model/items/qlryscene.h"

#include "platform/notificationcenter.h"

#include <QAction>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

using qlry::Value;
namespace Cmd = QLRYprojectCommands;

namespace {

// Stands in for the item and chapter editors: records what was opened.
class RecordingEditor : public QLRYeditorWindowController
{
public:
    RecordingEditor(EditorKind kind, qlry::ObjectRef object) : m_kind(kind), m_object(std::move(object)) {}
    EditorKind editorKind() const override { return m_kind; }
    qlry::ObjectRef editedObject() const override { return m_object; }
    // Keeps a plain pointer and takes no ownership; the document has to be kept alive by the test.
    void setDocument(qlry::Document *document) override { m_document = document; }
    qlry::Document *document() const override { return m_document; }
    // Counts calls instead of showing anything, so a test can tell an editor brought forward again
    // (2) from one opened once (1).
    void showWindow() override { ++shown; }
    void closeWindow() override {}
    int shown = 0;

private:
    EditorKind m_kind;
    qlry::ObjectRef m_object;
    qlry::Document *m_document = nullptr;
};

// A project with characters, chapters, locations and four scenes:
//   Ball  (Anna, Ben; One; Inn; 03/05/24)     Duel  (Ben; Two; Harbour; 03/20/25)
//   Feast (Cleo; no chapter or location; 11/02/24)   Storm (nobody; One; no date)
struct Project
{
    // Owned here and shared by the tests through *document; the destructor closes it after the
    // window controller is gone.
    std::shared_ptr<QLRYprojectDocument> document = std::make_shared<QLRYprojectDocument>();
    // Empty until open() runs; shown() and select() dereference it without a check, so they may
    // only be called after open().
    std::unique_ptr<QLRYprojectWC> wc;
    std::shared_ptr<QLRYactor> anna, ben, cleo;
    std::shared_ptr<QLRYchapter> one, two, three;
    std::shared_ptr<QLRYlocation> inn, harbour, mill;
    std::shared_ptr<QLRYscene> ball, duel, feast, storm;

    Project()
    {
        QLRYcurrentDocument::set(document.get());
        auto actors = view(QStringLiteral("Characters"));
        anna = appendItem<QLRYactor>(actors, QStringLiteral("Anna"));
        ben = appendItem<QLRYactor>(actors, QStringLiteral("Ben"));
        cleo = appendItem<QLRYactor>(actors, QStringLiteral("Cleo"));
        auto chapters = view(QStringLiteral("Chapters"));
        one = appendItem<QLRYchapter>(chapters, QStringLiteral("One"));
        two = appendItem<QLRYchapter>(chapters, QStringLiteral("Two"));
        three = appendItem<QLRYchapter>(chapters, QStringLiteral("Three"));
        auto locations = view(QStringLiteral("Locations"));
        inn = appendItem<QLRYlocation>(locations, QStringLiteral("Inn"));
        harbour = appendItem<QLRYlocation>(locations, QStringLiteral("Harbour"));
        mill = appendItem<QLRYlocation>(locations, QStringLiteral("Mill"));
        auto scenes = view(QStringLiteral("Scenes"));
        // The order of these four calls fixes the row numbers used with select(), and the ties
        // made here are the starting point of the expected lists. Ben is in two scenes and One has
        // two scenes, so shared items are covered; Feast and Storm cover missing ties.
        ball = scene(QStringLiteral("Ball"), {anna, ben}, one, inn, QDate(2024, 3, 5));
        duel = scene(QStringLiteral("Duel"), {ben}, two, harbour, QDate(2025, 3, 20));
        feast = scene(QStringLiteral("Feast"), {cleo}, nullptr, nullptr, QDate(2024, 11, 2));
        storm = scene(QStringLiteral("Storm"), {}, one, nullptr, QDate());
    }
    // The window controller was built on a reference to the document, so it is destroyed before
    // the document is closed.
    ~Project()
    {
        wc.reset();
        document->close();
    }

    // Appends a scene and ties it to the given items. A null chapter or location and an invalid
    // date are skipped, so the key stays unset rather than being set to an empty value.
    std::shared_ptr<QLRYscene> scene(const QString &name, const QVector<std::shared_ptr<QLRYactor>> &actors,
                                     const std::shared_ptr<QLRYchapter> &chapter,
                                     const std::shared_ptr<QLRYlocation> &location, const QDate &start)
    {
        auto item = appendItem<QLRYscene>(view(QStringLiteral("Scenes")), name);
        // Inserting at the current count appends, so the scene keeps the characters in the order
        // given: Ball has Anna at row 0 and Ben at row 1.
        for (const auto &actor : actors)
            item->insertObjectInActorsInSceneAtIndex(actor, item->countOfActorsInScene());
        if (chapter)
            item->setValueForKey(Value(chapter), QStringLiteral("chapterForScene"));
        if (location)
            item->setValueForKey(Value(location), QStringLiteral("locationForScene"));
        // The time 21:30 is fixed on purpose of comparison: the date tests check that editing the
        // day leaves exactly this time in place.
        if (start.isValid())
            item->setValueForKey(Value(QDateTime(start, QTime(21, 30))), QStringLiteral("startDate"));
        return item;
    }
    std::shared_ptr<QLRYcustomObjectContainer> view(const QString &name) const { return viewNamed(*document, name); }

    // Builds the window on the document as it stands and switches to the named view. The cast
    // gives null when that view is shown by another kind of controller, which is why callers check
    // the result before using it.
    QLRYsceneViewController *open(const QString &viewName = QStringLiteral("Scenes"))
    {
        wc = std::make_unique<QLRYprojectWC>(*document);
        wc->switchToView(viewName);
        return qobject_cast<QLRYsceneViewController *>(wc->activeViewController());
    }
    // Reads the names in the arranged order of the active list, so a smart view yields only the
    // scenes that pass its filters.
    QStringList shown() const { return namesOf(wc->activeArrayController()->arrangedObjects()); }
    // Acts on whichever view is active at the time; after switchToView() the same numbers may mean
    // other items. An empty vector clears the selection.
    void select(const QVector<int> &rows) const { wc->activeArrayController()->setSelectionIndexes(rows); }
};

// A null list counts as an empty one, so a relationship that was never filled compares equal to
// one that was emptied.
QStringList namesOfList(const qlry::ListRef &list)
{
    return list ? namesOf(list->items()) : QStringList();
}

// Writes separators as "-" so that a comparison also pins down where the groups of a menu begin
// and end.
QStringList titlesOf(const QMenu *menu)
{
    QStringList titles;
    for (QAction *action : menu->actions())
        titles.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    return titles;
}

QStringList popupEntries(const QComboBox *popup)
{
    QStringList entries;
    for (int i = 0; i < popup->count(); ++i)
        entries.append(popup->itemText(i));
    return entries;
}

// Packs an item the way the commands take it: a Value inside a QVariant. The submenu actions carry
// their item in the same form, as contextMenuAndSubmenus() checks.
QVariant itemArgument(const qlry::ObjectRef &item)
{
    return QVariant::fromValue(Value(item));
}

} // namespace

// Qt Test runs the private slots as tests; a slot ending in _data supplies the rows for the slot
// of the same name, and init() and cleanup() run around each row, so no row sees the editors of
// another.
class TestSceneViewController : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void conditionsOnRelationshipsAndDates_data();
    void conditionsOnRelationshipsAndDates();
    void contextMenuAndSubmenus();
    void commandsTieEverySelectedScene();
    void openingRelatedItems();
    void actorsTableKeys_data();
    void actorsTableKeys();
    void draggingActorsOutTakesThemOutOfTheScene();
    void pickerOffersOnlyActorsNotInTheSelectedScene();
    void popupLists_data();
    void popupLists();
    void detailAreaEditsTheShownScene();
    void datesKeepTheirYear_data();
    void datesKeepTheirYear();

private:
    // Made anew in init() and dropped in cleanup(); detailAreaEditsTheShownScene() reads the
    // alerts it collected.
    std::unique_ptr<TestEnvironment> m_environment;
    // Shares ownership of the recorders, so they can still be inspected after a command has
    // returned. An editor that is reused adds no second entry.
    QVector<std::shared_ptr<RecordingEditor>> m_opened;
};

void TestSceneViewController::init()
{
    m_environment = std::make_unique<TestEnvironment>();
    // Dates are written in the writer's order; these tests write them as in the United States.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    m_opened.clear();
    // Builds one factory for each kind of editor. The inner function takes the kind by value
    // because it is called long after this call has ended, and it holds this, so cleanup() has to
    // take it out again.
    auto factory = [this](QLRYeditorWindowController::EditorKind kind) {
        return [this, kind](QLRYprojectDocument &, const qlry::ObjectRef &item) {
            // A new recorder for each call: the length of m_opened is therefore the number of
            // editors asked for, not the number of times one was shown.
            auto editor = std::make_shared<RecordingEditor>(kind, item);
            m_opened.append(editor);
            return std::shared_ptr<qlry::DocumentWindowController>(editor);
        };
    };
    QLRYgenericViewController::setItemEditorFactory(factory(QLRYeditorWindowController::EditorKind::Item));
    QLRYgenericViewController::setChapterEditorFactory(factory(QLRYeditorWindowController::EditorKind::Chapter));
}

// The factories are set through static functions and refer to this test object, so they are taken
// out first; then the recorders go, and the environment goes last.
void TestSceneViewController::cleanup()
{
    QLRYgenericViewController::setItemEditorFactory(nullptr);
    QLRYgenericViewController::setChapterEditorFactory(nullptr);
    m_opened.clear();
    m_environment.reset();
}

// Each row is one filter on the four scenes, with the names expected to remain, separated by
// spaces and in list order.
void TestSceneViewController::conditionsOnRelationshipsAndDates_data()
{
    QTest::addColumn<QString>("property");
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("criteria");
    QTest::addColumn<QString>("expected");

    const QString all = QStringLiteral("Ball Duel Feast Storm");
    QTest::newRow("actor contains") << "actorsInScene" << "Contains" << "Anna" << "Ball";
    // Case does not matter: "bEN" finds Ben, who is in Ball and Duel.
    QTest::newRow("actor contains, other case") << "actorsInScene" << "Contains" << "bEN" << "Ball Duel";
    // Storm has no characters at all and still passes, as it does not contain Anna.
    QTest::newRow("actor does not contain") << "actorsInScene" << "Does Not Contain" << "Anna" << "Duel Feast Storm";
    // The words for "all" switch the condition off: even Storm, with nobody in it, is kept, and
    // the next row shows that the negative operator makes no difference.
    QTest::newRow("all actors, contains") << "actorsInScene" << "Contains" << "ALL ACTORS" << all;
    QTest::newRow("all actors, does not contain") << "actorsInScene" << "Does Not Contain" << "all actors" << all;
    QTest::newRow("no such actor, contains") << "actorsInScene" << "Contains" << "Zoe" << "";
    QTest::newRow("no such actor, does not contain") << "actorsInScene" << "Does Not Contain" << "Zoe" << all;
    QTest::newRow("all chapters") << "chapterForScene" << "Is" << "all chapters" << all;
    QTest::newRow("chapter is") << "chapterForScene" << "Is" << "one" << "Ball Storm";
    // Feast has no chapter, and that counts as not being in One. Ball and Storm drop out.
    QTest::newRow("chapter is not") << "chapterForScene" << "Is Not" << "One" << "Duel Feast";
    QTest::newRow("location contains") << "locationForScene" << "Contains" << "Inn" << "Ball";
    QTest::newRow("location does not contain") << "locationForScene" << "Does Not Contain" << "inn" << "Duel Feast Storm";
    QTest::newRow("all locations") << "locationForScene" << "Contains" << "all locations" << all;
    // Dates are compared as two-digit month, day and year: 03/05/24 and 03/20/25 begin with "03/",
    // while 11/02/24 does not.
    QTest::newRow("March of any year") << "startDate" << "Starts With" << "03/" << "Ball Duel";
    // Ball is 03/05/24 and Feast 11/02/24; Duel ends in "/25" and Storm has no date to compare.
    QTest::newRow("date ends with") << "startDate" << "Ends With" << "/24" << "Ball Feast";
    // Unlike a missing chapter, a missing date fails a negative condition too: Storm is left out,
    // and Ball and Duel contain "03/".
    QTest::newRow("no date never matches") << "startDate" << "Does Not Contain" << "03/" << "Feast";
    // Here Storm does come back, since this criterion accepts scenes without a date.
    QTest::newRow("all dates") << "startDate" << "Is" << "All Dates" << all;
}

void TestSceneViewController::conditionsOnRelationshipsAndDates()
{
    QFETCH(QString, property);
    QFETCH(QString, op);
    QFETCH(QString, criteria);
    QFETCH(QString, expected);
    Project p;
    // The smart view draws on Scenes and gets its filter before the window opens, so the list is
    // filtered from its first display.
    auto smart = addSmartView(*p.document, QStringLiteral("Smart"), p.view(QStringLiteral("Scenes")));
    addFilter(smart, property, op, criteria);
    QLRYsceneViewController *list = p.open(QStringLiteral("Smart"));
    QVERIFY(list);
    QCOMPARE(p.shown(), words(expected));
}

void TestSceneViewController::contextMenuAndSubmenus()
{
    Project p;
    QLRYsceneViewController *list = p.open();
    QVERIFY(list);
    QCOMPARE(list->addIcon(), QStringLiteral("Scenes32+"));
    QCOMPARE(list->removeIcon(), QStringLiteral("Scenes32-"));
    // Compares the whole menu in order, separators included, so adding or moving an entry means
    // changing this list as well.
    QCOMPARE(titlesOf(list->contextMenu()),
             (QStringList{QStringLiteral("Open in new window"), QStringLiteral("Insert item"),
                          QStringLiteral("Remove items"), QStringLiteral("-"), QStringLiteral("Add Tag"),
                          QStringLiteral("Set Status"), QStringLiteral("-"), QStringLiteral("Open chapter for this scene"),
                          QStringLiteral("Set chapter"), QStringLiteral("-"),
                          QStringLiteral("Open all characters from this scene"), QStringLiteral("Open character"),
                          QStringLiteral("Add character"), QStringLiteral("-"), QStringLiteral("Open location for this scene"),
                          QStringLiteral("Set location")}));
    QCOMPARE(list->otherChaptersMenu()->objectName(), QStringLiteral("otherChapters"));
    QCOMPARE(list->actorsMenu()->objectName(), QStringLiteral("actors"));
    QCOMPARE(list->otherActorsMenu()->objectName(), QStringLiteral("otherActors"));
    QCOMPARE(list->otherLocationsMenu()->objectName(), QStringLiteral("otherLocations"));

    // Ball and Duel share Ben: he is listed once.
    p.select({0, 1});
    // No menu is popped up here, so the update that fills the submenus for the current selection
    // is asked for by hand.
    for (QMenu *menu : {list->otherChaptersMenu(), list->actorsMenu(), list->otherActorsMenu(), list->otherLocationsMenu()})
        list->menuNeedsUpdate(menu);
    // Ball is in One and Duel in Two, so only a chapter that neither scene uses is offered.
    QCOMPARE(titlesOf(list->otherChaptersMenu()), QStringList{QStringLiteral("Three")});
    QCOMPARE(titlesOf(list->actorsMenu()), words(QStringLiteral("Anna Ben")));
    QCOMPARE(titlesOf(list->otherActorsMenu()), QStringList{QStringLiteral("Cleo")});
    QCOMPARE(titlesOf(list->otherLocationsMenu()), QStringList{QStringLiteral("Mill")});
    // The action carries the very item, not just its name, so a command can act on it without a
    // search by title.
    QCOMPARE(list->otherActorsMenu()->actions().first()->data().value<Value>().toObject(), qlry::ObjectRef(p.cleo));

    // Storm alone: entries of items no longer to list go, new ones are appended in list order.
    p.select({3});
    for (QMenu *menu : {list->otherChaptersMenu(), list->actorsMenu(), list->otherActorsMenu(), list->otherLocationsMenu()})
        list->menuNeedsUpdate(menu);
    // Storm is in One, which stays out. Three was already listed and keeps its place; Two is new
    // and goes behind it.
    QCOMPARE(titlesOf(list->otherChaptersMenu()), words(QStringLiteral("Three Two")));
    QCOMPARE(titlesOf(list->actorsMenu()), QStringList());
    // Storm has nobody, so all three may be added: Cleo remains from before, then Anna and Ben
    // follow.
    QCOMPARE(titlesOf(list->otherActorsMenu()), words(QStringLiteral("Cleo Anna Ben")));
    // Storm has no location, so none is left out; Mill was there already and therefore stands
    // before Inn and Harbour.
    QCOMPARE(titlesOf(list->otherLocationsMenu()), words(QStringLiteral("Mill Inn Harbour")));
}

void TestSceneViewController::commandsTieEverySelectedScene()
{
    Project p;
    QLRYsceneViewController *list = p.open();
    QVERIFY(list);
    QLRYprojectWC &wc = *p.wc;
    // Ball, Feast and Storm; Duel is left out so that it can show that unselected scenes stay as
    // they are.
    p.select({0, 2, 3});
    QVERIFY(wc.performCommandWithArgument(Cmd::addActorNamed, itemArgument(p.cleo)));
    QCOMPARE(namesOfList(p.ball->actorsInScene()), words(QStringLiteral("Anna Ben Cleo")));
    // Cleo was in Feast beforehand and must not be entered twice.
    QCOMPARE(namesOfList(p.feast->actorsInScene()), QStringList{QStringLiteral("Cleo")});
    QCOMPARE(namesOfList(p.storm->actorsInScene()), QStringList{QStringLiteral("Cleo")});
    // One scene from the start (Feast) plus Ball and Storm: the character's side of the tie is
    // kept in step with the scene's side.
    QCOMPARE(namesOfList(p.cleo->scenesForActor()).size(), 3);
    QVERIFY(namesOfList(p.cleo->scenesForActor()).contains(QStringLiteral("Storm")));

    wc.performCommandWithArgument(Cmd::setChapterNamed, itemArgument(p.three));
    wc.performCommandWithArgument(Cmd::setLocationNamed, itemArgument(p.mill));
    for (const auto &scene : {p.ball, p.feast, p.storm}) {
        QCOMPARE(scene->chapterForScene(), p.three);
        QCOMPARE(scene->locationForScene(), p.mill);
    }
    // Ball and Storm were the only scenes in One; moving them must also empty the list held by the
    // old chapter.
    QCOMPARE(namesOfList(p.one->scenesInChapter()), QStringList());
    QCOMPARE(namesOfList(p.three->scenesInChapter()).size(), 3);
    QCOMPARE(namesOfList(p.inn->scenesForLocation()), QStringList());
    // Duel was not selected, so it still has its first chapter.
    QCOMPARE(p.duel->chapterForScene(), p.two);

    // An argument of the wrong kind, or none, changes nothing.
    wc.performCommandWithArgument(Cmd::setChapterNamed, itemArgument(p.mill));
    wc.performCommandWithArgument(Cmd::addActorNamed, QVariant());
    QCOMPARE(p.ball->chapterForScene(), p.three);
    // Anna, Ben and the Cleo added above; the call without an argument added no fourth.
    QCOMPARE(p.ball->countOfActorsInScene(), 3);

    // A smart view follows the new ties at once.
    auto smart = addSmartView(*p.document, QStringLiteral("With Anna"), p.view(QStringLiteral("Scenes")));
    addFilter(smart, QStringLiteral("actorsInScene"), QStringLiteral("Contains"), QStringLiteral("Anna"));
    wc.switchToView(QStringLiteral("With Anna"));
    QCOMPARE(p.shown(), QStringList{QStringLiteral("Ball")});
    wc.switchToView(QStringLiteral("Scenes"));
    // Selected only after going back to Scenes, because the selection is set on the active list,
    // where row 1 is Duel.
    p.select({1});
    wc.performCommandWithArgument(Cmd::addActorNamed, itemArgument(p.anna));
    wc.switchToView(QStringLiteral("With Anna"));
    QCOMPARE(p.shown(), words(QStringLiteral("Ball Duel")));
}

// Checks which related items are opened, when an open editor is used again and when a new one is
// made.
void TestSceneViewController::openingRelatedItems()
{
    Project p;
    QLRYsceneViewController *list = p.open();
    QVERIFY(list);
    QLRYprojectWC &wc = *p.wc;
    // Lists the edited items in the order their editors were created; bringing an editor to the
    // front leaves this list unchanged.
    auto opened = [this] {
        qlry::ValueList items;
        for (const auto &editor : std::as_const(m_opened))
            items.append(Value(editor->editedObject()));
        return namesOf(items);
    };

    // Ball, Feast (no chapter, no location), Storm: the commands stop at Feast.
    p.select({0, 2, 3});
    wc.performCommand(Cmd::openChapterForScene);
    // Ball opens One. Feast ends the run, so Storm, which is also in One, is never reached.
    QCOMPARE(opened(), QStringList{QStringLiteral("One")});
    QCOMPARE(m_opened.first()->editorKind(), QLRYeditorWindowController::EditorKind::Chapter);
    wc.performCommand(Cmd::openLocationForScene);
    QCOMPARE(opened(), words(QStringLiteral("One Inn")));
    // An open chapter editor comes to the front instead of a second one.
    p.select({0, 1});
    wc.performCommand(Cmd::openChapterForScene);
    // One is already open and is reused for Ball, so only Two, for Duel, adds an entry.
    QCOMPARE(opened(), words(QStringLiteral("One Inn Two")));
    // Shown once by the first command and once by the second. Had the first gone on past Feast to
    // Storm, this would be 3.
    QCOMPARE(m_opened.first()->shown, 2);

    m_opened.clear();
    // With two scenes selected "all actors" does nothing; with one it opens each.
    wc.performCommand(Cmd::openAllActorsForScene);
    QCOMPARE(opened(), QStringList());
    p.select({0});
    wc.performCommand(Cmd::openAllActorsForScene);
    QCOMPARE(opened(), words(QStringLiteral("Anna Ben")));
    // Always a new item editor.
    wc.performCommandWithArgument(Cmd::openActorNamed, itemArgument(p.anna));
    // Anna appears twice: item editors are not reused as chapter editors are.
    QCOMPARE(opened(), words(QStringLiteral("Anna Ben Anna")));
    QCOMPARE(m_opened.last()->editorKind(), QLRYeditorWindowController::EditorKind::Item);

    m_opened.clear();
    list->actorsInSceneTable()->selectRow(1);
    // Row 1 of Ball is Ben. The signal is emitted directly, with an index from the controller that
    // feeds the table, so no mouse position is involved.
    emit list->actorsInSceneTable()->doubleClicked(list->actorsInSceneArrayController()->index(1, 0));
    QCOMPARE(opened(), QStringList{QStringLiteral("Ben")});
}

// The starting point is Ball with Anna at row 0 and Ben at row 1. A selectedAfter of -1 means that
// no row is selected.
void TestSceneViewController::actorsTableKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("rowSelected");
    QTest::addColumn<QString>("remaining");
    QTest::addColumn<int>("selectedAfter");

    // Anna goes and Ben moves up to row 0, but he does not become selected, so a second press
    // cannot take him out as well.
    QTest::newRow("delete") << int(Qt::Key_Delete) << 0 << true << "Ben" << -1;
    QTest::newRow("backspace") << int(Qt::Key_Backspace) << 0 << true << "Ben" << -1;
    // A plain table view would move to Ben on this key; this table keeps row 0 selected.
    QTest::newRow("down arrow") << int(Qt::Key_Down) << 0 << true << "Anna Ben" << 0;
    QTest::newRow("end") << int(Qt::Key_End) << 0 << true << "Anna Ben" << 0;
    // In a plain item view, typing B would jump to the entry beginning with it; here the selection
    // stays on Anna.
    QTest::newRow("letter") << int(Qt::Key_B) << 0 << true << "Anna Ben" << 0;
    // Only the bare key removes; with Shift held the scene keeps both characters.
    QTest::newRow("shift delete") << int(Qt::Key_Delete) << int(Qt::ShiftModifier) << true << "Anna Ben" << 0;
    QTest::newRow("nothing selected") << int(Qt::Key_Delete) << 0 << false << "Anna Ben" << -1;
}

// Presses one key in the table of characters and checks the scene, the character's own list, the
// selection and a competing window shortcut.
void TestSceneViewController::actorsTableKeys()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, rowSelected);
    QFETCH(QString, remaining);
    QFETCH(int, selectedAfter);
    Project p;
    QLRYsceneViewController *list = p.open();
    QVERIFY(list);
    // A window's Delete shortcut must not take the key from the table (it would act on scenes).
    int shortcutFired = 0;
    // The window is the parent and deletes the action with itself, before the counter's test
    // object goes away.
    auto *deleteAction = new QAction(p.wc->window());
    deleteAction->setShortcut(QKeySequence(Qt::Key_Delete));
    p.wc->window()->addAction(deleteAction);
    connect(deleteAction, &QAction::triggered, this, [&shortcutFired] { ++shortcutFired; });
    p.wc->showWindow();
    // Focus and window shortcuts work only in an active window, so the key press has to wait for
    // it.
    QVERIFY(QTest::qWaitForWindowActive(p.wc->window()));
    p.select({0});
    QLRYactorsInSceneListView *table = list->actorsInSceneTable();
    QCOMPARE(table->model()->rowCount(), 2);
    if (rowSelected)
        table->selectRow(0);
    table->setFocus();
    // The press is offered to shortcuts before it reaches the table as an ordinary key, which is
    // what lets this test see the two compete.
    QTest::keyClick(table, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(namesOfList(p.ball->actorsInScene()), words(remaining));
    // The counter is checked only in rows where somebody was removed; for the other keys the test
    // leaves open whether the shortcut fired.
    if (remaining != QLatin1String("Anna Ben"))
        QCOMPARE(shortcutFired, 0);
    // A character taken out of the scene loses the scene too.
    QCOMPARE(namesOfList(p.anna->scenesForActor()).contains(QStringLiteral("Ball")), remaining.contains("Anna"));
    const QModelIndexList selected = table->selectionModel()->selectedRows();
    // Reduces the selection to one number, with -1 for none, to match the column in the data rows.
    QCOMPARE(selected.isEmpty() ? -1 : selected.first().row(), selectedAfter);
}

void TestSceneViewController::draggingActorsOutTakesThemOutOfTheScene()
{
    Project p;
    QLRYsceneViewController *list = p.open();
    QVERIFY(list);
    p.select({0});
    QLRYactorsInSceneArrayController *actors = list->actorsInSceneArrayController();
    // The indexes are passed as row 1, then row 0, to show that the rows are written in ascending
    // order. The caller owns the returned data, hence the unique_ptr.
    std::unique_ptr<QMimeData> drag(actors->mimeData({actors->index(1, 0), actors->index(0, 0)}));
    QVERIFY(drag->hasFormat(QStringLiteral("dndActorsRowsType")));
    QCOMPARE(QLRYactorsTableDragAndDropDatasource::rowsOf(drag.get()), std::optional<QVector<int>>({0, 1}));

    // Another drag's data, or rows the table no longer has, take nobody out.
    QMimeData foreign;
    // Plain text that looks like a row number: the rows count only when they come in the table's
    // own format.
    foreign.setText(QStringLiteral("0"));
    list->actorsInSceneTable()->draggedImageBeganAt(&foreign);
    // The right format, but Ball has only rows 0 and 1, so neither 2 nor 7 names anybody.
    std::unique_ptr<QMimeData> beyond(QLRYactorsTableDragAndDropDatasource::writeRows({2, 7}));
    list->actorsInSceneTable()->draggedImageBeganAt(beyond.get());
    QCOMPARE(p.ball->countOfActorsInScene(), 2);

    // Both rows refer to the list as it was when the drag began. If row 0 were removed first and
    // row 1 looked up afterwards, Ben would have moved to row 0 and been missed.
    list->actorsInSceneTable()->draggedImageBeganAt(drag.get());
    QCOMPARE(p.ball->countOfActorsInScene(), 0);
    QCOMPARE(actors->rowCount(), 0);
    QCOMPARE(namesOfList(p.anna->scenesForActor()), QStringList());
    // Ben loses only Ball; his tie to Duel is not touched.
    QCOMPARE(namesOfList(p.ben->scenesForActor()), QStringList{QStringLiteral("Duel")});
}

void TestSceneViewController::pickerOffersOnlyActorsNotInTheSelectedScene()
{
    Project p;
    QLRYsceneViewController *list = p.open();
    QVERIFY(list);
    QComboBox *picker = list->addActorPopup();
    // Without a selected scene there is nothing to add a character to, so the picker is disabled.
    p.select({});
    QVERIFY(!picker->isEnabled());
    p.select({0});
    QVERIFY(picker->isEnabled());
    // Ball has Anna and Ben, which leaves Cleo behind the lead entry.
    QCOMPARE(popupEntries(picker), (QStringList{QStringLiteral("All Characters"), QStringLiteral("Cleo")}));
    p.select({1});
    QCOMPARE(popupEntries(picker), (QStringList{QStringLiteral("All Characters"), QStringLiteral("Anna"), QStringLiteral("Cleo")}));

    // Choosing the lead entry adds nobody; choosing a character appends it to the scene.
    emit picker->activated(0);
    QCOMPARE(p.duel->countOfActorsInScene(), 1);
    // Setting the index in code does not emit activated(), so the signal a user's choice would
    // send follows by hand. Index 2 is Cleo: lead entry 0, Anna 1.
    picker->setCurrentIndex(2);
    emit picker->activated(2);
    QCOMPARE(namesOfList(p.duel->actorsInScene()), words(QStringLiteral("Ben Cleo")));
    QVERIFY(namesOfList(p.cleo->scenesForActor()).contains(QStringLiteral("Duel")));
    QCOMPARE(popupEntries(picker), (QStringList{QStringLiteral("All Characters"), QStringLiteral("Anna")}));
    // Once the character is added the picker goes back to its lead entry, ready for the next
    // choice.
    QCOMPARE(picker->currentIndex(), 0);

    // A change made elsewhere shows too.
    p.duel->mutableArrayValueForKey(QStringLiteral("actorsInScene")).removeAt(0);
    // Duel held Ben and Cleo; taking out index 0 frees Ben, who is offered again in his place in
    // the list.
    QCOMPARE(popupEntries(picker), (QStringList{QStringLiteral("All Characters"), QStringLiteral("Anna"), QStringLiteral("Ben")}));
}

// Names are separated by spaces, so an underscore stands for a space inside a name, as in
// All_Dates.
void TestSceneViewController::popupLists_data()
{
    QTest::addColumn<bool>("sorted");
    QTest::addColumn<QString>("statuses");
    QTest::addColumn<QString>("actors");
    QTest::addColumn<QString>("dates");

    // Dates come in the order the scenes give them; the scene without a date and the second
    // 3/5/2024 add nothing.
    QTest::newRow("as stored") << false << "All_Statuses Draft Final Alpha" << "All_Characters Ben anna Cleo"
                               << "All_Dates 11/2/2024 3/5/2024 1/15/1999 3/20/2025";
    // Sorting ignores case (anna before Ben) and puts dates in order of time, not of text: as
    // text, 11/2/2024 would come before 3/5/2024. The lead entry stays first in each list.
    QTest::newRow("sorted") << true << "All_Statuses Alpha Draft Final" << "All_Characters anna Ben Cleo"
                            << "All_Dates 1/15/1999 3/5/2024 11/2/2024 3/20/2025";
}

void TestSceneViewController::popupLists()
{
    QFETCH(bool, sorted);
    QFETCH(QString, statuses);
    QFETCH(QString, actors);
    QFETCH(QString, dates);
    auto expected = [](const QString &text) { return words(text).replaceInStrings(QStringLiteral("_"), QStringLiteral(" ")); };

    // These settings are in place before the window is made, so its lists are built with them from
    // the start.
    TestEnvironment::setDefault(QStringLiteral("sortStatus"), sorted);
    TestEnvironment::setDefault(QStringLiteral("sortActors"), sorted);
    TestEnvironment::setDefault(QStringLiteral("sortDates"), sorted);
    qlry::ValueList entries;
    // A status is stored as a dictionary with a "name" entry, not as a bare string.
    for (const QString &name : words(QStringLiteral("Draft Final Alpha")))
        entries.append(Value(qlry::Dictionary::make({{QStringLiteral("name"), Value(name)}})));
    TestEnvironment::setDefault(QStringLiteral("statusList"), qlry::List::make(entries));

    std::shared_ptr<QLRYprojectDocument> document = std::make_shared<QLRYprojectDocument>();
    QLRYcurrentDocument::set(document.get());
    auto scenes = viewNamed(*document, QStringLiteral("Scenes"));
    for (const QString &name : words(QStringLiteral("Ben anna Cleo")))
        appendItem<QLRYactor>(viewNamed(*document, QStringLiteral("Characters")), name);
    // Six scenes but four distinct days: one date is invalid and 3/5/2024 occurs twice.
    const QVector<QDate> starts = {QDate(2024, 11, 2), QDate(2024, 3, 5), QDate(), QDate(1999, 1, 15),
                                   QDate(2025, 3, 20), QDate(2024, 3, 5)};
    for (const QDate &start : starts) {
        auto scene = appendItem<QLRYscene>(scenes, QStringLiteral("S"));
        if (start.isValid())
            scene->setValueForKey(Value(QDateTime(start, QTime(8, 0))), QStringLiteral("startDate"));
    }
    {
        // The inner block ends the window controller's life before the document is closed below.
        QLRYprojectWC wc(*document);
        wc.switchToView(QStringLiteral("Scenes"));
        auto *list = qobject_cast<QLRYsceneViewController *>(wc.activeViewController());
        QVERIFY(list);

        QStringList statusNames;
        const qlry::ListRef statusList = list->statusList();
        for (const Value &entry : statusList->items())
            statusNames.append(entry.toDictionary()->objectForKey(QStringLiteral("name")).toString());
        QCOMPARE(statusNames, expected(statuses));
        const qlry::ValueList actorList = list->actorList();
        QCOMPARE(namesOf(actorList), expected(actors));
        // The lead entry belongs to no view.
        QVERIFY(!document->actors()->containsIdentical(actorList.first()));
        // Switching to the list gathered the dates, each once.
        QCOMPARE(list->dates(), expected(dates));

        // A refresh announces the lists, so that the pop-ups reload.
        QSignalSpy statusSpy(list, &QLRYsceneViewController::statusListChanged);
        QSignalSpy actorSpy(list, &QLRYsceneViewController::actorListChanged);
        int chaptersAnnounced = 0;
        // Lives on the stack and counts into a local variable, so it has to be removed from the
        // document before this block ends.
        qlry::FunctionObserver observer([&](const QString &, qlry::Object *, const qlry::KeyValueChange &) {
            ++chaptersAnnounced;
        });
        document->addObserver(&observer, QStringLiteral("chapters"));
        list->refreshView(QString());
        QCOMPARE(statusSpy.count(), 1);
        QCOMPARE(actorSpy.count(), 1);
        QCOMPARE(chaptersAnnounced, 1);

        QSignalSpy datesSpy(list, &QLRYsceneViewController::datesChanged);
        // That day is already among the gathered dates, so nothing is inserted and nothing is
        // announced.
        list->insertObjectInDatesAtIndex(QStringLiteral("3/5/2024"), 0);
        QCOMPARE(datesSpy.count(), 0);
        // A new day is inserted and announced once: the list grows from 5 entries, the lead entry
        // included, to 6.
        list->insertObjectInDatesAtIndex(QStringLiteral("7/4/2026"), 0);
        QCOMPARE(datesSpy.count(), 1);
        QCOMPARE(list->dates().size(), expected(dates).size() + 1);
        document->removeObserver(&observer, QStringLiteral("chapters"));
    }
    document->close();
}

// Goes through the fields of one scene in sequence. Each step builds on the last, so moving a step
// changes what later ones should find.
void TestSceneViewController::detailAreaEditsTheShownScene()
{
    Project p;
    TestEnvironment::setDefault(
            QStringLiteral("statusList"),
            qlry::List::make({Value(qlry::Dictionary::make({{QStringLiteral("name"), QStringLiteral("Draft")}})),
                              Value(qlry::Dictionary::make({{QStringLiteral("name"), QStringLiteral("Final")}}))}));
    // Set before the window opens, and deliberately a status that the list above does not have.
    p.ball->setValueForKey(QStringLiteral("Retired"), QStringLiteral("status"));
    QLRYsceneViewController *list = p.open();
    QVERIFY(list);
    p.select({0});
    QComboBox *chapter = list->chapterPopup();
    // The lead entry takes index 0, so the chapters are 1 to 3 in document order; the activated()
    // calls below rely on this.
    QCOMPARE(popupEntries(chapter), (QStringList{QStringLiteral("No Chapter"), QStringLiteral("One"),
                                                 QStringLiteral("Two"), QStringLiteral("Three")}));
    QCOMPARE(chapter->currentText(), QStringLiteral("One"));
    QCOMPARE(list->locationPopup()->currentText(), QStringLiteral("Inn"));
    // A status no longer in the list is still shown as the scene's.
    QCOMPARE(popupEntries(list->statusPopup()), (QStringList{QStringLiteral("No Status"), QStringLiteral("Draft"),
                                                            QStringLiteral("Final"), QStringLiteral("Retired")}));
    QCOMPARE(list->statusPopup()->currentText(), QStringLiteral("Retired"));
    // A status added in the preferences is offered at once.
    TestEnvironment::setDefault(
            QStringLiteral("statusList"),
            qlry::List::make({Value(qlry::Dictionary::make({{QStringLiteral("name"), QStringLiteral("Draft")}})),
                              Value(qlry::Dictionary::make({{QStringLiteral("name"), QStringLiteral("Final")}})),
                              Value(qlry::Dictionary::make({{QStringLiteral("name"), QStringLiteral("Sent")}}))}));
    // Storing the new list is followed by this notice, and only after it are the entries compared.
    qlry::NotificationCenter::defaultCenter().postNotificationName(QLRYstatusListChangedNotification);
    // Sent joins the listed statuses, while the scene's own unlisted one still comes last.
    QCOMPARE(popupEntries(list->statusPopup()), (QStringList{QStringLiteral("No Status"), QStringLiteral("Draft"),
                                                            QStringLiteral("Final"), QStringLiteral("Sent"),
                                                            QStringLiteral("Retired")}));
    // The field is found by its object name, so renaming it in the view makes the search return
    // null.
    auto *start = list->mdView()->findChild<QLineEdit *>(QStringLiteral("startDateField"));
    QVERIFY(start);
    QCOMPARE(start->text(), QStringLiteral("3/5/2024"));

    // Index 2 is Two. The old chapter must lose the scene as well, which the next check but one
    // confirms.
    emit chapter->activated(2);
    QCOMPARE(p.ball->chapterForScene(), p.two);
    QVERIFY(!p.one->scenesInChapter()->containsIdentical(Value(p.ball)));
    // The lead entry unties the scene, leaving a null chapter.
    emit chapter->activated(0);
    QCOMPARE(p.ball->chapterForScene(), nullptr);
    QCOMPARE(chapter->currentText(), QStringLiteral("No Chapter"));
    emit list->statusPopup()->activated(2);
    QCOMPARE(p.ball->status().toString(), QStringLiteral("Final"));
    // Mill was added third, so it stands at 3 behind the lead entry, Inn and Harbour.
    emit list->locationPopup()->activated(3);
    QCOMPARE(p.ball->locationForScene(), p.mill);
    // A change made elsewhere shows at once.
    p.ball->setValueForKey(Value(p.harbour), QStringLiteral("locationForScene"));
    QCOMPARE(list->locationPopup()->currentText(), QStringLiteral("Harbour"));

    // A new day keeps the scene's time of day; a text that is no date changes nothing.
    start->setText(QStringLiteral("4/1/25"));
    // Changing the text in code does not end the editing, so the signal that makes the view read
    // the field is sent by hand.
    emit start->editingFinished();
    QCOMPARE(p.ball->startDate().toDate(), QDateTime(QDate(2025, 4, 1), QTime(21, 30)));
    // The new day also joins the list of dates, written with a four-digit year although "25" was
    // typed.
    QVERIFY(list->dates().contains(QStringLiteral("4/1/2025")));
    start->setText(QStringLiteral("soon"));
    emit start->editingFinished();
    QCOMPARE(p.ball->startDate().toDate(), QDateTime(QDate(2025, 4, 1), QTime(21, 30)));
    // The field returns to the stored date, and the writer gets exactly one alert for the rejected
    // text.
    QCOMPARE(start->text(), QStringLiteral("4/1/2025"));
    QCOMPARE(m_environment->alerts->alerts.size(), 1);
    start->clear();
    emit start->editingFinished();
    // An emptied field is a valid entry, unlike "soon": it takes the date away altogether.
    QVERIFY(p.ball->startDate().isNothing());

    p.select({});
    QVERIFY(!chapter->isEnabled());
    QVERIFY(!start->isEnabled());
}

// The first column names the keystrokes the test will make, all starting from March 14, 1890. The
// year is shown in full, because two digits alone could not tell 1890 from 1990.
void TestSceneViewController::datesKeepTheirYear_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QDate>("expected");
    QTest::newRow("day") << "day" << QDate(1890, 3, 15);
    QTest::newRow("month") << "month" << QDate(1890, 4, 14);
    // Typing "91" over the year gives 1891: the two digits are read in the century of the date
    // that was there.
    QTest::newRow("two-digit year") << "year" << QDate(1891, 3, 14);
    QTest::newRow("left alone") << "none" << QDate(1890, 3, 14);
}

void TestSceneViewController::datesKeepTheirYear()
{
    QFETCH(QString, edit);
    QFETCH(QDate, expected);
    Project p;
    // Stored before the window opens and before the observer is added, so this setting is not
    // counted below.
    p.ball->setValueForKey(Value(QDateTime(QDate(1890, 3, 14), QTime(21, 30))), QStringLiteral("startDate"));
    QLRYsceneViewController *list = p.open();
    p.select({0});
    auto *start = list->mdView()->findChild<QLineEdit *>(QStringLiteral("startDateField"));
    QCOMPARE(start->text(), QStringLiteral("3/14/1890"));
    // Counts how often the start date is set, which tells an untouched field from one written back
    // with an equal value.
    int settings = 0;
    qlry::FunctionObserver observer([&](const QString &, qlry::Object *, const qlry::KeyValueChange &) { ++settings; });
    p.ball->addObserver(&observer, QStringLiteral("startDate"));

    QVERIFY(focusInShownWindow(start));
    // The key strokes below count from the front of the text, so the cursor is put there first.
    pressOnFocus(Qt::Key_Home);
    if (edit == QLatin1String("day")) {
        // In "3/14/1890" two steps to the right pass "3/"; the two with Shift then select "14",
        // and typing replaces it.
        pressOnFocus(Qt::Key_Right);
        pressOnFocus(Qt::Key_Right);
        pressOnFocus(Qt::Key_Right, Qt::ShiftModifier);
        pressOnFocus(Qt::Key_Right, Qt::ShiftModifier);
        typeIntoFocus(QStringLiteral("15"));
    } else if (edit == QLatin1String("month")) {
        // Selects only the "3", so the text becomes "4/14/1890".
        pressOnFocus(Qt::Key_Right, Qt::ShiftModifier);
        typeIntoFocus(QStringLiteral("4"));
    } else if (edit == QLatin1String("year")) {
        pressOnFocus(Qt::Key_End);
        // Removes the four digits of 1890 and leaves "3/14/", which typing completes to "3/14/91".
        for (int i = 0; i < 4; ++i)
            pressOnFocus(Qt::Key_Backspace);
        typeIntoFocus(QStringLiteral("91"));
    }
    // Leaving the field by Tab ends the editing, as it would for a writer; no signal is emitted by
    // hand in this test.
    pressOnFocus(Qt::Key_Tab);
    QVERIFY(!start->hasFocus());
    QCOMPARE(p.ball->startDate().toDate(), QDateTime(expected, QTime(21, 30)));
    // Midnight is passed here although the scene has 21:30, as the text shows the day alone.
    QCOMPARE(start->text(), QLRYsceneViewController::dateText(QDateTime(expected, QTime(0, 0))));
    // A date the writer did not touch is never written again.
    QCOMPARE(settings, edit == QLatin1String("none") ? 0 : 1);
    // The observer is a local object, so it is removed before it goes out of scope, while the
    // scene still exists.
    p.ball->removeObserver(&observer, QStringLiteral("startDate"));
}

QTEST_MAIN(TestSceneViewController)
#include "tst_sceneviewcontroller.moc"
