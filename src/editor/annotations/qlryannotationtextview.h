#pragma once

#include "platform/richtext/textrange.h"

#include <QPointer>
#include <QTextEdit>

#include <memory>

namespace qlry {
class TextStorage;
class TextStorageMirror;
class UndoManager;
} // namespace qlry

// A pane of chapter text whose clipboard carries the annotations: Copy, Cut and dragging put
// the selection on the clipboard as annotated text (QLRYannotatedTextPasteboard) beside its
// plain characters; pasting or dropping annotated text puts its characters and attributes into
// the chapter as one undo step of the given undo manager, with new annotation objects. Straight
// quotes in it become typographic by "quoteHandling", as typed ones do, each keeping its
// attributes. Other clipboard contents are pasted as a QTextEdit does.
class QLRYannotationTextView : public QTextEdit
{
    Q_OBJECT
public:
    explicit QLRYannotationTextView(QWidget *parent = nullptr);

    // Shows the mirror's document; the mirror must outlive the view or be given up first
    // (nullptr).
    void setTextStorageMirror(qlry::TextStorageMirror *mirror);
    qlry::TextStorageMirror *textStorageMirror() const { return m_mirror; }
    void setUndoManager(qlry::UndoManager *undoManager);

    // The chapter text shown now; nothing while the mirror is detached.
    std::shared_ptr<qlry::TextStorage> storage() const;
    qlry::TextRange selectedRange() const;

signals:
    // Annotated text was pasted over a range of the chapter; the range it covers now.
    void annotatedTextPasted(qlry::TextRange range);

protected:
    QMimeData *createMimeDataFromSelection() const override;
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    bool pasteAnnotatedText(const QMimeData *source);

    qlry::TextStorageMirror *m_mirror = nullptr;
    QPointer<qlry::UndoManager> m_undoManager;
};
