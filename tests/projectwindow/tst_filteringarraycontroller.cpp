/*
 * Checks how the array controller filters, searches, inserts and reorders the items of a view
 * while keeping its rows and selection right. Each test builds its own Fixture, binds the
 * controller to the plain view or to a smart view over it, acts, then compares the rows shown, the
 * underlying list or both with what is expected. Row numbers given to the controller count shown
 * rows, so under a filter they can differ from places in the list.
 */
#include "projectwindowtestsupport.h"

#include "projectwindow/qlryfilteringarraycontroller.h"

#include "model/items/qlryscene.h"
#include "model/items/qlrytask.h"
#include "model/smartviews/smartviewevaluator.h"

#include "platform/programmingerror.h"

#include <QItemSelectionModel>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

using qlry::Value;

// Tasks A to E in a plain view, with a smart view over them that the tests narrow.
struct Fixture
{
    // The order of the members matters: the view is looked up in the document, so the document
    // comes first, and the controller, declared last, is destroyed before the objects it is bound
    // to.
    TestEnvironment environment;
    std::shared_ptr<QLRYprojectDocument> document = std::make_shared<QLRYprojectDocument>();
    std::shared_ptr<QLRYcustomObjectContainer> tasks = viewNamed(*document, QStringLiteral("Tasks"));
    QLRYfilteringArrayController controller;

    Fixture()
    {
        for (const QString &name : words(QStringLiteral("Anna Ben Cleo Dan Edda")))
            appendItem<QLRYtask>(tasks, name);
        // Column 0 is the name and column 1 the status; the index(row, column) calls in the tests
        // rely on it.
        controller.setColumnKeys({QStringLiteral("name"), QStringLiteral("status")});
    }
    // Counts in the underlying list, not in the shown rows, so an item keeps its index here while
    // a filter hides it.
    std::shared_ptr<QLRYbaseModel> task(int index) const { return tasks->objects()->at(index).as<QLRYbaseModel>(); }
    QStringList listOrder() const { return namesOf(tasks->objects()->items()); }
    QStringList shown() const { return namesOf(controller.arrangedObjects()); }
};

class TestFilteringArrayController : public QObject
{
    Q_OBJECT

private slots:
    void allAndAnyNarrowedBySearch();
    void editsUpdateRowsWithoutReset();
    void insertPositions_data();
    void insertPositions();
    void newItemFailingConditionsStaysUntilNextArrangement();
    void insertBeyondTheRowsIsAProgrammingError();
    void dragReorder_data();
    void dragReorder();
    void dropsFromElsewhereAreRefused();
    void selectionAfterFilterChange();
};

void TestFilteringArrayController::allAndAnyNarrowedBySearch()
{
    Fixture f;
    // Only Anna and Dan get this status, and neither name has an e, so no task meets both
    // conditions. Under any, Ben, Cleo and Edda come in by name, Anna and Dan by status. The
    // condition says final in lower case, so the match has to ignore case.
    f.task(0)->setValueForKey(QStringLiteral("Final"), QStringLiteral("status"));
    f.task(3)->setValueForKey(QStringLiteral("Final"), QStringLiteral("status"));
    // The name Edda has no "le" in it: the search for LE finds this task only through Kathleen in
    // its notes.
    f.task(4)->setValueForKey(QStringLiteral("Mentions Kathleen."), QStringLiteral("notes"));
    for (const QString &type : {QStringLiteral("all"), QStringLiteral("any")}) {
        auto smart = addSmartView(*f.document, type, f.tasks, type);
        addFilter(smart, QStringLiteral("status"), QStringLiteral("Is"), QStringLiteral("final"));
        addFilter(smart, QStringLiteral("name"), QStringLiteral("Contains"), QStringLiteral("e"));
        f.controller.bindToView(smart);
        const bool any = type == QLatin1String("any");
        QCOMPARE(f.controller.filtersetType(), any ? QLRYfilteringArrayController::anyFiltersetType
                                                   : QLRYfilteringArrayController::allFiltersetType);
        QCOMPARE(f.shown(), words(any ? QStringLiteral("Anna Ben Cleo Dan Edda") : QString()));
        f.controller.search(QStringLiteral("LE"));
        QCOMPARE(f.shown(), words(any ? QStringLiteral("Cleo Edda") : QString()));
        f.controller.search(QString());
        QCOMPARE(f.shown().size(), any ? 5 : 0);
    }
    // The loop ends bound to the any view, where Ben was already shown by name, so the rows stay
    // as they are. In the all view Ben now meets both conditions, and no other task does.
    f.task(1)->setValueForKey(QStringLiteral("final"), QStringLiteral("status"));
    QCOMPARE(f.shown(), words(QStringLiteral("Anna Ben Cleo Dan Edda")));
    auto both = viewNamed(*f.document, QStringLiteral("all"));
    f.controller.bindToView(both);
    QCOMPARE(f.shown(), words(QStringLiteral("Ben")));
}

void TestFilteringArrayController::editsUpdateRowsWithoutReset()
{
    Fixture f;
    auto smart = addSmartView(*f.document, QStringLiteral("Smart"), f.tasks);
    addFilter(smart, QStringLiteral("name"), QStringLiteral("Does Not Contain"), QStringLiteral("x"));
    f.controller.bindToView(smart);
    // The spies start after the binding, so only signals from the edits below are counted.
    QSignalSpy resets(&f.controller, &QAbstractItemModel::modelReset);
    QSignalSpy removed(&f.controller, &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(&f.controller, &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(&f.controller, &QAbstractItemModel::dataChanged);

    f.task(2)->setValueForKey(QStringLiteral("Cleo"), QStringLiteral("status"));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.first().at(0).toModelIndex().row(), 2);
    // The condition ignores case, so Xena fails it and row 2 goes. Argument 1 of rowsRemoved is
    // the first row removed.
    f.task(2)->setValueForKey(QStringLiteral("Xena"), QStringLiteral("name"));
    QCOMPARE(removed.count(), 1);
    QCOMPARE(removed.first().at(1).toInt(), 2);
    // The item left the view but not the list, so it comes back in its old place, row 2 between
    // Ben and Dan. Its status was set to Cleo above, which is why both columns read Cleo.
    f.task(2)->setValueForKey(QStringLiteral("Cleo"), QStringLiteral("name"));
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(f.controller.data(f.controller.index(2, 0)).toString(), QStringLiteral("Cleo"));
    QCOMPARE(f.controller.data(f.controller.index(2, 1)).toString(), QStringLiteral("Cleo"));
    // A model reset would clear the selection of any QItemSelectionModel on the controller, so
    // edits have to be reported row by row.
    QCOMPARE(resets.count(), 0);

    // Typing a name into a cell goes through the item's edit path.
    QVERIFY(f.controller.setData(f.controller.index(0, 0), QStringLiteral("Ann")));
    QCOMPARE(f.task(0)->name().toString(), QStringLiteral("Ann"));
}

void TestFilteringArrayController::insertPositions_data()
{
    // The selected column is a shown row, -1 for none; expectedRow is where the new item lands
    // among the shown rows.
    QTest::addColumn<bool>("filtered");
    QTest::addColumn<int>("selected");
    QTest::addColumn<QString>("expectedList");
    QTest::addColumn<int>("expectedRow");

    QTest::newRow("after the selected row") << false << 3 << "Anna Ben Cleo Dan New Edda" << 4;
    QTest::newRow("nothing selected: after the first row") << false << -1 << "Anna New Ben Cleo Dan Edda" << 1;
    QTest::newRow("first row selected") << false << 0 << "Anna New Ben Cleo Dan Edda" << 1;
    QTest::newRow("last row selected") << false << 4 << "Anna Ben Cleo Dan Edda New" << 5;
    // Only Anna, Dan and Edda are shown: the new item follows the selected one in the view too.
    QTest::newRow("filtered") << true << 1 << "Anna Ben Cleo Dan New Edda" << 2;
}

void TestFilteringArrayController::insertPositions()
{
    QFETCH(bool, filtered);
    QFETCH(int, selected);
    QFETCH(QString, expectedList);
    QFETCH(int, expectedRow);

    Fixture f;
    auto smart = addSmartView(*f.document, QStringLiteral("Smart"), f.tasks);
    if (filtered)
        addFilter(smart, QStringLiteral("name"), QStringLiteral("Contains"), QStringLiteral("a"));
    f.controller.bindToView(smart);
    if (selected >= 0)
        f.controller.setSelectionIndexes({selected});
    else
        f.controller.setSelectionIndexes({});
    auto item = std::dynamic_pointer_cast<QLRYbaseModel>(f.controller.newObject());
    item->setValueForKey(QStringLiteral("New"), QStringLiteral("name"));
    // The index names the row to insert after: 3 gives row 4. qMax keeps it from going below 0, so
    // with nothing selected the item follows the first row. In the filtered case Dan is row 1 but
    // at index 3 in the list, so the new item gets row 2 and list index 4.
    f.controller.insertObjectAtArrangedObjectIndex(item, qMax(0, f.controller.selectionIndex()));
    QCOMPARE(f.listOrder(), words(expectedList));
    QCOMPARE(f.controller.arrangedIndexOf(item.get()), expectedRow);
    QCOMPARE(f.controller.selectionIndexes(), QVector<int>{expectedRow});
}

// An inserted item is shown and selected even when it fails the view's conditions; they are
// applied to it only when a later edit arranges the rows again.
void TestFilteringArrayController::newItemFailingConditionsStaysUntilNextArrangement()
{
    Fixture f;
    auto smart = addSmartView(*f.document, QStringLiteral("Smart"), f.tasks);
    addFilter(smart, QStringLiteral("name"), QStringLiteral("Starts With"), QStringLiteral("a"));
    f.controller.bindToView(smart);
    QCOMPARE(f.shown(), words(QStringLiteral("Anna")));
    f.controller.setSelectionIndexes({0});
    auto item = std::dynamic_pointer_cast<QLRYbaseModel>(f.controller.newObject());
    // Named before the insertion, because a rename afterwards would be an edit that arranges the
    // rows and hides the item.
    item->setValueForKey(QStringLiteral("Zed"), QStringLiteral("name"));
    f.controller.insertObjectAtArrangedObjectIndex(item, 0);
    QCOMPARE(f.shown(), words(QStringLiteral("Anna Zed")));
    QCOMPARE(f.controller.selectedObjects().first().toObject(), qlry::ObjectRef(item));
    // The next edit arranges again: the item that fails the condition goes.
    item->setValueForKey(QStringLiteral("Zeta"), QStringLiteral("name"));
    QCOMPARE(f.shown(), words(QStringLiteral("Anna")));
    // An item that meets it stays.
    auto anton = std::dynamic_pointer_cast<QLRYbaseModel>(f.controller.newObject());
    anton->setValueForKey(QStringLiteral("Anton"), QStringLiteral("name"));
    f.controller.insertObjectAtArrangedObjectIndex(anton, 0);
    anton->setValueForKey(QStringLiteral("Antonia"), QStringLiteral("name"));
    QCOMPARE(f.shown(), words(QStringLiteral("Anna Antonia")));
}

void TestFilteringArrayController::insertBeyondTheRowsIsAProgrammingError()
{
    Fixture f;
    f.controller.bindToView(f.tasks);
    try {
        // There are 5 rows, so 6 is out of range. The call has to throw before it touches the
        // list: the count is still 5 afterwards.
        f.controller.insertObjectAtArrangedObjectIndex(f.controller.newObject(), 6);
        QFAIL("no exception");
    } catch (const qlry::ProgrammingError &error) {
        QCOMPARE(error.reason(),
                 QStringLiteral("could not insert object at arrangedObjects index 6 because it only contains 5 items"));
    }
    QCOMPARE(f.tasks->countOfObjects(), 5);
}

void TestFilteringArrayController::dragReorder_data()
{
    QTest::addColumn<QString>("condition"); // names must contain it; empty: no condition
    QTest::addColumn<QVector<int>>("rows");
    // A gap between shown rows, counted before the dragged ones are taken out. In the "down" case
    // rows 0 and 1 are dropped at 4, just before Edda; with two rows gone from above the gap, they
    // land at 4 - 2 = 2 and at 3.
    QTest::addColumn<int>("dropRow");
    QTest::addColumn<QString>("expectedList");
    QTest::addColumn<QVector<int>>("expectedSelection");

    QTest::newRow("up") << QString() << QVector<int>{1, 3} << 0 << "Ben Dan Anna Cleo Edda" << QVector<int>{0, 1};
    QTest::newRow("down") << QString() << QVector<int>{0, 1} << 4 << "Cleo Dan Anna Ben Edda" << QVector<int>{2, 3};
    // Shown: Anna Dan Edda. Dan goes just before Anna in the view.
    QTest::newRow("filtered") << QStringLiteral("a") << QVector<int>{1} << 0 << "Dan Anna Ben Cleo Edda"
                              << QVector<int>{0};
    // Three rows are shown, so 3 is the gap after Edda and Anna goes to the end of the list. The
    // view then reads Dan Edda Anna, with Anna at row 2.
    QTest::newRow("filtered, below the last row")
            << QStringLiteral("a") << QVector<int>{0} << 3 << "Ben Cleo Dan Edda Anna" << QVector<int>{2};
}

void TestFilteringArrayController::dragReorder()
{
    QFETCH(QString, condition);
    QFETCH(QVector<int>, rows);
    QFETCH(int, dropRow);
    QFETCH(QString, expectedList);
    QFETCH(QVector<int>, expectedSelection);

    Fixture f;
    auto smart = addSmartView(*f.document, QStringLiteral("Smart"), f.tasks);
    if (!condition.isEmpty())
        addFilter(smart, QStringLiteral("name"), QStringLiteral("Contains"), condition);
    f.controller.bindToView(smart);
    QModelIndexList indexes;
    for (int row : rows)
        indexes.append(f.controller.index(row, 0));
    // The caller owns what mimeData returns, hence the unique_ptr.
    std::unique_ptr<QMimeData> data(f.controller.mimeData(indexes));
    const int changesBefore = f.document->changeCount();
    QVERIFY(f.controller.canDropMimeData(data.get(), Qt::MoveAction, dropRow, 0, QModelIndex()));
    QVERIFY(f.controller.dropMimeData(data.get(), Qt::MoveAction, dropRow, 0, QModelIndex()));
    QCOMPARE(f.listOrder(), words(expectedList));
    QCOMPARE(f.controller.selectionIndexes(), expectedSelection);
    // The reorder must register as a change to the document; how many changes it counts as is left
    // open.
    QVERIFY(f.document->changeCount() > changesBefore);
}

void TestFilteringArrayController::dropsFromElsewhereAreRefused()
{
    Fixture f;
    f.controller.bindToView(f.tasks);
    // Bound to the same view, so its rows hold the same items: what sets its data apart is the
    // controller it came from.
    QLRYfilteringArrayController other;
    other.bindToView(f.tasks);
    std::unique_ptr<QMimeData> foreign(other.mimeData({other.index(0, 0)}));
    QVERIFY(!f.controller.canDropMimeData(foreign.get(), Qt::MoveAction, 2, 0, QModelIndex()));
    QVERIFY(!f.controller.dropMimeData(foreign.get(), Qt::MoveAction, 2, 0, QModelIndex()));
    QMimeData text;
    text.setText(QStringLiteral("[0]"));
    QVERIFY(!f.controller.canDropMimeData(&text, Qt::MoveAction, 2, 0, QModelIndex()));
    QCOMPARE(f.listOrder(), words(QStringLiteral("Anna Ben Cleo Dan Edda")));
}

void TestFilteringArrayController::selectionAfterFilterChange()
{
    Fixture f;
    f.controller.bindToView(f.tasks);
    // Rows 1 and 3 are Ben and Dan. Once the search hides Cleo and Edda, Dan is row 2, so the
    // selection has to follow the items and not their row numbers.
    f.controller.setSelectionIndexes({1, 3});
    f.controller.search(QStringLiteral("n"));
    // Anna Ben Dan: Ben and Dan stay selected.
    QCOMPARE(f.shown(), words(QStringLiteral("Anna Ben Dan")));
    QCOMPARE(namesOf(f.controller.selectedObjects()), words(QStringLiteral("Ben Dan")));
    f.controller.search(QStringLiteral("nn"));
    // None of them is shown: the first row is selected.
    QCOMPARE(namesOf(f.controller.selectedObjects()), words(QStringLiteral("Anna")));
}

QTEST_MAIN(TestFilteringArrayController)
#include "tst_filteringarraycontroller.moc"
