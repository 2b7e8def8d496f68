#pragma once

#include "platform/result.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace qlry {

// Who holds a lock: the machine, the user, the process and when it took the lock.
struct LockHolder
{
    QString host;
    QString user;
    qint64 pid = 0;
    // The machine's boot and the process's start, so that a process id used again by another
    // process, or a lock left by a machine that restarted, is no holder.
    QString bootId;
    qint64 processStart = 0;
    QDateTime since;

    // This process.
    static LockHolder current();
    bool isCurrentProcess() const;
    // Another process of this machine's current boot that still runs (as far as can be told).
    bool isLiveProcessOfThisMachine() const;
};

// A lock file beside an open document ("Book.quilloryproj" has ".Book.quilloryproj.lock"), so
// that a document open on another machine, in another user's session or in another Quillory
// is not also opened for writing. The lock file is a small JSON object; one that cannot be read,
// or that names a process of this machine that is gone, is stale and taken over.
namespace FileLock {

inline const QString errorDomain = QStringLiteral("Quillory file lock");
enum ErrorCode { HeldElsewhere = 1 };

QString lockPathFor(const QString &documentPath);
// The holder named by the document's lock file, if there is one that can be read.
std::optional<LockHolder> holder(const QString &documentPath);
// Takes the lock for this process. Fails (HeldElsewhere, with a sentence that names the holder)
// when another machine, another user or another live process holds it. Where no lock file can
// be made (a folder that cannot be written), the document is not locked and this succeeds.
Result<void> acquire(const QString &documentPath);
// Removes the lock file if this process holds it.
void release(const QString &documentPath);
// "on the computer “host” by “user” since …", for messages.
QString describe(const LockHolder &holder);

} // namespace FileLock

} // namespace qlry
