/*
 * Runs the dialogs around closing, saving, reverting and opening documents, and carries out the
 * save that a close or save panel leads to. Each dialog has a process-wide optional that is looked
 * at first: when it holds a value, that value is the answer and nothing is shown. Such an answer
 * is not used up by a question; it stays until its setter is called again. confirmClose leads
 * through askToSave and, for a document that cannot be saved in place, on to runSavePanel, whose
 * result becomes its own.
 */
#include "controls/qlrydocumentpanels.h"

#include "document/document.h"
#include "document/documentcontroller.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

namespace {
// Returns a reference to a function-local static, so the setter and askToSave work on the same
// object, which is made on first use. The accessors below follow the same pattern.
std::optional<QLRYdocumentPanels::CloseAnswer> &closeAnswer()
{
    static std::optional<QLRYdocumentPanels::CloseAnswer> answer;
    return answer;
}

std::optional<QString> &savePanelAnswer()
{
    static std::optional<QString> answer;
    return answer;
}

std::optional<bool> &revertAnswer()
{
    static std::optional<bool> answer;
    return answer;
}

// An unset optional shows the file dialog, while one that holds an empty list acts like a
// cancelled dialog.
std::optional<QStringList> &openPanelAnswer()
{
    static std::optional<QStringList> answer;
    return answer;
}

std::optional<bool> &openReadOnlyAnswer()
{
    static std::optional<bool> answer;
    return answer;
}

// Holds the reasons passed to confirmOpenReadOnly since the answer for it was last set.
QStringList &openReadOnlyReasons()
{
    static QStringList reasons;
    return reasons;
}

// Kept without the dot, because QFileInfo::suffix() gives none; the code that builds a name adds
// it.
const QString projectExtension = QStringLiteral("quilloryproj");

// The class is not a QObject and has no tr of its own, so the texts here are looked up in the
// shared context "Quillory".
QString tr(const char *text)
{
    return QCoreApplication::translate("Quillory", text);
}

QLRYdocumentPanels::CloseAnswer askToSave(QWidget *window, const qlry::Document &document)
{
    if (closeAnswer())
        return *closeAnswer();
    QMessageBox box(window);
    box.setIcon(QMessageBox::Warning);
    box.setWindowTitle(tr("Save Changes"));
    box.setText(tr("Do you want to save the changes you made in “%1”?").arg(document.displayName()));
    box.setInformativeText(tr("Your changes will be lost if you don’t save them."));
    QPushButton *save = box.addButton(QMessageBox::Save);
    QPushButton *discard = box.addButton(tr("Don’t Save"), QMessageBox::DestructiveRole);
    box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(save);
    // Window modality needs a window to block; without one the box blocks the whole application.
    box.setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    box.exec();
    if (box.clickedButton() == save)
        return QLRYdocumentPanels::CloseAnswer::Save;
    if (box.clickedButton() == discard)
        return QLRYdocumentPanels::CloseAnswer::DontSave;
    // Whatever is not one of the two buttons above counts as Cancel, Escape included, so
    // dismissing the box does not give up changes.
    return QLRYdocumentPanels::CloseAnswer::Cancel;
}
} // namespace

bool QLRYdocumentPanels::confirmClose(QWidget *window, qlry::Document &document)
{
    // What a window still holds counts before anything is decided.
    document.commitEditing();
    if (!document.isDocumentEdited())
        return true;
    switch (askToSave(window, document)) {
    case CloseAnswer::Save:
        // The panel's result is passed on: cancelling it, or a save that answers false, keeps the
        // document from closing.
        if (!document.canSaveInPlace())
            return runSavePanel(window, document, qlry::SaveOperation::SaveAs);
        return document.save();
    case CloseAnswer::DontSave:
        // The changes are not undone here; the answer only lets the caller go on closing.
        return true;
    case CloseAnswer::Cancel:
        break;
    }
    return false;
}

QString QLRYdocumentPanels::proposedFileName(const qlry::Document &document)
{
    // Both values go in with a single arg call, so a "%2" inside a display name is not taken for a
    // placeholder.
    return QStringLiteral("%1.%2").arg(document.displayName(), projectExtension);
}

bool QLRYdocumentPanels::runSavePanel(QWidget *window, qlry::Document &document, qlry::SaveOperation operation)
{
    QString path;
    // A preset answer replaces only the dialog. The extension, type and save steps below still run
    // on it.
    if (savePanelAnswer()) {
        path = *savePanelAnswer();
    } else {
        const QString folder = document.isUntitled() ? QDir::homePath() : QFileInfo(document.filePath()).absolutePath();
        const QString title = operation == qlry::SaveOperation::SaveTo ? tr("Save a Copy") : tr("Save As");
        path = QFileDialog::getSaveFileName(window, title, QDir(folder).filePath(proposedFileName(document)),
                                            tr("Quillory projects (*.quilloryproj)"));
    }
    if (path.isEmpty())
        return false;
    // Only the part after the last dot is compared: "Draft.v2" becomes "Draft.v2.quilloryproj",
    // while "Draft.QUILLORYPROJ" stays as it is.
    if (QFileInfo(path).suffix().compare(projectExtension, Qt::CaseInsensitive) != 0)
        path += QLatin1Char('.') + projectExtension;
    // Read-only kinds (the old outline files) are saved as projects.
    QString type = document.fileType();
    if (type.isEmpty() || !document.canWriteType(type))
        type = qlry::DocumentController::shared().defaultType();
    switch (operation) {
    case qlry::SaveOperation::SaveTo:
        return document.saveTo(path, type);
    // Operations other than SaveTo go through saveAs.
    default:
        return document.saveAs(path, type);
    }
}

// Only asks; reverting is left to the caller.
bool QLRYdocumentPanels::confirmRevert(QWidget *window, const qlry::Document &document)
{
    if (revertAnswer())
        return *revertAnswer();
    QMessageBox box(window);
    box.setIcon(QMessageBox::Warning);
    box.setWindowTitle(tr("Revert to Saved"));
    box.setText(tr("Do you want to revert “%1” to the most recently saved version?").arg(document.displayName()));
    box.setInformativeText(tr("Your current changes will be lost."));
    QPushButton *revert = box.addButton(tr("Revert"), QMessageBox::DestructiveRole);
    QPushButton *cancel = box.addButton(QMessageBox::Cancel);
    // Cancel is the default, so pressing Return at once does not lose changes.
    box.setDefaultButton(cancel);
    box.setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    box.exec();
    return box.clickedButton() == revert;
}

bool QLRYdocumentPanels::confirmOpenReadOnly(QWidget *window, const QString &reason)
{
    // Recorded before the preset answer is looked at, so the question is on record even when no
    // box appears.
    openReadOnlyReasons().append(reason);
    if (openReadOnlyAnswer())
        return *openReadOnlyAnswer();
    QMessageBox box(window);
    box.setIcon(QMessageBox::Warning);
    box.setWindowTitle(tr("Project Open Elsewhere"));
    box.setText(reason);
    box.setInformativeText(tr("Opened here as well, it could be saved over the other copy's changes. You can open "
                              "it read-only and save it under another name."));
    QPushButton *readOnly = box.addButton(tr("Open Read-Only"), QMessageBox::AcceptRole);
    QPushButton *cancel = box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(cancel);
    box.setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    box.exec();
    return box.clickedButton() == readOnly;
}

// Also empties the list of reasons, whatever the answer is, so a test has to read
// openReadOnlyQuestions() before it resets the answer.
void QLRYdocumentPanels::setOpenReadOnlyAnswerForTesting(std::optional<bool> answer)
{
    openReadOnlyAnswer() = answer;
    openReadOnlyReasons().clear();
}

QStringList QLRYdocumentPanels::openReadOnlyQuestions()
{
    return openReadOnlyReasons();
}

QStringList QLRYdocumentPanels::runOpenPanel(QWidget *window)
{
    if (openPanelAnswer())
        return *openPanelAnswer();
    return QFileDialog::getOpenFileNames(window, tr("Open"), QDir::homePath(),
                                         tr("Quillory projects (*.quilloryproj);;Older Quillory outlines "
                                            "(*.qlryoutlinedoc)"));
}

// An empty optional, here as in the setters below, brings the real dialog back.
void QLRYdocumentPanels::setRevertAnswerForTesting(std::optional<bool> revert)
{
    revertAnswer() = revert;
}

void QLRYdocumentPanels::setOpenPanelAnswerForTesting(std::optional<QStringList> paths)
{
    openPanelAnswer() = std::move(paths);
}

void QLRYdocumentPanels::setCloseAnswerForTesting(std::optional<CloseAnswer> answer)
{
    closeAnswer() = answer;
}

void QLRYdocumentPanels::setSavePanelAnswerForTesting(std::optional<QString> path)
{
    savePanelAnswer() = std::move(path);
}
