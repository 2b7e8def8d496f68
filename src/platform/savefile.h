#pragma once

#include "platform/result.h"

#include <QByteArray>
#include <QString>

namespace qlry {

// Writes the bytes to the path atomically (QSaveFile): a complete new file replaces the old
// one, and on any failure a file already at the path is left as it was. The error's
// description is the reason alone; callers say what could not be written.
Result<void> saveFileAtomically(const QString &path, const QByteArray &data);

} // namespace qlry
