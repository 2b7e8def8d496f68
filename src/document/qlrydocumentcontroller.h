#pragma once

#include "document/documentcontroller.h"

#include <memory>

class QLRYprojectDocument;
class QLRYtemplatesController;

// The application's document controller: the project type and the two read-only outline
// types, new projects from templates, and no recent entry for the tutorial.
//
// Types and extensions: "quilloryproj" (".quilloryproj", the project file, read and written);
// "quillory outline" (".qlryoutline", a folder with an "Outline" file and one
// "<chapter>.qlrydoc" per chapter, read only); "QLRYoutlineDoc" (".qlryoutlinedoc", a flat
// outline file, read only). A read-only document is saved under a new name as a project.
class QLRYdocumentController : public qlry::DocumentController
{
    Q_OBJECT
public:
    QLRYdocumentController();
    ~QLRYdocumentController() override;

    static inline const QString outlinePackageExtension = QStringLiteral("qlryoutline");
    static inline const QString outlineDocExtension = QStringLiteral("qlryoutlinedoc");
    static void registerProjectDocumentTypes(qlry::DocumentController &controller);
    // The project type for an extension without a controller at hand; empty when none fits.
    static QString typeForExtension(const QString &extension);
    // A project read from a file and held by no controller.
    static qlry::Result<std::shared_ptr<QLRYprojectDocument>> makeProjectWithContentsOfFile(const QString &path,
                                                                                           const QString &type);

    std::shared_ptr<QLRYtemplatesController> templatesController() const { return m_templatesController; }
    void setTemplatesController(std::shared_ptr<QLRYtemplatesController> controller);

    // A new project from the default template.
    qlry::Result<std::shared_ptr<qlry::Document>> newDocument();
    // A new untitled project, its windows made but hidden, the template applied, then shown.
    qlry::Result<std::shared_ptr<qlry::Document>> newDocumentFromTemplate(const QString &templateName);

    // The tutorial never becomes a recent document.
    void noteNewRecentDocument(qlry::Document *document) override;

private:
    std::shared_ptr<QLRYtemplatesController> m_templatesController;
};
