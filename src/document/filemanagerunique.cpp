/*
 * Walks a path one component at a time, either to find how much of it exists or to make the
 * folders that are missing. Both walks split the path with components() and rebuild each leading
 * part with join(), and no state is kept between calls. Neither walk expands a tilde, so a caller
 * runs expandTildeInPath() first.
 */
#include "document/filemanagerunique.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace FileManagerUnique {

namespace {
bool existsAt(const QString &path)
{
    const QFileInfo info(path);
    // exists() follows links and is false for a dangling one, so the link itself is tested as
    // well.
    return info.exists() || info.isSymLink();
}

// The path's components with the prefix that stands for the root ("/" or "") first.
QStringList components(const QString &path, QString &root)
{
    const QString cleaned = QDir::cleanPath(path);
    root = cleaned.startsWith(QLatin1Char('/')) ? QStringLiteral("/") : QString();
    return cleaned.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

QString join(const QString &root, const QStringList &parts, int count)
{
    QString result = root;
    for (int i = 0; i < count; ++i) {
        // No separator follows the root: "/" with a and b gives "/a/b", an empty root gives "a/b".
        if (!result.isEmpty() && !result.endsWith(QLatin1Char('/')))
            result += QLatin1Char('/');
        result += parts.at(i);
    }
    return result;
}
} // namespace

QString existingPortionOfPath(const QString &path)
{
    if (path.isEmpty())
        return QString();
    QString root;
    const QStringList parts = components(path, root);
    QString existing;
    if (!root.isEmpty() && existsAt(root))
        existing = root;
    for (int i = 1; i <= parts.size(); ++i) {
        const QString prefix = join(root, parts, i);
        if (!existsAt(prefix))
            break;
        existing = prefix;
    }
    return existing;
}

bool createDirectoriesAttributes(const QString &path, std::optional<QFileDevice::Permissions> permissions)
{
    if (path.isEmpty())
        return false;
    QString root;
    const QStringList parts = components(path, root);
    for (int i = 1; i <= parts.size(); ++i) {
        const QString prefix = join(root, parts, i);
        const QFileInfo info(prefix);
        if (info.exists()) {
            if (!info.isDir())
                return false;
            continue;
        }
        const bool made = permissions ? QDir().mkdir(prefix, *permissions) : QDir().mkdir(prefix);
        if (!made)
            return false;
    }
    // Also decides for a path without components, such as "/", where the loop never runs.
    return QFileInfo(QDir::cleanPath(path)).isDir();
}

QString expandTildeInPath(const QString &path)
{
    if (path == QLatin1String("~"))
        return QDir::homePath();
    // The slash is kept by mid(1), and "~name" is returned unchanged.
    if (path.startsWith(QLatin1String("~/")))
        return QDir::homePath() + path.mid(1);
    return path;
}

} // namespace FileManagerUnique
