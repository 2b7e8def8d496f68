#include "importer/projectfilebytes.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace QLRYprojectFileBytes {

namespace {

qlry::Error failure(ErrorCode code, const QString &reason)
{
    return qlry::Error{ErrorDomain, code, reason};
}

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Closes the descriptor on every way out.
struct Descriptor
{
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

qlry::Result<QByteArray> read(const QString &path, qint64 maximumSize)
{
    const QByteArray nativePath = QFile::encodeName(path);
    if (nativePath.isEmpty())
        return failure(CannotOpen, QStringLiteral("no path"));
    // Non-blocking, so that opening a FIFO does not wait for a writer; the type is checked on
    // the open descriptor, so nothing can be swapped in between.
    Descriptor file;
    file.fd = ::open(nativePath.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (file.fd < 0)
        return failure(CannotOpen, systemReason(errno));
    struct stat info;
    if (::fstat(file.fd, &info) != 0)
        return failure(CannotOpen, systemReason(errno));
    if (!S_ISREG(info.st_mode))
        return failure(NotRegularFile, QStringLiteral("not a regular file"));
    if (info.st_size > maximumSize)
        return failure(TooLarge, QStringLiteral("larger than %1 bytes").arg(maximumSize));

    QByteArray bytes;
    bytes.resize(qsizetype(info.st_size));
    qsizetype filled = 0;
    // The file may change while it is read: read to its end, within the limit. Once the size
    // given by fstat is filled, a small probe tells whether there is more, so that a file of the
    // expected size costs no extra buffer.
    for (;;) {
        if (filled == bytes.size()) {
            char probe[4096];
            const ssize_t more = ::read(file.fd, probe, sizeof probe);
            if (more < 0 && errno == EINTR)
                continue;
            if (more < 0)
                return failure(ReadFailed, systemReason(errno));
            if (more == 0)
                break;
            if (filled + more > maximumSize)
                return failure(TooLarge, QStringLiteral("larger than %1 bytes").arg(maximumSize));
            bytes.resize(qsizetype(qMin<qint64>(maximumSize, qMax<qint64>(filled + more, filled * 2))));
            std::memcpy(bytes.data() + filled, probe, size_t(more));
            filled += more;
            continue;
        }
        const ssize_t got = ::read(file.fd, bytes.data() + filled, size_t(bytes.size() - filled));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return failure(ReadFailed, systemReason(errno));
        if (got == 0)
            break;
        filled += got;
    }
    bytes.resize(filled);
    return bytes;
}

} // namespace QLRYprojectFileBytes
