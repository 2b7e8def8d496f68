#pragma once

#include "document/qlryprojectcontents.h"

#include "platform/result.h"
#include "platform/richtext/attributedstring.h"
#include "platform/value.h"

#include <QByteArray>
#include <QPair>
#include <QString>
#include <QVector>

// The project file: a keyed archive of the document settings, the views and their items,
// written in the layout existing project files have and read back with the conversions of
// older layouts. The model's classes are recorded under their own names (QLRYactor, …,
// QLRYcustomObjectContainer, QLRYfilter, ZWWordCountingTextStorage); one object reached from
// several places is written once and comes back shared.
namespace QLRYprojectArchive {

inline const QString errorDomain = QStringLiteral("Quillory project file");
enum ErrorCode { NotAnArchive = 1, NotAProject = 2, Damaged = 3, WriteFailed = 4 };

// Registers the archive names of the model's classes. Safe to call any number of times.
void registerArchiveClasses();

// The archive of the contents.
qlry::Result<QByteArray> write(const QLRYprojectContents &contents);

// An archive of the given top-level keys in order, for older layouts and test files:
// integers are written as 32-bit integers, bools as bools, everything else as objects.
qlry::Result<QByteArray> writeTopLevel(const QVector<QPair<QString, qlry::Value>> &entries);

// Reads an archive of the document type ("quilloryproj", "quillory outline" or
// "QLRYoutlineDoc"). Anything that is not a keyed archive of a project fails with a one-line
// reason. A value that cannot be read inside one item or filter is logged and skipped.
// The bytes are let go once parsed (when the caller moved them in), so that decoding reuses
// their memory instead of touching fresh pages.
qlry::Result<QLRYprojectContents> read(QByteArray data, const QString &type);

// The text under "chapter" of a chapter file of an outline package.
qlry::Result<qlry::AttributedString> readOutlineChapter(const QByteArray &data);

// One value holding model objects (items copied to the pasteboard, …) under the key "root".
QByteArray archivedDataWithRootObject(const qlry::Value &root);
qlry::Result<qlry::Value> unarchiveObjectWithData(const QByteArray &data);

} // namespace QLRYprojectArchive
