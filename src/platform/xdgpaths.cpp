#include "platform/xdgpaths.h"

#include "platform/userdefaults.h"

#include <QDir>
#include <QStandardPaths>

namespace qlry {

namespace {
// A fixed folder name rather than the application and organisation names that
// QStandardPaths::AppDataLocation would join: the defaults store uses the same one.
const QString appFolderName = QStringLiteral("/Quillory");
} // namespace

QString XdgPaths::configFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + appFolderName;
}

QString XdgPaths::settingsFile()
{
    return UserDefaults::defaultPath();
}

QString XdgPaths::dataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + appFolderName;
}

QString XdgPaths::templatesFolder()
{
    return dataFolder() + QStringLiteral("/Templates");
}

QString XdgPaths::defaultBackupDestination()
{
    return QStringLiteral("~/Quillory Backups/");
}

QString XdgPaths::expandTilde(const QString &path)
{
    if (path == QLatin1String("~"))
        return QDir::homePath();
    if (path.startsWith(QLatin1String("~/")))
        return QDir::homePath() + path.mid(1);
    return path;
}

QString XdgPaths::defaultBackupFolder()
{
    return QDir::cleanPath(expandTilde(defaultBackupDestination()));
}

QString XdgPaths::temporaryFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::TempLocation);
}

} // namespace qlry
