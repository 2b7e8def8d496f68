/*
 * Looks icons up by name in a process-wide table first, then among the PNG resources, and keeps
 * each icon it builds from them. hasImageNamed and iconNamed see registered images, while
 * pixmapNamed reads the resource files only.
 */
#include "controls/qlryimages.h"

#include <QFile>
#include <QHash>

namespace {

QHash<QString, QIcon> &registered()
{
    static QHash<QString, QIcon> images;
    return images;
}

QString resourcePath(const QString &name, const QString &suffix = QString())
{
    return QStringLiteral(":/icons/%1%2.png").arg(name, suffix);
}

} // namespace

bool QLRYimages::hasImageNamed(const QString &name)
{
    return !name.isEmpty() && (registered().contains(name) || QFile::exists(resourcePath(name)));
}

QIcon QLRYimages::iconNamed(const QString &name)
{
    if (name.isEmpty())
        return QIcon();
    auto it = registered().constFind(name);
    if (it != registered().constEnd())
        return *it;
    if (!QFile::exists(resourcePath(name)))
        return QIcon();
    QIcon icon;
    icon.addFile(resourcePath(name));
    if (QFile::exists(resourcePath(name, QStringLiteral("@2x"))))
        icon.addFile(resourcePath(name, QStringLiteral("@2x")));
    registered().insert(name, icon);
    return icon;
}

QPixmap QLRYimages::pixmapNamed(const QString &name)
{
    if (!QFile::exists(resourcePath(name)))
        return QPixmap();
    return QPixmap(resourcePath(name));
}

void QLRYimages::registerImage(const QString &name, const QIcon &icon)
{
    // Replaces an earlier entry of that name, so later iconNamed calls give this icon even where a
    // resource file exists.
    registered().insert(name, icon);
}
