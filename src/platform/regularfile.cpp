/*
 * Reads a whole regular file into memory under a size limit, giving the bytes or a one-line
 * reason. read() opens the path, judges the descriptor with fstat, offers the first bytes to the
 * caller's check, then sizes the buffer and lets readRest() fill it. The size from fstat is only a
 * hint: the file may grow or shrink meanwhile, so the limit is applied again while reading and the
 * buffer is cut to what arrived. The descriptor closes on each way out.
 */
#include "platform/regularfile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <new>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qlry::RegularFile {

namespace {

Error failure(ErrorCode code, const QString &reason)
{
    return Error{ErrorDomain, code, reason};
}

// Takes the error number as an argument, so callers read errno right after the failed call, before
// another call can change it.
QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString tooLarge(qint64 limit)
{
    // Shifting by 20 rounds down to whole units of 1048576 bytes; the default limit of 1 << 30
    // gives 1024.
    return QStringLiteral("the file is larger than %1 MB").arg(limit >> 20);
}

struct Descriptor
{
    // -1 means nothing was opened. The destructor closes the descriptor, so keep one owner and do
    // not copy this struct.
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Reads into bytes from filled until the end of the file or the limit; answers the error, if any.
std::optional<Error> readRest(int fd, QByteArray &bytes, qsizetype &filled, qint64 limit)
{
    for (;;) {
        if (filled == bytes.size()) {
            // The file may have grown since fstat: a small probe tells whether there is more,
            // so that a file of the expected size costs no extra buffer.
            char probe[4096];
            const ssize_t more = ::read(fd, probe, sizeof probe);
            // A signal interrupted the call before any data came; nothing is lost by trying again.
            if (more < 0 && errno == EINTR)
                continue;
            if (more < 0)
                return failure(ReadFailed, systemReason(errno));
            if (more == 0)
                return std::nullopt;
            if (filled + more > limit)
                return failure(TooLarge, tooLarge(limit));
            // Doubling keeps the number of reallocations low for a growing file. With 3000 bytes
            // filled, 100 probed and a limit of 5000 the buffer becomes 5000, not 6000. The check
            // above ensures that the probed bytes fit even when the limit cuts the size.
            bytes.resize(qsizetype(qMin<qint64>(limit, qMax<qint64>(filled + more, qint64(filled) * 2))));
            std::memcpy(bytes.data() + filled, probe, size_t(more));
            filled += more;
            continue;
        }
        const ssize_t got = ::read(fd, bytes.data() + filled, size_t(bytes.size() - filled));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return failure(ReadFailed, systemReason(errno));
        // The file ended before the buffer was full, so it is shorter than fstat said; read()
        // trims the unused tail.
        if (got == 0)
            return std::nullopt;
        filled += got;
    }
}

} // namespace

// Expects a mode already known not to be regular, since the last answer covers whatever is left.
// That answer starts with "not ", which read() relies on when it builds its sentence.
QString kindOfFile(unsigned mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISFIFO(mode))
        return QStringLiteral("a FIFO");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("a device");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    return QStringLiteral("not a regular file");
}

Result<QByteArray> read(const QString &path, const Options &options)
{
    const QByteArray nativePath = QFile::encodeName(path);
    if (nativePath.isEmpty())
        return failure(CannotOpen, QStringLiteral("no path"));
    // Non-blocking, so that opening a FIFO does not wait for a writer.
    Descriptor file;
    // O_CLOEXEC keeps the descriptor out of programs started meanwhile, and O_NOCTTY stops a
    // terminal from becoming the controlling one.
    file.fd = ::open(nativePath.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (file.fd < 0)
        return failure(CannotOpen, systemReason(errno));
    struct stat info;
    if (::fstat(file.fd, &info) != 0)
        return failure(CannotOpen, systemReason(errno));
    if (!S_ISREG(info.st_mode)) {
        const QString kind = kindOfFile(info.st_mode);
        return failure(NotRegularFile, kind.startsWith(QLatin1String("not ")) ? kind
                                                                              : QStringLiteral("it is %1, not a regular file").arg(kind));
    }
    // A regular file opened non-blocking reads as usual; clear the flag all the same.
    ::fcntl(file.fd, F_SETFL, ::fcntl(file.fd, F_GETFL) & ~O_NONBLOCK);

    try {
        QByteArray bytes;
        qsizetype filled = 0;
        // Both fields are needed: with headerSize 0 the check is not called at all.
        if (options.checkHeader && options.headerSize > 0) {
            bytes.resize(options.headerSize);
            // Read just the header first.
            while (filled < bytes.size()) {
                // One read may return fewer bytes than asked, hence the loop.
                const ssize_t got = ::read(file.fd, bytes.data() + filled, size_t(bytes.size() - filled));
                if (got < 0 && errno == EINTR)
                    continue;
                if (got < 0)
                    return failure(ReadFailed, systemReason(errno));
                if (got == 0)
                    break;
                filled += got;
            }
            // The check sees only bytes that exist: a 3-byte file with headerSize 8 hands over 3.
            // It must therefore cope with a short header.
            bytes.resize(filled);
            const QString refusal = options.checkHeader(bytes);
            if (!refusal.isEmpty())
                return failure(WrongContents, refusal);
        }
        // Comes after the header check, so a file that is both wrong and too large is refused for
        // its contents.
        if (info.st_size > options.maximumSize)
            return failure(TooLarge, tooLarge(options.maximumSize));
        // The header bytes stay in place and reading goes on after them. qMax protects them where
        // fstat reports less than was read, as for files in /proc that report size 0.
        bytes.resize(qMax<qsizetype>(filled, qsizetype(info.st_size)));
        if (std::optional<Error> error = readRest(file.fd, bytes, filled, options.maximumSize))
            return *error;
        bytes.resize(filled);
        return bytes;
    } catch (const std::bad_alloc &) {
        return failure(OutOfMemory, QStringLiteral("there is not enough memory to read it (%1 MB)").arg(info.st_size >> 20));
    }
}

} // namespace qlry::RegularFile
