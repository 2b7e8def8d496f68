#pragma once

// What the shown test windows of the editor share: the window's own Undo and Redo, and the
// commands bound to shortcuts as a window's menus bind them; a click on a character.

#include "controls/commandnames.h"
#include "controls/commandrouter.h"
#include "controls/commandtarget.h"

#include "platform/undomanager.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeySequence>
#include <QList>
#include <QStringList>
#include <QTest>
#include <QTextCursor>
#include <QTextEdit>
#include <QWidget>

#include <utility>

namespace editortest {

// The window's Undo and Redo, as the application's document commands give them.
class UndoTarget : public qlry::CommandTarget
{
public:
    explicit UndoTarget(qlry::UndoManager *undo) : m_undo(undo) {}
    bool validateCommand(const QString &id, qlry::CommandState &state) override
    {
        if (id == qlry::Commands::Undo)
            state.enabled = m_undo->canUndo();
        else if (id == qlry::Commands::Redo)
            state.enabled = m_undo->canRedo();
        else
            return false;
        return true;
    }
    bool performCommand(const QString &id) override
    {
        if (id == qlry::Commands::Undo)
            m_undo->undo();
        else
            m_undo->redo();
        return true;
    }

private:
    qlry::UndoManager *m_undo;
};

// Binds the commands to Ctrl+F1, Ctrl+F2, … in their order, and Undo and Redo to their keys,
// as actions of the window; answers the actions of the commands, in the same order.
inline QList<QAction *> bindCommandShortcuts(QWidget &window, const QStringList &ids)
{
    qlry::CommandRouter &router = qlry::CommandRouter::instance();
    QList<QAction *> actions;
    for (int i = 0; i < ids.size(); ++i) {
        auto *action = new QAction(ids.at(i), &window);
        action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_F1 + i)));
        router.bindAction(action, ids.at(i));
        window.addAction(action);
        actions.append(action);
    }
    for (const auto &[id, key] : {std::pair{qlry::Commands::Undo, QKeySequence::Undo},
                                  std::pair{qlry::Commands::Redo, QKeySequence::Redo}}) {
        auto *action = new QAction(id, &window);
        action->setShortcuts(key);
        router.bindAction(action, id);
        window.addAction(action);
    }
    return actions;
}

// Clicks the middle of the character at the index, as a writer puts the insertion point there.
inline void clickCharacter(QTextEdit *pane, int index)
{
    QTextCursor c(pane->document());
    c.setPosition(index);
    const QRect left = pane->cursorRect(c);
    c.setPosition(index + 1);
    const QRect right = pane->cursorRect(c);
    QTest::mouseClick(pane->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint((left.center().x() + right.center().x()) / 2, left.center().y()));
    QCoreApplication::processEvents();
}

} // namespace editortest
