/*
 * Drives the view editor through its real widgets and compares the result with the document and
 * the project window. Each test builds a Fixture, which holds a fresh document, and calls open()
 * to get the editor by way of the project window's command. Anything the editor should find at
 * start is put into the document before open(); what comes later tests live updates. Clicks and
 * typing then change the document, and checks follow on its view list, its change count, the
 * active view and the editor's own controls.
 */
#include "popuptestsupport.h"
#include "projectwindowtestsupport.h"

#include "projectwindow/qlryfilteringarraycontroller.h"
#include "projectwindow/qlrygenericviewcontroller.h"
#include "projectwindow/qlryprojectcommands.h"
#include "projectwindow/qlryprojectwc.h"
#include "projectwindow/qlryvieweditorwc.h"

#include "model/items/qlrychapter.h"
#include "model/items/qlrytask.h"

#include "platform/localization.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

using qlry::Value;
namespace Cmd = QLRYprojectCommands;

namespace {

struct Fixture {
    std::shared_ptr<QLRYprojectDocument> document = std::make_shared<QLRYprojectDocument>();
    // Declared after the document so that it is destroyed first: the window controller is built on
    // a reference to that document.
    std::unique_ptr<QLRYprojectWC> wc;

    // Makes this fixture's document the current one before a window exists. A raw pointer is
    // passed, so the fixture keeps the ownership.
    Fixture() { QLRYcurrentDocument::set(document.get()); }
    // Reaches the editor through the add-view command, as the program's command path does, instead
    // of constructing it directly. The returned reference belongs to wc, so a second call, which
    // replaces wc, must not be followed by use of the first editor.
    QLRYviewEditorWC &open()
    {
        wc = std::make_unique<QLRYprojectWC>(*document);
        wc->performCommand(Cmd::addView);
        return *wc->viewEditorWC();
    }
    std::shared_ptr<QLRYcustomObjectContainer> view(const QString &name) const { return viewNamed(*document, name); }
    // The name must belong to an existing view, because its position in the list is passed on as
    // the index without a check.
    void remove(const QString &name) const
    {
        const auto views = document->customObjectsList();
        document->removeObjectFromCustomObjectsAtIndex(int(views.indexOf(view(name))));
    }
};

// Types the name key by key so that the editor reacts as it does to a user. The add button is
// enabled only by text in the field, and a disabled button ignores the click, so the typing has to
// come first.
void addNamed(QLRYviewEditorWC &editor, const QString &name)
{
    editor.customObjectNameTextField()->clear();
    QTest::keyClicks(editor.customObjectNameTextField(), name);
    QTest::mouseClick(editor.addViewButton(), Qt::LeftButton);
}

} // namespace

class TestViewEditor : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void availableItemTypes_data();
    void availableItemTypes();
    void addingViews();
    void changingTheKindReshowsTheView();
    void removingAView();
    void listsOrdinaryViewsOnly();

private:
    // Holds the recorded alerts that the tests inspect, and lasts from one init() to the next.
    std::unique_ptr<TestEnvironment> m_environment;
};

void TestViewEditor::init()
{
    // The old environment has to be gone before the new one is built. Assigning directly would
    // construct the second while the first was still alive.
    m_environment.reset();
    m_environment = std::make_unique<TestEnvironment>();
}

void TestViewEditor::availableItemTypes_data()
{
    QTest::addColumn<QStringList>("removed");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<bool>("holdsItems");
    QTest::addColumn<QStringList>("types");

    // The kinds offered whatever views exist. Actor, Scene and Location join them only when no
    // view of that kind is left, so removing "Characters" turns these four into five.
    const QStringList always = words(QStringLiteral("Chapter Generic Submission Research"));
    QTest::newRow("new view, every kind has a view") << QStringList() << "Extra" << false << always;
    QTest::newRow("no actors view") << QStringList{QStringLiteral("Characters")} << "Extra" << false
                                    << words(QStringLiteral("Actor Chapter Generic Submission Research"));
    QTest::newRow("no scenes or locations view")
            << QStringList{QStringLiteral("Scenes"), QStringLiteral("Locations")} << "Extra" << false
            << words(QStringLiteral("Chapter Scene Generic Submission Location Research"));
    // The only actors view counts itself: it cannot be made an actors view "again".
    QTest::newRow("the empty actors view itself") << QStringList() << "Characters" << false << always;
    QTest::newRow("empty chapters view") << QStringList() << "Chapters" << false << always;
    // With "Characters" removed Actor would be free to choose, yet the list is empty: holding an
    // item outweighs everything else.
    QTest::newRow("a view with items") << QStringList{QStringLiteral("Characters")} << "Extra" << true << QStringList();
    QTest::newRow("nothing selected") << QStringList() << "" << false << QStringList();
}

void TestViewEditor::availableItemTypes()
{
    QFETCH(QStringList, removed);
    QFETCH(QString, selected);
    QFETCH(bool, holdsItems);
    QFETCH(QStringList, types);

    Fixture f;
    for (const QString &name : removed)
        f.remove(name);
    auto extra = QLRYcustomObjectContainer::initWithDocument(f.document.get());
    extra->setDisplayName(QStringLiteral("Extra"));
    // The count is used as the index, which appends the view.
    f.document->insertObjectInCustomObjectsAtIndex(Value(extra), f.document->countOfCustomObjects());
    if (holdsItems)
        appendItem<QLRYtask>(extra, QStringLiteral("One"));

    QLRYviewEditorWC &editor = f.open();
    // An empty name in the data row stands for no selection and becomes a null view.
    editor.selectView(selected.isEmpty() ? nullptr : f.view(selected));
    QCOMPARE(editor.availableItemTypes(), types);
    QComboBox *popup = editor.itemTypesPopup();
    QCOMPARE(popup->isEnabled(), !types.isEmpty());
    if (!selected.isEmpty()) {
        // The pop-up offers those kinds and shows the view's own.
        const QString kind = f.view(selected)->objectTypeName().toString();
        QCOMPARE(popup->currentData().toString(), kind);
        QStringList offered = dataOf(popup);
        // The view's own kind is in the pop-up even when it is not a permitted choice. For the
        // empty actors view that gives five entries, and taking out its own leaves the expected
        // four; for a view with items it leaves none.
        if (!types.contains(kind))
            offered.removeOne(kind);
        QCOMPARE(offered, types);
    }
}

void TestViewEditor::addingViews()
{
    Fixture f;
    QLRYviewEditorWC &editor = f.open();
    QVERIFY(editor.window()->isVisible());
    const int views = f.document->countOfCustomObjects();
    QVERIFY(!editor.addViewButton()->isEnabled());
    QTest::keyClicks(editor.customObjectNameTextField(), QStringLiteral("x"));
    QVERIFY(editor.addViewButton()->isEnabled());
    editor.customObjectNameTextField()->clear();
    QVERIFY(!editor.addViewButton()->isEnabled());

    const int changes = f.document->changeCount();
    addNamed(editor, QStringLiteral("Drafts"));
    QCOMPARE(f.document->countOfCustomObjects(), views + 1);
    // New views go to the end, so the count taken before the click is the index of the new one.
    auto drafts = f.document->objectInCustomObjectsAtIndex(views).as<QLRYcustomObjectContainer>();
    QCOMPARE(drafts->displayName().toString(), QStringLiteral("Drafts"));
    QCOMPARE(drafts->owningDoc(), f.document.get());
    QVERIFY(!drafts->isFilterSet());
    QCOMPARE(drafts->objectTypeName().toString(), QStringLiteral("Generic"));
    QCOMPARE(f.wc->activeViewName(), QStringLiteral("Drafts"));
    QCOMPARE(editor.selectedView(), drafts);
    QCOMPARE(editor.customObjectNameTextField()->text(), QString());
    QVERIFY(f.document->changeCount() > changes);

    // A name in use adds nothing and empties the field; so does the same name in use twice.
    for (const QString &taken : {QStringLiteral("Drafts"), QStringLiteral("Chapters")}) {
        // One name was added by this test and the other came with the document; both are refused
        // alike.
        addNamed(editor, taken);
        QCOMPARE(f.document->countOfCustomObjects(), views + 1);
        QCOMPARE(editor.customObjectNameTextField()->text(), QString());
    }
    // A refused name is dropped silently, without an alert.
    QVERIFY(m_environment->alerts->alerts.isEmpty());
    // Only the exact name is taken.
    addNamed(editor, QStringLiteral("drafts"));
    QCOMPARE(f.document->countOfCustomObjects(), views + 2);
}

void TestViewEditor::changingTheKindReshowsTheView()
{
    Fixture f;
    QLRYviewEditorWC &editor = f.open();
    addNamed(editor, QStringLiteral("Drafts"));
    QCOMPARE(f.wc->activeViewController()->layoutName(), QStringLiteral("genericView"));
    QCOMPARE(editor.descriptionTextView()->toPlainText(),
             qlry::localizedString(QStringLiteral("task description"), QStringLiteral("")));

    const int changes = f.document->changeCount();
    QComboBox *popup = editor.itemTypesPopup();
    popup->setCurrentIndex(popup->findData(QStringLiteral("Chapter")));
    // setCurrentIndex() does not emit activated(), which Qt reserves for a user's choice, so the
    // signal is sent by hand.
    emit popup->activated(popup->currentIndex());
    auto drafts = f.view(QStringLiteral("Drafts"));
    QCOMPARE(drafts->objectClassName().toString(), QStringLiteral("QLRYchapter"));
    QVERIFY(f.document->changeCount() > changes);
    QCOMPARE(f.wc->activeViewName(), QStringLiteral("Drafts"));
    QCOMPARE(f.wc->activeViewController()->layoutName(), QStringLiteral("chaptersView"));
    QCOMPARE(f.wc->activeArrayController()->objectClassName(), QStringLiteral("QLRYchapter"));
    QVERIFY(!editor.descriptionTextView()->toPlainText().isEmpty());
    QCOMPARE(editor.descriptionTextView()->toPlainText(), drafts->objectTypeDescription().toString());

    // Once it holds an item its kind is fixed.
    f.wc->insertItem();
    QCOMPARE(drafts->countOfObjects(), 1);
    // Inserting the item was enough to lock the pop-up; the view was not selected again.
    QVERIFY(!popup->isEnabled());
    QCOMPARE(popup->currentData().toString(), QStringLiteral("Chapter"));
}

void TestViewEditor::removingAView()
{
    Fixture f;
    QLRYviewEditorWC &editor = f.open();
    addNamed(editor, QStringLiteral("Drafts"));
    auto drafts = f.view(QStringLiteral("Drafts"));
    auto item = appendItem<QLRYtask>(drafts, QStringLiteral("One"));
    const int views = f.document->countOfCustomObjects();
    const int changes = f.document->changeCount();
    QCOMPARE(f.wc->activeViewName(), QStringLiteral("Drafts"));

    editor.selectView(drafts);
    QTest::mouseClick(editor.removeViewButton(), Qt::LeftButton);
    QCOMPARE(f.document->countOfCustomObjects(), views - 1);
    QVERIFY(!f.view(QStringLiteral("Drafts")));
    // Removing the view also takes its task out of the document-wide list, compared by identity
    // and not by content.
    QVERIFY(!f.document->aggregateArrayForKey(QStringLiteral("tasks"))->containsIdentical(Value(item)));
    QVERIFY(f.document->changeCount() > changes);
    QVERIFY(m_environment->alerts->alerts.isEmpty());
    // The project window moved on to a view that is there.
    QVERIFY(f.view(f.wc->activeViewName()));
    QVERIFY(f.wc->activeViewController());
    // The local pointer keeps the removed view alive, so its address cannot be reused and the
    // comparison stays meaningful.
    QVERIFY(editor.selectedView() != drafts);
    QCOMPARE(editor.removeViewButton()->isEnabled(), editor.selectedView() != nullptr);
}

void TestViewEditor::listsOrdinaryViewsOnly()
{
    Fixture f;
    auto smart = addSmartView(*f.document, QStringLiteral("Smart"), f.view(QStringLiteral("Tasks")));
    QLRYviewEditorWC &editor = f.open();
    QCOMPARE(editor.owningDocument(), f.document.get());
    QCOMPARE(editor.nonSmartViews().size(), 7);
    QVERIFY(!editor.nonSmartViews().contains(smart));
    // Table rows follow the document's full view list, smart views included, so an index there is
    // also the row number. Smart views are hidden, not left out.
    const int row = int(f.document->customObjectsList().indexOf(smart));
    QVERIFY(editor.customObjectsTable()->isRowHidden(row));
    QVERIFY(!editor.customObjectsTable()->isRowHidden(0));
    // A view added elsewhere shows up, hidden if smart.
    auto later = addSmartView(*f.document, QStringLiteral("Later"), f.view(QStringLiteral("Tasks")));
    QVERIFY(editor.customObjectsTable()->isRowHidden(int(f.document->customObjectsList().indexOf(later))));
    // The full set is static and does not depend on the document, unlike availableItemTypes().
    QCOMPARE(QLRYviewEditorWC::itemTypes(),
             words(QStringLiteral("Actor Chapter Scene Generic Submission Location Research")));
}

QTEST_MAIN(TestViewEditor)
#include "tst_vieweditor.moc"
