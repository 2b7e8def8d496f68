#pragma once

#include "controls/commandtarget.h"

#include <memory>

namespace qlry {
class Document;
}
class QLRYprojectDocument;
class QLRYprojectWC;

// The commands of the active document (the document controller's current one): save, save
// as, save as template, revert, print (through its project window), and undo and redo with the
// titles of its undo manager. In the
// command chain it comes after the windows, as a document comes after its windows.
class QLRYdocumentCommands : public qlry::CommandTarget
{
public:
    bool validateCommand(const QString &id, qlry::CommandState &state) override;
    bool performCommand(const QString &id) override;

    // Saves the project as a template of that name; a refused name or a failed write is told.
    static bool saveDocumentAsTemplateWithName(QLRYprojectDocument &document, const QString &name);

private:
    static std::shared_ptr<qlry::Document> document();
    static QLRYprojectWC *projectWindow(qlry::Document &document);
    bool saveDocument(qlry::Document &document);
    bool revertDocumentToSaved(qlry::Document &document);
    void saveAsTemplate(QLRYprojectDocument &document);
};
