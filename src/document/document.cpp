/*
 * Joins a file on disk, an undo history and a set of window controllers into one document. Whether
 * it is edited follows from a signed count of undo steps since the last save, together with flags
 * for changes that count cannot show; updateEdited signals only when the answer changes. A save
 * commits open fields, locks a new target, writes, and only then takes on the path and clears the
 * count. m_lockedPath names the one lock the document keeps between calls, and close gives it up.
 */
#include "document/document.h"

#include "document/filelock.h"

#include "platform/alertpresenter.h"
#include "platform/regularfile.h"
#include "platform/savefile.h"
#include "platform/undomanager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>

namespace qlry {

const QString Document::errorDomain = QStringLiteral("Quillory document");

const ClassInfo &Document::staticClassInfo()
{
    static const ClassInfo info = ClassInfo::build<Document>(
        QStringLiteral("Document"), &Object::staticClassInfo(), [](PropertyBuilder<Document> &b) {
            b.readOnly(QStringLiteral("displayName"), &Document::displayName);
            b.readOnly(QStringLiteral("fileName"), &Document::filePath);
            b.readOnly(QStringLiteral("fileType"), &Document::fileType);
            b.readOnly(QStringLiteral("isDocumentEdited"), &Document::isDocumentEdited);
        });
    return info;
}

Document::Document() : m_undoManager(std::make_unique<UndoManager>())
{
    UndoManager *undo = m_undoManager.get();
    connect(undo, &UndoManager::groupClosed, this, &Document::stepDone);
    connect(undo, &UndoManager::didUndo, this, &Document::stepUndone);
    connect(undo, &UndoManager::didRedo, this, &Document::stepRedone);
    // The edit became part of an existing step, so the pending mark from noteEdit must not turn
    // into an unrecorded change.
    connect(undo, &UndoManager::editJoinedGroup, this, [this] {
        m_pendingEdit = false;
        updateEdited();
    });
    // A group still open is a change already: the edited marker shows at the first keystroke.
    connect(undo, &UndoManager::changed, this, &Document::updateEdited);
}

Document::~Document()
{
    FileLock::release(m_lockedPath);
}

bool Document::canSaveInPlace() const
{
    return !isUntitled() && canWriteType(m_fileType) && !m_readOnly;
}

Result<void> Document::lockFile(const QString &path)
{
    const QString target = QFileInfo(path).absoluteFilePath();
    if (target == m_lockedPath)
        return {};
    // The new lock is taken before the old one is released, so a failure leaves the document with
    // the lock it had.
    Result<void> locked = FileLock::acquire(target);
    if (!locked)
        return locked;
    FileLock::release(m_lockedPath);
    m_lockedPath = target;
    return {};
}

void Document::setFilePath(const QString &path)
{
    // Stored in absolute form because saving compares it with an absolute target. Qt leaves the
    // absolute path of an empty name undefined, so that case is handled apart.
    const QString cleaned = path.isEmpty() ? QString() : QFileInfo(path).absoluteFilePath();
    if (cleaned == m_filePath)
        return;
    m_filePath = cleaned;
    emit filePathChanged(m_filePath);
}

QString Document::displayName() const
{
    if (m_filePath.isEmpty())
        return m_untitledName.isEmpty() ? QStringLiteral("Untitled") : m_untitledName;
    // Drops only the last extension: "novel.v2.txt" is shown as "novel.v2".
    return QFileInfo(m_filePath).completeBaseName();
}

// A count below zero is an edit as well: undoing past the save leaves content that differs from
// the file.
bool Document::isDocumentEdited() const
{
    return m_changeCount != 0 || m_unrecordedChange || m_pendingEdit || m_undoManager->hasPendingGroup();
}

void Document::updateEdited()
{
    const bool edited = isDocumentEdited();
    if (edited == m_edited)
        return;
    m_edited = edited;
    emit editedChanged(edited);
}

void Document::updateChangeCount(DocumentChange change)
{
    switch (change) {
    case DocumentChange::Done:
        // What an undo or redo changes is counted by the step itself.
        if (m_undoManager->isUndoing() || m_undoManager->isRedoing())
            return;
        // The flag is set besides the count because undo cannot be relied on to take such a change
        // back. If a later step is undone and the count returns to 0, the document still reads as
        // edited until it is cleared.
        ++m_changeCount;
        m_unrecordedChange = true;
        break;
    case DocumentChange::Undone:
        --m_changeCount;
        break;
    case DocumentChange::Cleared:
        m_changeCount = 0;
        m_unrecordedChange = false;
        m_pendingEdit = false;
        break;
    }
    updateEdited();
}

// Example: save, then undo twice, and the count is -2. Two new steps bring it back to 0 although
// the content is not what was saved, so the flag has to keep the document edited.
void Document::stepDone()
{
    // Undone past the save, the steps that led back to it are gone with this new one.
    if (m_changeCount < 0)
        m_unrecordedChange = true;
    ++m_changeCount;
    m_pendingEdit = false;
    updateEdited();
}

void Document::stepUndone()
{
    --m_changeCount;
    updateEdited();
}

void Document::stepRedone()
{
    ++m_changeCount;
    updateEdited();
}

// Marks the document edited at once, before it is known whether the edit belongs to an undo step.
// A closing group or a joined one clears the mark; failing both, settlePendingEdit makes it an
// unrecorded change. Edits made by undo or redo are skipped, since the step itself is counted.
void Document::noteEdit()
{
    if (m_undoManager->isUndoing() || m_undoManager->isRedoing())
        return;
    m_pendingEdit = true;
    updateEdited();
    // One queued call serves however many edits arrive before the event loop runs it.
    if (!m_settleQueued) {
        m_settleQueued = true;
        QMetaObject::invokeMethod(this, &Document::settlePendingEdit, Qt::QueuedConnection);
    }
}

void Document::settlePendingEdit()
{
    m_settleQueued = false;
    // A group still open takes the edit up when it closes.
    if (!m_pendingEdit || m_undoManager->hasPendingGroup())
        return;
    m_pendingEdit = false;
    // No undo step took the edit up, so undoing cannot make the document unedited again; clearing
    // the count can.
    m_unrecordedChange = true;
    updateEdited();
}

Result<void> Document::readFromFileOfType(const QString &path, const QString &type)
{
    const Result<QByteArray> data = RegularFile::read(path);
    if (!data)
        return Error{errorDomain, 3, QStringLiteral("The file “%1” could not be read: %2").arg(path, data.errorString())};
    return readFromDataOfType(*data, type);
}

// Refuses every type: the base class knows no format of its own. dataOfType does the same for
// writing.
Result<void> Document::readFromDataOfType(const QByteArray &, const QString &type)
{
    return Error{errorDomain, 4, QStringLiteral("Documents of the type “%1” cannot be read.").arg(type)};
}

Result<QByteArray> Document::dataOfType(const QString &type)
{
    return Error{errorDomain, 5, QStringLiteral("Documents of the type “%1” cannot be written.").arg(type)};
}

bool Document::canWriteType(const QString &) const
{
    return true;
}

Result<void> Document::writeSafelyToFileOfType(const QString &path, const QString &type, SaveOperation)
{
    if (path.isEmpty())
        return Error{errorDomain, 6, QStringLiteral("The document has no file to be saved to.")};
    if (!canWriteType(type))
        return Error{errorDomain, 7,
                     QStringLiteral("Documents of the type “%1” can only be read; save the project under another name.")
                         .arg(type)};
    if (QFileInfo(path).isDir())
        return Error{errorDomain, 8, QStringLiteral("“%1” is a folder.").arg(path)};
    // The whole content is built before the file is touched, so a failure here leaves the existing
    // file as it was.
    Result<QByteArray> data = dataOfType(type);
    if (!data)
        return data.error();
    if (Result<void> saved = saveFileAtomically(path, *data); !saved)
        return Error{errorDomain, 9, QStringLiteral("“%1” could not be written: %2").arg(path, saved.errorString())};
    return {};
}

void Document::presentSaveError(const Error &error)
{
    presentAlert(QStringLiteral("Failed to save document"), QStringLiteral("The document could not be saved."),
                 QStringLiteral("OK"), error.description);
}

bool Document::writeWithBackupToFileOfTypeSaveOperation(const QString &path, const QString &type,
                                                        SaveOperation operation)
{
    Result<void> written = writeSafelyToFileOfType(path, type, operation);
    if (!written) {
        setLastError(written.error());
        presentSaveError(written.error());
        return false;
    }
    return true;
}

// The path for save, saveAs and saveTo alike. It returns false with the reason in m_lastError,
// except for an autosave after close, which fails without one. Until the write has succeeded, the
// document's path, type, lock and change count stay as they were.
bool Document::saveToFileOfTypeSaveOperation(const QString &path, const QString &type, SaveOperation operation)
{
    m_lastError = Error{};
    // close has already given up the lock, so a late autosave must not write the file.
    if (m_closed && operation == SaveOperation::AutoSave)
        return false;
    // Text still being edited in a window goes into the document first, or the file would miss it.
    commitEditing();
    const QString target = path.isEmpty() ? QString() : QFileInfo(path).absoluteFilePath();
    const bool ownFile = !target.isEmpty() && target == m_filePath;
    if (m_readOnly && ownFile) {
        // Someone else has the file open: writing it would replace their work or they ours.
        m_lastError = Error{errorDomain, 11,
                            QStringLiteral("“%1” is open elsewhere; save it under another name.")
                                    .arg(QFileInfo(target).fileName())};
        // An autosave refused for this reason raises no alert; the reason stays in m_lastError.
        if (operation != SaveOperation::AutoSave)
            presentSaveError(m_lastError);
        return false;
    }
    // A file open elsewhere is not written over; one saved under a new name is this
    // document's from now on.
    const QString lockedBefore = m_lockedPath;
    bool lockedTarget = false;
    // The document's own file, or a target it already holds the lock for, needs no second lock.
    if (!target.isEmpty() && !ownFile && target != m_lockedPath) {
        if (Result<void> locked = FileLock::acquire(target); !locked) {
            m_lastError = locked.error();
            presentSaveError(m_lastError);
            return false;
        }
        lockedTarget = true;
    }
    const bool written = writeWithBackupToFileOfTypeSaveOperation(target, type, operation);
    // A copy (SaveTo) leaves the document where it is; so does a failed write.
    if (lockedTarget && (!written || operation == SaveOperation::SaveTo))
        FileLock::release(target);
    if (!written) {
        // Covers a write that returned false without recording a reason.
        if (m_lastError.description.isEmpty())
            m_lastError = Error{errorDomain, 10, QStringLiteral("The document was not saved.")};
        return false;
    }
    if (operation != SaveOperation::SaveTo) {
        if (lockedTarget) {
            // The old file is let go only after the new one is written, so a failed save under a
            // new name keeps the document, and its lock, on the old file.
            FileLock::release(lockedBefore);
            m_lockedPath = target;
        }
        m_readOnly = false;
        setFileType(type);
        setFilePath(target);
        // Typing on after the save is a step of its own, so that undo comes back to the save.
        m_undoManager->sealGroups();
        updateChangeCount(DocumentChange::Cleared);
    }
    // Sent for copies too, with the path written, which then need not be the document's own.
    emit didSave(target);
    return true;
}

bool Document::save()
{
    if (isUntitled()) {
        m_lastError = Error{errorDomain, 6, QStringLiteral("The document has no file to be saved to.")};
        presentSaveError(m_lastError);
        return false;
    }
    return saveToFileOfTypeSaveOperation(m_filePath, m_fileType, SaveOperation::Save);
}

bool Document::saveAs(const QString &path, const QString &type)
{
    return saveToFileOfTypeSaveOperation(path, type.isEmpty() ? m_fileType : type, SaveOperation::SaveAs);
}

bool Document::saveTo(const QString &path, const QString &type)
{
    return saveToFileOfTypeSaveOperation(path, type.isEmpty() ? m_fileType : type, SaveOperation::SaveTo);
}

Result<void> Document::revert()
{
    if (isUntitled())
        return Error{errorDomain, 6, QStringLiteral("The document has no file to be read again.")};
    // What a field still holds is committed first, so that the revert discards it too.
    commitEditing();
    // Read before anything is cleared: if it fails, the undo history and the edited state are
    // kept.
    Result<void> read = readFromFileOfType(m_filePath, m_fileType);
    if (!read)
        return read;
    // The recorded steps apply to the content just replaced and would not fit what was read.
    m_undoManager->removeAllActions();
    updateChangeCount(DocumentChange::Cleared);
    emit didRevert();
    return {};
}

void Document::addWindowController(std::shared_ptr<DocumentWindowController> controller)
{
    if (!controller)
        return;
    for (const auto &existing : m_windowControllers)
        if (existing == controller)
            return;
    m_windowControllers.append(controller);
    controller->setDocument(this);
}

void Document::removeWindowController(DocumentWindowController *controller)
{
    for (int i = 0; i < m_windowControllers.size(); ++i) {
        if (m_windowControllers.at(i).get() == controller) {
            // Taken out of the list into a local reference, so that the controller survives
            // setDocument even if the list held the last one.
            std::shared_ptr<DocumentWindowController> kept = m_windowControllers.takeAt(i);
            kept->setDocument(nullptr);
            return;
        }
    }
}

void Document::showWindows()
{
    const auto controllers = m_windowControllers;
    for (const auto &controller : controllers)
        controller->showWindow();
}

void Document::commitEditing()
{
    // A window may close or add windows while committing; walk a copy.
    const auto controllers = m_windowControllers;
    for (const auto &controller : controllers)
        controller->commitEditing();
    // What was committed counts as a change now, not when the event loop next closes the group:
    // whoever asked goes on to decide whether the document is edited.
    m_undoManager->closeEventGroup();
}

void Document::close()
{
    if (m_closed)
        return;
    // Set before the windows close, so that a call back into close from one of them returns at
    // once.
    m_closed = true;
    // The path is emptied with the release, so the destructor does not later release a lock that
    // someone else may have taken on the same file.
    FileLock::release(std::exchange(m_lockedPath, QString()));
    // The member list is empty before any window closes: a controller that removes itself
    // meanwhile finds nothing to remove, and the local list keeps it alive until the loop is done.
    const auto controllers = std::exchange(m_windowControllers, {});
    for (const auto &controller : controllers) {
        controller->closeWindow();
        controller->setDocument(nullptr);
    }
    emit didClose();
}

} // namespace qlry
