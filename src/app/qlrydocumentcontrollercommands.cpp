/*
 * Handles the commands that need no current document: making projects, opening files and clearing
 * the recent list. A command without an argument takes the same path as one with an argument,
 * carrying an invalid QVariant. The static functions do the work and can be called without a
 * command: openFile adds the alerts to openDocument, and both ways of making a project pass their
 * result through madeOrTold.
 */
#include "qlrydocumentcontrollercommands.h"

#include "controls/commandnames.h"
#include "controls/qlrydocumentpanels.h"

#include "document/filelock.h"
#include "document/qlrydocumentcontroller.h"

#include "platform/alertpresenter.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

using namespace qlry;

namespace {
// Null when the shared controller is of another class; callers then fall back to an untitled
// document of the default type.
QLRYdocumentController *projectController()
{
    return dynamic_cast<QLRYdocumentController *>(&DocumentController::shared());
}

// Unwraps the result, or shows its error and answers null, so a caller that gets null need not
// tell the user again.
std::shared_ptr<Document> madeOrTold(Result<std::shared_ptr<Document>> made)
{
    if (made)
        return *made;
    presentAlert(QStringLiteral("Error"), QStringLiteral("A new project could not be made."), QStringLiteral("OK"),
                 made.errorString());
    return nullptr;
}
} // namespace

bool QLRYdocumentControllerCommands::validateCommand(const QString &id, CommandState &state)
{
    if (id == Commands::NewDocument || id == Commands::NewDocumentFromTemplate || id == Commands::OpenDocument ||
        id == Commands::OpenRecentDocument)
        return true;
    if (id == Commands::ClearRecentDocuments) {
        state.enabled = !DocumentController::shared().recentDocumentPaths().isEmpty();
        return true;
    }
    return false;
}

bool QLRYdocumentControllerCommands::performCommand(const QString &id)
{
    return performCommandWithArgument(id, QVariant());
}

// The argument is a template name or a file path, depending on the command; an invalid one becomes
// an empty string. True means the command was taken, even if the opening failed or was declined.
bool QLRYdocumentControllerCommands::performCommandWithArgument(const QString &id, const QVariant &argument)
{
    if (id == Commands::NewDocument) {
        newDocument();
        return true;
    }
    if (id == Commands::NewDocumentFromTemplate) {
        newDocumentFromTemplate(argument.toString());
        return true;
    }
    if (id == Commands::OpenDocument) {
        // Each chosen file is opened on its own, so a failure gets its own alert and the remaining
        // files are still tried. A cancelled panel gives no paths.
        for (const QString &path : QLRYdocumentPanels::runOpenPanel(QApplication::activeWindow()))
            openFile(path);
        return true;
    }
    if (id == Commands::OpenRecentDocument) {
        openFile(argument.toString());
        return true;
    }
    if (id == Commands::ClearRecentDocuments) {
        DocumentController::shared().clearRecentDocuments();
        return true;
    }
    return false;
}

// Tries an ordinary opening first, and asks the user only when the error comes from the file lock.
// Declining keeps the lock's domain but sets the code OpeningDeclined, by which openFile knows to
// stay silent. Agreeing opens again read-only, and an error of that second try is passed on as it
// is.
Result<std::shared_ptr<Document>> QLRYdocumentControllerCommands::openDocument(const QString &path)
{
    Result<std::shared_ptr<Document>> opened = DocumentController::shared().openDocumentWithContentsOfFile(path, true);
    if (opened || opened.error().domain != FileLock::errorDomain)
        return opened;
    if (!QLRYdocumentPanels::confirmOpenReadOnly(QApplication::activeWindow(), opened.error().description))
        return Error{FileLock::errorDomain, QLRYdocumentPanels::OpeningDeclined, opened.error().description};
    return DocumentController::shared().openDocumentWithContentsOfFile(path, true, true);
}

std::shared_ptr<Document> QLRYdocumentControllerCommands::openFile(const QString &path, bool tellFailure)
{
    Result<std::shared_ptr<Document>> opened = openDocument(path);
    if (opened)
        return *opened;
    // A project the writer chose not to open after hearing it is open elsewhere: nothing more.
    if (opened.error().domain == FileLock::errorDomain && opened.error().code == QLRYdocumentPanels::OpeningDeclined)
        return nullptr;
    if (tellFailure)
        presentAlert(QStringLiteral("Error"), QStringLiteral("The project could not be opened."), QStringLiteral("OK"),
                     QLRYdocumentControllerCommands::failureDetail(path, opened.errorString()));
    return nullptr;
}

// For "/books/Novel.quilloryproj" the reason "Permission denied" becomes
// "/books/Novel.quilloryproj: Permission denied", while a reason that already contains
// "Novel.quilloryproj" is kept unchanged.
QString QLRYdocumentControllerCommands::failureDetail(const QString &path, const QString &reason)
{
    const QString file = QDir::toNativeSeparators(path);
    if (reason.contains(file) || reason.contains(QFileInfo(path).fileName()))
        return reason;
    // Both places are filled in one pass, so a "%2" within the path itself stays as text.
    return QStringLiteral("%1: %2").arg(file, reason);
}

std::shared_ptr<Document> QLRYdocumentControllerCommands::newDocumentFromTemplate(const QString &templateName)
{
    if (QLRYdocumentController *controller = projectController())
        return madeOrTold(controller->newDocumentFromTemplate(templateName));
    // Here the template name is not used.
    return madeOrTold(DocumentController::shared().openUntitledDocumentOfType(
        DocumentController::shared().defaultType(), true));
}

std::shared_ptr<Document> QLRYdocumentControllerCommands::newDocument()
{
    if (QLRYdocumentController *controller = projectController())
        return madeOrTold(controller->newDocument());
    return madeOrTold(DocumentController::shared().openUntitledDocumentOfType(
        DocumentController::shared().defaultType(), true));
}
