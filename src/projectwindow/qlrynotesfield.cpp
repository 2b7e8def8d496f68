/*
 * Ties a text view to the notes of one item through a text storage and its mirror document.
 * Loading turns the item's value into attributed text and puts it into the storage; typing comes
 * back as a storage edit, which is archived as RTFD and written through the undo group. Two guards
 * keep this from going round in circles: one flag marks loading, and the undo group tells when it
 * is writing.
 */
#include "projectwindow/qlrynotesfield.h"

#include "projectwindow/qlrytypingundogroup.h"

#include "controls/undokeystowindow.h"

#include "model/items/notesdata.h"

#include "platform/localization.h"
#include "platform/richtext/textstorage.h"
#include "platform/richtext/textstoragemirror.h"
#include "platform/rtf/rtfd.h"

#include <QTextEdit>

using qlry::Value;

namespace {
const QString notesKey = QStringLiteral("notes");
}

QLRYnotesField::QLRYnotesField(QTextEdit *view, QLRYtypingUndoGroup *undo, QObject *parent)
    : QObject(parent), m_view(view), m_undo(undo), m_storage(std::make_shared<qlry::TextStorage>()),
      m_mirror(std::make_unique<qlry::TextStorageMirror>())
{
    m_mirror->attach(m_storage.get());
    m_storage->addListener(this);
    m_view->setDocument(m_mirror->document());
    m_undo->watchField(m_view);
    // The mirror keeps no undo of its own: the undo keys go to the menu, which undoes the
    // project's steps (the typing of a visit among them).
    qlry::UndoKeysToWindow::install(m_view);
    // With no item yet, this makes the view empty and read-only from the start.
    load();
}

QLRYnotesField::~QLRYnotesField()
{
    // The view shows the mirror's document: it lets go of it before the mirror goes.
    if (m_view && m_view->document() == m_mirror->document())
        m_view->setDocument(nullptr);
    stopListeningAll();
}

void QLRYnotesField::setItem(const qlry::ObjectRef &item)
{
    // Setting the same item again does not reload, so the text in the view is not replaced.
    if (item == m_item)
        return;
    m_item = item;
    load();
}

int QLRYnotesField::length() const
{
    return m_storage->length();
}

void QLRYnotesField::itemNotesChanged()
{
    // Writing changes the item's notes and so can lead back here; reloading then would replace the
    // text while it is being typed.
    if (!m_undo->isWriting())
        load();
}

void QLRYnotesField::load()
{
    const bool hasNotes = m_item && m_item->respondsToKey(notesKey);
    const std::optional<qlry::AttributedString> notes
            = QLRYnotesAttributedString(hasNotes ? m_item->valueForKey(notesKey) : Value());
    // No result means that the notes could not be read, which is different from empty notes: those
    // can be typed into.
    m_unreadable = !notes;
    // Filling the storage counts as an edit too; without the flag, merely showing an item would
    // write its notes back and record an undo step.
    m_loading = true;
    m_storage->setAttributedString(notes.value_or(qlry::AttributedString()));
    m_loading = false;
    if (!m_view)
        return;
    m_view->setReadOnly(!hasNotes || m_unreadable);
    const QString unreadable = QStringLiteral("These notes cannot be read.");
    m_view->setPlaceholderText(m_unreadable ? qlry::localizedString(unreadable, unreadable) : QString());
}

void QLRYnotesField::textStorageDidProcessEditing(qlry::TextStorage &, const qlry::TextStorageEdit &)
{
    if (!m_loading)
        write();
}

void QLRYnotesField::write()
{
    if (!m_item || m_unreadable || !m_item->respondsToKey(notesKey))
        return;
    m_undo->write(m_item, notesKey, Value(qlry::writeRtfd(m_storage->attributedString())), m_view);
}
