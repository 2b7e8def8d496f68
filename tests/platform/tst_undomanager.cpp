/*
 * Checks undo and redo through a small value holder whose setter registers its own inverse.
 * Registrations collect in an open group that is closed explicitly, by the event loop or by undo
 * itself, and undo then reverts a whole group. Because undoing calls the same setter again, the
 * registration made meanwhile becomes the redo step. Names, signals and menu actions are checked
 * along the same path.
 */
#include "platform/undomanager.h"

#include <QAction>
#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

using namespace qlry;

namespace {

// A value whose setter registers its own inverse, as model setters do through the views.
struct Counter
{
    UndoManager *undo;
    int value = 0;
    void set(int v, const QString &name = QStringLiteral("Edit"))
    {
        const int old = value;
        // The old value is captured by copy before it is overwritten. When the closure runs, it
        // calls set again and so registers the way back, which is how redo comes about. It holds a
        // bare pointer to the counter and must not run after the counter is gone.
        undo->registerUndo([this, old, name] { set(old, name); });
        // While undoing, the name is left alone, as the manager itself carries it over to the redo
        // group.
        if (!undo->isUndoing())
            undo->setActionName(name);
        value = v;
    }
};

} // namespace

class TestUndoManager : public QObject
{
    Q_OBJECT
private slots:
    void undoRedoSymmetry();
    void oneGroupPerEventLoopTurn();
    void newActionClearsRedo();
    void actionNamesAndTitles();
    void changeSignals();
    void removeAll();
    void disabledRegistration();
    void qtActionsFollowState();
};

void TestUndoManager::undoRedoSymmetry()
{
    UndoManager um;
    Counter c{&um};
    c.set(1);
    // Ends the group by hand. Without it both sets would fall into one group, and a single undo
    // would go from 2 straight to 0.
    um.closeEventGroup();
    c.set(2);
    um.closeEventGroup();
    QCOMPARE(um.undoCount(), 2);

    um.undo();
    QCOMPARE(c.value, 1);
    um.undo();
    QCOMPARE(c.value, 0);
    QVERIFY(!um.canUndo());
    QCOMPARE(um.redoCount(), 2);

    um.redo();
    QCOMPARE(c.value, 1);
    um.redo();
    QCOMPARE(c.value, 2);
    QVERIFY(!um.canRedo());
    um.undo();
    QCOMPARE(c.value, 1);
}

void TestUndoManager::oneGroupPerEventLoopTurn()
{
    UndoManager um;
    Counter a{&um}, b{&um};
    a.set(1);
    b.set(5);
    // The first registration opened the group implicitly, and the second counter joined it because
    // both use the same manager.
    QCOMPARE(um.groupingLevel(), 1);
    QCoreApplication::processEvents(); // returning to the loop closes the group
    QCOMPARE(um.groupingLevel(), 0);
    QCOMPARE(um.undoCount(), 1);
    um.undo();
    QCOMPARE(a.value, 0);
    QCOMPARE(b.value, 0);

    // Undo while the event's group is still open closes it first.
    a.set(3);
    um.undo();
    QCOMPARE(a.value, 0);
}

void TestUndoManager::newActionClearsRedo()
{
    UndoManager um;
    Counter c{&um};
    c.set(1);
    um.undo();
    QVERIFY(um.canRedo());
    // A fresh change outside undo makes the undone step obsolete, so the redo stack is emptied.
    c.set(7);
    QVERIFY(!um.canRedo());
}

void TestUndoManager::actionNamesAndTitles()
{
    UndoManager um;
    Counter c{&um};
    QCOMPARE(um.undoMenuItemTitle(), QStringLiteral("Undo"));
    c.set(1, QStringLiteral("Insert Chapters"));
    QCOMPARE(um.undoMenuItemTitle(), QStringLiteral("Undo Insert Chapters"));
    um.undo();
    // The redo group keeps the name of the group that was undone.
    QCOMPARE(um.redoMenuItemTitle(), QStringLiteral("Redo Insert Chapters"));
    um.redo();
    QCOMPARE(um.undoActionName(), QStringLiteral("Insert Chapters"));
}

void TestUndoManager::changeSignals()
{
    UndoManager um;
    QSignalSpy closed(&um, &UndoManager::groupClosed);
    QSignalSpy undone(&um, &UndoManager::didUndo);
    QSignalSpy redone(&um, &UndoManager::didRedo);
    Counter c{&um};
    c.set(1);
    c.set(2);
    um.closeEventGroup();
    // Two registrations in one group give one signal, not two.
    QCOMPARE(closed.count(), 1);
    um.undo();
    um.redo();
    // Undo and redo groups are not new changes.
    QCOMPARE(closed.count(), 1);
    QCOMPARE(undone.count(), 1);
    QCOMPARE(redone.count(), 1);

    // An empty group is dropped and does not count.
    um.beginUndoGrouping();
    um.endUndoGrouping();
    QCOMPARE(closed.count(), 1);
}

void TestUndoManager::removeAll()
{
    UndoManager um;
    Counter c{&um};
    auto target = std::make_shared<int>(0);
    c.set(1);
    um.registerUndoWithTarget(target, [] {});
    um.closeEventGroup();
    // Takes just the target's action out of the group. The counter's action is still in it, so the
    // group survives and the count stays 1.
    um.removeAllActionsWithTarget(target.get());
    QCOMPARE(um.undoCount(), 1);
    um.removeAllActions();
    QVERIFY(!um.canUndo());
    QVERIFY(!um.canRedo());
}

void TestUndoManager::disabledRegistration()
{
    UndoManager um;
    Counter c{&um};
    um.disableUndoRegistration();
    c.set(4);
    um.enableUndoRegistration();
    QVERIFY(!um.canUndo());
}

void TestUndoManager::qtActionsFollowState()
{
    UndoManager um;
    QObject owner;
    QAction *undo = um.createUndoAction(&owner);
    QAction *redo = um.createRedoAction(&owner);
    QVERIFY(!undo->isEnabled());
    Counter c{&um};
    c.set(9, QStringLiteral("Edit"));
    // The event loop has not run, so the group is still open, yet the action must already be
    // enabled and named.
    QVERIFY(undo->isEnabled());
    QCOMPARE(undo->text(), QStringLiteral("Undo Edit"));
    undo->trigger();
    QCOMPARE(c.value, 0);
    QVERIFY(redo->isEnabled());
    QCOMPARE(redo->text(), QStringLiteral("Redo Edit"));
}

// QAction needs more than a core application, so this uses the full main macro.
QTEST_MAIN(TestUndoManager)
#include "tst_undomanager.moc"
