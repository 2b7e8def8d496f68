#pragma once

#include "platform/result.h"

#include <QString>
#include <QStringList>

// The automatic backups folder of the default "backupDestination": where it is, whether a
// path lies inside it, and the copy that every successful save leaves there.
namespace QLRYbackupFolder {

enum class Outcome {
    Disabled,          // "backupDestination" is empty
    VolumeNotMounted,  // under a removable-media root and nothing exists there: skipped silently
    Copied,
    NotAFolder,        // something that is not a folder exists at the destination
    Failed,            // the folder could not be made or the copy not written
};

struct Result
{
    Outcome outcome = Outcome::Disabled;
    QString copyPath;  // where the copy is (or would have been) written
    QString reason;    // why it failed
};

// The default "backupDestination" as stored.
QString destinationSetting();
// The setting with "~" expanded; empty when backups are off.
QString expandedDestination(const QString &setting);

// Whether saving to the path would write into the backups folder (the folder itself or
// anything below it, ignoring case, also through symbolic links).
bool isPathInsideBackupFolder(const QString &path, const QString &setting);

// Copies the file into the backups folder under its own file name. The copy is written to a
// temporary file beside the old copy and renamed over it, so the old copy survives any
// failure. The folder itself is made when missing (one level only).
Result archiveBackupForFile(const QString &path, const QString &setting);

// Keeps the file as it is now as a dated copy that no later save replaces: "<name> (as
// opened <date> <time>).<extension>" in the backups folder, or, with backups off or the folder
// out of reach, beside the file. Answers the copy's path, or why no copy could be made.
qlry::Result<QString> keepDatedCopy(const QString &path, const QString &setting);

// Where removable volumes are mounted on this system (/media, /run/media). A destination
// below one of them where nothing exists belongs to a volume that is not mounted.
QStringList removableMediaRoots();
void setRemovableMediaRoots(const QStringList &roots);

} // namespace QLRYbackupFolder
