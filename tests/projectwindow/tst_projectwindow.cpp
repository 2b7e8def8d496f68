/*
 * Tests the project window as a whole: switching views, filtering and searching, inserting,
 * copying, undo, menus and the state kept between sessions. A test fills a document through
 * Window, opens the window on it, and then sends commands, key presses or model edits and compares
 * the rows shown with the document's contents. Where several steps happen without a return to the
 * event loop, undo groups are closed by hand so that they stay separate. Tests about stored state
 * build a new document and window on the same file path, so only the user defaults carry over.
 */
#include "projectwindowtestsupport.h"

#include "projectwindow/qlryfilteringarraycontroller.h"
#include "projectwindow/qlrygenericviewcontroller.h"
#include "projectwindow/qlryoutlinepasteboard.h"
#include "projectwindow/qlryprojectcommands.h"
#include "projectwindow/qlryprojectwc.h"
#include "projectwindow/qlrysmartviewwc.h"
#include "projectwindow/qlryvieweditorwc.h"
#include "projectwindow/qlryviewslistmodel.h"

#include "controls/commandnames.h"
#include "controls/qlrykeynavtableview.h"
#include "controls/qlrystatusbarbutton.h"

#include "model/filtering/filteringoperators.h"
#include "model/items/qlryactor.h"
#include "model/items/qlrychapter.h"
#include "model/items/qlrylocation.h"
#include "model/items/qlryscene.h"
#include "model/items/qlrytask.h"

#include "platform/archive/keyedunarchiver.h"
#include "platform/undomanager.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLayout>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>

using qlry::Value;
namespace Cmd = QLRYprojectCommands;

namespace {

// Holds a document and, after open(), its window. The window is declared last and so is destroyed
// first, while the document it was given by reference still exists.
struct Window
{
    std::shared_ptr<QLRYprojectDocument> document = std::make_shared<QLRYprojectDocument>();
    std::unique_ptr<QLRYprojectWC> wc;

    Window() { QLRYcurrentDocument::set(document.get()); }
    explicit Window(const QString &filePath)
    {
        // The path is set before the window is opened, because the selected view, the frame and
        // the selections are stored under names made from it.
        document->setFilePath(filePath);
        QLRYcurrentDocument::set(document.get());
    }
    QLRYprojectWC &open()
    {
        // Opening is a step of its own, so that a test can first add items, smart views and
        // defaults that the window must find when it starts. The reference returned is valid as
        // long as this Window is.
        wc = std::make_unique<QLRYprojectWC>(*document);
        return *wc;
    }
    std::shared_ptr<QLRYcustomObjectContainer> view(const QString &name) const { return viewNamed(*document, name); }
    // The rows as the list arranges them, after conditions and search, not the contents of the
    // container. The window must be open and show a view.
    QStringList shown() const { return namesOf(wc->activeArrayController()->arrangedObjects()); }
    // Ends the current undo step. Without it, changes made in a row by a test would be collected
    // in one group and undone together.
    void closeUndoGroup() const { document->undoManager()->closeEventGroup(); }
};

// True only if the window both takes the command and leaves it enabled. The state starts out
// enabled, so a command that is unavailable has to be switched off by validateCommand().
bool enabled(QLRYprojectWC &wc, const QString &command)
{
    qlry::CommandState state;
    state.enabled = true;
    return wc.validateCommand(command, state) && state.enabled;
}

} // namespace

// Each test builds its own Window; what they share is the environment, the clipboard and the
// answer set for removing views, all of which init() puts back first.
class TestProjectWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void switchingAndFallbacks();
    void projectWithoutViews();
    void selectedViewAndFrameArePerFile();
    void smartViewAllAndAnyNarrowedBySearch();
    void insertKeepsTheNewItemVisibleAndFocusesTheName();
    void newItemPrefilledFromConditions();
    void copyAndPasteBetweenKinds();
    void cutUnlinksLikeDelete();
    void menuValidation_data();
    void menuValidation();
    void undoAndRedoOfInsertAndRename();
    void oneUndoStepPerVisitOfAField_data();
    void oneUndoStepPerVisitOfAField();
    void typedItemKeepsItsRowUntilTheWriterLeaves();
    void addAndRemoveViews();
    void nextSmartViewName();
    void fadeAndToolbar();
    void contextSubmenus();
    void viewStateIsRestoredOnlyWhenItFits();
    void notesSelectionOutOfRange_data();
    void notesSelectionOutOfRange();
    void unreadableNotesAreKept();
    void renamingTheShownViewKeepsItActive();

private:
    std::unique_ptr<TestEnvironment> m_environment;
};

void TestProjectWindow::init()
{
    // The clipboard is shared by the whole process, so items copied in one test would otherwise
    // enable Paste in the next.
    QApplication::clipboard()->clear();
    m_environment.reset();
    m_environment = std::make_unique<TestEnvironment>();
    // The answer is held by the class, not by a window. Without this line the "yes" from
    // addAndRemoveViews() would still apply in later tests.
    QLRYprojectWC::setRemoveViewAnswerForTesting(std::nullopt);
}

// Walks through the views by name, by a name that doesn't exist and by the views list, and checks
// that the lists already built are used again.
void TestProjectWindow::switchingAndFallbacks()
{
    Window w;
    appendItem<QLRYscene>(w.view(QStringLiteral("Scenes")), QStringLiteral("Ball"));
    QLRYprojectWC &wc = w.open();
    // A new project starts with its first view.
    QCOMPARE(wc.activeViewName(), QStringLiteral("Chapters"));
    QVERIFY(wc.activeViewController());
    QCOMPARE(wc.selectedView()->displayName().toString(), QStringLiteral("Chapters"));

    wc.switchToView(QStringLiteral("Scenes"));
    QCOMPARE(wc.activeViewName(), QStringLiteral("Scenes"));
    QCOMPARE(wc.selectedView(), w.view(QStringLiteral("Scenes")));
    QCOMPARE(w.shown(), QStringList{QStringLiteral("Ball")});
    QLRYgenericViewController *scenes = wc.activeViewController();
    // The list's widget has to be placed inside the window's own box, not just created.
    QCOMPARE(scenes->mainView()->parentWidget()->objectName(), QStringLiteral("mainBox"));

    // A name no view has shows the last view.
    wc.switchToView(QStringLiteral("Gone"));
    // Submissions is the last view of a new project. An unknown name falls back to it, whereas a
    // new project opens on the first view.
    QCOMPARE(wc.activeViewName(), QStringLiteral("Submissions"));
    // Going back reuses the list made before, and choosing in the views list switches too.
    wc.switchToView(QStringLiteral("Scenes"));
    QCOMPARE(wc.activeViewController(), scenes);
    // Three lists have been built so far: Chapters when the window opened, then Scenes, then
    // Submissions as the fallback. Returning to Scenes added none.
    QCOMPARE(wc.loadedViewCount(), 3);
    auto *list = wc.window()->findChild<QListView *>(QStringLiteral("viewsTable"));
    // Row 2 is Characters, after Chapters and Scenes. Choosing a row has to switch the window just
    // as switchToView() does.
    list->selectionModel()->setCurrentIndex(wc.viewsController()->index(2), QItemSelectionModel::ClearAndSelect);
    QCOMPARE(wc.activeViewName(), QStringLiteral("Characters"));
    QCOMPARE(wc.classNameForKey(QStringLiteral("Characters")), QStringLiteral("QLRYactor"));
    QCOMPARE(wc.viewControllerClassNameForKey(QStringLiteral("Characters")), QStringLiteral("QLRYactorViewController"));
    QCOMPARE(wc.nibNameForKey(QStringLiteral("Tasks")), QStringLiteral("genericView"));
    // An unknown view gives an empty name instead of falling back to the last view as the switch
    // does.
    QCOMPARE(wc.nibNameForKey(QStringLiteral("Gone")), QString());
}

// A project may have no views at all. The window must still open, with a view name of its own for
// this case and no controllers behind it.
void TestProjectWindow::projectWithoutViews()
{
    Window w;
    w.document->setCustomObjects(qlry::List::make());
    QLRYprojectWC &wc = w.open();
    QCOMPARE(wc.activeViewName(), QStringLiteral("blank"));
    QVERIFY(!wc.activeViewController());
    QVERIFY(!wc.activeArrayController());
    // Nothing may be left in the three areas that otherwise hold the list, the details and the
    // status bar.
    for (const char *box : {"mainBox", "mdBox", "statusbarBox"})
        QCOMPARE(wc.window()->findChild<QWidget *>(QLatin1String(box))->layout()->count(), 0);
    QVERIFY(!enabled(wc, qlry::Commands::Copy));
    // There is no list to act on, so both calls must simply return. The test passes if they do.
    wc.insertItem();
    wc.paste();
}

// Goes through four openings: one that stores the state, one that reads it back, one whose stored
// view has been removed, and one without a file.
void TestProjectWindow::selectedViewAndFrameArePerFile()
{
    const QString file = m_environment->path(QStringLiteral("Book.quilloryproj"));
    {
        Window w(file);
        QLRYprojectWC &wc = w.open();
        wc.switchToView(QStringLiteral("Locations"));
        wc.window()->resize(777, 555);
        // The view is written to the defaults under the file's path by the time the window closes.
        // The document of this block is then gone, so the next one has only the defaults to go by.
        wc.windowWillClose();
        QCOMPARE(qlry::UserDefaults::standard().objectForKey(file + QStringLiteral(".selectedView")).toString(),
                 QStringLiteral("Locations"));
    }
    {
        Window w(file);
        QCOMPARE(w.open().activeViewName(), QStringLiteral("Locations"));
        QCOMPARE(w.wc->window()->size(), QSize(777, 555));
    }
    {
        // The stored view has gone since: the last view is shown.
        Window w(file);
        // Index 3 is Locations, the very view stored in the first block. The stored name now
        // matches nothing, and the rule for unknown names applies.
        w.document->removeObjectFromCustomObjectsAtIndex(3);
        QCOMPARE(w.open().activeViewName(), QStringLiteral("Submissions"));
    }
    {
        Window untitled;
        // Without a path there is no key to store anything under. The window therefore ignores
        // what the named file left behind and starts on its first view.
        QCOMPARE(untitled.open().selectedViewKey(), QString());
        QCOMPARE(untitled.wc->activeViewName(), QStringLiteral("Chapters"));
    }
}

// Ben and Dan are Final, Anna and Cleo are Draft. One smart view needs both conditions to hold,
// the other needs either.
void TestProjectWindow::smartViewAllAndAnyNarrowedBySearch()
{
    Window w;
    auto tasks = w.view(QStringLiteral("Tasks"));
    // The length of the name decides the status: three letters give Final, four give Draft.
    for (const QString &name : words(QStringLiteral("Anna Ben Cleo Dan")))
        appendItem<QLRYtask>(tasks, name)->setValueForKey(
                name.size() == 3 ? QStringLiteral("Final") : QStringLiteral("Draft"), QStringLiteral("status"));
    // The word serves twice, as the name of the smart view and as the way its conditions are
    // joined.
    for (const QString &type : {QStringLiteral("all"), QStringLiteral("any")}) {
        auto smart = addSmartView(*w.document, type, tasks, type);
        // Written in lower case while the items say "Final", so the comparison must ignore case.
        addFilter(smart, QStringLiteral("status"), QStringLiteral("Is"), QStringLiteral("final"));
        addFilter(smart, QStringLiteral("name"), QStringLiteral("Contains"), QStringLiteral("n"));
    }
    QLRYprojectWC &wc = w.open();
    wc.switchToView(QStringLiteral("all"));
    // Ben and Dan are Final and have an "n". Anna has the letter but is a draft, so she appears
    // only in the "any" view; Cleo meets neither condition and is in none.
    QCOMPARE(w.shown(), words(QStringLiteral("Ben Dan")));
    wc.switchToView(QStringLiteral("any"));
    QCOMPARE(w.shown(), words(QStringLiteral("Anna Ben Dan")));
    QCOMPARE(wc.activeViewController()->counterButton()->text(), QStringLiteral("3 Items"));
    // The search comes on top of the conditions and ignores case as well: of Anna, Ben and Dan,
    // only Ben has no "a".
    wc.searchField()->setText(QStringLiteral("A"));
    QCOMPARE(w.shown(), words(QStringLiteral("Anna Dan")));
    // The search stays when switching: it applies to the view switched to.
    wc.switchToView(QStringLiteral("all"));
    QCOMPARE(w.shown(), words(QStringLiteral("Dan")));
    // The singular is used for exactly one item; zero takes the plural, as the last line of this
    // test shows.
    QCOMPARE(wc.activeViewController()->counterButton()->text(), QStringLiteral("1 Item"));
    wc.searchField()->clear();
    QCOMPARE(w.shown(), words(QStringLiteral("Ben Dan")));
    wc.searchField()->setText(QStringLiteral("zzz"));
    QCOMPARE(wc.activeViewController()->counterButton()->text(), QStringLiteral("0 Items"));
}

// Inserts through a smart view with a row selected, and then into an empty list, to pin down where
// a new item goes in each case.
void TestProjectWindow::insertKeepsTheNewItemVisibleAndFocusesTheName()
{
    Window w;
    auto tasks = w.view(QStringLiteral("Tasks"));
    for (const QString &name : words(QStringLiteral("A B C D E")))
        appendItem<QLRYtask>(tasks, name);
    auto smart = addSmartView(*w.document, QStringLiteral("Short"), tasks);
    // A condition that all five tasks meet, so the rows of the smart view match those of its
    // source.
    addFilter(smart, QStringLiteral("name"), QStringLiteral("Is Not"), QStringLiteral("x"));
    QLRYprojectWC &wc = w.open();
    wc.showWindow();
    // Keyboard focus is given only within an active window, and the focus is checked further down.
    QVERIFY(QTest::qWaitForWindowActive(wc.window()));
    wc.switchToView(QStringLiteral("Short"));
    QLRYfilteringArrayController *list = wc.activeArrayController();
    // With row 3 (D) selected, the new item goes to row 4, directly after it and before E.
    list->setSelectionIndexes({3});
    QVERIFY(enabled(wc, Cmd::insertItem));
    QVERIFY(wc.performCommand(Cmd::insertItem));
    QCOMPARE(tasks->countOfObjects(), 6);
    QCOMPARE(list->selectionIndexes(), QVector<int>{4});
    auto item = list->selectedObjects().first().as<QLRYbaseModel>();
    // The new item must have the same place in the source container, not just in the filtered
    // list. It is looked up by identity, so an equal item would not be mistaken for it.
    QCOMPARE(tasks->objects()->indexOfIdentical(Value(item)), 4);
    // The focus may arrive only after some turns of the event loop, so the check is repeated until
    // it holds or the time runs out.
    QTRY_VERIFY(wc.activeViewController()->nameTextField()->hasFocus());
    // The new item has no name yet: it meets "Is Not x" and stays after the next edit.
    item->setValueForKey(QStringLiteral("F"), QStringLiteral("name"));
    // Naming the item leaves it where it was inserted, between D and E, instead of moving it to
    // the end.
    QCOMPARE(w.shown(), words(QStringLiteral("A B C D F E")));

    // Into an empty list: row 0.
    wc.switchToView(QStringLiteral("Research"));
    wc.performCommand(Cmd::insertItem);
    QCOMPARE(wc.activeArrayController()->selectionIndexes(), QVector<int>{0});
    QCOMPARE(w.view(QStringLiteral("Research"))->countOfObjects(), 1);
}

// A new item in a smart view takes over values from the conditions so that it belongs there at
// once. What can be taken over depends on the operator.
void TestProjectWindow::newItemPrefilledFromConditions()
{
    Window w;
    // The status list spells it "Final" while the condition below says "final". The new item must
    // get the spelling of the list.
    TestEnvironment::setDefault(
            QStringLiteral("statusList"),
            qlry::List::make({Value(qlry::Dictionary::make({{QStringLiteral("name"), QStringLiteral("Final")},
                                                            {QStringLiteral("color"), QStringLiteral("Green")}}))}));
    auto tasks = w.view(QStringLiteral("Tasks"));
    auto smart = addSmartView(*w.document, QStringLiteral("Lee"), tasks);
    addFilter(smart, QStringLiteral("status"), QStringLiteral("Is"), QStringLiteral("final"));
    addFilter(smart, QStringLiteral("name"), QStringLiteral("Contains"), QStringLiteral("Lee"));
    auto stops = addSmartView(*w.document, QStringLiteral("A names"), tasks);
    // A "Starts With" condition gives no value to fill in. Placed first, it also keeps the "Is"
    // condition after it from being used, so the new item stays bare.
    addFilter(stops, QStringLiteral("name"), QStringLiteral("Starts With"), QStringLiteral("A"));
    addFilter(stops, QStringLiteral("status"), QStringLiteral("Is"), QStringLiteral("Final"));
    QLRYprojectWC &wc = w.open();

    wc.switchToView(QStringLiteral("Lee"));
    // newObject() makes the item without adding it to the list, which is why the view shows a
    // single Lee after the insert command that follows.
    auto item = std::dynamic_pointer_cast<QLRYbaseModel>(wc.activeViewController()->newObject());
    QCOMPARE(item->status().toString(), QStringLiteral("Final"));
    QCOMPARE(item->name().toString(), QStringLiteral("Lee"));
    wc.performCommand(Cmd::insertItem);
    QCOMPARE(w.shown(), words(QStringLiteral("Lee")));

    wc.switchToView(QStringLiteral("A names"));
    auto bare = std::dynamic_pointer_cast<QLRYbaseModel>(wc.activeViewController()->newObject());
    // Both values must be truly absent and not empty strings.
    QVERIFY(bare->name().isNothing());
    QVERIFY(bare->status().isNothing());
}

// Copies two actors, looks at what lands on the clipboard, and pastes it first among actors and
// then among locations, which have other fields.
void TestProjectWindow::copyAndPasteBetweenKinds()
{
    Window w;
    auto actors = w.view(QStringLiteral("Characters"));
    auto anna = appendItem<QLRYactor>(actors, QStringLiteral("Anna"));
    anna->setValueForKey(QStringLiteral("Lead"), QStringLiteral("status"));
    anna->setValueForKey(QStringLiteral("Brave."), QStringLiteral("notes"));
    auto ben = appendItem<QLRYactor>(actors, QStringLiteral("Ben"));
    auto ball = appendItem<QLRYscene>(w.view(QStringLiteral("Scenes")), QStringLiteral("Ball"));
    // Gives Anna a link to a scene, to see what becomes of it in the copy.
    ball->insertObjectInActorsInSceneAtIndex(anna, 0);
    QLRYprojectWC &wc = w.open();
    wc.switchToView(QStringLiteral("Characters"));
    QVERIFY(!enabled(wc, qlry::Commands::Paste));
    QApplication::clipboard()->setText(QStringLiteral("plain text only"));
    // Text alone is not enough to enable Paste: the clipboard has to hold data in the outline
    // format.
    QVERIFY(!enabled(wc, qlry::Commands::Paste));

    wc.activeArrayController()->setSelectionIndexes({0, 1});
    QVERIFY(enabled(wc, qlry::Commands::Copy));
    QVERIFY(wc.performCommand(qlry::Commands::Copy));
    const QMimeData *data = QApplication::clipboard()->mimeData();
    QVERIFY(data->hasFormat(QStringLiteral("application/x-qlry-outline")));
    // For other programs there is a plain text form: the name, the status if there is one, then an
    // empty line. Ben has no status and takes one line less.
    QCOMPARE(data->text(), QStringLiteral("Anna\nLead\n\nBen\n\n"));
    const auto copies = QLRYoutlinePasteboard::itemsFromData(data->data(QLRYoutlinePasteboard::mimeType));
    QVERIFY(copies);
    QCOMPARE(copies->size(), 2);
    // The copies are new objects with ids of their own and no scenes. If they kept the links or
    // the ids, pasting would tie two characters to one identity.
    auto copy = copies->first().as<QLRYactor>();
    QVERIFY(copy && copy != anna);
    QVERIFY(copy->uid() != anna->uid());
    QCOMPARE(copy->countOfScenesForActor(), 0);
    QVERIFY(enabled(wc, qlry::Commands::Paste));

    // Into the same kind: appended as they are.
    wc.performCommand(qlry::Commands::Paste);
    // Pasted items go after those already there, and equal names are no obstacle.
    QCOMPARE(namesOf(actors->objects()->items()), words(QStringLiteral("Anna Ben Anna Ben")));

    // Into locations: the fields locations have, and a line in the notes for the rest.
    wc.switchToView(QStringLiteral("Locations"));
    wc.performCommand(qlry::Commands::Paste);
    auto places = w.view(QStringLiteral("Locations"))->objects();
    QCOMPARE(places->count(), 2);
    auto place = places->at(0).as<QLRYlocation>();
    QVERIFY(place);
    QCOMPARE(place->name().toString(), QStringLiteral("Anna"));
    QCOMPARE(place->status().toString(), QStringLiteral("Lead"));
    // Locations have no scenes-for-actor field, so its key is written as a line after the notes.
    // The value after the colon is empty because the copy brought no scenes along.
    QCOMPARE(FilteringOperators::stringRepresentation(place->notes().toData()),
             QStringLiteral("Brave.\nscenesForActor: \n"));

    // Data that holds no items pastes nothing.
    auto *junk = new QMimeData;
    // Valid format name, unreadable contents: the data has to be read before anything is added.
    // The clipboard takes ownership of the object, so it isn't deleted here.
    junk->setData(QLRYoutlinePasteboard::mimeType, QByteArray("not an archive"));
    QApplication::clipboard()->setMimeData(junk);
    wc.performCommand(qlry::Commands::Paste);
    QCOMPARE(places->count(), 2);
}

// Removing a scene by Cut or Delete must also take it out of the scenes of its actors; otherwise
// Anna would keep pointing to a scene that is no longer in the project.
void TestProjectWindow::cutUnlinksLikeDelete()
{
    Window w;
    auto anna = appendItem<QLRYactor>(w.view(QStringLiteral("Characters")), QStringLiteral("Anna"));
    auto ball = appendItem<QLRYscene>(w.view(QStringLiteral("Scenes")), QStringLiteral("Ball"));
    ball->insertObjectInActorsInSceneAtIndex(anna, 0);
    QLRYprojectWC &wc = w.open();
    wc.switchToView(QStringLiteral("Scenes"));
    wc.activeArrayController()->setSelectionIndexes({0});
    wc.performCommand(qlry::Commands::Cut);
    QCOMPARE(w.view(QStringLiteral("Scenes"))->countOfObjects(), 0);
    QCOMPARE(anna->countOfScenesForActor(), 0);
    QVERIFY(enabled(wc, qlry::Commands::Paste));

    // Edit > Delete in a list removes the selected items the same way.
    wc.performCommand(qlry::Commands::Paste);
    // The pasted scene is a new object, so it is linked to Anna by hand to give Delete a link to
    // undo.
    auto pasted = w.view(QStringLiteral("Scenes"))->objectInObjectsAtIndex(0).as<QLRYscene>();
    pasted->insertObjectInActorsInSceneAtIndex(anna, 0);
    wc.activeArrayController()->setSelectionIndexes({0});
    QVERIFY(wc.performCommand(qlry::Commands::Delete));
    QCOMPARE(w.view(QStringLiteral("Scenes"))->countOfObjects(), 0);
    QCOMPARE(anna->countOfScenesForActor(), 0);
}

// "taken" is what validateCommand() returns, meaning that the window handles the command at all.
// "expected" is the enabled flag, which can be false for a command that is taken.
void TestProjectWindow::menuValidation_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("withSelection");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<bool>("expected");

    // These commands act on the selected items, so each gets two rows: enabled with a selection,
    // and disabled without one but still taken by the window.
    for (const QString &command : {qlry::Commands::Cut, qlry::Commands::Copy, qlry::Commands::Delete, Cmd::addTag, Cmd::editItems,
                                   Cmd::deleteItem, Cmd::addTagNamed, Cmd::setStatusNamed, Cmd::openSceneNamed,
                                   Cmd::setLocationNamed}) {
        QTest::addRow("%s, selection", qPrintable(command)) << command << true << true << true;
        QTest::addRow("%s, none", qPrintable(command)) << command << false << true << false;
    }
    // These don't depend on a selection and must be available without one.
    for (const QString &command : {Cmd::insertItem, Cmd::fade, Cmd::addView, Cmd::addSmartView, Cmd::removeView})
        QTest::addRow("%s", qPrintable(command)) << command << false << true << true;
    // Only the chapter list carries these out.
    for (const QString &command : {Cmd::wordCount, Cmd::wordFrequency, Cmd::exportChapters})
        QTest::addRow("%s", qPrintable(command)) << command << true << true << false;
    // init() has emptied the clipboard, so Paste is off even though an item is selected.
    QTest::newRow("paste without items") << qlry::Commands::Paste << true << true << false;
    QTest::newRow("set text status without a text") << Cmd::setTextStatus << true << true << false;
    QTest::newRow("find cliches") << Cmd::findCliches << true << true << false;
    // The window must decline this one, so that another target can answer for it.
    QTest::newRow("not ours") << qlry::Commands::SaveDocument << true << false << false;
}

void TestProjectWindow::menuValidation()
{
    QFETCH(QString, command);
    QFETCH(bool, withSelection);
    QFETCH(bool, taken);
    QFETCH(bool, expected);

    Window w;
    appendItem<QLRYtask>(w.view(QStringLiteral("Tasks")), QStringLiteral("One"));
    QLRYprojectWC &wc = w.open();
    wc.switchToView(QStringLiteral("Tasks"));
    wc.activeArrayController()->setSelectionIndexes(withSelection ? QVector<int>{0} : QVector<int>{});
    qlry::CommandState state;
    QCOMPARE(wc.validateCommand(command, state), taken);
    // For a command the window doesn't take, the flag means nothing and is not looked at.
    if (taken)
        QCOMPARE(state.enabled, expected);
}

// Takes an insert, a rename in the list and typing in the detail area through undo, and checks the
// item and what is shown together each time.
void TestProjectWindow::undoAndRedoOfInsertAndRename()
{
    Window w;
    auto tasks = w.view(QStringLiteral("Tasks"));
    auto one = appendItem<QLRYtask>(tasks, QStringLiteral("One"));
    QLRYprojectWC &wc = w.open();
    wc.switchToView(QStringLiteral("Tasks"));
    qlry::UndoManager *undo = w.document->undoManager();
    // Closes the group opened by the setup and throws it away, so that the first undo below can
    // reach only the insert.
    w.closeUndoGroup();
    undo->removeAllActions();

    wc.performCommand(Cmd::insertItem);
    w.closeUndoGroup();
    QCOMPARE(tasks->countOfObjects(), 2);
    QCOMPARE(undo->undoActionName(), QStringLiteral("Insert Tasks"));
    undo->undo();
    QCOMPARE(tasks->countOfObjects(), 1);
    // Undo has to reach the rows shown and not just the container.
    QCOMPARE(w.shown(), words(QStringLiteral("One")));
    undo->redo();
    QCOMPARE(tasks->countOfObjects(), 2);
    QCOMPARE(w.shown().size(), 2);

    QLRYfilteringArrayController *list = wc.activeArrayController();
    // Edits the row through the model, as typing into the table would.
    QVERIFY(list->setData(list->index(0, 0), QStringLiteral("Uno")));
    w.closeUndoGroup();
    QCOMPARE(one->name().toString(), QStringLiteral("Uno"));
    QCOMPARE(undo->undoActionName(), QStringLiteral("Edit"));
    undo->undo();
    QCOMPARE(one->name().toString(), QStringLiteral("One"));
    // The row has to show the old name again. Checking the item alone would not reveal a list that
    // failed to follow.
    QCOMPARE(list->data(list->index(0, 0)).toString(), QStringLiteral("One"));
    undo->redo();
    QCOMPARE(list->data(list->index(0, 0)).toString(), QStringLiteral("Uno"));

    // The detail area's name field edits the chapter as it is typed; a slash is refused at once.
    wc.switchToView(QStringLiteral("Chapters"));
    wc.performCommand(Cmd::insertItem);
    QLineEdit *name = wc.activeViewController()->nameTextField();
    auto chapter = wc.activeArrayController()->selectedObjects().first().as<QLRYchapter>();
    QTest::keyClicks(name, QStringLiteral("One/Two"));
    // The slash is dropped while the letters after it are kept, in the item as well as in the
    // field, and the writer is told once, not again for each later keystroke.
    QCOMPARE(chapter->name().toString(), QStringLiteral("OneTwo"));
    QCOMPARE(name->text(), QStringLiteral("OneTwo"));
    QCOMPARE(m_environment->alerts->alerts.size(), 1);
    // The field's own undo of a keystroke reaches the chapter too.
    QTest::keyClick(name, Qt::Key_Z, Qt::ControlModifier);
    // How much the field takes back for one key press is left open. What matters is that the text
    // has changed and that the chapter has the same text.
    QVERIFY(name->text() != QStringLiteral("OneTwo"));
    QCOMPARE(chapter->name().toString(), name->text());
    w.closeUndoGroup();
    undo->undo();
    // One step in the document's undo takes back all of the typing. The chapter has no name again,
    // which is not the same as an empty one, and the field is cleared with it.
    QVERIFY(chapter->name().isNothing());
    QCOMPARE(name->text(), QString());
}

void TestProjectWindow::oneUndoStepPerVisitOfAField_data()
{
    QTest::addColumn<QString>("field");
    QTest::newRow("notes") << "notes";
    QTest::newRow("name") << "name";
}

// All typing between entering a field and leaving it makes up one undo step. The same steps run
// for the notes and for the name, which are different kinds of widget.
void TestProjectWindow::oneUndoStepPerVisitOfAField()
{
    QFETCH(QString, field);
    Window w;
    auto anna = appendItem<QLRYtask>(w.view(QStringLiteral("Tasks")), QStringLiteral("Anna"));
    QLRYprojectWC &wc = w.open();
    wc.switchToView(QStringLiteral("Tasks"));
    QLRYgenericViewController *list = wc.activeViewController();
    // The casts give both branches the common type that the conditional expression needs.
    QWidget *target = field == QLatin1String("notes") ? static_cast<QWidget *>(list->notesTextView())
                                                       : static_cast<QWidget *>(list->nameTextField());
    // For the name this reads the item, so the checks also show that the text arrived there. For
    // the notes it reads the text view.
    auto typed = [&] {
        return field == QLatin1String("notes") ? list->notesTextView()->toPlainText() : anna->name().toString();
    };
    qlry::UndoManager *undo = w.document->undoManager();
    w.closeUndoGroup();
    undo->removeAllActions();
    // Marks the document as unedited, so that undoing both steps later has a clean state to return
    // to.
    w.document->updateChangeCount(qlry::DocumentChange::Cleared);
    const QString before = typed();

    // One visit, each keystroke in a turn of its own: one step.
    QVERIFY(focusInShownWindow(target));
    // Puts the cursor at the end, so that the text is added and does not go in elsewhere or
    // replace a selection.
    pressOnFocus(Qt::Key_End);
    // Running the event loop after each character ends its turn. If steps were made per turn,
    // these four characters would give four of them; the count below must be 1.
    for (const QChar c : QStringLiteral(" met")) {
        typeIntoFocus(QString(c));
        QCoreApplication::processEvents();
    }
    QCOMPARE(typed(), before + QStringLiteral(" met"));
    QCOMPARE(undo->undoCount(), 1);
    QCOMPARE(undo->undoActionName(), QStringLiteral("Edit"));
    // Another visit is another step.
    QVERIFY(focusInShownWindow(list->mainTable()));
    // Moving to the table and back is what ends the first step. The "!" must then be a second one,
    // even though it follows the earlier text directly.
    QVERIFY(focusInShownWindow(target));
    pressOnFocus(Qt::Key_End);
    typeIntoFocus(QStringLiteral("!"));
    QCoreApplication::processEvents();
    QCOMPARE(undo->undoCount(), 2);

    // The first undo takes away "!", the second " met" as a whole.
    undo->undo();
    QCOMPARE(typed(), before + QStringLiteral(" met"));
    undo->undo();
    QCOMPARE(typed(), before);
    // With both steps undone, the document is back where its change count was cleared and no
    // longer counts as edited.
    QVERIFY(!w.document->isDocumentEdited());
    undo->redo();
    QCOMPARE(typed(), before + QStringLiteral(" met"));
    // Typing after an undo is a step of its own again, and still reaches the item.
    pressOnFocus(Qt::Key_End);
    typeIntoFocus(QStringLiteral("?"));
    QCoreApplication::processEvents();
    // The field has had its text replaced by undo and redo without losing the focus. New typing
    // must still reach the item and must not join the step that was redone.
    QCOMPARE(typed(), before + QStringLiteral(" met?"));
    QVERIFY(w.document->isDocumentEdited());
    undo->undo();
    QCOMPARE(typed(), before + QStringLiteral(" met"));
}

// An item that stops meeting the conditions while it is being edited keeps its row until the focus
// leaves its fields. Otherwise it would vanish from under the writer after a single letter.
void TestProjectWindow::typedItemKeepsItsRowUntilTheWriterLeaves()
{
    Window w;
    for (const char *name : {"Anna", "Albert", "Bob"})
        appendItem<QLRYtask>(w.view(QStringLiteral("Tasks")), QString::fromLatin1(name));
    auto smart = addSmartView(*w.document, QStringLiteral("A names"), w.view(QStringLiteral("Tasks")));
    addFilter(smart, QStringLiteral("name"), QStringLiteral("Starts With"), QStringLiteral("A"));
    QLRYprojectWC &wc = w.open();
    wc.switchToView(QStringLiteral("A names"));
    QCOMPARE(w.shown(), words(QStringLiteral("Anna Albert")));
    QLRYgenericViewController *list = wc.activeViewController();
    // No row was selected by the test: a list shown for the first time starts on its first row,
    // which here is Anna.
    QCOMPARE(list->arrayController()->selectionIndexes(), QVector<int>{0});

    // Typed out of the conditions, Anna stays where the writer works on her.
    QVERIFY(focusInShownWindow(list->nameTextField()));
    // The cursor goes to the front so that the "Z" comes before the name. "ZAnna" no longer starts
    // with A.
    pressOnFocus(Qt::Key_Home);
    typeIntoFocus(QStringLiteral("Z"));
    QCOMPARE(w.shown(), words(QStringLiteral("ZAnna Albert")));
    QCOMPARE(list->arrayController()->selectionIndexes(), QVector<int>{0});
    // Going from the name to the notes stays within the same item, so this must not count as
    // leaving it.
    QVERIFY(focusInShownWindow(list->notesTextView()));
    typeIntoFocus(QStringLiteral("Notes"));
    QCOMPARE(w.shown(), words(QStringLiteral("ZAnna Albert")));
    // Leaving her fields lets the list follow its conditions again.
    QVERIFY(focusInShownWindow(list->mainTable()));
    // The focus is in the table now, the conditions are applied again and ZAnna drops out.
    QCOMPARE(w.shown(), words(QStringLiteral("Albert")));
}

// Adds a plain view through the view editor and a smart view by command, then removes the smart
// view, refusing once and agreeing once.
void TestProjectWindow::addAndRemoveViews()
{
    Window w;
    appendItem<QLRYtask>(w.view(QStringLiteral("Tasks")), QStringLiteral("One"));
    QLRYprojectWC &wc = w.open();
    // The number of views at the start is also the row of the first view added, since new ones go
    // to the end of the list.
    const int views = w.document->countOfCustomObjects();

    // New views come from the view editor: a name, then a kind for the new (empty) view.
    wc.performCommand(Cmd::addView);
    QLRYviewEditorWC *editor = wc.viewEditorWC();
    QVERIFY(editor && editor->window()->isVisible());
    QTest::keyClicks(editor->customObjectNameTextField(), QStringLiteral("Villains"));
    QTest::mouseClick(editor->addViewButton(), Qt::LeftButton);
    QCOMPARE(w.document->countOfCustomObjects(), views + 1);
    QCOMPARE(wc.activeViewName(), QStringLiteral("Villains"));
    QCOMPARE(editor->selectedView(), w.view(QStringLiteral("Villains")));
    QComboBox *kinds = editor->itemTypesPopup();
    // The kind is found by the entry's data and not by its title or position. It becomes the class
    // name QLRYsubmission in the container.
    kinds->setCurrentIndex(kinds->findData(QStringLiteral("Submission")));
    // Setting the index from code doesn't emit activated(), which Qt sends only for a choice by
    // the user, so the test emits it.
    emit kinds->activated(kinds->currentIndex());
    QCOMPARE(w.view(QStringLiteral("Villains"))->objectClassName().toString(), QStringLiteral("QLRYsubmission"));
    // The new view is already on screen when its kind changes, and the window must then have a
    // list for this same container.
    QCOMPARE(wc.activeViewController()->representedContainer(), w.view(QStringLiteral("Villains")));
    QCOMPARE(wc.viewsController()->data(wc.viewsController()->index(views), Qt::DisplayRole).toString(),
             QStringLiteral("Villains"));
    // A name in use is refused, and the editor is the same one when asked again.
    wc.performCommand(Cmd::addView);
    QCOMPARE(wc.viewEditorWC(), editor);
    // A view called Tasks exists already, so the button must add nothing and the number of views
    // stays at one more than before.
    editor->customObjectNameTextField()->setText(QStringLiteral("Tasks"));
    QTest::mouseClick(editor->addViewButton(), Qt::LeftButton);
    QCOMPARE(w.document->countOfCustomObjects(), views + 1);

    // The smart view is to filter the view shown at the time of the command, so Tasks is chosen
    // first.
    wc.switchToView(QStringLiteral("Tasks"));
    wc.performCommand(Cmd::addSmartView);
    auto smart = w.view(QStringLiteral("New Smart View 1"));
    QVERIFY(smart && smart->isFilterSet());
    QCOMPARE(smart->sourceContainer(), w.view(QStringLiteral("Tasks")));
    QVERIFY(wc.smartViewWC() && wc.smartViewWC()->currentContainer() == smart);
    QCOMPARE(wc.activeViewName(), QStringLiteral("New Smart View 1"));
    QCOMPARE(w.shown(), words(QStringLiteral("One")));
    QVERIFY(wc.smartViewIsSelected());

    // Removing a smart view loses only its conditions, because the items belong to the source. A
    // plain view holds its items itself, hence the added warning.
    QCOMPARE(QLRYprojectWC::removeViewMessage(*smart), QStringLiteral("Are you sure you want to remove New Smart View 1?"));
    QCOMPARE(QLRYprojectWC::removeViewMessage(*w.view(QStringLiteral("Tasks"))),
             QStringLiteral("Are you sure you want to remove Tasks? The data will be permanently removed."));
    // The answer set here takes the place of the question to the user, which would otherwise stop
    // the test. With "no", the view must still be there afterwards.
    QLRYprojectWC::setRemoveViewAnswerForTesting(false);
    wc.performCommand(Cmd::removeView);
    QVERIFY(w.view(QStringLiteral("New Smart View 1")));
    QLRYprojectWC::setRemoveViewAnswerForTesting(true);
    const int changes = w.document->changeCount();
    wc.performCommand(Cmd::removeView);
    QVERIFY(!w.view(QStringLiteral("New Smart View 1")));
    QVERIFY(w.document->changeCount() > changes);
    // The view that was shown is gone, so the window must have moved to another one, and its name
    // must belong to a view that still exists.
    QVERIFY(wc.activeViewController());
    QVERIFY(w.view(wc.activeViewName()));
}

// The first free number is used: 1 in a new project, then 2 once 1 is taken.
void TestProjectWindow::nextSmartViewName()
{
    Window w;
    QLRYprojectWC &wc = w.open();
    QCOMPARE(wc.nextSmartViewName(), QStringLiteral("New Smart View 1"));
    addSmartView(*w.document, QStringLiteral("New Smart View 1"), w.view(QStringLiteral("Tasks")));
    QCOMPARE(wc.nextSmartViewName(), QStringLiteral("New Smart View 2"));
    // Number 1 exists already, so the loop starts at 2 and fills the names up to 999. After that
    // there is no name left to offer, and the result is empty.
    for (int i = 2; i <= 999; ++i)
        addSmartView(*w.document, QStringLiteral("New Smart View %1").arg(i), w.view(QStringLiteral("Tasks")));
    QCOMPARE(wc.nextSmartViewName(), QString());
}

void TestProjectWindow::fadeAndToolbar()
{
    Window w;
    // An opacity of 0 would make the window disappear altogether, so 0.5 is expected in its place.
    TestEnvironment::setDefault(QStringLiteral("fadeTransparency"), 0.0);
    QLRYprojectWC &wc = w.open();
    wc.performCommand(Cmd::fade);
    // Compared with some tolerance, because the opacity may be rounded on its way through the
    // window. Full opacity comes back exactly.
    QVERIFY(qAbs(wc.window()->windowOpacity() - 0.5) < 0.01);
    wc.performCommand(Cmd::fade);
    QCOMPARE(wc.window()->windowOpacity(), 1.0);
    TestEnvironment::setDefault(QStringLiteral("fadeTransparency"), 0.8);
    // The value is read at each fade, so a change in the preferences counts from the next one on.
    wc.performCommand(Cmd::fade);
    QVERIFY(qAbs(wc.window()->windowOpacity() - 0.8) < 0.01);

    // Lists the toolbar by object name with the separators in place, so that the order is checked
    // too. What has no name is taken out before the comparison.
    QStringList shown;
    for (QAction *action : wc.toolbar()->actions())
        shown.append(action->isSeparator() ? QStringLiteral("separator") : action->objectName());
    shown.removeAll(QString()); // the flexible space
    QCOMPARE(shown, (QStringList{QStringLiteral("saveItem"), QStringLiteral("separator"),
                                 QStringLiteral("insertObjectItem"), QStringLiteral("deleteObjectItem"),
                                 QStringLiteral("progressMeterItem"), QStringLiteral("separator"),
                                 QStringLiteral("searchItem")}));
    QCOMPARE(wc.toolbarItem(QStringLiteral("insertObjectItem"))->text(), QStringLiteral("Insert"));
    // The names change with each switch, so both buttons are checked in two views one after the
    // other.
    wc.switchToView(QStringLiteral("Chapters"));
    QCOMPARE(wc.toolbarImageName(QStringLiteral("insertObjectItem")), QStringLiteral("Chapters32+"));
    QCOMPARE(wc.toolbarImageName(QStringLiteral("deleteObjectItem")), QStringLiteral("Chapters32-"));
    wc.switchToView(QStringLiteral("Tasks"));
    QCOMPARE(wc.toolbarImageName(QStringLiteral("insertObjectItem")), QStringLiteral("Tasks32+"));
    QCOMPARE(wc.toolbarImageName(QStringLiteral("deleteObjectItem")), QStringLiteral("Tasks32-"));
    // A name says nothing about whether the picture was found, so the icons themselves must not be
    // null.
    QVERIFY(!wc.toolbarItem(QStringLiteral("insertObjectItem"))->icon().isNull());
    QVERIFY(!wc.viewsController()->data(wc.viewsController()->index(0), Qt::DecorationRole).value<QIcon>().isNull());
}

// The status and tag submenus are built from lists that can change while the window is open, so
// each update has to show their present state.
void TestProjectWindow::contextSubmenus()
{
    Window w;
    TestEnvironment::setDefault(
            QStringLiteral("statusList"),
            qlry::List::make({Value(qlry::Dictionary::make({{QStringLiteral("name"), QStringLiteral("Draft")},
                                                            {QStringLiteral("color"), QStringLiteral("Red")}})),
                              Value(qlry::Dictionary::make({{QStringLiteral("name"), QStringLiteral("Final")}}))}));
    auto one = appendItem<QLRYtask>(w.view(QStringLiteral("Tasks")), QStringLiteral("One"));
    w.document->insertObjectInAllTagsAtIndex(Value(qlry::Dictionary::make({{QStringLiteral("name"), QStringLiteral("Plot")}})), 0);
    QLRYprojectWC &wc = w.open();
    wc.switchToView(QStringLiteral("Tasks"));
    QLRYgenericViewController *list = wc.activeViewController();
    QMenu *menu = list->contextMenu();
    QStringList titles;
    for (QAction *action : menu->actions())
        titles.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    // Tasks have no scenes, so the menu ends after the tag and status entries, without a closing
    // separator.
    QCOMPARE(titles, (QStringList{QStringLiteral("Open in new window"), QStringLiteral("Insert item"),
                                  QStringLiteral("Remove items"), QStringLiteral("-"), QStringLiteral("Add Tag"),
                                  QStringLiteral("Set Status")}));
    list->menuNeedsUpdate(list->statusMenu());
    QCOMPARE(list->statusMenu()->actions().size(), 2);
    // Draft has a colour and so gets an icon.
    QVERIFY(!list->statusMenu()->actions().at(0)->icon().isNull());
    // The statuses reordered and recoloured in the preferences: the menu shows them so.
    TestEnvironment::setDefault(
            QStringLiteral("statusList"),
            qlry::List::make({Value(qlry::Dictionary::make({{QStringLiteral("name"), QStringLiteral("Final")},
                                                            {QStringLiteral("color"), QStringLiteral("Blue")}})),
                              Value(qlry::Dictionary::make({{QStringLiteral("name"), QStringLiteral("Draft")}}))}));
    list->menuNeedsUpdate(list->statusMenu());
    QCOMPARE(list->statusMenu()->actions().size(), 2);
    // The order and the colours are swapped. Final gains an icon, and Draft must lose the one it
    // had, so an entry carried over from the earlier update would show here.
    QCOMPARE(list->statusMenu()->actions().at(0)->text(), QStringLiteral("Final"));
    QVERIFY(!list->statusMenu()->actions().at(0)->icon().isNull());
    QVERIFY(list->statusMenu()->actions().at(1)->icon().isNull());
    list->menuNeedsUpdate(list->tagsMenu());
    QCOMPARE(list->tagsMenu()->actions().size(), 1);

    wc.activeArrayController()->setSelectionIndexes({0});
    wc.performCommandWithArgument(Cmd::addTagNamed, QStringLiteral("Plot"));
    wc.performCommandWithArgument(Cmd::addTagNamed, QStringLiteral("Plot"));
    // Choosing the same tag twice adds it twice; the command does not look for one that is already
    // there.
    QCOMPARE(one->countOfTags(), 2);
    wc.performCommandWithArgument(Cmd::setStatusNamed, QStringLiteral("Final"));
    QCOMPARE(one->status().toString(), QStringLiteral("Final"));
}

// The selection of a list is stored as rows. These can be restored only if the list still has them
// when the project is opened again.
void TestProjectWindow::viewStateIsRestoredOnlyWhenItFits()
{
    const QString file = m_environment->path(QStringLiteral("State.quilloryproj"));
    // Nothing is saved to disk here, so each block fills its new document with tasks T0, T1 and so
    // on.
    auto fill = [](Window &w, int count) {
        for (int i = 0; i < count; ++i)
            appendItem<QLRYtask>(w.view(QStringLiteral("Tasks")), QStringLiteral("T%1").arg(i));
    };
    {
        Window w(file);
        fill(w, 8);
        QLRYprojectWC &wc = w.open();
        wc.switchToView(QStringLiteral("Tasks"));
        wc.activeArrayController()->setSelectionIndexes({5, 6, 7});
        // The rows are stored as soon as they are selected, without waiting for the window to
        // close.
        QCOMPARE(qlry::UserDefaults::standard().objectForKey(wc.activeViewController()->mainTableSelectionKey()).toList()->count(), 3);
        // An empty selection must not overwrite the stored one. The next block shows this, as it
        // still finds rows 5, 6 and 7.
        wc.activeArrayController()->setSelectionIndexes({});
        wc.windowWillClose();
    }
    {
        Window w(file);
        fill(w, 8);
        w.open();
        QCOMPARE(w.wc->activeViewName(), QStringLiteral("Tasks"));
        QCOMPARE(w.wc->activeArrayController()->selectionIndexes(), (QVector<int>{5, 6, 7}));
    }
    {
        Window w(file);
        // Six tasks have the rows 0 to 5. Row 5 still exists, but 6 and 7 do not, and then none of
        // the three is restored.
        fill(w, 6);
        w.open();
        // Rows that are no longer there: the first row instead, never nothing.
        QCOMPARE(w.wc->activeArrayController()->selectionIndexes(), QVector<int>{0});
    }
}

// Each value is a start and a length in notes of six characters, "Brave.". {2, 3} ends at 5 and
// fits, while {4, 3} would end at 7. In the third row the sum is too large for a 32-bit int, and
// in the last the start alone is.
void TestProjectWindow::notesSelectionOutOfRange_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("restored");
    QTest::newRow("fits") << "{2, 3}" << true;
    QTest::newRow("past the end") << "{4, 3}" << false;
    QTest::newRow("sum overflows") << "{2147483647, 2147483647}" << false;
    QTest::newRow("too large to read") << "{99999999999, 1}" << false;
}

void TestProjectWindow::notesSelectionOutOfRange()
{
    QFETCH(QString, stored);
    QFETCH(bool, restored);
    Window w(m_environment->path(QStringLiteral("Notes.quilloryproj")));
    auto anna = appendItem<QLRYactor>(w.view(QStringLiteral("Characters")), QStringLiteral("Anna"));
    anna->setValueForKey(QStringLiteral("Brave."), QStringLiteral("notes"));
    // The key names the project, the item and the field. It is written before the window opens, so
    // it is there when Anna's notes are first shown.
    qlry::UserDefaults::standard().setObjectForKey(Value(stored), QStringLiteral("Notes.Anna.notes.selection"));
    QLRYprojectWC &wc = w.open();
    wc.switchToView(QStringLiteral("Characters"));
    wc.activeArrayController()->setSelectionIndexes({0});
    const QTextCursor cursor = wc.activeViewController()->notesTextView()->textCursor();
    // A range that doesn't fit is dropped entirely and not cut to the length of the text, so there
    // must be no selection at all.
    QCOMPARE(cursor.hasSelection(), restored);
    if (restored)
        QCOMPARE(cursor.selectedText(), QStringLiteral("ave"));
}

void TestProjectWindow::unreadableNotesAreKept()
{
    // Notes data that is not RTFD: shown as unreadable, never replaced by an edit.
    Window w;
    auto anna = appendItem<QLRYactor>(w.view(QStringLiteral("Characters")), QStringLiteral("Anna"));
    // Begins like RTFD but can't be read as such, so the beginning alone must not be enough to
    // accept it.
    const QByteArray damaged("rtfd\x01 not rtfd at all");
    anna->setValueForKey(Value(damaged), QStringLiteral("notes"));
    QLRYprojectWC &wc = w.open();
    wc.switchToView(QStringLiteral("Characters"));
    wc.activeArrayController()->setSelectionIndexes({0});
    QTextEdit *notes = wc.activeViewController()->notesTextView();
    // Read-only, with a text in the empty field that tells the writer why nothing is shown.
    QVERIFY(notes->isReadOnly());
    QVERIFY(!notes->placeholderText().isEmpty());
    notes->setFocus();
    QTest::keyClicks(notes, QStringLiteral("typed"));
    // Committing is the moment at which an empty text view could overwrite the stored data, so the
    // bytes are compared after it.
    wc.activeViewController()->commitEditing();
    QCOMPARE(anna->notes().toData(), damaged);
}

// The window finds views by name, so a rename of the view on screen could leave it looking for one
// that no longer exists.
void TestProjectWindow::renamingTheShownViewKeepsItActive()
{
    Window w;
    appendItem<QLRYtask>(w.view(QStringLiteral("Tasks")), QStringLiteral("Call the agent"));
    QLRYprojectWC &wc = w.open();
    wc.switchToView(QStringLiteral("Tasks"));
    QLRYgenericViewController *shown = wc.activeViewController();
    QVERIFY(shown);
    QLRYviewsListModel *views = wc.viewsController();
    const int row = views->rowOfView(w.view(QStringLiteral("Tasks")).get());
    // Renames the view through the list's model, as editing the row would do.
    QVERIFY(views->setData(views->index(row), QStringLiteral("To do")));
    QCOMPARE(wc.activeViewName(), QStringLiteral("To do"));
    // The same controller must stay, with its selection and state, instead of a new one being
    // built for the new name.
    QCOMPARE(wc.activeViewController(), shown);
    QVERIFY(enabled(wc, Cmd::insertItem));
    wc.insertItem();
    // One task was there before, so a count of 2 under the new name shows that the insert reached
    // the renamed container.
    QCOMPARE(w.view(QStringLiteral("To do"))->countOfObjects(), 2);
}

QTEST_MAIN(TestProjectWindow)
#include "tst_projectwindow.moc"
