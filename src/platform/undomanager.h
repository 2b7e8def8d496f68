#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAction;

namespace qlry {

// Undo and redo stacks of action groups. Everything registered in one turn of the event loop
// forms one group (closed when control returns to the loop), unless groups are opened
// explicitly. Actions registered while undoing become the redo group, and while redoing the
// undo group, so an action that registers its own inverse gives undo and redo for free.
class UndoManager : public QObject
{
    Q_OBJECT
public:
    explicit UndoManager(QObject *parent = nullptr);
    ~UndoManager() override;

    // target is kept alive by the action and names it for removeAllActionsWithTarget.
    void registerUndoWithTarget(std::shared_ptr<void> target, std::function<void()> action);
    void registerUndo(std::function<void()> action) { registerUndoWithTarget(nullptr, std::move(action)); }

    void setActionName(const QString &name);
    QString undoActionName() const;
    QString redoActionName() const;
    // "Undo Edit", or "Undo" without a name; the same for redo.
    QString undoMenuItemTitle() const;
    QString redoMenuItemTitle() const;

    bool canUndo() const;
    bool canRedo() const;
    void undo();
    void redo();
    bool isUndoing() const { return m_state == State::Undoing; }
    bool isRedoing() const { return m_state == State::Redoing; }

    void beginUndoGrouping();
    void endUndoGrouping();
    int groupingLevel() const { return m_level; }
    bool groupsByEvent() const { return m_groupsByEvent; }
    void setGroupsByEvent(bool on) { m_groupsByEvent = on; }
    // Closes the group opened for the current event, as returning to the event loop would.
    void closeEventGroup();
    // Whether new (not undo or redo) actions wait in a group still open: a change to come.
    bool hasPendingGroup() const;
    // Whether an edit may still become part of the last undo step (or the open one) holding an
    // action of the target, as typing joins the word being typed: not once the step is sealed.
    bool canJoinGroupWithTarget(const void *target) const;
    // An edit was made part of such a step instead of one of its own: editJoinedGroup is
    // emitted when it could.
    void noteEditJoinedGroupWithTarget(const void *target);
    // Closes the event's group and seals every step there is: later edits start steps of their
    // own (a save point stays one step away).
    void sealGroups();

    void disableUndoRegistration() { ++m_disabled; }
    void enableUndoRegistration();
    bool isUndoRegistrationEnabled() const { return m_disabled == 0; }

    void removeAllActions();
    void removeAllActionsWithTarget(const void *target);

    int undoCount() const { return int(m_undoStack.size()); }
    int redoCount() const { return int(m_redoStack.size()); }

    // Actions for an Edit menu that follow this manager's state and titles.
    QAction *createUndoAction(QObject *parent);
    QAction *createRedoAction(QObject *parent);

signals:
    // A group of new (not undo or redo) actions was closed: the document has one more change.
    void groupClosed();
    void didUndo();
    void didRedo();
    // An edit belongs to an existing step (noteEditJoinedGroupWithTarget): no change of its own.
    void editJoinedGroup();
    // Anything about the stacks or names changed.
    void changed();

private:
    enum class State { Normal, Undoing, Redoing };
    struct Action
    {
        std::shared_ptr<void> target;
        std::function<void()> function;
    };
    struct Group
    {
        QString actionName;
        std::vector<Action> actions;
    };
    void run(std::vector<Group> &from, State state);

    std::vector<Group> m_undoStack;
    std::vector<Group> m_redoStack;
    std::optional<Group> m_open;
    int m_level = 0;
    // Undo groups below this index, and the open one when not joinable, are sealed.
    std::size_t m_sealed = 0;
    bool m_openJoinable = false;
    bool m_eventGroupOpen = false;
    bool m_groupsByEvent = true;
    int m_disabled = 0;
    State m_state = State::Normal;
};

} // namespace qlry
