/*
 * Writes typed text into items and groups the keystrokes of one visit to a field into one undo
 * step. writeText filters out unchanged and refused text and passes the rest to write, which
 * compares field, key and item with the remembered ones to see whether the visit goes on. Focus
 * changes, saving, undo and redo all lead to endVisit, after which the next write registers an
 * undo action again.
 */
#include "projectwindow/qlrytypingundogroup.h"

#include "controls/undokeystowindow.h"

#include "model/items/qlrybasemodel.h"

#include "platform/alertpresenter.h"
#include "platform/log.h"
#include "platform/programmingerror.h"
#include "platform/undomanager.h"

#include <QEvent>
#include <QWidget>
#include <QLineEdit>

QLRYtypingUndoGroup::QLRYtypingUndoGroup(QObject *parent) : QObject(parent) {}

void QLRYtypingUndoGroup::setDocument(qlry::Document *document)
{
    if (m_document == document)
        return;
    if (m_document) {
        // Signals of the previous document must no longer end visits in the new one. If that
        // document is already destroyed, the QPointer is null and there is nothing to disconnect.
        disconnect(m_document, nullptr, this, nullptr);
        disconnect(m_document->undoManager(), nullptr, this, nullptr);
    }
    m_document = document;
    endVisit();
    if (!m_document)
        return;
    connect(m_document, &qlry::Document::didSave, this, &QLRYtypingUndoGroup::endVisit);
    // A document that becomes unedited needs its next keystroke to register again, or it would be
    // changed with no step to undo.
    connect(m_document, &qlry::Document::editedChanged, this, [this](bool edited) {
        if (!edited)
            endVisit();
    });
    connect(m_document->undoManager(), &qlry::UndoManager::didUndo, this, &QLRYtypingUndoGroup::endVisit);
    connect(m_document->undoManager(), &qlry::UndoManager::didRedo, this, &QLRYtypingUndoGroup::endVisit);
}

void QLRYtypingUndoGroup::watchField(QObject *field)
{
    if (!field)
        return;
    field->installEventFilter(this);
    // The field's own undo would take back keystrokes behind the document's steps (across a
    // save, too); Undo and Redo are the window's, one step per visit.
    if (auto *widget = qobject_cast<QWidget *>(field))
        qlry::UndoKeysToWindow::install(widget);
}

bool QLRYtypingUndoGroup::eventFilter(QObject *watched, QEvent *event)
{
    // Only the field of the open visit matters here; focus moving among other watched fields
    // leaves the visit alone.
    if ((event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) && watched == m_field)
        endVisit();
    return QObject::eventFilter(watched, event);
}

void QLRYtypingUndoGroup::endVisit()
{
    m_open = false;
    m_field = nullptr;
    m_item.reset();
    m_key.clear();
}

bool QLRYtypingUndoGroup::write(const qlry::ObjectRef &item, const QString &key, const qlry::Value &value,
                                const QObject *field)
{
    if (!item)
        return false;
    // The item is held weakly: once it is gone, lock() gives null, which cannot equal the item
    // passed in. The field pointer is only compared, so it may outlive its field.
    const bool sameVisit = m_open && field == m_field && m_key == key && m_item.lock() == item;
    qlry::UndoManager *undo = m_document ? m_document->undoManager() : nullptr;
    // A later keystroke of the visit adds nothing to undo; the document is edited already.
    const bool quiet = sameVisit && undo && m_document->isDocumentEdited();
    // Typing "abc" in one visit registers an action for "a" and none for "b" and "c", so one undo
    // goes back to the text before "a".
    if (quiet)
        undo->disableUndoRegistration();
    ++m_writing;
    bool written = true;
    // The refusal is caught here so that the count and the undo registration are put back below;
    // each disable needs its enable.
    try {
        item->setValueForKey(value, key);
    } catch (const qlry::ProgrammingError &error) {
        qlry::systemLog(error.reason());
        written = false;
    }
    --m_writing;
    if (quiet)
        undo->enableUndoRegistration();
    if (!sameVisit) {
        m_open = true;
        m_field = field;
        m_item = item;
        m_key = key;
    }
    return written;
}

void QLRYtypingUndoGroup::writeText(const qlry::ObjectRef &item, const QString &key, QLineEdit *field)
{
    if (!item || !field || !item->respondsToKey(key))
        return;
    const qlry::Value stored = item->valueForKey(key);
    const QString text = field->text();
    // A stored value that is not a string counts as empty, so an empty field does not replace a
    // missing value with an empty string.
    if (stored.isString() ? stored.toString() == text : text.isEmpty())
        return;
    // An item that is not a QLRYbaseModel has no check to pass and is written directly.
    const auto model = std::dynamic_pointer_cast<QLRYbaseModel>(item);
    if (const qlry::Result<void> valid = model ? model->validateValueForKey(qlry::Value(text), key)
                                               : qlry::Result<void>::success();
        !valid) {
        // The field goes back to the stored text before the alert opens. Nothing has been written,
        // so there is no step to undo.
        showText(field, stored.isString() ? stored.toString() : QString());
        qlry::presentAlert(QStringLiteral("Alert"), valid.error().description, QStringLiteral("OK"));
        return;
    }
    write(item, key, qlry::Value(text), field);
}

void QLRYtypingUndoGroup::showText(QLineEdit *field, const QString &text)
{
    if (!field || field->text() == text)
        return;
    const int cursor = field->cursorPosition();
    // setText moves the cursor to the end, so it is put back, within the new length: from position
    // 8 in a text now 5 long it goes to 5.
    field->setText(text);
    field->setCursorPosition(qMin(cursor, int(text.size())));
}
