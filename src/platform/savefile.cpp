#include "platform/savefile.h"

#include <QSaveFile>

namespace qlry {

Result<void> saveFileAtomically(const QString &path, const QByteArray &data)
{
    const auto failure = [](const QString &reason) { return Error{QStringLiteral("Quillory file"), 1, reason}; };
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return failure(file.errorString());
    // flush() reports a failed write (a full disk) that commit() alone may pass over.
    if (file.write(data) != data.size() || !file.flush()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return failure(reason);
    }
    if (!file.commit())
        return failure(file.errorString());
    return Result<void>::success();
}

} // namespace qlry
