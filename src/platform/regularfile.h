#pragma once

#include "platform/result.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace qlry {

// Reading a file that came from outside. Only a regular file is read: a FIFO, a device, a
// socket or a folder is refused (it could block forever or never end), the file is opened
// without blocking and judged on the open descriptor, so nothing can be swapped in between.
// The size is capped, the first bytes can be checked before the rest is read, and running out
// of memory is an error like any other. Descriptions are one line, the reason alone; callers
// say which file could not be read.
namespace RegularFile {

inline const QString ErrorDomain = QStringLiteral("qlry.file");
enum ErrorCode { CannotOpen = 1, NotRegularFile = 2, TooLarge = 3, ReadFailed = 4, WrongContents = 5, OutOfMemory = 6 };

// Far above the largest project anyone writes (a million words with notes is about 40 MB).
constexpr qint64 DefaultMaximumSize = qint64(1) << 30;

struct Options
{
    qint64 maximumSize = DefaultMaximumSize;
    // When set, the first headerSize bytes (fewer for a shorter file) are handed over before the
    // rest is read; a non-empty answer refuses the file with that reason.
    qsizetype headerSize = 0;
    std::function<QString(const QByteArray &header)> checkHeader;
};

Result<QByteArray> read(const QString &path, const Options &options = {});

// "a FIFO", "a device", "a folder", … for the reason of a refusal.
QString kindOfFile(unsigned mode);

} // namespace RegularFile

} // namespace qlry
