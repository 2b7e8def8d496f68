#pragma once

#include "controls/commandtarget.h"

#include "model/textutilities/qlrypasteandcount.h"

#include "platform/richtext/textrange.h"

#include <QObject>
#include <QPointer>
#include <QTextEdit>

#include <memory>

class ZWWordCountingTextStorage;

namespace qlry {
class TextStorageMirror;
class UndoManager;
} // namespace qlry

// The text commands of one view of a chapter's text (a QTextEdit that shows the chapter's
// storage through a mirror): quote conversion of the selection both ways, cliché highlighting,
// text status marks, paste and count, upper, lower and title case. Each command edits the
// storage as one undo step of the document's undo manager, so every other view of the chapter
// follows and Undo gives back exactly the text before it.
//
// It is the view's command target: while the view has the focus, the menus' text commands
// reach it first (and the standard edit commands go on to the view itself). Cliché highlights
// are the view's own extra selections: drawn in this view only, never stored.
class QLRYtextUtilitiesController : public QObject, public qlry::CommandTarget
{
    Q_OBJECT
public:
    // Gives the view its text commands; the controller lives as long as the view. The mirror
    // must outlive the view; the undo manager may go first (commands then register no undo).
    static QLRYtextUtilitiesController *attach(QTextEdit *view, qlry::TextStorageMirror *mirror,
                                               qlry::UndoManager *undoManager);
    // The controller attached to the view, if any.
    static QLRYtextUtilitiesController *forView(const QTextEdit *view);

    QTextEdit *view() const { return m_view; }
    // The chapter text the view shows now; nothing while the mirror is detached.
    std::shared_ptr<ZWWordCountingTextStorage> storage() const;
    qlry::TextRange selectedRange() const;

    // The commands on the view's selection. Each answers whether the text changed.
    bool convertToSmartQuotes();
    bool convertToStraightQuotes();
    bool convertToUppercase();
    bool convertToLowercase();
    bool convertToTitlecase();
    // Marks the selection with the status, or clears its mark for "None", "No Value" or "".
    bool setTextStatus(const QString &status);
    // Pastes the clipboard's text over the selection; nothing while the goal is in minutes.
    // The amount reaches the progress meter through the edit itself, once.
    QLRYpasteAndCount::Result pasteAndCountInSessionProgress();

    // Cliché highlighting: the menu item toggles it.
    void findCliches();
    void highlightCliches();
    void unhighlight();
    bool isHighlighted() const;

    bool validateCommand(const QString &id, qlry::CommandState &state) override;
    bool performCommand(const QString &id) override;
    bool performCommandWithArgument(const QString &id, const QVariant &argument) override;

    // The colour of cliché highlights.
    static QColor highlightColor();

private:
    QLRYtextUtilitiesController(QTextEdit *view, qlry::TextStorageMirror *mirror, qlry::UndoManager *undoManager);
    bool isEditable() const;
    bool hasSelection() const;
    void select(qlry::TextRange range);
    template<typename Convert>
    bool convertSelection(Convert convert);

    QPointer<QTextEdit> m_view;
    qlry::TextStorageMirror *m_mirror = nullptr;
    QPointer<qlry::UndoManager> m_undoManager;
    // The text the highlights were made for; they go when the view shows another one.
    std::weak_ptr<ZWWordCountingTextStorage> m_highlightedText;
    bool m_highlighted = false;
};
