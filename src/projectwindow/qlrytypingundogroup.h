#pragma once

#include "document/document.h"

#include "platform/object.h"
#include "platform/value.h"

#include <QObject>
#include <QPointer>
#include <QString>

class QLineEdit;

// Typing goes into the item at every keystroke, so that the document is edited from the first
// one and nothing waits in a control. One undo step still covers one visit of a field: the
// first write of a visit is registered as usual ("Edit"), later ones register nothing, so undo
// brings back the value from before the visit and redo the last one typed. A visit ends when
// the field gains or loses the focus, when another field or item is written, and when the
// document saves (its undo actions are gone), undoes or redoes.
class QLRYtypingUndoGroup : public QObject
{
    Q_OBJECT
public:
    explicit QLRYtypingUndoGroup(QObject *parent = nullptr);

    void setDocument(qlry::Document *document);
    qlry::Document *document() const { return m_document; }

    // Focus moving into or out of the field ends its visit. Its Undo and Redo keys go to the
    // window's Undo and Redo (the document's steps).
    void watchField(QObject *field);
    // Sets the value through the item's setValueForKey, as one keystroke of the field's visit.
    // Answers false when the item refused it (logged).
    bool write(const qlry::ObjectRef &item, const QString &key, const qlry::Value &value, const QObject *field);
    // The field's text, just edited, for the key: written when it differs from the item's. A
    // text the item refuses (a chapter name with a slash) never gets in: the field goes back to
    // the item's text and the writer is told why.
    void writeText(const qlry::ObjectRef &item, const QString &key, QLineEdit *field);
    // Shows the item's text for the key unless the field already does, keeping the cursor.
    static void showText(QLineEdit *field, const QString &text);
    void endVisit();
    // True while write is setting a value: observers of the item can tell their own edit.
    bool isWriting() const { return m_writing > 0; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<qlry::Document> m_document;
    const QObject *m_field = nullptr;
    std::weak_ptr<qlry::Object> m_item;
    QString m_key;
    bool m_open = false;
    int m_writing = 0;
};
