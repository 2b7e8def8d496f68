#pragma once

#include <QFileDevice>
#include <QString>

#include <optional>

// Folder utilities used by saving and start-up.
namespace FileManagerUnique {

// The longest leading part of the path, in whole components, at which something exists; the
// empty string when nothing does.
QString existingPortionOfPath(const QString &path);

// Creates every missing folder of the path below its existing part, one component at a time,
// with the permissions given (the default ones otherwise). False as soon as an existing
// component is not a folder or a folder cannot be made; true when the whole path exists as
// folders at the end.
bool createDirectoriesAttributes(const QString &path,
                                 std::optional<QFileDevice::Permissions> permissions = std::nullopt);

// "~" or a leading "~/" replaced by the home folder.
QString expandTildeInPath(const QString &path);

} // namespace FileManagerUnique
