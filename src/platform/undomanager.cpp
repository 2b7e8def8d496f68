/*
 * Collects undo closures into groups and replays them in reverse order to undo or redo. A
 * registration lands in the open group, and closing the outermost level moves that group to the
 * undo stack, or to the redo stack while an undo runs. The replay itself happens inside a group,
 * so inverses registered by the replayed closures take the same path. m_level counts the nesting,
 * m_state picks the stack, and m_sealed is the number of oldest undo steps that later edits may
 * not join.
 */
#include "platform/undomanager.h"

#include "platform/programmingerror.h"

#include <QAction>
#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>

namespace qlry {

UndoManager::UndoManager(QObject *parent) : QObject(parent) {}

UndoManager::~UndoManager() = default;

void UndoManager::registerUndoWithTarget(std::shared_ptr<void> target, std::function<void()> action)
{
    // Tested first, so a registration that is switched off opens no group, throws nothing and
    // leaves the redo stack alone.
    if (m_disabled > 0)
        return;
    if (m_level == 0) {
        if (!m_groupsByEvent)
            throw ProgrammingError(ProgrammingError::InternalInconsistency,
                                   QStringLiteral("registerUndo: must begin a group before registering undo"));
        beginUndoGrouping();
        m_eventGroupOpen = true;
        // Queued, so it runs once control is back in the event loop and the turn's other
        // registrations have joined the group. By then undo() or sealGroups() may have closed the
        // group, which closeEventGroup() checks for.
        QMetaObject::invokeMethod(this, &UndoManager::closeEventGroup, Qt::QueuedConnection);
    }
    m_open->actions.push_back({std::move(target), std::move(action)});
    // A new edit makes the undone steps unreachable. While redoing they must stay: after three
    // undos, the first redo registers its inverses here and two groups still wait.
    if (m_state == State::Normal)
        m_redoStack.clear();
    emit changed();
}

void UndoManager::closeEventGroup()
{
    // With an explicit group nested in the event's group the level is 2, and nothing is closed.
    if (m_eventGroupOpen && m_level == 1)
        endUndoGrouping();
}

bool UndoManager::hasPendingGroup() const
{
    return m_open && m_state == State::Normal && !m_open->actions.empty();
}

bool UndoManager::canJoinGroupWithTarget(const void *target) const
{
    if (!target || m_state != State::Normal)
        return false;
    auto holds = [target](const Group &group) {
        return std::any_of(group.actions.begin(), group.actions.end(),
                           [target](const Action &a) { return a.target.get() == target; });
    };
    // The top step counts only above the sealed mark: with three steps and m_sealed at 3 it cannot
    // be joined, but a fourth step pushed later can, if it holds the target.
    return (m_open && m_openJoinable && holds(*m_open))
           || (m_undoStack.size() > m_sealed && holds(m_undoStack.back()));
}

void UndoManager::noteEditJoinedGroupWithTarget(const void *target)
{
    if (canJoinGroupWithTarget(target))
        emit editJoinedGroup();
}

void UndoManager::sealGroups()
{
    // Closing comes first so that the event's step is on the stack when its size becomes the mark.
    // An explicit group still open is not on the stack yet; clearing m_openJoinable makes
    // endUndoGrouping() seal it.
    closeEventGroup();
    m_openJoinable = false;
    m_sealed = m_undoStack.size();
}

void UndoManager::beginUndoGrouping()
{
    // Nested levels add to the outermost group and make no steps of their own.
    if (m_level++ == 0) {
        m_open = Group{};
        m_openJoinable = true;
    }
}

void UndoManager::endUndoGrouping()
{
    if (m_level == 0)
        throw ProgrammingError(ProgrammingError::InternalInconsistency,
                               QStringLiteral("endUndoGrouping called with no matching begin"));
    if (--m_level > 0)
        return;
    m_eventGroupOpen = false;
    // Moved out and reset before the signals go out, so slots find no open group. An empty group
    // ends here without a step or a signal.
    Group group = std::move(*m_open);
    m_open.reset();
    if (group.actions.empty())
        return;
    if (m_state == State::Undoing) {
        m_redoStack.push_back(std::move(group));
    } else {
        m_undoStack.push_back(std::move(group));
        if (!m_openJoinable)
            m_sealed = m_undoStack.size();
        if (m_state == State::Normal)
            emit groupClosed();
    }
    emit changed();
}

void UndoManager::enableUndoRegistration()
{
    if (m_disabled == 0)
        throw ProgrammingError(ProgrammingError::InternalInconsistency,
                               QStringLiteral("enableUndoRegistration may only be invoked after disable"));
    --m_disabled;
}

void UndoManager::setActionName(const QString &name)
{
    // An open group takes the name, even before it holds an action; otherwise the newest undo step
    // does.
    if (m_open)
        m_open->actionName = name;
    else if (m_state == State::Normal && !m_undoStack.empty())
        m_undoStack.back().actionName = name;
    emit changed();
}

QString UndoManager::undoActionName() const
{
    if (m_open && m_state == State::Normal && !m_open->actions.empty())
        return m_open->actionName;
    return m_undoStack.empty() ? QString() : m_undoStack.back().actionName;
}

QString UndoManager::redoActionName() const
{
    return m_redoStack.empty() ? QString() : m_redoStack.back().actionName;
}

static QString menuTitle(const char *verb, const QString &name)
{
    const QString v = QCoreApplication::translate("Quillory", verb);
    // Both arguments are filled in at once, so a "%1" inside a name stays as it is.
    return name.isEmpty() ? v : QStringLiteral("%1 %2").arg(v, name);
}

QString UndoManager::undoMenuItemTitle() const
{
    return menuTitle("Undo", undoActionName());
}

QString UndoManager::redoMenuItemTitle() const
{
    return menuTitle("Redo", redoActionName());
}

bool UndoManager::canUndo() const
{
    return !m_undoStack.empty() || (m_open && m_state == State::Normal && !m_open->actions.empty());
}

bool UndoManager::canRedo() const
{
    return !m_redoStack.empty();
}

void UndoManager::run(std::vector<Group> &from, State state)
{
    // The caller makes sure that the stack is not empty. The group is moved out first, because its
    // closures may change the stacks while they run.
    Group group = std::move(from.back());
    from.pop_back();
    // A mark above the stack's size would seal steps yet to come: with two steps left and the mark
    // still at 3, the next step would fail the test 3 > 3.
    m_sealed = std::min(m_sealed, m_undoStack.size());
    // Resets the state on return and on a throw alike, but only after endUndoGrouping() has used
    // it to choose the stack.
    struct Restore
    {
        UndoManager *m;
        ~Restore() { m->m_state = State::Normal; }
    } restore{this};
    m_state = state;
    beginUndoGrouping();
    m_open->actionName = group.actionName;
    try {
        // Newest first, since each later edit was made on the result of the earlier ones.
        for (auto it = group.actions.rbegin(); it != group.actions.rend(); ++it)
            it->function();
    } catch (...) {
        // Without this the level would stay raised and the next undo() would throw. Inverses
        // registered before the failure are kept as a step.
        endUndoGrouping();
        throw;
    }
    endUndoGrouping();
}

void UndoManager::undo()
{
    closeEventGroup();
    if (m_level > 0)
        throw ProgrammingError(ProgrammingError::InternalInconsistency,
                               QStringLiteral("undo was called with too many nested undo groups"));
    if (m_undoStack.empty())
        return;
    run(m_undoStack, State::Undoing);
    emit didUndo();
    // endUndoGrouping() signals while m_state is still Undoing, and not at all if no inverse was
    // registered, so listeners need this one too.
    emit changed();
}

void UndoManager::redo()
{
    closeEventGroup();
    if (m_level > 0)
        throw ProgrammingError(ProgrammingError::InternalInconsistency,
                               QStringLiteral("redo was called with too many nested undo groups"));
    if (m_redoStack.empty())
        return;
    run(m_redoStack, State::Redoing);
    emit didRedo();
    emit changed();
}

void UndoManager::removeAllActions()
{
    m_sealed = 0;
    m_undoStack.clear();
    m_redoStack.clear();
    // The group is emptied but stays open, so that its matching end still finds it.
    if (m_open)
        m_open->actions.clear();
    emit changed();
}

void UndoManager::removeAllActionsWithTarget(const void *target)
{
    auto strip = [target](std::vector<Group> &stack) {
        for (Group &g : stack)
            std::erase_if(g.actions, [target](const Action &a) { return a.target.get() == target; });
        // Emptied groups have to go, because canUndo() and canRedo() take a group on the stack as
        // something to run.
        std::erase_if(stack, [](const Group &g) { return g.actions.empty(); });
    };
    strip(m_undoStack);
    strip(m_redoStack);
    m_sealed = std::min(m_sealed, m_undoStack.size());
    if (m_open)
        std::erase_if(m_open->actions, [target](const Action &a) { return a.target.get() == target; });
    emit changed();
}

QAction *UndoManager::createUndoAction(QObject *parent)
{
    auto *action = new QAction(undoMenuItemTitle(), parent);
    auto update = [this, action] {
        action->setText(undoMenuItemTitle());
        action->setEnabled(canUndo());
    };
    update();
    // With the action as context the connection ends when the action is destroyed, and the closure
    // never uses a dead pointer.
    connect(this, &UndoManager::changed, action, update);
    connect(action, &QAction::triggered, this, &UndoManager::undo);
    return action;
}

QAction *UndoManager::createRedoAction(QObject *parent)
{
    auto *action = new QAction(redoMenuItemTitle(), parent);
    auto update = [this, action] {
        action->setText(redoMenuItemTitle());
        action->setEnabled(canRedo());
    };
    update();
    connect(this, &UndoManager::changed, action, update);
    connect(action, &QAction::triggered, this, &UndoManager::redo);
    return action;
}

} // namespace qlry
