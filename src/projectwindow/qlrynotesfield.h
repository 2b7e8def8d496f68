#pragma once

#include "platform/object.h"
#include "platform/richtext/textstoragelistener.h"

#include <QObject>
#include <QPointer>

#include <memory>

class QTextEdit;
class QLRYtypingUndoGroup;

namespace qlry {
class TextStorage;
class TextStorageMirror;
} // namespace qlry

// The notes of one item in a text view. The view shows a mirror of a storage of the notes'
// own; every edit of that storage is written to the item's "notes" at once, as the view's
// typing (one undo step per visit). Notes that are there but cannot be read are shown as such
// and never written over. Changes made elsewhere (an undo, another window) show anew.
class QLRYnotesField : public QObject, public qlry::TextStorageListener
{
    Q_OBJECT
public:
    QLRYnotesField(QTextEdit *view, QLRYtypingUndoGroup *undo, QObject *parent = nullptr);
    ~QLRYnotesField() override;

    // Shows the item's notes; nothing shows none and cannot be typed into.
    void setItem(const qlry::ObjectRef &item);
    qlry::ObjectRef item() const { return m_item; }
    // The item's notes changed: shows them anew unless the change is this field's own.
    void itemNotesChanged();
    bool isUnreadable() const { return m_unreadable; }
    int length() const;
    qlry::TextStorage &storage() const { return *m_storage; }

    void textStorageDidProcessEditing(qlry::TextStorage &storage, const qlry::TextStorageEdit &edit) override;

private:
    void load();
    void write();

    QPointer<QTextEdit> m_view;
    QLRYtypingUndoGroup *m_undo;
    std::shared_ptr<qlry::TextStorage> m_storage;
    std::unique_ptr<qlry::TextStorageMirror> m_mirror;
    qlry::ObjectRef m_item;
    bool m_loading = false;
    bool m_unreadable = false;
};
