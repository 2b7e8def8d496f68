#pragma once

#include "platform/result.h"
#include "platform/value.h"

#include <QByteArray>
#include <QString>

// Property lists as values: booleans, integers, reals, strings, dates, data, lists and
// dictionaries. Reading takes the XML and the binary form; writing gives the XML form.
namespace PropertyListCoding {

inline const QString ErrorDomain = QStringLiteral("Quillory property list");
enum ErrorCode { ReadFailed = 1, NotAPropertyList = 2, UnsupportedValue = 3, WriteFailed = 4 };

qlry::Result<qlry::Value> fromData(const QByteArray &data);
qlry::Result<QByteArray> toXmlData(const qlry::Value &root);

// Reads a file or a ":/" resource.
qlry::Result<qlry::Value> readFile(const QString &path);
// Writes atomically: the file is replaced only when the whole property list was written.
qlry::Result<void> writeFile(const qlry::Value &root, const QString &path);

} // namespace PropertyListCoding
