#pragma once

#include "platform/result.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

class QLRYprojectDocument;

// The templates the application ships. They are made by this code: the tool
// quillory-make-templates writes them into src/document/templates/, from where they are
// compiled into the document library's resources (":/Quillory/Templates"). A test checks that
// the shipped files are what this code makes.
namespace QLRYdefaultTemplates {

// "Novel" (the initial "defaultTemplate") and "Short Story".
QStringList names();
// A project holding the template's views (no items), or nothing for an unknown name.
std::shared_ptr<QLRYprojectDocument> make(const QString &name);
// The project file of the template.
qlry::Result<QByteArray> data(const QString &name);
// Writes every template as "<folder>/<name>.quilloryproj" (atomically).
qlry::Result<void> writeAll(const QString &folder);

} // namespace QLRYdefaultTemplates
