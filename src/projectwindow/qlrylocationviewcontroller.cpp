#include "projectwindow/qlrylocationviewcontroller.h"

void QLRYlocationViewController::awakeFromNib()
{
    QLRYsceneMenusViewController::awakeFromNib();
    addScenesList();
}

void QLRYlocationViewController::addToSceneNamed(const qlry::ObjectRef &scene)
{
    if (!scene)
        return;
    // A scene has one location: each selected one in turn, so the last one stays.
    for (const qlry::Value &location : selectedItems())
        if (location.toObject() && location.toObject()->className() == QLatin1String("QLRYlocation"))
            scene->setValueForKey(location, QStringLiteral("locationForScene"));
}
