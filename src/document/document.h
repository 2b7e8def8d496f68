#pragma once

#include "document/documentwindowcontroller.h"
#include "document/saveoperation.h"

#include "platform/error.h"
#include "platform/object.h"
#include "platform/result.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QVector>

#include <memory>

namespace qlry {

class UndoManager;

// One open document: its file, its type, its undo manager and edited state, and the windows
// that show it. Subclasses give the bytes to write and read them back; saving writes atomically
// so that a failed save never replaces the previous file. Documents live in shared pointers.
class Document : public QObject, public Object
{
    Q_OBJECT
    QLRY_OBJECT(Document)
public:
    Document();
    ~Document() override;

    QString filePath() const { return m_filePath; }
    void setFilePath(const QString &path);
    QString fileType() const { return m_fileType; }
    void setFileType(const QString &type) { m_fileType = type; }
    // The file name without its extension, or the untitled name the controller gave.
    virtual QString displayName() const;
    void setUntitledDisplayName(const QString &name) { m_untitledName = name; }
    bool isUntitled() const { return m_filePath.isEmpty(); }
    // Opened while someone else holds its file (another machine, user or process): it is never
    // written to that file, only saved under another name.
    bool isReadOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    // Whether Save writes to the document's own file: it has one, of a type that is written,
    // and it is not read-only. Otherwise saving asks for a new name.
    bool canSaveInPlace() const;
    // Takes the lock of the file for this document, which keeps it until it is closed or saved
    // under another name (FileLock). Fails when someone else holds it.
    Result<void> lockFile(const QString &path);

    UndoManager *undoManager() const { return m_undoManager.get(); }
    // Changes follow the undo steps: a step done or redone counts one, a step undone one back,
    // however many keystrokes it holds, so undoing back to what was saved leaves the document
    // unedited. A change with no undo step (Done from outside the undo manager, an edit no step
    // takes up) keeps the document edited until it is saved or reverted; so does a new step
    // after undoing past the save, which drops the way back to it. Cleared: as saved or read.
    void updateChangeCount(DocumentChange change);
    // An edit of the contents made right now (a keystroke in a chapter's text): the document is
    // edited at once. It counts as a change of its own unless an undo step takes it up, a new one
    // or the one it joined (UndoManager::noteEditJoinedGroupWithTarget) in this turn of the event
    // loop. Edits made by undo or redo are theirs.
    void noteEdit();
    int changeCount() const { return m_changeCount; }
    bool isDocumentEdited() const;

    // Reads the document from a file. The default reads the file's bytes (a folder fails)
    // and hands them to readFromDataOfType.
    virtual Result<void> readFromFileOfType(const QString &path, const QString &type);
    virtual Result<void> readFromDataOfType(const QByteArray &data, const QString &type);
    // The bytes of the document as written for the type.
    virtual Result<QByteArray> dataOfType(const QString &type);
    // Whether documents of the type can be written (read-only types need a save as another type).
    virtual bool canWriteType(const QString &type) const;

    // Writes dataOfType to the path through a temporary file that replaces the old file only
    // once it is complete.
    Result<void> writeSafelyToFileOfType(const QString &path, const QString &type, SaveOperation operation);
    // The write of every save. The default writes safely; on failure it tells the user why
    // (an alert with the reason) and answers false.
    virtual bool writeWithBackupToFileOfTypeSaveOperation(const QString &path, const QString &type,
                                                          SaveOperation operation);
    // A whole save: the write, then (except for SaveTo) the document takes the path and type
    // and counts as unedited. The reason of a failure is kept in lastError().
    bool saveToFileOfTypeSaveOperation(const QString &path, const QString &type, SaveOperation operation);
    // Saves to the document's own file; an untitled document or a read-only type fails.
    bool save();
    bool saveAs(const QString &path, const QString &type = QString());
    bool saveTo(const QString &path, const QString &type);
    // Reads the document's file again, dropping every unsaved change and the undo actions.
    Result<void> revert();
    Error lastError() const { return m_lastError; }

    // Windows. The document holds its window controllers; windows are made from above.
    virtual void makeWindowControllers() {}
    void addWindowController(std::shared_ptr<DocumentWindowController> controller);
    void removeWindowController(DocumentWindowController *controller);
    const QVector<std::shared_ptr<DocumentWindowController>> &windowControllers() const { return m_windowControllers; }
    void showWindows();
    // Asks every window to commit what it still holds, so that the edited state and the bytes
    // written include the last keystroke.
    void commitEditing();

    // Closes the windows and ends what the document keeps running. A closed document stays
    // usable as data but is never saved by itself again.
    virtual void close();
    bool isClosed() const { return m_closed; }

    // The error domain of document failures.
    static const QString errorDomain;

signals:
    void editedChanged(bool edited);
    void filePathChanged(const QString &path);
    void didSave(const QString &path);
    // The document holds what its file holds again; windows show it anew.
    void didRevert();
    void didClose();

protected:
    void setLastError(const Error &error) { m_lastError = error; }
    // Tells the user why a save failed.
    virtual void presentSaveError(const Error &error);

private:
    void stepDone();
    void stepUndone();
    void stepRedone();
    void settlePendingEdit();
    void updateEdited();

    QString m_filePath;
    QString m_fileType;
    QString m_untitledName;
    std::unique_ptr<UndoManager> m_undoManager;
    int m_changeCount = 0;
    bool m_unrecordedChange = false;
    bool m_pendingEdit = false;
    bool m_settleQueued = false;
    bool m_edited = false;
    QVector<std::shared_ptr<DocumentWindowController>> m_windowControllers;
    Error m_lastError;
    QString m_lockedPath;
    bool m_readOnly = false;
    bool m_closed = false;
};

} // namespace qlry
