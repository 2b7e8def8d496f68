/*
 * Tests the editor windows for single items, both alone and together with the lists that open
 * them. A Project holds a document with a file path; a test adds items, opens an editor directly
 * or through a list, and then edits on one side and reads the other. Window frames and notes
 * selections pass through the user defaults, which is how they survive a closed editor, so several
 * tests read or write those keys themselves. init() installs the factory the lists need to open
 * editors, and cleanup() removes it before the environment goes.
 */
#include "projectwindowtestsupport.h"

#include "projectwindow/qlryedititemwc.h"
#include "projectwindow/qlryfilteringarraycontroller.h"
#include "projectwindow/qlryitemcolumns.h"
#include "projectwindow/qlrygenericviewcontroller.h"
#include "projectwindow/qlryprojectwc.h"

#include "model/filtering/filteringoperators.h"
#include "model/items/modelconstants.h"
#include "model/items/qlryactor.h"
#include "model/items/qlrychapter.h"
#include "model/items/qlrylocation.h"
#include "model/items/qlryresearch.h"
#include "model/items/qlryscene.h"
#include "model/items/qlrysubmission.h"
#include "model/items/qlrytask.h"

#include "platform/notificationcenter.h"
#include "platform/rtf/rtfd.h"
#include "platform/undomanager.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>

using qlry::Value;

namespace {

// A document with its window, made the current document for as long as the struct lives. The
// destructor unsets the current document first; then the window controller goes, and last the
// document it refers to.
struct Project
{
    std::shared_ptr<QLRYprojectDocument> document = std::make_shared<QLRYprojectDocument>();
    std::unique_ptr<QLRYprojectWC> wc;

    explicit Project(const QString &filePath)
    {
        // The file name matters: "Novel.quilloryproj" gives the "Novel" found in window titles and
        // in the keys for notes selections.
        document->setFilePath(filePath);
        QLRYcurrentDocument::set(document.get());
    }
    ~Project() { QLRYcurrentDocument::set(nullptr); }
    std::shared_ptr<QLRYcustomObjectContainer> view(const QString &name) const { return viewNamed(*document, name); }
    // Makes a new project window on each call, so a controller returned earlier is not to be used
    // afterwards.
    QLRYgenericViewController *openList(const QString &viewName)
    {
        wc = std::make_unique<QLRYprojectWC>(*document);
        wc->switchToView(viewName);
        return wc->activeViewController();
    }
    // Opens an editor the way the lists do: made, added to the document, shown.
    std::shared_ptr<QLRYeditItemWC> edit(const qlry::ObjectRef &item) const
    {
        // The result is used unchecked, so the item must be of a kind that has an editor; chapters
        // are tested through editorForItem itself.
        auto editor = QLRYeditItemWC::editorForItem(*document, item);
        document->addWindowController(editor);
        editor->showWindow();
        return editor;
    }
    // Finds the item editors among the document's window controllers; the cast passes over
    // controllers of other kinds. The pointers are borrowed and lose their target when the
    // document lets go of an editor.
    QVector<QLRYeditItemWC *> editors() const
    {
        QVector<QLRYeditItemWC *> found;
        for (const auto &controller : document->windowControllers())
            if (auto *editor = dynamic_cast<QLRYeditItemWC *>(controller.get()))
                found.append(editor);
        return found;
    }
};

// Replaces the field's whole text as a user would. Return makes the line edit emit
// editingFinished, so the edit is also committed.
void typeInto(QLineEdit *field, const QString &text)
{
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
}

void selectNotes(QTextEdit *view, int location, int length)
{
    QTextCursor cursor(view->document());
    cursor.setPosition(location);
    cursor.setPosition(location + length, QTextCursor::KeepAnchor);
    view->setTextCursor(cursor);
}

// Gives location and length, the same two figures as in a stored "{4, 5}", whichever way the
// selection was made.
QPair<int, int> notesSelection(const QTextEdit *view)
{
    const QTextCursor cursor = view->textCursor();
    return {cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart()};
}

// Creates an item from a class name, so that data rows can name the class as text. The name must
// be registered for a class derived from QLRYbaseModel, and the item is not put into any view.
std::shared_ptr<QLRYbaseModel> makeItem(const QString &className, const QString &name)
{
    auto item = std::dynamic_pointer_cast<QLRYbaseModel>(qlry::ClassRegistry::classNamed(className)->create());
    item->setValueForKey(name, QStringLiteral("name"));
    return item;
}

} // namespace

class TestEditItem : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void titleIconAndKinds();
    void nameEditReachesTheListAndChangesElsewhereShow();
    void frameIsKeptPerItemName();
    void notesSelectionIsSharedWithTheList();
    void storedNotesSelectionOnlyWhenItFits_data();
    void storedNotesSelectionOnlyWhenItFits();
    void fieldEditsReachTheItem_data();
    void fieldEditsReachTheItem();
    void leavingAFieldWritesNothing();
    void addressButtonsOpenOnlyTheirKind_data();
    void addressButtonsOpenOnlyTheirKind();
    void unreadableNotesAreKept();
    void editItemsOpensOneEditorPerItem();

private:
    std::unique_ptr<TestEnvironment> m_environment;
};

void TestEditItem::init()
{
    m_environment = std::make_unique<TestEnvironment>();
    // Lists open editors only through this factory. It passes on a null result, which is how an
    // item without an item editor is turned down.
    QLRYgenericViewController::setItemEditorFactory(
            [](QLRYprojectDocument &document,
               const qlry::ObjectRef &item) -> std::shared_ptr<qlry::DocumentWindowController> {
                return QLRYeditItemWC::editorForItem(document, item);
            });
}

void TestEditItem::cleanup()
{
    // The factory is static, so it is removed before the environment is destroyed.
    QLRYgenericViewController::setItemEditorFactory(nullptr);
    m_environment.reset();
}

void TestEditItem::titleIconAndKinds()
{
    Project p(m_environment->path(QStringLiteral("Novel.quilloryproj")));
    auto anna = appendItem<QLRYactor>(p.view(QStringLiteral("Characters")), QStringLiteral("Anna"));
    auto editor = p.edit(anna);
    QCOMPARE(editor->window()->windowTitle(), QStringLiteral("Anna - Novel"));
    QCOMPARE(editor->object(), qlry::ObjectRef(anna));
    QCOMPARE(editor->icon(), QStringLiteral("Actors32"));
    QVERIFY(!editor->imageWell()->pixmap().isNull());
    // Each item's window has a remembered place, which cascading would shift.
    QVERIFY(!editor->shouldCascadeWindows());
    QVERIFY(p.document->editorWindowIsOpenForItem(anna));

    // The title follows the item's name and the project's.
    anna->setValueForKey(QStringLiteral("Hanna"), QStringLiteral("name"));
    // The name is changed on the item and not in the editor, so the title has to follow the item
    // itself.
    QCOMPARE(editor->window()->windowTitle(), QStringLiteral("Hanna - Novel"));
    p.document->setFilePath(m_environment->path(QStringLiteral("Sequel.quilloryproj")));
    QCOMPARE(editor->window()->windowTitle(), QStringLiteral("Hanna - Sequel"));

    // Chapters have editors of their own; other values are no items.
    auto chapter = appendItem<QLRYchapter>(p.view(QStringLiteral("Chapters")), QStringLiteral("One"));
    // Each of the three calls must give no editor: a chapter, an object that is no item, and no
    // object at all.
    QVERIFY(!QLRYeditItemWC::editorForItem(*p.document, chapter));
    QVERIFY(!QLRYeditItemWC::editorForItem(*p.document, qlry::Dictionary::make()));
    QVERIFY(!QLRYeditItemWC::editorForItem(*p.document, nullptr));
}

void TestEditItem::nameEditReachesTheListAndChangesElsewhereShow()
{
    Project p(m_environment->path(QStringLiteral("Novel.quilloryproj")));
    auto anna = appendItem<QLRYtask>(p.view(QStringLiteral("Tasks")), QStringLiteral("Anna"));
    QLRYgenericViewController *list = p.openList(QStringLiteral("Tasks"));
    list->arrayController()->setSelectionIndexes({0});
    auto editor = p.edit(anna);
    qlry::UndoManager *undo = p.document->undoManager();
    // Adding the item may have left an undo group open. Closing it before the actions are removed
    // leaves the rename as the only thing to undo.
    undo->closeEventGroup();
    undo->removeAllActions();

    typeInto(editor->nameTextField(), QStringLiteral("Bella"));
    QCOMPARE(anna->name().toString(), QStringLiteral("Bella"));
    QLRYfilteringArrayController *rows = list->arrayController();
    // The first column shows the name.
    QCOMPARE(rows->data(rows->index(0, 0)).toString(), QStringLiteral("Bella"));
    QCOMPARE(list->nameTextField()->text(), QStringLiteral("Bella"));
    QCOMPARE(editor->window()->windowTitle(), QStringLiteral("Bella - Novel"));
    // A rename moves the modification date, which the editor shows.
    QVERIFY(!qobject_cast<QLabel *>(editor->fieldEditorForKey(QStringLiteral("lastModifiedDate")))->text().isEmpty());
    // Ends the group the rename belongs to, so it can be named and undone as one step.
    undo->closeEventGroup();
    QCOMPARE(undo->undoActionName(), QStringLiteral("Edit"));

    // Undo, the list's status menu and the list's notes show in the editor.
    undo->undo();
    // Undo changes the item and not the field, so this checks that the editor follows the item.
    QCOMPARE(editor->nameTextField()->text(), QStringLiteral("Anna"));
    QCOMPARE(editor->window()->windowTitle(), QStringLiteral("Anna - Novel"));
    // Applies to the list's selected row, which is the item open in the editor.
    list->setStatusNamed(QStringLiteral("Final"));
    auto *status = qobject_cast<QComboBox *>(editor->fieldEditorForKey(QStringLiteral("status")));
    QCOMPARE(status->currentText(), QStringLiteral("Final"));
    // A status added in the preferences is a choice at once.
    const qlry::ListRef statuses = qlry::UserDefaultsController::shared()->values()->valueForKey(QStringLiteral("statusList")).toList();
    // The entries are copied into a new list, so the list held by the settings is not changed in
    // place; a missing setting gives an empty start.
    auto more = qlry::List::make(statuses ? statuses->items() : qlry::ValueList{});
    more->append(Value(qlry::Dictionary::make({{QStringLiteral("name"), QStringLiteral("Shelved")}})));
    TestEnvironment::setDefault(QStringLiteral("statusList"), Value(more));
    // Writing the setting alone does not refill the menu; the notification posted next does.
    QCOMPARE(status->findText(QStringLiteral("Shelved")), -1);
    qlry::NotificationCenter::defaultCenter().postNotificationName(QLRYstatusListChangedNotification);
    QVERIFY(status->findText(QStringLiteral("Shelved")) > 0);
    // Refilling the menu must keep the item's current choice.
    QCOMPARE(status->currentText(), QStringLiteral("Final"));
    QTest::keyClicks(list->notesTextView(), QStringLiteral("Brave."));
    QCOMPARE(editor->notesTextView()->toPlainText(), QStringLiteral("Brave."));

    // Typing in a field goes into the item at once; a change made elsewhere meanwhile shows.
    QLineEdit *name = editor->nameTextField();
    // A field can have the keyboard focus only in the active window, so the test waits for that
    // before it checks hasFocus().
    editor->window()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(editor->window()));
    name->setFocus();
    QVERIFY(name->hasFocus());
    QTest::keyClicks(name, QStringLiteral("x"));
    // No Return was typed, so the item must have changed with the keystroke itself.
    QCOMPARE(anna->name().toString(), QStringLiteral("Annax"));
    anna->setValueForKey(QStringLiteral("Cleo"), QStringLiteral("name"));
    // The field still has the focus with typed text in it, and must take the new name all the
    // same.
    QCOMPARE(name->text(), QStringLiteral("Cleo"));
    QCOMPARE(editor->window()->windowTitle(), QStringLiteral("Cleo - Novel"));
}

// The frame is stored under a key made from the item's name alone. Neither the project nor the
// kind of item is part of it, which is why a location in another project gets the frame of a
// character.
void TestEditItem::frameIsKeptPerItemName()
{
    const QRect frame(40, 50, 610, 430);
    QSize defaultSize;
    {
        Project p(m_environment->path(QStringLiteral("Novel.quilloryproj")));
        auto anna = appendItem<QLRYactor>(p.view(QStringLiteral("Characters")), QStringLiteral("Anna"));
        auto editor = p.edit(anna);
        // Taken before the window is resized, to compare later with editors that have no usable
        // frame stored.
        defaultSize = editor->window()->size();
        editor->window()->move(frame.topLeft());
        editor->window()->resize(frame.size());
        QCOMPARE(editor->frameKey(), QStringLiteral("NSWindow Frame edit Anna window"));
        QVERIFY(editor->window()->close());
        // Closing lets the document go of the editor.
        QVERIFY(p.editors().isEmpty());
        QVERIFY(!p.document->editorWindowIsOpenForItem(anna));
        const QString key = QStringLiteral("NSWindow Frame edit Anna window");
        // The stored form is x, y, width and height separated by spaces.
        QCOMPARE(qlry::UserDefaults::standard().objectForKey(key).toString(), QStringLiteral("40 50 610 430"));
        // Handles events still pending from the close before the project is destroyed.
        QTest::qWait(0);
    }
    // A window may stand to the left of the main screen, so a negative position has to survive the
    // way to text and back.
    QCOMPARE(QLRYeditItemWC::frameFromString(QLRYeditItemWC::frameString(QRect(-20, 7, 300, 200))),
             std::optional<QRect>(QRect(-20, 7, 300, 200)));

    // Another project, another kind, the same name: the same frame.
    Project other(m_environment->path(QStringLiteral("Other.quilloryproj")));
    auto place = appendItem<QLRYlocation>(other.view(QStringLiteral("Locations")), QStringLiteral("Anna"));
    auto ben = appendItem<QLRYlocation>(other.view(QStringLiteral("Locations")), QStringLiteral("Ben"));
    auto cleo = appendItem<QLRYlocation>(other.view(QStringLiteral("Locations")), QStringLiteral("Cleo"));
    // Text that is not four numbers must be ignored, and Cleo's window opens at the default size,
    // as Ben's does with nothing stored.
    qlry::UserDefaults::standard().setObjectForKey(Value(QStringLiteral("12 x 300")),
                                                   QStringLiteral("NSWindow Frame edit Cleo window"));
    auto restored = other.edit(place);
    QCOMPARE(QRect(restored->window()->pos(), restored->window()->size()), frame);
    QCOMPARE(other.edit(ben)->window()->size(), defaultSize);
    QCOMPARE(other.edit(cleo)->window()->size(), defaultSize);

    // An item without a name keeps no frame.
    auto nameless = std::make_shared<QLRYlocation>();
    auto editor = other.edit(nameless);
    QCOMPARE(editor->frameKey(), QString());
    editor->window()->close();
    // The two spaces are where the name would stand; this is the key an empty name would have
    // produced.
    QVERIFY(!qlry::UserDefaults::standard().contains(QStringLiteral("NSWindow Frame edit  window")));
}

// The selection travels through the defaults under a key made of the project's name and the item's
// name. Leaving the editor stores it, and the list reads it when the row is selected again; the
// way back is tested the same way.
void TestEditItem::notesSelectionIsSharedWithTheList()
{
    Project p(m_environment->path(QStringLiteral("Novel.quilloryproj")));
    auto tasks = p.view(QStringLiteral("Tasks"));
    auto anna = appendItem<QLRYtask>(tasks, QStringLiteral("Anna"));
    appendItem<QLRYtask>(tasks, QStringLiteral("Ben"));
    anna->setValueForKey(QStringLiteral("The quick brown fox jumps."), QStringLiteral("notes"));
    QLRYgenericViewController *list = p.openList(QStringLiteral("Tasks"));
    QLRYfilteringArrayController *rows = list->arrayController();
    rows->setSelectionIndexes({0});

    // Editor to list.
    list->editItems();
    QCOMPARE(p.editors().size(), 1);
    QLRYeditItemWC *editor = p.editors().first();
    QCOMPARE(editor->notesTextView()->toPlainText(), QStringLiteral("The quick brown fox jumps."));
    // Location 4 and length 5 select the word "quick".
    selectNotes(editor->notesTextView(), 4, 5);
    editor->window()->close();
    QVERIFY(p.editors().isEmpty());
    QCOMPARE(qlry::UserDefaults::standard().objectForKey(QStringLiteral("Novel.Anna.notes.selection")).toString(),
             QStringLiteral("{4, 5}"));
    // The list reads the stored range when it starts to show an item, so another row is selected
    // in between.
    rows->setSelectionIndexes({1});
    rows->setSelectionIndexes({0});
    QCOMPARE(notesSelection(list->notesTextView()), qMakePair(4, 5));

    // List to editor.
    selectNotes(list->notesTextView(), 10, 5);
    list->editItems();
    QCOMPARE(p.editors().size(), 1);
    QCOMPARE(notesSelection(p.editors().first()->notesTextView()), qMakePair(10, 5));
    QTest::qWait(0);
}

void TestEditItem::storedNotesSelectionOnlyWhenItFits_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("location");
    QTest::addColumn<int>("length");
    // The notes are "short" (5 characters).
    QTest::newRow("inside") << "{1, 3}" << 1 << 3;
    QTest::newRow("to the end") << "{0, 5}" << 0 << 5;
    // A range that does not fit selects nothing (-1).
    QTest::newRow("past the end") << "{3, 40}" << -1 << -1;
    // The text ends at 5, so a start at 6 is refused even with no length.
    QTest::newRow("start past the end") << "{6, 0}" << -1 << -1;
    // Starts inside the text but ends at 1 + 5 = 6, one past the end.
    QTest::newRow("end past the end") << "{1, 5}" << -1 << -1;
    QTest::newRow("not a range") << "{a, 2}" << -1 << -1;
    // Each number is the largest a 32-bit int can hold, so a check that simply added them as ints
    // would overflow.
    QTest::newRow("huge") << "{2147483647, 2147483647}" << -1 << -1;
}

void TestEditItem::storedNotesSelectionOnlyWhenItFits()
{
    QFETCH(QString, stored);
    QFETCH(int, location);
    QFETCH(int, length);
    Project p(m_environment->path(QStringLiteral("Novel.quilloryproj")));
    auto anna = appendItem<QLRYresearch>(p.view(QStringLiteral("Research")), QStringLiteral("Anna"));
    anna->setValueForKey(QStringLiteral("short"), QStringLiteral("notes"));
    // Where an editor puts the cursor by itself.
    const QPair<int, int> untouched = notesSelection(p.edit(anna)->notesTextView());
    qlry::UserDefaults::standard().setObjectForKey(Value(stored), QStringLiteral("Novel.Anna.notes.selection"));
    auto editor = p.edit(anna);
    // The location -1 stands for a refused range and selects the comparison with the untouched
    // position.
    QCOMPARE(notesSelection(editor->notesTextView()), location < 0 ? untouched : qMakePair(location, length));
}

// An empty value asks the test to remove what is set: it picks the empty menu entry or unticks the
// date's check box.
void TestEditItem::fieldEditsReachTheItem_data()
{
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    // Dates as yyyy-MM-dd; an empty date removes it.
    QTest::newRow("actor status") << "QLRYactor" << "status" << "Final";
    QTest::newRow("actor no status") << "QLRYactor" << "status" << "";
    QTest::newRow("scene start") << "QLRYscene" << "startDate" << "2026-03-04";
    QTest::newRow("scene end removed") << "QLRYscene" << "endDate" << "";
    QTest::newRow("scene chapter") << "QLRYscene" << "chapterForScene" << "One";
    QTest::newRow("scene location removed") << "QLRYscene" << "locationForScene" << "";
    QTest::newRow("location status") << "QLRYlocation" << "status" << "Final";
    QTest::newRow("submission agency") << "QLRYsubmission" << "agency" << "Inkwell & Co";
    QTest::newRow("submission city") << "QLRYsubmission" << "city" << "Lyon";
    QTest::newRow("submission email") << "QLRYsubmission" << "email" << "ed@example.org";
    QTest::newRow("submission homepage") << "QLRYsubmission" << "homepage" << "example.org";
    QTest::newRow("submission response") << "QLRYsubmission" << "response" << "Declined";
    QTest::newRow("submission date") << "QLRYsubmission" << "dateSubmitted" << "2025-11-30";
    QTest::newRow("task status") << "QLRYtask" << "status" << "Revised";
    QTest::newRow("research name") << "QLRYresearch" << "name" << "Archives";
}

void TestEditItem::fieldEditsReachTheItem()
{
    QFETCH(QString, className);
    QFETCH(QString, key);
    QFETCH(QString, value);
    Project p(m_environment->path(QStringLiteral("Novel.quilloryproj")));
    auto item = makeItem(className, QStringLiteral("Anna"));
    // Every item starts with the status "Idea", so the status rows begin from a known choice that
    // differs from each new value.
    item->setValueForKey(QStringLiteral("Idea"), QStringLiteral("status"));
    // A time other than midnight, so a date edit that lost the time of day would be noticed.
    const QDateTime earlier(QDate(2020, 1, 2), QTime(9, 30));
    // The second test is needed because "dateSubmitted" does not end in "Date".
    if (key.endsWith(QLatin1String("Date")) || key == QLatin1String("dateSubmitted"))
        item->setValueForKey(earlier, key);
    // A scene's chapter and location are chosen among the project's.
    auto chapter = appendItem<QLRYchapter>(p.view(QStringLiteral("Chapters")), QStringLiteral("One"));
    auto harbour = appendItem<QLRYlocation>(p.view(QStringLiteral("Locations")), QStringLiteral("Harbour"));
    // The row that removes the location needs one to remove; the row for the chapter starts
    // without one.
    if (key == QLatin1String("locationForScene"))
        item->setValueForKey(Value(harbour), key);
    auto editor = p.edit(item);

    // The name has a field of its own. For the other keys, the type of the control decides how the
    // edit is made.
    if (key == QLatin1String("name")) {
        typeInto(editor->nameTextField(), value);
    } else if (auto *line = qobject_cast<QLineEdit *>(editor->fieldEditorForKey(key))) {
        typeInto(line, value);
    } else if (auto *combo = qobject_cast<QComboBox *>(editor->fieldEditorForKey(key))) {
        // A related item is shown by its display text, so what the menu must show at first is
        // worked out from the stored value.
        const QString shown = key == QLatin1String("status") ? QStringLiteral("Idea")
                                                             : QLRYitemColumns::displayText(item->valueForKey(key));
        QCOMPARE(combo->currentText(), shown);
        const int index = combo->findText(value);
        QVERIFY(index >= 0);
        combo->setCurrentIndex(index);
        // setCurrentIndex does not emit activated, which Qt keeps for a choice by the user, so it
        // is emitted by hand.
        emit combo->activated(index);
    } else if (auto *date = qobject_cast<QDateEdit *>(editor->fieldEditorForKey(key))) {
        QCheckBox *hasDate = editor->dateCheckBoxForKey(key);
        QVERIFY(hasDate->isChecked());
        QCOMPARE(date->date(), earlier.date());
        if (value.isEmpty()) {
            // Unticking the box is how a date is removed, as the date edit itself has no empty
            // state.
            hasDate->click();
        } else {
            // Setting the date from code does not emit editingFinished, so the signal follows by
            // hand to commit it.
            date->setDate(QDate::fromString(value, Qt::ISODate));
            emit date->editingFinished();
        }
    } else {
        QFAIL("no editor for the key");
    }

    const Value stored = item->valueForKey(key);
    if (value.isEmpty()) {
        // A removed value may be nothing at all or an object value that holds no object; both are
        // accepted, but nothing else.
        QVERIFY(!stored.toObject());
        QVERIFY(stored.isNothing() || stored.kind() == Value::Kind::Object);
        // Removing the location must also take the scene out of the location's own list. In the
        // other rows that list was empty from the start.
        QVERIFY(harbour->scenesForLocation()->isEmpty());
    } else if (stored.kind() == Value::Kind::Date) {
        // Compared in local time, because the starting date was given in local time.
        QCOMPARE(stored.toDate().toLocalTime().date(), QDate::fromString(value, Qt::ISODate));
        // The day changes, the time of day stays.
        QCOMPARE(stored.toDate().toLocalTime().time(), earlier.time());
    } else if (auto related = stored.as<QLRYbaseModel>()) {
        QCOMPARE(related, std::dynamic_pointer_cast<QLRYbaseModel>(chapter));
        // Choosing a chapter works in both directions: the chapter now lists the scene.
        QCOMPARE(chapter->scenesInChapter()->count(), 1);
    } else {
        QCOMPARE(stored.toString(), value);
    }
}

// Finishing a field without having changed it must not write back what the control shows.
// Otherwise the early date would be replaced by one the control can hold, and the number by text.
void TestEditItem::leavingAFieldWritesNothing()
{
    // Values the controls cannot show as they are: a date before the date edit's range, a
    // number where text is expected.
    Project p(m_environment->path(QStringLiteral("Novel.quilloryproj")));
    auto scene = makeItem(QStringLiteral("QLRYscene"), QStringLiteral("Siege"));
    const QDateTime ancient(QDate(50, 6, 1), QTime(0, 0));
    scene->setValueForKey(ancient, QStringLiteral("startDate"));
    auto submission = makeItem(QStringLiteral("QLRYsubmission"), QStringLiteral("Agency"));
    submission->setValueForKey(42, QStringLiteral("zip"));
    auto sceneEditor = p.edit(scene);
    auto submissionEditor = p.edit(submission);
    // The signals are emitted directly, as they are when the focus leaves a field, with no edit
    // before them.
    emit qobject_cast<QDateEdit *>(sceneEditor->fieldEditorForKey(QStringLiteral("startDate")))->editingFinished();
    emit qobject_cast<QLineEdit *>(submissionEditor->fieldEditorForKey(QStringLiteral("zip")))->editingFinished();
    emit sceneEditor->nameTextField()->editingFinished();
    // The explicit commit has to follow the same rule as the signals.
    sceneEditor->commitEditing();
    QCOMPARE(scene->valueForKey(QStringLiteral("startDate")).toDate(), ancient);
    // Compared with a number and not with its text, since the field displays both alike.
    QCOMPARE(submission->valueForKey(QStringLiteral("zip")), Value(42));
    // A write would have set a modification date, so its absence shows that not even an equal
    // value was written.
    QVERIFY(scene->lastModifiedDate().isNothing());
}

// Each row gives the text in the field and the address made from it. A missing scheme is added,
// one of the field's own kind is not added twice, and blank text gives no address.
void TestEditItem::addressButtonsOpenOnlyTheirKind_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("address");
    QTest::newRow("web without scheme") << "homepage" << "www.example.org/agents" << "http://www.example.org/agents";
    QTest::newRow("web with scheme") << "homepage" << "http://example.org" << "http://example.org";
    // Whatever is typed, the address stays a web address.
    QTest::newRow("web other scheme") << "homepage" << "file:///etc/passwd" << "http://file///etc/passwd";
    QTest::newRow("web empty") << "homepage" << "  " << "";
    QTest::newRow("mail") << "email" << "ed@example.org" << "mailto:ed@example.org";
    QTest::newRow("mail with scheme") << "email" << "mailto:ed@example.org" << "mailto:ed@example.org";
}

void TestEditItem::addressButtonsOpenOnlyTheirKind()
{
    QFETCH(QString, key);
    QFETCH(QString, typed);
    QFETCH(QString, address);
    Project p(m_environment->path(QStringLiteral("Novel.quilloryproj")));
    auto item = makeItem(QStringLiteral("QLRYsubmission"), QStringLiteral("Agency"));
    auto editor = p.edit(item);
    QVERIFY(editor->openButtonForKey(key));
    // A field that holds no address has no button.
    QVERIFY(!editor->openButtonForKey(QStringLiteral("city")));
    // The text is only put into the field, with no Return, so the address has to come from what
    // the field shows.
    qobject_cast<QLineEdit *>(editor->fieldEditorForKey(key))->setText(typed);
    QCOMPARE(editor->openAddressForKey(key), address);
}

// Notes that cannot be read are shown as a read-only field with a placeholder. Closing the editor
// must not write that empty field over the stored bytes.
void TestEditItem::unreadableNotesAreKept()
{
    Project p(m_environment->path(QStringLiteral("Novel.quilloryproj")));
    auto anna = appendItem<QLRYtask>(p.view(QStringLiteral("Tasks")), QStringLiteral("Anna"));
    const QByteArray broken("not notes at all");
    // Makes sure the sample really is refused by the reader, as the rest of the test depends on
    // it.
    QVERIFY(!qlry::readRtfd(broken));
    anna->setValueForKey(broken, QStringLiteral("notes"));
    auto editor = p.edit(anna);
    QVERIFY(editor->notesTextView()->isReadOnly());
    QVERIFY(!editor->notesTextView()->placeholderText().isEmpty());
    editor->window()->close();
    // Compared byte for byte after the close, the moment at which an editor could still write its
    // notes.
    QCOMPARE(anna->notes().toData(), broken);
    QTest::qWait(0);
}

void TestEditItem::editItemsOpensOneEditorPerItem()
{
    Project p(m_environment->path(QStringLiteral("Novel.quilloryproj")));
    auto anna = appendItem<QLRYactor>(p.view(QStringLiteral("Characters")), QStringLiteral("Anna"));
    appendItem<QLRYactor>(p.view(QStringLiteral("Characters")), QStringLiteral("Ben"));
    QLRYgenericViewController *list = p.openList(QStringLiteral("Characters"));
    list->arrayController()->setSelectionIndexes({0});
    list->editItems();
    QCOMPARE(p.editors().size(), 1);
    QLRYeditItemWC *editor = p.editors().first();
    QCOMPARE(editor->object(), qlry::ObjectRef(anna));
    QVERIFY(editor->window()->isVisible());

    // Asked again, the open editor comes back to the front.
    editor->window()->hide();
    // The window is only hidden and not closed, so the document still has the editor and it must
    // be found again.
    list->editItems();
    QCOMPARE(p.editors().size(), 1);
    // The same object has to come back, not just the same number of editors.
    QCOMPARE(p.editors().first(), editor);
    QVERIFY(editor->window()->isVisible());

    // With two selected, the second one gets its own.
    list->arrayController()->setSelectionIndexes({0, 1});
    list->editItems();
    // Anna's editor is reused and only Ben's is new, so 1 + 1 = 2.
    QCOMPARE(p.editors().size(), 2);

    // A chapter opens no item editor.
    p.wc->switchToView(QStringLiteral("Chapters"));
    appendItem<QLRYchapter>(p.view(QStringLiteral("Chapters")), QStringLiteral("One"));
    p.wc->activeArrayController()->setSelectionIndexes({0});
    p.wc->activeViewController()->editItems();
    // The count stays at 2, since editorForItem gives nothing for a chapter and no chapter editor
    // factory is installed here.
    QCOMPARE(p.editors().size(), 2);
}

// Each test source defines its own main here, so it builds into a program of its own.
QTEST_MAIN(TestEditItem)
#include "tst_edititem.moc"
