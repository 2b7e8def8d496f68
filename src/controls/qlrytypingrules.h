#pragma once

#include "platform/richtext/attributedstring.h"
#include "platform/richtext/textrange.h"
#include "platform/richtext/textstoragelistener.h"
#include "platform/richtext/textstoragemirror.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

class QTextEdit;

namespace qlry {
class TextStorage;
class UndoManager;
} // namespace qlry

// What typing into a view of a chapter's text does besides putting the characters there, for
// any QTextEdit that shows a storage through a TextStorageMirror (an editor pane, the
// full-screen editor):
//  - Undo. Everything typed, deleted or pasted in the view is undoable through the document's
//    undo manager, one step per word or pause: characters typed one after another (and
//    Backspace over them) join one step until a new word begins, the caret goes elsewhere,
//    another edit of the text comes between, more than a pause passes, the undo manager sealed
//    its steps (the document saved) or endTypingGroup() is called (the view loses the focus).
//    A keystroke that joins the step tells the undo manager, so that the document counts the
//    step once, not each keystroke.
//  - Typed quotes, by "quoteHandling": "Fancy" and "LaTeX" turn straight quotes into opening
//    or closing ones as they are typed (or pasted); "Plain" leaves them. The converted text is
//    what is typed: it is the same undo step as the characters around it, and Undo gives back
//    exactly the text before it.
//  - Annotated text: when an edit of the view replaces characters that carry a link, or brings
//    linked characters in, "QLRYannotationWasDeletedNotification" is posted (no object) after
//    the edit, so that the editors rebuild their chapter's annotation list.
// Characters entered are not counted here: the project document counts every edit of its
// chapters' storages (words, or characters for a goal in pages) from their statistics
// notification, once, whatever made the edit.
class QLRYtypingRules : public QObject, public qlry::TextStorageListener, public qlry::TextStorageMirror::TypingDelegate
{
    Q_OBJECT
public:
    // Typing pauses longer than this start a new undo step.
    static constexpr int PauseMilliseconds = 2000;

    // Gives the view its typing rules; they live as long as the view (or until the mirror is
    // given another delegate). The mirror must outlive the view; the undo manager may go first
    // (typing then registers no undo).
    static QLRYtypingRules *attach(QTextEdit *view, qlry::TextStorageMirror *mirror, qlry::UndoManager *undoManager);
    static QLRYtypingRules *forView(const QTextEdit *view);
    ~QLRYtypingRules() override;

    struct QuoteTexts
    {
        QString singleOpen;
        QString singleClose;
        QString doubleOpen;
        QString doubleClose;
    };
    // The four quote texts of a "quoteHandling" value; nothing for "Plain" or anything else.
    static std::optional<QuoteTexts> quoteTextsForHandling(const QString &handling);
    // The typed-quote rule: each straight quote of the typed text becomes a closing quote after
    // a character that is not white space (unless that character is the double opening quote
    // and the quote a single one, or the single opening quote and the quote a double one), else
    // an opening quote. The preceding character of the first typed character is the one before
    // the edit in the text, if any; of the others, the typed one before it (as typed).
    static QString convertTypedQuotes(const QString &typed, std::optional<QChar> preceding, const QuoteTexts &quotes);

    // The next edit starts a new undo step.
    void endTypingGroup();

    QTextEdit *view() const { return m_view; }

    // qlry::TextStorageMirror::TypingDelegate
    QString willStoreTyping(qlry::TextStorage &storage, qlry::TextRange replaced, const QString &typed) override;
    void didStoreTyping(qlry::TextStorage &storage, qlry::TextRange replaced, const QString &stored) override;
    // qlry::TextStorageListener: edits the view did not make end the typing step.
    void textStorageDidProcessEditing(qlry::TextStorage &storage, const qlry::TextStorageEdit &edit) override;
    void textStorageWillBeDestroyed(qlry::TextStorage &storage) override;

signals:
    // After an edit of the view that touched annotated (linked) text.
    void annotatedTextChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Run;
    QLRYtypingRules(QTextEdit *view, qlry::TextStorageMirror *mirror, qlry::UndoManager *undoManager);
    void listenTo(qlry::TextStorage &storage);
    bool extendRun(qlry::TextRange replaced, const QString &stored);
    void startRun(qlry::TextStorage &storage, qlry::TextRange replaced, const QString &stored);
    static void undoRun(const std::shared_ptr<Run> &run, const QPointer<QTextEdit> &view,
                        const QPointer<qlry::UndoManager> &undo);

    QPointer<QTextEdit> m_view;
    qlry::TextStorageMirror *m_mirror = nullptr;
    QPointer<qlry::UndoManager> m_undoManager;
    qlry::TextStorage *m_listened = nullptr;
    std::shared_ptr<Run> m_run;
    QElapsedTimer m_lastEdit;
    // Set between willStoreTyping and didStoreTyping: the storage edit is the view's own.
    bool m_storing = false;
    qlry::AttributedString m_replacedText;
    bool m_touchedLinks = false;
};
