#include "document/filelock.h"

#include "platform/log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QSysInfo>

#include <cerrno>
#include <csignal>
#include <pwd.h>
#include <sys/types.h>
#include <unistd.h>

namespace qlry {

namespace {

// A lock file is a few lines; anything longer is not one of ours.
constexpr qint64 maximumLockFileSize = 4096;

QString readSmallFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.read(maximumLockFileSize));
}

QString thisBootId()
{
    static const QString id = readSmallFile(QStringLiteral("/proc/sys/kernel/random/boot_id")).trimmed();
    return id;
}

// What /proc/<pid>/stat tells of a process: its state letter and its start in clock ticks
// after boot (fields 3 and 22); nothing for a process that is gone.
struct ProcessStat
{
    QChar state;
    qint64 start = 0;
};

std::optional<ProcessStat> statOfProcess(qint64 pid)
{
    const QString stat = readSmallFile(QStringLiteral("/proc/%1/stat").arg(pid));
    // The command name is in parentheses and may hold spaces: count from after it.
    const qsizetype close = stat.lastIndexOf(QLatin1Char(')'));
    if (close < 0)
        return std::nullopt;
    const QStringList fields = stat.mid(close + 2).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (fields.isEmpty())
        return std::nullopt;
    return ProcessStat{fields.at(0).isEmpty() ? QChar() : fields.at(0).at(0),
                       fields.size() > 19 ? fields.at(19).toLongLong() : 0};
}

qint64 startOfProcess(qint64 pid)
{
    const std::optional<ProcessStat> stat = statOfProcess(pid);
    return stat ? stat->start : 0;
}

QString userName()
{
    if (const passwd *entry = getpwuid(getuid()); entry && entry->pw_name)
        return QString::fromLocal8Bit(entry->pw_name);
    return QString::number(getuid());
}

QByteArray encode(const LockHolder &holder)
{
    QJsonObject object;
    object.insert(QStringLiteral("host"), holder.host);
    object.insert(QStringLiteral("user"), holder.user);
    object.insert(QStringLiteral("pid"), holder.pid);
    object.insert(QStringLiteral("boot"), holder.bootId);
    object.insert(QStringLiteral("start"), holder.processStart);
    object.insert(QStringLiteral("since"), holder.since.toUTC().toString(Qt::ISODate));
    object.insert(QStringLiteral("application"), QStringLiteral("Quillory"));
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

std::optional<LockHolder> decode(const QByteArray &data)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    LockHolder holder;
    holder.host = object.value(QStringLiteral("host")).toString().left(256);
    holder.user = object.value(QStringLiteral("user")).toString().left(256);
    holder.pid = object.value(QStringLiteral("pid")).toInteger();
    holder.bootId = object.value(QStringLiteral("boot")).toString().left(64);
    holder.processStart = object.value(QStringLiteral("start")).toInteger();
    holder.since = QDateTime::fromString(object.value(QStringLiteral("since")).toString(), Qt::ISODate);
    if (holder.host.isEmpty() || holder.pid <= 0)
        return std::nullopt;
    return holder;
}

// Writes a new lock file; fails when one is there already.
bool create(const QString &lockPath)
{
    QFile file(lockPath);
    // O_EXCL: neither an existing file nor a link in its place is followed.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    const QByteArray data = encode(LockHolder::current());
    const bool written = file.write(data) == data.size() && file.flush();
    file.close();
    if (!written)
        QFile::remove(lockPath);
    return written;
}

} // namespace

LockHolder LockHolder::current()
{
    LockHolder holder;
    holder.host = QSysInfo::machineHostName();
    holder.user = userName();
    holder.pid = QCoreApplication::applicationPid();
    holder.bootId = thisBootId();
    holder.processStart = startOfProcess(holder.pid);
    holder.since = QDateTime::currentDateTime();
    return holder;
}

bool LockHolder::isCurrentProcess() const
{
    const LockHolder me = current();
    return host == me.host && pid == me.pid && bootId == me.bootId && processStart == me.processStart;
}

bool LockHolder::isLiveProcessOfThisMachine() const
{
    if (host != QSysInfo::machineHostName() || pid <= 0)
        return false;
    // A lock of an earlier boot names no process that runs now.
    if (!bootId.isEmpty() && !thisBootId().isEmpty() && bootId != thisBootId())
        return false;
    if (::kill(pid_t(pid), 0) != 0 && errno != EPERM)
        return false;
    const std::optional<ProcessStat> stat = statOfProcess(pid);
    // A process killed but not yet reaped by its parent (a zombie) still has its number, yet
    // holds nothing any more: the next instance started right after a kill opens normally.
    if (stat && (stat->state == u'Z' || stat->state == u'X'))
        return false;
    // The same number may belong to another process by now.
    const qint64 start = stat ? stat->start : 0;
    return processStart == 0 || start == 0 || start == processStart;
}

namespace FileLock {

QString lockPathFor(const QString &documentPath)
{
    const QFileInfo info(documentPath);
    return info.absoluteDir().filePath(QStringLiteral(".%1.lock").arg(info.fileName()));
}

std::optional<LockHolder> holder(const QString &documentPath)
{
    const QString lockPath = lockPathFor(documentPath);
    const QFileInfo info(lockPath);
    if (!info.isFile() || info.isSymLink() || info.size() > maximumLockFileSize)
        return std::nullopt;
    QFile file(lockPath);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return decode(file.read(maximumLockFileSize));
}

QString describe(const LockHolder &holder)
{
    QString text = QCoreApplication::translate("Quillory", "on the computer “%1” by “%2”").arg(holder.host, holder.user);
    if (holder.since.isValid())
        text += QCoreApplication::translate("Quillory", " since %1")
                        .arg(QLocale().toString(holder.since.toLocalTime(), QLocale::ShortFormat));
    return text;
}

Result<void> acquire(const QString &documentPath)
{
    const QString lockPath = lockPathFor(documentPath);
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (create(lockPath))
            return {};
        const QFileInfo info(lockPath);
        if (!info.exists() && !info.isSymLink()) {
            // No lock can be made here (a folder that cannot be written): the document opens
            // without one.
            systemLog(QStringLiteral("No lock file could be made for %1").arg(documentPath));
            return {};
        }
        const std::optional<LockHolder> held = holder(documentPath);
        // A process of this machine can be asked whether it still runs; one of another machine
        // cannot, and its lock holds.
        const bool stale = !held || held->isCurrentProcess()
                || (held->host == QSysInfo::machineHostName() && !held->isLiveProcessOfThisMachine());
        if (!stale)
            return Error{errorDomain, HeldElsewhere,
                         QCoreApplication::translate("Quillory", "“%1” is open in Quillory %2.")
                                 .arg(QFileInfo(documentPath).fileName(), describe(*held))};
        // A lock no one holds any more: it goes, and the next attempt makes ours.
        if (!QFile::remove(lockPath))
            return Error{errorDomain, HeldElsewhere,
                         QCoreApplication::translate("Quillory", "The lock file of “%1” could not be replaced.")
                                 .arg(QFileInfo(documentPath).fileName())};
    }
    return Error{errorDomain, HeldElsewhere,
                 QCoreApplication::translate("Quillory", "“%1” was locked by someone else meanwhile.")
                         .arg(QFileInfo(documentPath).fileName())};
}

void release(const QString &documentPath)
{
    if (documentPath.isEmpty())
        return;
    const std::optional<LockHolder> held = holder(documentPath);
    if (held && held->isCurrentProcess())
        QFile::remove(lockPathFor(documentPath));
}

} // namespace FileLock

} // namespace qlry
