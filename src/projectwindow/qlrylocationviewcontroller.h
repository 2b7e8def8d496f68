#pragma once

#include "projectwindow/qlryscenemenusviewcontroller.h"

// The list of locations: the scene menus, and the location's scenes in the detail area.
class QLRYlocationViewController : public QLRYsceneMenusViewController
{
    Q_OBJECT
public:
    using QLRYsceneMenusViewController::QLRYsceneMenusViewController;

    void addToSceneNamed(const qlry::ObjectRef &scene) override;

protected:
    void awakeFromNib() override;
    QString scenesKey() const override { return QStringLiteral("scenesForLocation"); }
    QString openAllScenesTitle() const override { return QStringLiteral("Open all scenes for this location"); }
    QString addSceneTitle() const override { return QStringLiteral("Add scene"); }
};
