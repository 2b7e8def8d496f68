/*
 * Connects the project document class to its three file types and makes projects from files and
 * templates. The constructor registers the types, which newDocumentFromTemplate() relies on to
 * open an untitled project. makeProjectWithContentsOfFile() goes round the controller and reads a
 * document on its own. The extensions are matched to types both in the registration and in
 * typeForExtension(), so the two must change together.
 */
#include "document/qlrydocumentcontroller.h"

#include "document/qlryprojectdocument.h"
#include "document/qlrytemplatescontroller.h"

using namespace qlry;

QLRYdocumentController::QLRYdocumentController()
    : m_templatesController(std::make_shared<QLRYtemplatesController>())
{
    registerProjectDocumentTypes(*this);
}

QLRYdocumentController::~QLRYdocumentController() = default;

void QLRYdocumentController::registerProjectDocumentTypes(DocumentController &controller)
{
    // One factory serves all three types; the document learns which it is from the type passed
    // when it is read.
    auto factory = [] { return std::static_pointer_cast<Document>(std::make_shared<QLRYprojectDocument>()); };
    controller.registerDocumentType(
        DocumentType{QLRYprojectDocument::projectType, {QStringLiteral("quilloryproj")}, false, true, factory});
    controller.registerDocumentType(
        DocumentType{QLRYprojectDocument::outlinePackageType, {outlinePackageExtension}, true, false, factory});
    controller.registerDocumentType(
        DocumentType{QLRYprojectDocument::outlineDocType, {outlineDocExtension}, false, false, factory});
}

// Expects the extension without its dot and ignores case: "QUILLORYPROJ" fits, ".quilloryproj"
// does not.
QString QLRYdocumentController::typeForExtension(const QString &extension)
{
    if (extension.compare(QLatin1String("quilloryproj"), Qt::CaseInsensitive) == 0)
        return QLRYprojectDocument::projectType;
    if (extension.compare(outlinePackageExtension, Qt::CaseInsensitive) == 0)
        return QLRYprojectDocument::outlinePackageType;
    if (extension.compare(outlineDocExtension, Qt::CaseInsensitive) == 0)
        return QLRYprojectDocument::outlineDocType;
    return QString();
}

Result<std::shared_ptr<QLRYprojectDocument>> QLRYdocumentController::makeProjectWithContentsOfFile(const QString &path,
                                                                                                 const QString &type)
{
    // Only the type is checked, not the path's extension, so the caller has to settle the type
    // first.
    if (type != QLRYprojectDocument::projectType && type != QLRYprojectDocument::outlinePackageType &&
        type != QLRYprojectDocument::outlineDocType)
        return Error{Document::errorDomain, 21, QStringLiteral("“%1” is not a Quillory project.").arg(path)};
    auto document = std::make_shared<QLRYprojectDocument>();
    Result<void> read = document->readFromFileOfType(path, type);
    if (!read)
        return read.error();
    document->setFileType(type);
    document->setFilePath(path);
    // Cleared last, so that nothing done while loading leaves the new document marked as changed.
    document->updateChangeCount(DocumentChange::Cleared);
    return document;
}

// Must not be null, as newDocument() and newDocumentFromTemplate() use the controller without a
// test.
void QLRYdocumentController::setTemplatesController(std::shared_ptr<QLRYtemplatesController> controller)
{
    m_templatesController = std::move(controller);
}

Result<std::shared_ptr<Document>> QLRYdocumentController::newDocument()
{
    return newDocumentFromTemplate(m_templatesController->defaultTemplate());
}

Result<std::shared_ptr<Document>> QLRYdocumentController::newDocumentFromTemplate(const QString &templateName)
{
    // The false keeps the windows hidden, so the project is not seen before its template is
    // applied; showWindows() below must therefore run on every successful path.
    Result<std::shared_ptr<Document>> opened = openUntitledDocumentOfType(QLRYprojectDocument::projectType, false);
    if (!opened)
        return opened;
    if (auto project = std::dynamic_pointer_cast<QLRYprojectDocument>(*opened))
        m_templatesController->applyTemplateNamedToDocument(templateName, *project);
    (*opened)->showWindows();
    return opened;
}

void QLRYdocumentController::noteNewRecentDocument(Document *document)
{
    // The tutorial is known by its display name alone, compared exactly and with case.
    if (!document || document->displayName() == QLatin1String("tutorial"))
        return;
    DocumentController::noteNewRecentDocument(document);
}
