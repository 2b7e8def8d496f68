#pragma once

#include "controls/commandtarget.h"

#include "platform/result.h"

#include <QStringList>

#include <memory>

namespace qlry {
class Document;
}

// The document controller's commands, last in the command chain: new projects (from the
// default template or a named one), opening files and recent files, clearing the recent list.
class QLRYdocumentControllerCommands : public qlry::CommandTarget
{
public:
    bool validateCommand(const QString &id, qlry::CommandState &state) override;
    bool performCommand(const QString &id) override;
    bool performCommandWithArgument(const QString &id, const QVariant &argument) override;

    // Opens (or brings to the front) the project in the file; a failure is told when asked to.
    // A project open elsewhere (its lock held by another machine, user or Quillory) is
    // reported, and opened read-only when the writer asks for that.
    static std::shared_ptr<qlry::Document> openFile(const QString &path, bool tellFailure = true);
    // The opening itself, with the question about a project open elsewhere.
    static qlry::Result<std::shared_ptr<qlry::Document>> openDocument(const QString &path);
    static std::shared_ptr<qlry::Document> newDocumentFromTemplate(const QString &templateName);
    static std::shared_ptr<qlry::Document> newDocument();
    // The detail line of a failed opening: the reason, with the file when it does not name it.
    static QString failureDetail(const QString &path, const QString &reason);
};
