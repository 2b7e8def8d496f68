/*
 * Answers and carries out the commands that act on the current document. Validation and
 * performance each look the document up afresh through the shared controller, answer false when
 * there is none, and then compare the id with the known command names. In validation a false
 * answer means the command is not taken here, while state.enabled says whether a command that is
 * taken can run now. Work on files goes through the document, its panels or the templates
 * controller, and printing goes through the document's project window.
 */
#include "qlrydocumentcommands.h"

#include "qlrysavetemplatesheet.h"

#include "controls/commandnames.h"
#include "controls/qlrydocumentpanels.h"

#include "document/qlrydocumentcontroller.h"
#include "document/qlryprojectdocument.h"
#include "document/qlrytemplatescontroller.h"

#include "projectwindow/qlryprojectwc.h"

#include "platform/alertpresenter.h"
#include "platform/undomanager.h"

#include <QApplication>
#include <QLineEdit>

using namespace qlry;

// Answers the first window controller that is a project window, or null when the document has none
// open. The pointer is borrowed from the document's own list, so it must not be kept after that
// controller goes.
QLRYprojectWC *QLRYdocumentCommands::projectWindow(Document &document)
{
    for (const auto &controller : document.windowControllers())
        if (auto *window = dynamic_cast<QLRYprojectWC *>(controller.get()))
            return window;
    return nullptr;
}

std::shared_ptr<Document> QLRYdocumentCommands::document()
{
    return DocumentController::shared().currentDocument();
}

// Save and Save As leave the state as the caller set it; the other commands fill in what can
// change, such as the undo title.
bool QLRYdocumentCommands::validateCommand(const QString &id, CommandState &state)
{
    const std::shared_ptr<Document> current = document();
    if (!current)
        return false;
    if (id == Commands::SaveDocument || id == Commands::SaveDocumentAs)
        return true;
    // Only a project can become a template, so the cast decides whether the command is taken at
    // all.
    if (id == Commands::SaveAsTemplate)
        return qobject_cast<QLRYprojectDocument *>(current.get()) != nullptr;
    if (id == Commands::PrintDocument || id == Commands::PrintPreview) {
        QLRYprojectWC *window = projectWindow(*current);
        // Without a project window the command is disabled and also declined; with one that cannot
        // print now it is taken but disabled.
        state.enabled = window && window->canPrint();
        return window != nullptr;
    }
    if (id == Commands::RevertDocumentToSaved) {
        // A project with a file can always go back to it: what a cell still holds counts as a
        // change only once it is committed, which the revert itself does first.
        state.enabled = !current->isUntitled();
        return true;
    }
    if (id == Commands::Undo) {
        state.enabled = current->undoManager()->canUndo();
        state.title = current->undoManager()->undoMenuItemTitle();
        return true;
    }
    if (id == Commands::Redo) {
        state.enabled = current->undoManager()->canRedo();
        state.title = current->undoManager()->redoMenuItemTitle();
        return true;
    }
    return false;
}

bool QLRYdocumentCommands::performCommand(const QString &id)
{
    // This shared pointer keeps the document alive while a panel or alert below runs its own event
    // loop.
    const std::shared_ptr<Document> current = document();
    if (!current)
        return false;
    if (id == Commands::SaveDocument)
        return saveDocument(*current);
    // Here the answer is the panel's own, not a plain "handled" as for undo.
    if (id == Commands::SaveDocumentAs)
        return QLRYdocumentPanels::runSavePanel(QApplication::activeWindow(), *current, SaveOperation::SaveAs);
    if (id == Commands::RevertDocumentToSaved)
        return revertDocumentToSaved(*current);
    if (id == Commands::Undo) {
        current->undoManager()->undo();
        return true;
    }
    if (id == Commands::Redo) {
        current->undoManager()->redo();
        return true;
    }
    // The project's Print, from a window of the project that prints nothing of its own (an
    // item editor): its project window prints, with the print panel.
    if (id == Commands::PrintDocument || id == Commands::PrintPreview) {
        QLRYprojectWC *window = projectWindow(*current);
        if (!window)
            return false;
        if (id == Commands::PrintDocument)
            window->printShowingPrintPanel(true);
        else
            window->printPreview();
        return true;
    }
    if (id == Commands::SaveAsTemplate) {
        if (auto *project = qobject_cast<QLRYprojectDocument *>(current.get())) {
            saveAsTemplate(*project);
            return true;
        }
    }
    return false;
}

bool QLRYdocumentCommands::saveDocument(Document &document)
{
    // An untitled document, one of a kind that is only read, or one open elsewhere, is saved
    // under a new name.
    if (!document.canSaveInPlace())
        return QLRYdocumentPanels::runSavePanel(QApplication::activeWindow(), document, SaveOperation::SaveAs);
    return document.save();
}

// Answers true whether the user declined, the revert failed or it succeeded: the command was
// handled in each case, and a failure has had its alert.
bool QLRYdocumentCommands::revertDocumentToSaved(Document &document)
{
    if (!QLRYdocumentPanels::confirmRevert(QApplication::activeWindow(), document))
        return true;
    Result<void> reverted = document.revert();
    if (!reverted)
        presentAlert(QStringLiteral("Error"), QStringLiteral("The document could not be reverted."), QStringLiteral("OK"),
                     reverted.errorString());
    return true;
}

void QLRYdocumentCommands::saveAsTemplate(QLRYprojectDocument &document)
{
    // The cast gives null when the shared controller is of another class; a templates controller
    // made for this one call then takes its place.
    auto *controller = dynamic_cast<QLRYdocumentController *>(&DocumentController::shared());
    auto templates = controller ? controller->templatesController() : std::make_shared<QLRYtemplatesController>();
    QLRYsaveTemplateSheet sheet(templates, QApplication::activeWindow());
    sheet.setTemplateName(document.displayName());
    // Selecting comes after the name is set, so that typing at once replaces the suggested name.
    sheet.templateNameTextField()->selectAll();
    if (sheet.exec() == QDialog::Accepted)
        saveDocumentAsTemplateWithName(document, sheet.templateName());
}

// Answers whether the template was saved. It needs no sheet, so a caller that already has a name
// can use it directly.
bool QLRYdocumentCommands::saveDocumentAsTemplateWithName(QLRYprojectDocument &document, const QString &name)
{
    auto *controller = dynamic_cast<QLRYdocumentController *>(&DocumentController::shared());
    auto templates = controller ? controller->templatesController() : std::make_shared<QLRYtemplatesController>();
    Result<void> saved = templates->saveAsTemplateWithName(document, name);
    // A failed write has told the user already; the templates controller's own refusals not.
    if (!saved && saved.error().domain == QLRYtemplatesController::errorDomain)
        presentAlert(QStringLiteral("Template not saved"), QStringLiteral("The project could not be saved as a template."),
                     QStringLiteral("OK"), saved.errorString());
    return bool(saved);
}
