/*
 * Drives the smart view editor inside the project window as a user would, opening cells, typing,
 * choosing in pop-ups and clicking buttons, then checks the stored conditions and the list they
 * produce. A fixture builds the document and its views, and conditions that a test needs from the
 * start are added before the editor is opened through the window's own command. Small helpers then
 * reach a cell as a widget or as model data. Typed keys go to whichever widget has the focus, so a
 * test shows and focuses the conditions table before it types. Several tests note the document's
 * change count first, to tell that an edit was recorded or that nothing happened.
 */
#include "popuptestsupport.h"
#include "projectwindowtestsupport.h"

#include "projectwindow/qlryconditionsmodel.h"
#include "projectwindow/qlryfilteringarraycontroller.h"
#include "projectwindow/qlrygenericviewcontroller.h"
#include "projectwindow/qlryprojectcommands.h"
#include "projectwindow/qlryprojectwc.h"
#include "projectwindow/qlrysmartviewwc.h"
#include "projectwindow/qlryviewslistmodel.h"

#include "model/items/qlryactor.h"
#include "model/items/qlryscene.h"
#include "model/items/qlrytask.h"

#include "platform/log.h"

#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QLineEdit>
#include <QPushButton>
#include <QStringListModel>
#include <QHeaderView>
#include <QTableView>
#include <QTest>

using qlry::Value;
namespace Cmd = QLRYprojectCommands;

namespace {

// A project whose Tasks view holds Anna, Bob and Albert, and a smart view "Picked" over it,
// shown in the project window with its editor open.
struct Fixture {
    // Declared before the window so that it is destroyed after it: members go in reverse order,
    // and the window is built on a reference to this document.
    std::shared_ptr<QLRYprojectDocument> document = std::make_shared<QLRYprojectDocument>();
    // Null until open() has run, so shown() and direct uses of wc need that call first.
    std::unique_ptr<QLRYprojectWC> wc;
    std::shared_ptr<QLRYcustomObjectContainer> tasks;
    std::shared_ptr<QLRYcustomObjectContainer> smart;

    Fixture()
    {
        QLRYcurrentDocument::set(document.get());
        tasks = viewNamed(*document, QStringLiteral("Tasks"));
        // The three names overlap on purpose-built edges: Anna and Albert start with A, only Bob
        // ends with b, and only Albert ends with t. Expected lists keep this order of insertion.
        for (const char *name : {"Anna", "Bob", "Albert"})
            appendItem<QLRYtask>(tasks, QString::fromLatin1(name));
        smart = addSmartView(*document, QStringLiteral("Picked"), tasks);
    }
    // The command edits whichever view is showing, so the switch has to come first. The returned
    // reference belongs to the window held in wc: a second call to open() builds a new window and
    // destroys the old one, and a later edit command may replace the editor.
    QLRYsmartViewWC &open(const QString &viewName = QStringLiteral("Picked"))
    {
        wc = std::make_unique<QLRYprojectWC>(*document);
        wc->switchToView(viewName);
        wc->performCommand(Cmd::editSmartView);
        return *wc->smartViewWC();
    }
    // Asks for the active controller on each call, so the answer stays right after the window has
    // built a new list for another kind of item.
    QStringList shown() const { return namesOf(wc->activeArrayController()->arrangedObjects()); }
};

constexpr int Property = QLRYconditionsModel::PropertyColumn;
constexpr int Operator = QLRYconditionsModel::OperatorColumn;
constexpr int Criteria = QLRYconditionsModel::CriteriaColumn;

// Opens the cell for editing and returns its widget, or null when the widget is not a combo box,
// so callers check the result before using it.
QComboBox *popupAt(QLRYsmartViewWC &editor, int row, int column)
{
    return qobject_cast<QComboBox *>(editor.editCell(row, column));
}

// Opening the cell also gives the field the focus once the window is shown, so some tests call
// this just to direct the next keys to the criteria.
QLineEdit *criteriaAt(QLRYsmartViewWC &editor, int row)
{
    return qobject_cast<QLineEdit *>(editor.editCell(row, Criteria));
}

// Chooses in a cell's pop-up and lets the editor move on to the criteria.
void chooseIn(QLRYsmartViewWC &editor, int row, int column, const QString &data)
{
    QComboBox *popup = popupAt(editor, row, column);
    // A failed QVERIFY leaves only this helper, not the test that called it; the failure is still
    // recorded.
    QVERIFY(popup);
    // Picks by the item's data, not its visible text: the property shown as Name is chosen with
    // "name".
    choose(popup, data);
    // The move to the criteria needs a pass of the event loop. Without it a caller that types
    // straight away could still be typing into the pop-up.
    QCoreApplication::processEvents();
}

// Reads the model and not the cell's widget, so it works whether or not the cell is open. The
// default role gives the stored key; pass Qt::DisplayRole for the readable text.
QString cell(QLRYsmartViewWC &editor, int row, int column, int role = Qt::EditRole)
{
    return editor.conditionsModel()->index(row, column).data(role).toString();
}

} // namespace

// Qt Test runs the private slots in the order declared, calling init() before each test. A slot
// ending in _data fills the table for the test of the same name, which then runs once per row.
class TestSmartViewEditor : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void conditionEditsRearrangeTheShownList();
    void typingCriteriaKeepsTheFocusAndTheProperty_data();
    void typingCriteriaKeepsTheFocusAndTheProperty();
    void popUpColumnsFitTheirChoices();
    void operatorResetsWhenThePropertyChanges_data();
    void operatorResetsWhenThePropertyChanges();
    void addingAndRemovingConditions();
    void allToAnyRearranges();
    void changingTheSourceRebuildsForTheNewKind();
    void savingConditionsOfAnOrdinaryView();
    void renamingThroughTheNameField();
    void criteriaCompletions();
    void debugLogLines();
    void editorOfARemovedViewDoesNothing();

private:
    // Collects the alerts raised during a test. Because it is renewed for each one, a test can
    // expect an exact number of alerts.
    std::unique_ptr<TestEnvironment> m_environment;
};

void TestSmartViewEditor::init()
{
    // The old environment must be gone before the next is built; assigning the new one directly
    // would have both alive for a moment.
    m_environment.reset();
    m_environment = std::make_unique<TestEnvironment>();
}

// Takes one condition through three edits and checks the list after each: Starts With A gives Anna
// and Albert, Starts With b gives Bob, and Ends With t gives Albert.
void TestSmartViewEditor::conditionEditsRearrangeTheShownList()
{
    Fixture f;
    addFilter(f.smart, QStringLiteral("name"), QStringLiteral("Starts With"), QStringLiteral("A"));
    QLRYsmartViewWC &editor = f.open();
    QCOMPARE(editor.currentContainer(), f.smart);
    QCOMPARE(editor.conditionsModel()->rowCount(), 1);
    // Conditions of a smart view apply as they are edited, so there is nothing to save. The button
    // is for ordinary views, see savingConditionsOfAnOrdinaryView().
    QCOMPARE(editor.saveButton()->isVisible(), false);
    QCOMPARE(editor.sourceContainerPopup()->currentText(), QStringLiteral("Tasks"));
    QCOMPARE(editor.smartViewTypePopup()->currentData().toString(), QStringLiteral("all"));
    QCOMPARE(cell(editor, 0, Operator), QStringLiteral("Starts With"));
    // The property shows its readable name and stores the key.
    QCOMPARE(cell(editor, 0, Property), QStringLiteral("name"));
    QCOMPARE(cell(editor, 0, Property, Qt::DisplayRole), QStringLiteral("Name"));
    QCOMPARE(f.shown(), words(QStringLiteral("Anna Albert")));

    // Taken after the editor has opened, so that only the edits below can raise it.
    const int changes = f.document->changeCount();
    QVERIFY(focusInShownWindow(editor.rulesTable()));
    QVERIFY(criteriaAt(editor, 0));
    // Selects the old criteria so that the next key replaces it. Without this the field would hold
    // "Ab", which matches nobody.
    pressOnFocus(Qt::Key_A, Qt::ControlModifier);
    typeIntoFocus(QStringLiteral("b"));
    // A small b finds Bob, so the comparison ignores case.
    QCOMPARE(f.shown(), words(QStringLiteral("Bob")));
    QVERIFY(f.document->changeCount() > changes);

    chooseIn(editor, 0, Operator, QStringLiteral("Ends With"));
    // The list alone would not show that the operator changed, as Bob both starts and ends with b.
    // The condition itself is therefore checked too.
    QCOMPARE(f.smart->objectInFiltersAtIndex(0).as<QLRYfilter>()->op().toString(), QStringLiteral("Ends With"));
    QCOMPARE(f.shown(), words(QStringLiteral("Bob")));
    // Choosing an operator goes on to the criteria, ready to be typed over.
    QVERIFY(qobject_cast<QLineEdit *>(QApplication::focusWidget()));
    // No select-all here: the field must already have its text selected. If it did not, the
    // criteria would become "bt" and the list would be empty.
    typeIntoFocus(QStringLiteral("t"));
    QCOMPARE(f.shown(), words(QStringLiteral("Albert")));
}

void TestSmartViewEditor::typingCriteriaKeepsTheFocusAndTheProperty_data()
{
    // Each row starts with an empty criteria on the given property and operator, types a text into
    // it, and names the items expected in the list, separated by spaces.
    QTest::addColumn<QString>("property");
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    // Letters that would choose another property (Name, Tags, Status, Notes) in its pop-up.
    QTest::newRow("tags, typed with a name's letters") << "tags" << "Does Not Contain" << "Nora Smith" << "Anna Bob Albert";
    // Only Anna carries the tag Noir, which the test gives her, so Contains leaves her alone. The
    // typed text is the whole tag, while the completion list is offering it.
    QTest::newRow("tags, completed") << "tags" << "Contains" << "Noir" << "Anna";
    // Nobody is called Tabitha, so Is Not keeps all three. The letters are those that would lead
    // to Tags if they landed in the property pop-up.
    QTest::newRow("name, typed with the tags' letters") << "name" << "Is Not" << "Tabitha" << "Anna Bob Albert";
    // Is needs the whole name but ignores case, so "albert" finds Albert.
    QTest::newRow("name, the whole name") << "name" << "Is" << "albert" << "Albert";
}

void TestSmartViewEditor::typingCriteriaKeepsTheFocusAndTheProperty()
{
    QFETCH(QString, property);
    QFETCH(QString, op);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    Fixture f;
    // A tag to complete: the completion list pops up while the criteria are typed.
    auto anna = f.tasks->objectInObjectsAtIndex(0).as<QLRYbaseModel>();
    // Tags are stored as dictionaries with a name key, not as plain strings.
    anna->mutableArrayValueForKey(QStringLiteral("tags"))
            .append(Value(qlry::Dictionary::make({{QStringLiteral("name"), Value(QStringLiteral("Noir"))}})));
    // Comes after Anna has her tag and before the editor opens, so that the tag is known when
    // completions are offered.
    f.document->buildAllTags();
    // Starts with no criteria, so that everything found in the condition at the end was typed.
    auto filter = addFilter(f.smart, property, op, QString());
    QLRYsmartViewWC &editor = f.open();
    QVERIFY(focusInShownWindow(editor.rulesTable()));
    QLineEdit *field = criteriaAt(editor, 0);
    QVERIFY(field);
    QCOMPARE(QApplication::focusWidget(), field);
    // Types one letter at a time, because each one changes the condition and rearranges the list,
    // and either could take the focus away. Comparing with the same field also shows that the
    // cell's widget was not replaced along the way.
    for (const QChar letter : typed) {
        typeIntoFocus(QString(letter));
        QCOMPARE(QApplication::focusWidget(), field);
    }
    QCOMPARE(filter->criteria().toString(), typed);
    // Had a letter reached the property or operator pop-up, it would have chosen another entry
    // there, so both must be as they were.
    QCOMPARE(filter->propertyName().toString(), property);
    QCOMPARE(filter->op().toString(), op);
    // The field must hold exactly what was typed, with nothing added or replaced by the completion
    // list.
    QCOMPARE(field->text(), typed);
    QCOMPARE(f.shown(), words(shown));
}

// Checks the two pop-up columns in two steps: the column is at least as wide as the pop-up asks to
// be, and the pop-up at least as wide as its longest text.
void TestSmartViewEditor::popUpColumnsFitTheirChoices()
{
    Fixture f;
    auto scenes = addSmartView(*f.document, QStringLiteral("Some scenes"), viewNamed(*f.document, QStringLiteral("Scenes")));
    addFilter(scenes, QStringLiteral("locationForScene"), QStringLiteral("Does Not Contain"), QStringLiteral("x"));
    QLRYsmartViewWC &editor = f.open(QStringLiteral("Some scenes"));
    QVERIFY(focusInShownWindow(editor.rulesTable()));
    QTableView *table = editor.rulesTable();
    for (int column : {Property, Operator}) {
        QComboBox *popup = popupAt(editor, 0, column);
        QVERIFY(popup);
        // The widest choice fits the pop-up, and the pop-up its column.
        int widest = 0;
        for (int i = 0; i < popup->count(); ++i)
            widest = qMax(widest, popup->fontMetrics().horizontalAdvance(popup->itemText(i)));
        // The size hint covers the frame and arrow as well as the text. On failure the message
        // gives the pop-up's current choice, which tells which column was too narrow.
        QVERIFY2(table->columnWidth(column) >= popup->sizeHint().width(), qPrintable(popup->currentText()));
        QVERIFY(popup->width() >= widest);
        // Leaves the open cell before the next column's cell is opened.
        pressOnFocus(Qt::Key_Escape);
    }
}

// The rule behind the rows: the operator stays if the new property offers it too, otherwise it is
// reset. In the rows that reset, the new operator is the first one offered. That does not make the
// first one the default everywhere: a new condition on the name starts on Is, see
// addingAndRemovingConditions().
void TestSmartViewEditor::operatorResetsWhenThePropertyChanges_data()
{
    QTest::addColumn<QString>("viewName");
    QTest::addColumn<QString>("fromProperty");
    QTest::addColumn<QString>("fromOp");
    QTest::addColumn<QString>("toProperty");
    QTest::addColumn<QString>("op");
    QTest::addColumn<QStringList>("offered");

    // The lists are compared with their order, so moving an operator in the editor's pop-up means
    // changing it here as well.
    const QStringList all
            = {QStringLiteral("Contains"), QStringLiteral("Does Not Contain"), QStringLiteral("Is"),
               QStringLiteral("Is Not"),   QStringLiteral("Starts With"),      QStringLiteral("Ends With")};
    // Offered for the properties tags and actorsInScene, where the operators for whole values and
    // for starts and ends are left out.
    const QStringList containment = {QStringLiteral("Contains"), QStringLiteral("Does Not Contain")};
    QTest::newRow("name Starts With -> tags") << "Tasks"
                                              << "name"
                                              << "Starts With"
                                              << "tags"
                                              << "Contains" << containment;
    // Is Not is among the operators offered for status, so it survives the change.
    QTest::newRow("name Is Not -> status keeps it") << "Tasks"
                                                    << "name"
                                                    << "Is Not"
                                                    << "status"
                                                    << "Is Not" << all;
    QTest::newRow("tags Does Not Contain -> notes keeps it") << "Tasks"
                                                             << "tags"
                                                             << "Does Not Contain"
                                                             << "notes"
                                                             << "Does Not Contain" << all;
    // Ends With is not offered for chapterForScene, so the operator falls back to Is. The offered
    // list also has its own order, with Is before Contains.
    QTest::newRow("scene name Ends With -> chapterForScene")
            << "Scenes"
            << "name"
            << "Ends With"
            << "chapterForScene"
            << "Is"
            << QStringList{QStringLiteral("Is"), QStringLiteral("Is Not"), QStringLiteral("Contains"),
                           QStringLiteral("Does Not Contain")};
    // Even Is, which many properties share, has to give way here, because actorsInScene offers
    // containment only.
    QTest::newRow("scene name Is -> actorsInScene") << "Scenes"
                                                    << "name"
                                                    << "Is"
                                                    << "actorsInScene"
                                                    << "Contains" << containment;
}

void TestSmartViewEditor::operatorResetsWhenThePropertyChanges()
{
    QFETCH(QString, viewName);
    QFETCH(QString, fromProperty);
    QFETCH(QString, fromOp);
    QFETCH(QString, toProperty);
    QFETCH(QString, op);
    QFETCH(QStringList, offered);

    Fixture f;
    // The prefix gives names such as "Over Tasks", distinct from both the source view and the
    // fixture's own smart view, so open() finds the right one.
    auto smart = addSmartView(*f.document, QStringLiteral("Over ") + viewName, viewNamed(*f.document, viewName));
    auto filter = addFilter(smart, fromProperty, fromOp, QStringLiteral("x"));
    QLRYsmartViewWC &editor = f.open(smart->displayName().toString());
    QVERIFY(focusInShownWindow(editor.rulesTable()));
    chooseIn(editor, 0, Property, toProperty);
    QCOMPARE(filter->propertyName().toString(), toProperty);
    QCOMPARE(filter->op().toString(), op);
    // The new operator must agree everywhere it is held: in the condition, in the model's cell,
    // and below in the operator pop-up.
    QCOMPARE(cell(editor, 0, Operator), op);
    QCOMPARE(editor.operators(), offered);
    // Opened only after the property has changed, so it is filled for the new property.
    QComboBox *operators = popupAt(editor, 0, Operator);
    QCOMPARE(operators->currentData().toString(), op);
    QCOMPARE(dataOf(operators), offered);
}

// Starts with two conditions, removes one, adds one and removes another, following the list at
// each step.
void TestSmartViewEditor::addingAndRemovingConditions()
{
    Fixture f;
    addFilter(f.smart, QStringLiteral("name"), QStringLiteral("Starts With"), QStringLiteral("a"));
    addFilter(f.smart, QStringLiteral("name"), QStringLiteral("Ends With"), QStringLiteral("t"));
    QLRYsmartViewWC &editor = f.open();
    // All conditions must hold: Starts With a keeps Anna and Albert, and Ends With t then leaves
    // only Albert.
    QCOMPARE(f.shown(), words(QStringLiteral("Albert")));

    // Without a selection, remove does nothing.
    editor.rulesTable()->clearSelection();
    QTest::mouseClick(editor.removeFilterButton(), Qt::LeftButton);
    QCOMPARE(f.smart->countOfFilters(), 2);

    const int changes = f.document->changeCount();
    // Row 1 is Ends With t. With it gone, Starts With a is left and Anna comes back.
    editor.selectFilterAtIndex(1);
    QTest::mouseClick(editor.removeFilterButton(), Qt::LeftButton);
    QCOMPARE(f.smart->countOfFilters(), 1);
    QCOMPARE(editor.conditionsModel()->rowCount(), 1);
    QCOMPARE(f.shown(), words(QStringLiteral("Anna Albert")));
    QVERIFY(f.document->changeCount() > changes);

    // A new condition starts on the first key with its default operator; incomplete, it
    // narrows nothing until it has a criteria, which has the focus.
    QVERIFY(focusInShownWindow(editor.rulesTable()));
    QTest::mouseClick(editor.addFilterButton(), Qt::LeftButton);
    QCOMPARE(f.smart->countOfFilters(), 2);
    // New conditions go to the end, so the added one is at index 1. It is kept here to follow it
    // after its row changes.
    auto added = f.smart->objectInFiltersAtIndex(1).as<QLRYfilter>();
    QCOMPARE(added->propertyName().toString(), QStringLiteral("name"));
    QCOMPARE(added->op().toString(), QStringLiteral("Is"));
    QVERIFY(!added->isComplete());
    QCOMPARE(editor.selectedFilter(), added);
    QCOMPARE(f.shown(), words(QStringLiteral("Anna Albert")));
    QVERIFY(qobject_cast<QLineEdit *>(QApplication::focusWidget()));
    typeIntoFocus(QStringLiteral("anna"));
    QCOMPARE(added->criteria().toString(), QStringLiteral("anna"));
    // Both conditions apply again: Anna and Albert start with a, and only Anna is "anna".
    QCOMPARE(f.shown(), words(QStringLiteral("Anna")));

    // Edits of a condition made after its row moved still reach that condition.
    editor.selectFilterAtIndex(0);
    // Removes Starts With a from row 0, so the added condition moves up from row 1 to row 0.
    QTest::mouseClick(editor.removeFilterButton(), Qt::LeftButton);
    QCOMPARE(f.smart->countOfFilters(), 1);
    QVERIFY(criteriaAt(editor, 0));
    pressOnFocus(Qt::Key_A, Qt::ControlModifier);
    typeIntoFocus(QStringLiteral("bob"));
    // Looks at the condition kept from before the move. An editor that remembered the old row
    // would have written elsewhere or nowhere.
    QCOMPARE(added->criteria().toString(), QStringLiteral("bob"));
    QCOMPARE(f.shown(), words(QStringLiteral("Bob")));
}

// Two conditions that no single name can meet: with "all" the list is empty, with "any" each
// brings in its own item.
void TestSmartViewEditor::allToAnyRearranges()
{
    Fixture f;
    addFilter(f.smart, QStringLiteral("name"), QStringLiteral("Is"), QStringLiteral("Anna"));
    addFilter(f.smart, QStringLiteral("name"), QStringLiteral("Is"), QStringLiteral("Bob"));
    QLRYsmartViewWC &editor = f.open();
    QCOMPARE(f.shown(), QStringList());
    // The type is held by the view and by the list's controller. Both are checked, since the list
    // follows the controller.
    QCOMPARE(f.wc->activeArrayController()->filtersetType(), QLRYfilteringArrayController::allFiltersetType);

    choose(editor.smartViewTypePopup(), QStringLiteral("any"));
    QCOMPARE(f.smart->smartViewType(), QStringLiteral("any"));
    QCOMPARE(f.wc->activeArrayController()->filtersetType(), QLRYfilteringArrayController::anyFiltersetType);
    // Shown in the order of the Tasks view, not in the order of the conditions.
    QCOMPARE(f.shown(), words(QStringLiteral("Anna Bob")));
    choose(editor.smartViewTypePopup(), QStringLiteral("all"));
    QCOMPARE(f.shown(), QStringList());
}

void TestSmartViewEditor::changingTheSourceRebuildsForTheNewKind()
{
    Fixture f;
    // Gives the new source one item, so that the rebuilt list can be told from an empty one.
    appendItem<QLRYactor>(viewNamed(*f.document, QStringLiteral("Characters")), QStringLiteral("Edith"));
    // Kept by the test so that the condition can still be examined after the view has dropped it.
    auto filter = addFilter(f.smart, QStringLiteral("name"), QStringLiteral("Is"), QStringLiteral("Bob"));
    QLRYsmartViewWC &editor = f.open();
    QCOMPARE(f.shown(), words(QStringLiteral("Bob")));
    // The source pop-up offers ordinary views only, never the edited one.
    QVERIFY(editor.sourceContainerPopup()->findText(QStringLiteral("Picked")) < 0);
    // The fixture adds only the smart view, so the seven are the ordinary views a new document
    // begins with. Adding one to new documents changes this number.
    QCOMPARE(editor.sourceContainerPopup()->count(), 7);

    const int changes = f.document->changeCount();
    chooseTitle(editor.sourceContainerPopup(), QStringLiteral("Characters"));
    QCOMPARE(f.smart->sourceContainer(), viewNamed(*f.document, QStringLiteral("Characters")));
    // Changing the source drops the conditions, which were written for the items of the old
    // source.
    QCOMPARE(f.smart->countOfFilters(), 0);
    QCOMPARE(editor.conditionsModel()->rowCount(), 0);
    QVERIFY(f.document->changeCount() > changes);
    // The dropped condition lives on in this test, so an observer left on it would still be told
    // of its changes.
    QVERIFY(!filter->hasObservers());
    // The list is built anew for actors.
    QCOMPARE(f.wc->activeViewName(), QStringLiteral("Picked"));
    QCOMPARE(f.wc->activeArrayController()->objectClassName(), QStringLiteral("QLRYactor"));
    QCOMPARE(f.wc->activeViewController()->layoutName(), QStringLiteral("actorsView"));
    QCOMPARE(f.shown(), words(QStringLiteral("Edith")));
    // New conditions are over actors now.
    QVERIFY(editor.propertyNames().contains(QStringLiteral("scenesForActor")));
    QTest::mouseClick(editor.addFilterButton(), Qt::LeftButton);
    // The pop-up of a new condition must agree with the editor's list of properties and offer one
    // that belongs to actors.
    QVERIFY(dataOf(popupAt(editor, 0, Property)).contains(QStringLiteral("scenesForActor")));
}

// On an ordinary view the editor keeps its conditions to itself until Save turns them into a new
// smart view. The test checks that the ordinary view is untouched, that the new one is complete,
// and that the two stay apart afterwards.
void TestSmartViewEditor::savingConditionsOfAnOrdinaryView()
{
    Fixture f;
    QLRYsmartViewWC &editor = f.open(QStringLiteral("Tasks"));
    QCOMPARE(editor.currentContainer(), f.tasks);
    QVERIFY(!editor.saveButton()->isHidden());
    // Saving needs a name, and the field starts empty because it names the view to be made, not
    // the one being edited.
    QVERIFY(!editor.saveButton()->isEnabled());
    QVERIFY(!editor.sourceContainerPopup()->isEnabled());
    QCOMPARE(editor.sourceContainerPopup()->currentText(), QStringLiteral("Tasks"));
    QCOMPARE(editor.nameTextField()->text(), QString());

    QTest::keyClicks(editor.nameTextField(), QStringLiteral("A"));
    QVERIFY(editor.saveButton()->isEnabled());
    // The button must follow the text both ways, so emptying the field disables it again.
    editor.nameTextField()->clear();
    QVERIFY(!editor.saveButton()->isEnabled());
    QTest::keyClicks(editor.nameTextField(), QStringLiteral("A names"));

    QTest::mouseClick(editor.addFilterButton(), Qt::LeftButton);
    // A new condition starts on Is, so the operator is chosen first; that also puts the focus in
    // the criteria for the typing below.
    chooseIn(editor, 0, Operator, QStringLiteral("Starts With"));
    typeIntoFocus(QStringLiteral("a"));
    QTest::mouseClick(editor.addFilterButton(), Qt::LeftButton);
    chooseIn(editor, 1, Operator, QStringLiteral("Is Not"));
    typeIntoFocus(QStringLiteral("anna"));
    choose(editor.smartViewTypePopup(), QStringLiteral("any"));
    // The ordinary view itself gains no conditions and shows all its items.
    QCOMPARE(f.tasks->countOfFilters(), 0);
    QCOMPARE(f.tasks->smartViewType(), QStringLiteral("all"));
    QCOMPARE(f.shown(), words(QStringLiteral("Anna Bob Albert")));

    // Serves as the old number of views and as the index of the new one, which is added at the
    // end.
    const int views = f.document->countOfCustomObjects();
    const int changes = f.document->changeCount();
    QTest::mouseClick(editor.saveButton(), Qt::LeftButton);
    QCOMPARE(f.document->countOfCustomObjects(), views + 1);
    QVERIFY(f.document->changeCount() > changes);
    auto saved = viewNamed(*f.document, QStringLiteral("A names"));
    QVERIFY(saved && saved->isFilterSet());
    QCOMPARE(f.document->objectInCustomObjectsAtIndex(views).as<QLRYcustomObjectContainer>(), saved);
    QCOMPARE(saved->sourceContainer(), f.tasks);
    // The new view takes its kind of item from the source, here tasks.
    QCOMPARE(saved->objectClassName().toString(), QStringLiteral("QLRYtask"));
    QCOMPARE(saved->smartViewType(), QStringLiteral("any"));
    QCOMPARE(saved->countOfFilters(), 2);
    auto first = saved->objectInFiltersAtIndex(0).as<QLRYfilter>();
    QCOMPARE(first->propertyName().toString(), QStringLiteral("name"));
    QCOMPARE(first->op().toString(), QStringLiteral("Starts With"));
    QCOMPARE(first->criteria().toString(), QStringLiteral("a"));
    QCOMPARE(f.wc->viewsController()->rowOfView(saved.get()), views);
    f.wc->switchToView(QStringLiteral("A names"));
    // With "any", Starts With a brings Anna and Albert, and Is Not anna brings Bob and Albert, so
    // all three are shown. With "all" only Albert would be left.
    QCOMPARE(f.shown(), words(QStringLiteral("Anna Bob Albert")));
    f.wc->switchToView(QStringLiteral("Tasks"));

    // Editing on afterwards leaves the saved view alone; a name in use is refused.
    QVERIFY(focusInShownWindow(editor.rulesTable()));
    QVERIFY(criteriaAt(editor, 0));
    pressOnFocus(Qt::Key_A, Qt::ControlModifier);
    typeIntoFocus(QStringLiteral("b"));
    QCOMPARE(f.tasks->countOfFilters(), 0);
    // The saved view has conditions of its own: typing b in the editor must not reach the one
    // saved with a.
    QCOMPARE(first->criteria().toString(), QStringLiteral("a"));
    // The name field still holds "A names", now the name of a view. The save is refused with one
    // alert, and the number of views stays the same.
    QTest::mouseClick(editor.saveButton(), Qt::LeftButton);
    QCOMPARE(f.document->countOfCustomObjects(), views + 1);
    QCOMPARE(m_environment->alerts->alerts.size(), 1);
    QVERIFY(m_environment->alerts->alerts.first().message.contains(QStringLiteral("A names")));
}

void TestSmartViewEditor::renamingThroughTheNameField()
{
    Fixture f;
    addFilter(f.smart, QStringLiteral("name"), QStringLiteral("Is"), QStringLiteral("Bob"));
    QLRYsmartViewWC &editor = f.open();
    QLineEdit *name = editor.nameTextField();
    QCOMPARE(name->text(), QStringLiteral("Picked"));
    name->setText(QStringLiteral("Tasks"));
    // setText() does not emit editingFinished, which Qt sends on Return or when the focus leaves,
    // so the test emits it itself.
    emit name->editingFinished();
    QCOMPARE(f.smart->displayName().toString(), QStringLiteral("Picked"));
    // A refused name is also taken back out of the field, so that the field and the view agree.
    QCOMPARE(name->text(), QStringLiteral("Picked"));
    QCOMPARE(m_environment->alerts->alerts.size(), 1);
    QCOMPARE(m_environment->alerts->alerts.first().message,
             QStringLiteral("There is already a view named Tasks. Please choose a unique name for this view"));

    name->setText(QStringLiteral("Bobs"));
    emit name->editingFinished();
    QCOMPARE(f.smart->displayName().toString(), QStringLiteral("Bobs"));
    // The renamed view stays the one shown, and edits still reach its list.
    QCOMPARE(f.wc->activeViewName(), QStringLiteral("Bobs"));
    // Edits through the model, as a cell does when its text changes, and shows that the list still
    // follows the view under its new name.
    editor.conditionsModel()->setData(editor.conditionsModel()->index(0, Criteria), QStringLiteral("Anna"));
    QCOMPARE(f.shown(), words(QStringLiteral("Anna")));
}

// Completions depend on the property: actorsInScene offers the names of the characters, status a
// list beginning with Idea, and name nothing.
void TestSmartViewEditor::criteriaCompletions()
{
    Fixture f;
    appendItem<QLRYactor>(viewNamed(*f.document, QStringLiteral("Characters")), QStringLiteral("Edith"));
    appendItem<QLRYactor>(viewNamed(*f.document, QStringLiteral("Characters")), QStringLiteral("Frank"));
    auto scenes = addSmartView(*f.document, QStringLiteral("Some scenes"),
                               viewNamed(*f.document, QStringLiteral("Scenes")));
    addFilter(scenes, QStringLiteral("name"), QStringLiteral("Is"), QStringLiteral("x"));
    QLRYsmartViewWC &editor = f.open(QStringLiteral("Some scenes"));
    QCOMPARE(editor.criteriaCompletionsForPropertyName(QStringLiteral("actorsInScene")),
             words(QStringLiteral("Edith Frank")));
    QCOMPARE(editor.criteriaCompletionsForPropertyName(QStringLiteral("status")).first(), QStringLiteral("Idea"));
    QCOMPARE(editor.criteriaCompletionsForPropertyName(QStringLiteral("name")), QStringList());

    QVERIFY(focusInShownWindow(editor.rulesTable()));
    // Choosing the property moves on to the criteria, so the focused field below is the one whose
    // completions are wanted.
    chooseIn(editor, 0, Property, QStringLiteral("actorsInScene"));
    QCOMPARE(editor.currentCriteriaCompletions(), words(QStringLiteral("Edith Frank")));
    auto *field = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(field && field->completer());
    auto *model = qobject_cast<QStringListModel *>(field->completer()->model());
    QVERIFY(model);
    // The completer on the field must hold the same list as the editor reports; checking only one
    // would miss a field set up for the old property.
    QCOMPARE(model->stringList(), words(QStringLiteral("Edith Frank")));
}

void TestSmartViewEditor::debugLogLines()
{
    Fixture f;
    addFilter(f.smart, QStringLiteral("name"), QStringLiteral("Is"), QStringLiteral("Bob"));
    QLRYsmartViewWC &editor = f.open();
    // Capturing starts after the editor has opened, so the lines of opening it are not among those
    // searched.
    qlry::LogCapture log;
    editor.selectFilterAtIndex(0);
    QLRYconditionsModel *conditions = editor.conditionsModel();
    conditions->setData(conditions->index(0, Criteria), QStringLiteral("Anna"));
    QVERIFY(!log.lines().join(QLatin1Char('\n')).contains(QStringLiteral("performFilterAction")));

    // Switched on while the editor is open: the setting has to take effect at the next edit,
    // without opening the editor again.
    TestEnvironment::setDefault(QStringLiteral("debug"), 1);
    // A value different from the last one, so that this is a real change.
    conditions->setData(conditions->index(0, Criteria), QStringLiteral("Albert"));
    QVERIFY(log.lines().contains(QStringLiteral("start -[QLRYsmartViewWC performFilterAction:]")));
    QVERIFY(log.lines().contains(QStringLiteral("stop -[QLRYsmartViewWC performFilterAction:]")));
    chooseTitle(editor.sourceContainerPopup(), QStringLiteral("Characters"));
    QVERIFY(log.lines().contains(QStringLiteral("start -[QLRYsmartViewWC setSourceContainer:]")));
    QVERIFY(log.lines().contains(QStringLiteral("stop -[QLRYsmartViewWC setSourceContainer:]")));
}

void TestSmartViewEditor::editorOfARemovedViewDoesNothing()
{
    Fixture f;
    QLRYsmartViewWC &editor = f.open();
    QVERIFY(editor.window()->isVisible());
    // Answers the question about removing the view in advance, so that the test does not wait for
    // a dialog.
    QLRYprojectWC::setRemoveViewAnswerForTesting(true);
    f.wc->performCommand(Cmd::removeView);
    // The answer is static and would carry over to later tests, so it is cleared straight after
    // use.
    QLRYprojectWC::setRemoveViewAnswerForTesting(std::nullopt);
    QVERIFY(!viewNamed(*f.document, QStringLiteral("Picked")));
    QVERIFY(!editor.window()->isVisible());
    // Taken after the removal, so that only the click below could raise it.
    const int changes = f.document->changeCount();
    QTest::mouseClick(editor.addFilterButton(), Qt::LeftButton);
    // The fixture's shared pointer keeps the removed view alive, so its conditions can still be
    // counted.
    QCOMPARE(f.smart->countOfFilters(), 0);
    QCOMPARE(f.document->changeCount(), changes);
    // The next editor replaces this one.
    f.wc->switchToView(QStringLiteral("Tasks"));
    f.wc->performCommand(Cmd::editSmartView);
    // The editor is asked for again, because the earlier reference must not be used once it has
    // been replaced.
    QCOMPARE(f.wc->smartViewWC()->currentContainer(), f.tasks);
}

QTEST_MAIN(TestSmartViewEditor)
#include "tst_smartvieweditor.moc"
