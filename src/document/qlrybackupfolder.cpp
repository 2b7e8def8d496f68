/*
 * Copies a file into the configured backups folder, or keeps a dated copy under a name not yet
 * taken. The setting passes through expandedDestination() and then resolvedPath(), so that folder
 * tests see real locations behind symbolic links. archiveBackupForFile() checks the volume, then
 * the folder, and then streams the file through a QSaveFile. keepDatedCopy() tries the backups
 * folder first and the file's own folder second. The list of removable-media roots is the only
 * state shared between calls.
 */
#include "document/qlrybackupfolder.h"

#include "document/filemanagerunique.h"

#include "platform/regularfile.h"
#include "platform/userdefaults.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStorageInfo>

namespace QLRYbackupFolder {

namespace {
// Returned by reference, so that setRemovableMediaRoots() changes the same list the mount check
// reads.
QStringList &mediaRoots()
{
    static QStringList roots{QStringLiteral("/media"), QStringLiteral("/run/media")};
    return roots;
}

// A purely textual test, so both paths must be cleaned first. An empty folder contains nothing.
bool startsWithFolder(const QString &path, const QString &folder)
{
    if (folder.isEmpty())
        return false;
    if (path.compare(folder, Qt::CaseInsensitive) == 0)
        return true;
    // The separator keeps siblings apart: "/media" contains "/media/usb" but not "/mediafiles".
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    return path.startsWith(prefix, Qt::CaseInsensitive);
}

// Whether the volume holding the path is mounted somewhere below the root.
bool isMountedBelow(const QString &path, const QString &root)
{
    const QStorageInfo storage(path);
    if (!storage.isValid())
        return false;
    const QString mountPoint = QDir::cleanPath(storage.rootPath());
    // For "/media/usb/backups" a mount point of "/media/usb" passes. If the stick is absent and
    // its folder was left behind, the mount point is that of the surrounding volume, such as "/",
    // and the test fails. A volume mounted at the root itself does not count either.
    return mountPoint.compare(root, Qt::CaseInsensitive) != 0 && startsWithFolder(mountPoint, root);
}

// The path with symbolic links resolved as far as it exists; the rest appended.
QString resolvedPath(const QString &path)
{
    const QString cleaned = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QString existing = FileManagerUnique::existingPortionOfPath(cleaned);
    if (existing.isEmpty())
        return cleaned;
    const QString canonical = QFileInfo(existing).canonicalFilePath();
    // A dangling link counts as existing but has no canonical path; the cleaned path is then used
    // as it stands.
    if (canonical.isEmpty())
        return cleaned;
    // If "/link" leads to "/data" and nothing exists below it, "/link/new/x" becomes
    // "/data/new/x".
    return QDir::cleanPath(canonical + cleaned.mid(existing.size()));
}
} // namespace

QString destinationSetting()
{
    return qlry::UserDefaultsController::shared()->values()->valueForKey(QStringLiteral("backupDestination")).toString();
}

QString expandedDestination(const QString &setting)
{
    if (setting.isEmpty())
        return QString();
    return FileManagerUnique::expandTildeInPath(setting);
}

bool isPathInsideBackupFolder(const QString &path, const QString &setting)
{
    const QString destination = expandedDestination(setting);
    if (destination.isEmpty() || path.isEmpty())
        return false;
    const QString literalFolder = QDir::cleanPath(QFileInfo(destination).absoluteFilePath());
    const QString literalPath = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // The literal test covers paths spelled below the folder, even where a link leads out of it
    // again; the resolved test covers links that lead into it from elsewhere.
    return startsWithFolder(literalPath, literalFolder) || startsWithFolder(resolvedPath(path), resolvedPath(destination));
}

Result archiveBackupForFile(const QString &path, const QString &setting)
{
    Result result;
    const QString expanded = expandedDestination(setting);
    // The outcome is still Disabled here, which is the answer for an empty setting.
    if (expanded.isEmpty())
        return result;
    const QString destination = resolvedPath(expanded);
    const QFileInfo info(destination);
    result.copyPath = destination + QLatin1Char('/') + QFileInfo(path).fileName();

    for (const QString &root : mediaRoots()) {
        const QString cleanedRoot = QDir::cleanPath(root);
        // A root applies if either the spelled or the resolved destination lies below it, so a
        // link in either direction still gets the mount check. This must come before the mkdir
        // below, which could otherwise make the backups folder on the system's own volume.
        if (!startsWithFolder(destination, cleanedRoot) && !startsWithFolder(QDir::cleanPath(expanded), cleanedRoot))
            continue;
        // Nothing there, or only the empty mount point on the system's own volume.
        if (!info.exists() || !isMountedBelow(destination, cleanedRoot)) {
            result.outcome = Outcome::VolumeNotMounted;
            return result;
        }
    }

    if (!info.exists()) {
        // mkdir makes no parents, so a missing parent folder ends in Failed.
        if (!QDir().mkdir(destination)) {
            result.outcome = Outcome::Failed;
            result.reason = QStringLiteral("The backup folder “%1” could not be created.").arg(destination);
            return result;
        }
    } else if (!info.isDir()) {
        result.outcome = Outcome::NotAFolder;
        return result;
    }

    QFile source(path);
    if (!source.open(QIODevice::ReadOnly)) {
        result.outcome = Outcome::Failed;
        result.reason = QStringLiteral("“%1” could not be read: %2").arg(path, source.errorString());
        return result;
    }
    if (QFileInfo(result.copyPath).isDir()) {
        result.outcome = Outcome::Failed;
        result.reason = QStringLiteral("“%1” is a folder.").arg(result.copyPath);
        return result;
    }
    QSaveFile copy(result.copyPath);
    // With the fallback on, QSaveFile could write straight over the old copy when no temporary
    // file can be made; with it off, open() fails and the old copy stays.
    copy.setDirectWriteFallback(false);
    if (!copy.open(QIODevice::WriteOnly)) {
        result.outcome = Outcome::Failed;
        result.reason = QStringLiteral("“%1” could not be written: %2").arg(result.copyPath, copy.errorString());
        return result;
    }
    char buffer[1 << 16];
    for (;;) {
        // Reads up to 65536 bytes at a time: 150000 bytes arrive as 65536, 65536 and 18928 when
        // reads are full, and a read of 0 ends the loop.
        const qint64 n = source.read(buffer, sizeof buffer);
        // A negative count is a read error and a short write a copy error; the message takes its
        // text from the side that failed.
        if (n < 0 || (n > 0 && copy.write(buffer, n) != n)) {
            result.outcome = Outcome::Failed;
            result.reason = QStringLiteral("“%1” could not be copied: %2")
                                .arg(path, n < 0 ? source.errorString() : copy.errorString());
            copy.cancelWriting();
            return result;
        }
        if (n == 0)
            break;
    }
    if (!copy.flush() || !copy.commit()) {
        copy.cancelWriting();
        result.outcome = Outcome::Failed;
        result.reason = QStringLiteral("“%1” could not be written: %2").arg(result.copyPath, copy.errorString());
        return result;
    }
    result.outcome = Outcome::Copied;
    return result;
}

namespace {

// Copies into a new file only (O_EXCL), so that no earlier copy is ever replaced.
qlry::Result<void> copyToNewFile(const QString &source, const QString &target)
{
    const qlry::Result<QByteArray> bytes = qlry::RegularFile::read(source);
    if (!bytes)
        return bytes.error();
    QFile copy(target);
    // NewOnly also fails if the name was taken after the caller looked for a free one.
    if (!copy.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return qlry::Error{QStringLiteral("Quillory backup"), 2, copy.errorString()};
    if (copy.write(*bytes) != bytes->size() || !copy.flush()) {
        // Taken before close() and remove(), which can change the file's error text.
        const QString reason = copy.errorString();
        copy.close();
        // A partial file must not stay behind, where it would pass for a good copy.
        copy.remove();
        return qlry::Error{QStringLiteral("Quillory backup"), 2, reason};
    }
    copy.close();
    return {};
}

} // namespace

qlry::Result<QString> keepDatedCopy(const QString &path, const QString &setting)
{
    const QFileInfo original(path);
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH.mm.ss"));
    // Only the last extension is split off: "Book.v2.quilloryproj" gives "Book.v2" and
    // ".quilloryproj". A file without one gets no trailing dot.
    const QString suffix = original.suffix().isEmpty() ? QString() : QLatin1Char('.') + original.suffix();
    QStringList folders;
    if (const QString destination = expandedDestination(setting); !destination.isEmpty()) {
        // The result is ignored because mkdir also fails when the folder is already there; the
        // isDir() test decides.
        QDir().mkdir(resolvedPath(destination));
        if (QFileInfo(resolvedPath(destination)).isDir())
            folders << resolvedPath(destination);
    }
    // Added last, so it serves both when backups are off and when copying into the backups folder
    // fails.
    folders << original.absolutePath();
    QString lastReason;
    for (const QString &folder : folders) {
        // The first name has no number, the next ones end in " 2" to " 99" after the time, so two
        // copies made within one second get different names.
        for (int n = 1; n < 100; ++n) {
            const QString name = QStringLiteral("%1 (as opened %2%3)%4")
                                         .arg(original.completeBaseName(), stamp,
                                              n == 1 ? QString() : QStringLiteral(" %1").arg(n), suffix);
            const QString target = folder + QLatin1Char('/') + name;
            if (QFileInfo::exists(target) || QFileInfo(target).isSymLink())
                continue;
            const qlry::Result<void> copied = copyToNewFile(path, target);
            if (copied)
                return target;
            lastReason = copied.errorString();
            // Only a taken name moves on to the next number. A failed copy gives up this folder,
            // and the error at the end carries the last reason.
            break;
        }
    }
    return qlry::Error{QStringLiteral("Quillory backup"), 1,
                       QStringLiteral("a copy of “%1” as it was opened could not be kept: %2").arg(path, lastReason)};
}

QStringList removableMediaRoots()
{
    return mediaRoots();
}

// Replaces the whole list for the process, from the next backup on. The roots are cleaned when
// used, so a trailing slash does no harm.
void setRemovableMediaRoots(const QStringList &roots)
{
    mediaRoots() = roots;
}

} // namespace QLRYbackupFolder
