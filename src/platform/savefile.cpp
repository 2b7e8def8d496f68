#include "platform/savefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qlry {

namespace {

// The system's reason (no space left on device, disk quota exceeded, read-only file system,
// permission denied, file too large), never a generic one.
Error failure(int error)
{
    return Error{QStringLiteral("Quillory file"), 1, QString::fromLocal8Bit(std::strerror(error))};
}

mode_t modeForNewFile()
{
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace

Result<void> saveFileAtomically(const QString &path, const QByteArray &data)
{
    if (path.isEmpty())
        return failure(ENOENT);
    // A link is followed: the file it leads to is replaced, the link stays.
    QString target = path;
    const QFileInfo info(path);
    if (info.isSymLink() && info.exists())
        target = info.canonicalFilePath();
    const QFileInfo targetInfo(target);
    const QByteArray nativeTarget = QFile::encodeName(target);
    QByteArray temporary = QFile::encodeName(targetInfo.absolutePath() + QLatin1Char('/') + QLatin1Char('.')
                                             + targetInfo.fileName() + QStringLiteral(".XXXXXX"));

    struct stat existing;
    const bool exists = ::stat(nativeTarget.constData(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode))
        return failure(EISDIR);

    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return failure(errno);
    const auto abandon = [&](int error) {
        ::close(fd);
        ::unlink(temporary.constData());
        return failure(error);
    };
    if (::fchmod(fd, exists ? (existing.st_mode & 07777) : modeForNewFile()) != 0)
        return abandon(errno);
    const char *bytes = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, bytes, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return abandon(errno);
        bytes += written;
        left -= written;
    }
    // A full disk may show only here (delayed allocation, network file systems).
    if (::fsync(fd) != 0)
        return abandon(errno);
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        return failure(error);
    }
    if (::rename(temporary.constData(), nativeTarget.constData()) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        return failure(error);
    }
    return Result<void>::success();
}

} // namespace qlry
