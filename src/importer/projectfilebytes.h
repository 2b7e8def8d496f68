#pragma once

#include "platform/result.h"

#include <QByteArray>
#include <QString>

// The bytes of a project file, read for indexing. Only a regular file is read (never a
// directory, a pipe or a device, which could block or never end), and only up to a limit, so
// that a hostile file cannot make the indexer take all memory.
namespace QLRYprojectFileBytes {

inline const QString ErrorDomain = QStringLiteral("Quillory importer");
enum ErrorCode { CannotOpen = 1, NotRegularFile = 2, TooLarge = 3, ReadFailed = 4 };

// Far above the largest project anyone writes (a million words with notes is about 40 MB).
constexpr qint64 DefaultMaximumSize = qint64(1) << 30;

qlry::Result<QByteArray> read(const QString &path, qint64 maximumSize = DefaultMaximumSize);

} // namespace QLRYprojectFileBytes
