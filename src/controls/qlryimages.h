#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

// Images by name, as the model and the layouts name them ("Actors20", "smart-scenes",
// "Chapters32+"). They are the PNG files of the application's resources under icons/, each
// with an optional "@2x" twin for high-density screens; code may register more.
class QLRYimages
{
public:
    static bool hasImageNamed(const QString &name);
    // A null icon for a name without an image.
    static QIcon iconNamed(const QString &name);
    static QPixmap pixmapNamed(const QString &name);
    static void registerImage(const QString &name, const QIcon &icon);
};
