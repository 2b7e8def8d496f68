#pragma once

#include "platform/result.h"

#include <QByteArray>
#include <QString>

namespace qlry {

// Writes the bytes to the path atomically (a temporary file beside it, synced, then renamed over
// it): a complete new file replaces the old one, with the old one's permissions, and on any
// failure a file already at the path is left as it was. The error's description is the
// system's reason alone ("No space left on device", "Read-only file system", …); callers say
// what could not be written.
Result<void> saveFileAtomically(const QString &path, const QByteArray &data);

} // namespace qlry
