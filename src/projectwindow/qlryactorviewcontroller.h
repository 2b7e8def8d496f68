#pragma once

#include "projectwindow/qlryscenemenusviewcontroller.h"

// The list of characters: the scene menus, and the actor's scenes in the detail area.
class QLRYactorViewController : public QLRYsceneMenusViewController
{
    Q_OBJECT
public:
    using QLRYsceneMenusViewController::QLRYsceneMenusViewController;

    void addToSceneNamed(const qlry::ObjectRef &scene) override;

protected:
    void awakeFromNib() override;
    QString scenesKey() const override { return QStringLiteral("scenesForActor"); }
    QString openAllScenesTitle() const override { return QStringLiteral("Open all scenes for this actor"); }
    QString addSceneTitle() const override { return QStringLiteral("Add to scene"); }
};
