/*
 * Checks how a view keeps its list of items, which edits become undo steps or document changes,
 * and how smart views borrow the list of a source view. The undo tests add a view to a
 * FakeDocument, edit the list or an item, and then look at the undo stack or the change counter.
 * An edit leaves its undo group open, so they call closeEventGroup() before reading a title or
 * action name. Data functions feed the table tests row by row, and the last tests exercise filters
 * without a view.
 */
#include "fakedocument.h"

#include "model/items/modelconstants.h"
#include "model/items/modelregistration.h"
#include "model/items/qlrychapter.h"
#include "model/items/qlryfilter.h"
#include "model/items/qlryscene.h"
#include "model/items/qlrytask.h"

#include <QRegularExpression>
#include <QTest>

using qlry::List;
using qlry::Value;

class TestCustomObjectContainer : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this once before the first test, so the tests can go from a class name such as
    // QLRYscene to its class.
    void initTestCase() { registerModelClasses(); }

    void newViewDefaults();
    void kindTables_data();
    void kindTables();
    void insertUndoRedo();
    void removeUndo();
    void itemListedTwiceStaysObservedAfterOneRemoval();
    void renameUndoRedo();
    void listChangeMarksDocumentWithoutUndo();
    void viewWithoutDocumentRegistersNothing();
    void documentHeldWeakly();
    void replacingTheListMovesObservation();
    void isEmptyAnnounced();
    void displayNameValidation_data();
    void displayNameValidation();
    void smartViewSharesTheSourceList();
    void sourcesNeverCloseACycle();
    void smartViewTypeDefaultsToAll();
    void classFilteringTables();
    void filterCompleteness_data();
    void filterCompleteness();
    void filterIdentifiers();
};

// A fresh view has an empty list, not a null one, while its filters and source are null. Callers
// may therefore count the objects at once but have to test the other two first.
void TestCustomObjectContainer::newViewDefaults()
{
    FakeDocument doc;
    auto view = QLRYcustomObjectContainer::initWithDocument(&doc);
    QVERIFY(view->objects());
    QCOMPARE(view->objects()->count(), 0);
    QVERIFY(view->isEmpty());
    QCOMPARE(view->valueForKey(QStringLiteral("isEmpty")), Value(true));
    QCOMPARE(view->objectClassName(), Value("QLRYtask"));
    QVERIFY(view->objectClass() == &QLRYtask::staticClassInfo());
    QCOMPARE(view->objectTypeName(), Value("Generic"));
    QCOMPARE(view->icon(), Value("Tasks20"));
    QVERIFY(!view->isFilterSet());
    QVERIFY(view->displayName().isNothing());
    QVERIFY(!view->filters());
    QVERIFY(!view->sourceContainer());
}

void TestCustomObjectContainer::kindTables_data()
{
    QTest::addColumn<QString>("className");
    QTest::addColumn<Value>("typeName");
    QTest::addColumn<QString>("plainIcon");
    QTest::addColumn<QString>("smartIcon");
    QTest::addColumn<QString>("largeIcon");
    QTest::newRow("scene") << "QLRYscene" << Value("Scene") << "Scenes20"
                           << "smart-scenes"
                           << "Scenes32";
    QTest::newRow("research") << "QLRYresearch" << Value("Research") << "Research20"
                              << "smart-research"
                              << "Research32";
    // A class with no view kind has no type name. Its smart icon falls back to the one for tasks,
    // although it has plain and large icons of its own.
    QTest::newRow("annotation (not a view kind)") << "QLRYannotation" << Value() << "Actors20"
                                                  << "smart-tasks"
                                                  << "Actors32";
}

void TestCustomObjectContainer::kindTables()
{
    QFETCH(QString, className);
    QFETCH(Value, typeName);
    QFETCH(QString, plainIcon);
    QFETCH(QString, smartIcon);
    QFETCH(QString, largeIcon);
    auto view = QLRYcustomObjectContainer::initWithDocument(nullptr);
    view->setObjectClassName(className);
    QCOMPARE(view->objectTypeName(), typeName);
    QCOMPARE(view->iconName(), plainIcon);
    QCOMPARE(QLRYcustomObjectContainer::iconNameForClassNameSmartView(className, true), smartIcon);
    QCOMPARE(QLRYcustomObjectContainer::largeIconNameForClassName(className), largeIcon);
    // The annotation row has nothing as its type name, so there is no way back from type to class
    // to test for it.
    if (typeName.isString()) {
        // Setting the type name sets the class it names; an unknown type changes nothing.
        auto other = QLRYcustomObjectContainer::initWithDocument(nullptr);
        other->setObjectTypeName(typeName);
        QCOMPARE(other->objectClassName(), Value(className));
        other->setObjectTypeName(Value("Novel"));
        QCOMPARE(other->objectClassName(), Value(className));
        QVERIFY(other->objectTypeDescription().isString());
    }
}

void TestCustomObjectContainer::insertUndoRedo()
{
    FakeDocument doc;
    auto view = doc.addView(QStringLiteral("Chapters"), QStringLiteral("QLRYchapter"));
    auto chapter = std::make_shared<QLRYchapter>();

    // The edit goes through the array proxy for the key instead of the view's own insert method.
    // The undo title below shows that this route registers a step too.
    view->mutableArrayValueForKey(QStringLiteral("objects")).insert(0, Value(chapter));
    // No event loop turns between these statements, so the group opened by the edit is closed by
    // hand. Only then can it be undone as one finished step.
    doc.undo.closeEventGroup();
    QCOMPARE(view->objects()->count(), 1);
    QCOMPARE(doc.undo.undoMenuItemTitle(), QStringLiteral("Undo Insert Chapters"));

    doc.undo.undo();
    QCOMPARE(view->objects()->count(), 0);
    // The item is no longer observed: editing it registers nothing.
    chapter->setValueForKey(Value("Prologue"), QStringLiteral("name"));
    doc.undo.closeEventGroup();
    QVERIFY(!doc.undo.canUndo());
    // The redo step is still there because the rename of the unobserved chapter registered
    // nothing. A newly registered action would have cleared the redo stack.
    QCOMPARE(doc.undo.redoMenuItemTitle(), QStringLiteral("Redo Insert Chapters"));

    doc.undo.redo();
    QCOMPARE(view->objects()->count(), 1);
    // Redo puts back the same chapter object, not a copy.
    QVERIFY(view->objects()->at(0).as<QLRYchapter>() == chapter);
    QCOMPARE(doc.undo.undoMenuItemTitle(), QStringLiteral("Undo Insert Chapters"));
}

void TestCustomObjectContainer::removeUndo()
{
    FakeDocument doc;
    auto view = doc.addView(QStringLiteral("Tasks"), QStringLiteral("QLRYtask"));
    auto first = std::make_shared<QLRYtask>();
    auto second = std::make_shared<QLRYtask>();
    view->setObjects(List::make({Value(first), Value(second)}));

    view->removeObjectFromObjectsAtIndex(0);
    doc.undo.closeEventGroup();
    QCOMPARE(doc.undo.undoActionName(), QStringLiteral("Remove Tasks"));
    // The undo returns the task to index 0, where it was, and not to the end of the list.
    doc.undo.undo();
    QCOMPARE(view->objects()->count(), 2);
    QVERIFY(view->objects()->at(0).as<QLRYtask>() == first);
    // Observed again after the undo.
    first->setValueForKey(Value("Write synopsis"), QStringLiteral("name"));
    doc.undo.closeEventGroup();
    QCOMPARE(doc.undo.undoActionName(), QStringLiteral("Edit"));
}

// Observation of an item belongs to its presence in the list, not to a single entry. With the same
// task listed twice, the first removal takes the entries from 2 to 1 and edits still register; the
// second takes them to 0 and edits register nothing.
void TestCustomObjectContainer::itemListedTwiceStaysObservedAfterOneRemoval()
{
    FakeDocument doc;
    auto view = doc.addView(QStringLiteral("Tasks"), QStringLiteral("QLRYtask"));
    auto task = std::make_shared<QLRYtask>();
    view->setObjects(List::make({Value(task), Value(task)}));

    view->removeObjectFromObjectsAtIndex(1);
    doc.undo.closeEventGroup();
    // Drops the step left by the removal, so the action name read below can come from the rename
    // alone.
    doc.undo.removeAllActions();
    task->setValueForKey(Value("Outline"), QStringLiteral("name"));
    doc.undo.closeEventGroup();
    QCOMPARE(doc.undo.undoActionName(), QStringLiteral("Edit"));
    // Earlier steps may have counted as changes too, so the tag edit is measured against the count
    // at this point.
    const int changes = doc.changesDone;
    task->setStringValueForKey(Value("urgent"), QStringLiteral("tags"));
    QCOMPARE(doc.changesDone, changes + 1);

    view->removeObjectFromObjectsAtIndex(0);
    // Clears the step of the second removal; otherwise canUndo() would be true whatever the rename
    // did.
    doc.undo.removeAllActions();
    task->setValueForKey(Value("Draft"), QStringLiteral("name"));
    doc.undo.closeEventGroup();
    QVERIFY(!doc.undo.canUndo());
}

void TestCustomObjectContainer::renameUndoRedo()
{
    FakeDocument doc;
    auto view = doc.addView(QStringLiteral("Scenes"), QStringLiteral("QLRYscene"));
    auto scene = std::make_shared<QLRYscene>();
    // The name is set before the view has the scene, so this first naming is not observed and the
    // undo below goes back to "Harbour".
    scene->setName(Value("Harbour"));
    view->setObjects(List::make({Value(scene)}));

    scene->setValueForKey(Value("Lighthouse"), QStringLiteral("name"));
    doc.undo.closeEventGroup();
    QCOMPARE(doc.undo.undoMenuItemTitle(), QStringLiteral("Undo Edit"));
    doc.undo.undo();
    QCOMPARE(scene->name(), Value("Harbour"));
    // Undo and redo set the name of an observed scene themselves. Going back and forth twice shows
    // that these changes do not pile up as new edits.
    doc.undo.redo();
    QCOMPARE(scene->name(), Value("Lighthouse"));
    doc.undo.undo();
    QCOMPARE(scene->name(), Value("Harbour"));
}

// Editing a list value such as tags marks the document as changed but offers no undo, unlike a
// rename. The count of exactly 1 also shows that setObjects() does not count as a change, and the
// empty undo stack that it registers no step.
void TestCustomObjectContainer::listChangeMarksDocumentWithoutUndo()
{
    FakeDocument doc;
    auto view = doc.addView(QStringLiteral("Tasks"), QStringLiteral("QLRYtask"));
    auto task = std::make_shared<QLRYtask>();
    view->setObjects(List::make({Value(task)}));

    task->setStringValueForKey(Value("urgent"), QStringLiteral("tags"));
    doc.undo.closeEventGroup();
    QCOMPARE(doc.changesDone, 1);
    QVERIFY(!doc.undo.canUndo());
}

// With a null document the view still edits its list and observes its items, but has nowhere to
// register undo or count changes. It also has no sibling views to compare names with, so
// validation accepts the name.
void TestCustomObjectContainer::viewWithoutDocumentRegistersNothing()
{
    auto view = QLRYcustomObjectContainer::initWithDocument(nullptr);
    auto task = std::make_shared<QLRYtask>();
    view->insertObjectInObjectsAtIndex(Value(task), 0);
    task->setValueForKey(Value("Edit me"), QStringLiteral("name"));
    task->setStringValueForKey(Value("later"), QStringLiteral("tags"));
    view->removeObjectFromObjectsAtIndex(0);
    QCOMPARE(view->objects()->count(), 0);
    QVERIFY(view->validateDisplayNameError(Value("Anything")).ok());
}

void TestCustomObjectContainer::documentHeldWeakly()
{
    auto task = std::make_shared<QLRYtask>();
    // Declared outside the block so that the view outlives its document.
    std::shared_ptr<QLRYcustomObjectContainer> view;
    {
        FakeDocument doc;
        view = doc.addView(QStringLiteral("Tasks"), QStringLiteral("QLRYtask"));
        view->setObjects(List::make({Value(task)}));
        QVERIFY(view->owningDoc() == &doc);
        doc.undo.removeAllActions();
    }
    // The view does not keep the destroyed document's address: owningDoc() turns null by itself,
    // with no call from the document's side needed in this test.
    QVERIFY(!view->owningDoc());
    task->setValueForKey(Value("After close"), QStringLiteral("name")); // must not reach the old document
    view->insertObjectInObjectsAtIndex(Value(std::make_shared<QLRYtask>()), 0);
    // One task came from setObjects() and one from the insertion after the document was gone, so
    // list edits keep working without it.
    QCOMPARE(view->objects()->count(), 2);
}

void TestCustomObjectContainer::replacingTheListMovesObservation()
{
    FakeDocument doc;
    auto view = doc.addView(QStringLiteral("Tasks"), QStringLiteral("QLRYtask"));
    auto oldItem = std::make_shared<QLRYtask>();
    auto newItem = std::make_shared<QLRYtask>();
    // Kept in a variable because the test needs to pass the identical list twice; two lists with
    // equal contents would not test the same thing.
    auto list = List::make({Value(oldItem)});
    view->setObjects(list);
    QVERIFY(oldItem->isObservedBy(view.get(), QStringLiteral("name")));
    QVERIFY(oldItem->isObservedBy(view.get(), QStringLiteral("lastModifiedDate")));

    view->setObjects(list); // the very list again: nothing happens (no double observation)
    oldItem->setValueForKey(Value("Once"), QStringLiteral("name"));
    doc.undo.closeEventGroup();
    QCOMPARE(doc.undo.undoCount(), 1);
    doc.undo.removeAllActions();

    view->setObjects(List::make({Value(newItem)}));
    // Replacing the list has to end observation of the old items as well as start it for the new
    // ones, or edits of an item that has left the view would still reach the undo stack.
    QVERIFY(!oldItem->isObservedBy(view.get(), QStringLiteral("name")));
    QVERIFY(newItem->isObservedBy(view.get(), QStringLiteral("name")));

    // Without observing, the list is held but no item is watched.
    auto unobserved = std::make_shared<QLRYtask>();
    view->setObjectsObserveObjects(List::make({Value(unobserved)}), false);
    QVERIFY(!unobserved->isObservedBy(view.get(), QStringLiteral("name")));
    // Passing false leaves earlier observation alone as well: newItem is no longer in the list but
    // is still observed.
    QVERIFY(newItem->isObservedBy(view.get(), QStringLiteral("name")));
}

// isEmpty is derived from the list, yet observers hear about it when the list changes. Inserting
// into the empty list gives false, removing the one item gives true, and replacing the empty list
// with a list of one gives false again.
void TestCustomObjectContainer::isEmptyAnnounced()
{
    auto view = QLRYcustomObjectContainer::initWithDocument(nullptr);
    QVector<Value> heard;
    qlry::FunctionObserver observer(
            [&](const QString &, qlry::Object *, const qlry::KeyValueChange &c) { heard.append(c.newValue); });
    view->addObserver(&observer, QStringLiteral("isEmpty"), qlry::ObserveNew);
    view->insertObjectInObjectsAtIndex(Value(std::make_shared<QLRYtask>()), 0);
    view->removeObjectFromObjectsAtIndex(0);
    view->setObjects(List::make({Value(std::make_shared<QLRYtask>())}));
    QCOMPARE(heard, (QVector<Value>{Value(false), Value(true), Value(false)}));
}

void TestCustomObjectContainer::displayNameValidation_data()
{
    QTest::addColumn<Value>("proposed");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("another view's name") << Value("Scenes") << false;
    // The comparison does not exempt the view being validated, so proposing the name it already
    // has is refused.
    QTest::newRow("own name") << Value("Chapters") << false;
    // View names are compared by exact case, so "chapters" does not clash with "Chapters".
    QTest::newRow("other case") << Value("chapters") << true;
    QTest::newRow("new name") << Value("Drafts") << true;
    QTest::newRow("nothing") << Value() << true;
}

void TestCustomObjectContainer::displayNameValidation()
{
    QFETCH(Value, proposed);
    QFETCH(bool, accepted);
    FakeDocument doc;
    auto chapters = doc.addView(QStringLiteral("Chapters"), QStringLiteral("QLRYchapter"));
    doc.addView(QStringLiteral("Scenes"), QStringLiteral("QLRYscene"));
    const qlry::Result<void> r = chapters->validateDisplayNameError(proposed);
    QCOMPARE(r.ok(), accepted);
    // Validation through the key has to reach the same rule as the direct call.
    QCOMPARE(chapters->validateValueForKey(proposed, QStringLiteral("displayName")).ok(), accepted);
    // A refusal is compared by domain, code and text together, and the text has to quote the
    // proposed name.
    if (!accepted)
        QCOMPARE(r.error(),
                 (qlry::Error{QUILLORY_ERROR_DOMAIN, DUPLICATE_CONTAINER_DISPLAYNAME,
                              QStringLiteral("There is already a view named %1. Please choose a unique "
                                             "name for this view")
                                      .arg(proposed.toString())}));
}

void TestCustomObjectContainer::smartViewSharesTheSourceList()
{
    FakeDocument doc;
    auto scenes = doc.addView(QStringLiteral("Scenes"), QStringLiteral("QLRYscene"));
    scenes->insertObjectInObjectsAtIndex(Value(std::make_shared<QLRYscene>()), 0);
    auto smart = QLRYcustomObjectContainer::initWithDocument(&doc);
    // The flag is what makes the view smart. From then on its objects, class name and icon follow
    // the source; setObjectClassName() is not called on it here.
    smart->setIsFilterSet(true);
    smart->setSourceContainer(scenes);

    QVERIFY(smart->objects() == scenes->objects());
    QCOMPARE(smart->objectClassName(), Value("QLRYscene"));
    QCOMPARE(smart->iconName(), QStringLiteral("smart-scenes"));

    auto added = std::make_shared<QLRYscene>();
    // The smart view has no list of its own to append to. The scene lands in the source's list,
    // which grows from 1 to 2.
    smart->mutableArrayValueForKey(QStringLiteral("objects")).append(Value(added));
    QCOMPARE(scenes->objects()->count(), 2);
    QVERIFY(scenes->objects()->at(1).as<QLRYscene>() == added);

    // A list that replaces the source's is what the smart view reads next.
    auto replacement = List::make();
    scenes->setObjects(replacement);
    // The smart view asks its source at each read. Had it kept the list pointer from before, it
    // would still show the two old scenes.
    QVERIFY(smart->objects() == replacement);
}

// Lookups such as objects() and rootContainer() follow source links until they reach a view that
// ends the chain, so a cycle would keep them from ending. setSourceContainer() therefore refuses a
// link that would close one and leaves the view with the source it had, here none.
void TestCustomObjectContainer::sourcesNeverCloseACycle()
{
    FakeDocument doc;
    auto scenes = doc.addView(QStringLiteral("Scenes"), QStringLiteral("QLRYscene"));
    // Makes a smart view on the given source; null gives one that has no source yet.
    auto smart = [&doc](const std::shared_ptr<QLRYcustomObjectContainer> &source) {
        auto view = QLRYcustomObjectContainer::initWithDocument(&doc);
        view->setIsFilterSet(true);
        view->setSourceContainer(source);
        return view;
    };
    auto a = smart(nullptr);
    auto b = smart(a);
    QVERIFY(b->sourceContainer() == a);
    // Each other's source: refused, and every lookup answers.
    QVERIFY(!a->acceptsSourceContainer(b));
    a->setSourceContainer(b);
    QVERIFY(!a->sourceContainer());
    a->setSourceContainer(a);
    QVERIFY(!a->sourceContainer());
    // a is smart but has no source, so the chain from b ends there. No plain view is reached, and
    // with it no class name and no class.
    QVERIFY(b->rootContainer() == a);
    QVERIFY(b->objects() == a->objects());
    QVERIFY(b->objectClassName().isNothing());
    QVERIFY(!b->objectClass());

    // A link kept while a view is plain counts too: it may become smart.
    scenes->setSourceContainer(b);
    // At this point scenes leads to b and b to a, so accepting this would close the ring a,
    // scenes, b, a. The link of scenes counts although scenes is plain and does not read through
    // it.
    a->setSourceContainer(scenes);
    QVERIFY(!a->sourceContainer());
    scenes->setSourceContainer(nullptr);
    // With the link of scenes cleared, the same call is accepted and the chain runs from b to a to
    // scenes.
    a->setSourceContainer(scenes);
    QVERIFY(b->rootContainer() == scenes);
    QCOMPARE(b->objectClassName(), Value("QLRYscene"));
    QCOMPARE(b->objectClass(), &QLRYscene::staticClassInfo());
    // Scenes is two steps from b, one to a and one more to scenes, so a limit of 2 reaches it and
    // a limit of 1 does not.
    QVERIFY(b->leadsToPlainViewWithin(2));
    QVERIFY(!b->leadsToPlainViewWithin(1));

    // Chains end within MaximumSourceDepth steps.
    auto last = b;
    // b is already two steps from scenes, hence the start at 2. Each pass adds one step, so last
    // ends up exactly MaximumSourceDepth steps away, and one more smart view on top is refused its
    // source.
    for (int i = 2; i < QLRYcustomObjectContainer::MaximumSourceDepth; ++i)
        last = smart(last);
    QVERIFY(last->sourceContainer());
    QVERIFY(!smart(last)->sourceContainer());
    // A refusal partway would have left some view in the chain without a source, and the root
    // would then be that view instead of scenes.
    QVERIFY(last->rootContainer() == scenes);
}

// A smart view whose type was never set answers "all" rather than nothing, so code that combines
// filters always has a mode to work with.
void TestCustomObjectContainer::smartViewTypeDefaultsToAll()
{
    auto smart = QLRYcustomObjectContainer::initWithDocument(nullptr);
    smart->setIsFilterSet(true);
    QCOMPARE(smart->smartViewType(), allSmartViewType);
    smart->setValueForKey(Value(anySmartViewType), QStringLiteral("smartViewType"));
    QCOMPARE(smart->valueForKey(QStringLiteral("smartViewType")), Value("any"));
}

void TestCustomObjectContainer::classFilteringTables()
{
    auto view = QLRYcustomObjectContainer::initWithDocument(nullptr);
    view->setObjectClassName(Value("QLRYscene"));
    QVERIFY(view->classFilteringKeys().contains(QStringLiteral("chapterForScene")));
    // value(0) gives an empty string when there are no operators, so a gap in the table fails the
    // comparison instead of indexing out of range.
    QCOMPARE(view->classFilteringOperatorsForKey(QStringLiteral("chapterForScene")).value(0), QStringLiteral("Is"));

    // A name that matches no class is accepted by the setter. It shows up later as a null class
    // and empty filter tables, which callers have to expect.
    view->setObjectClassName(Value("QLRYnoSuchKind"));
    QVERIFY(!view->objectClass());
    QVERIFY(view->classFilteringKeys().isEmpty());
    QVERIFY(view->classFilteringOperatorsForKey(QStringLiteral("name")).isEmpty());
}

// A filter is complete when key, operator and criteria are all set, and an empty string as
// criteria counts as not set.
void TestCustomObjectContainer::filterCompleteness_data()
{
    QTest::addColumn<Value>("propertyName");
    QTest::addColumn<Value>("op");
    QTest::addColumn<Value>("criteria");
    QTest::addColumn<bool>("complete");
    QTest::newRow("all set") << Value("name") << Value("Starts With") << Value("Ch") << true;
    QTest::newRow("empty criteria") << Value("name") << Value("Is") << Value("") << false;
    QTest::newRow("no operator") << Value("name") << Value() << Value("Ch") << false;
    QTest::newRow("no key") << Value() << Value("Is") << Value("Ch") << false;
}

void TestCustomObjectContainer::filterCompleteness()
{
    QFETCH(Value, propertyName);
    QFETCH(Value, op);
    QFETCH(Value, criteria);
    QFETCH(bool, complete);
    auto filter = std::make_shared<QLRYfilter>();
    QVERIFY(!filter->isComplete());
    QCOMPARE(filter->objectVersion(), 0);
    // The parts are set by key, which also lets a row pass nothing for one of them.
    filter->setValueForKey(propertyName, QStringLiteral("propertyName"));
    filter->setValueForKey(op, QStringLiteral("op"));
    filter->setValueForKey(criteria, QStringLiteral("criteria"));
    QCOMPARE(filter->isComplete(), complete);
}

// The identifier is uppercase hexadecimal in groups of 8, 4, 4, 4 and 12 digits, without braces.
// Repeated reads return the same one, so it is not made anew at each call, and two filters get
// different ones.
void TestCustomObjectContainer::filterIdentifiers()
{
    auto filter = std::make_shared<QLRYfilter>();
    auto other = std::make_shared<QLRYfilter>();
    const QString id = filter->uniqueID();
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}$")).match(id).hasMatch());
    QCOMPARE(filter->uid(), id);
    QCOMPARE(filter->uniqueID(), id);
    QVERIFY(other->uniqueID() != id);

    filter->setPropertyName(Value("name"));
    filter->setOp(Value("Is"));
    filter->setCriteria(Value("Ch"));
    QCOMPARE(filter->description(), QStringLiteral("QLRYfilter(%1): name Is Ch").arg(id));
}

// QTEST_MAIN supplies main(). The include after it brings in the meta-object code, which is needed
// here because the Q_OBJECT class is defined in a .cpp.
QTEST_MAIN(TestCustomObjectContainer)
#include "tst_customobjectcontainer.moc"
