#pragma once

#include "projectwindow/qlrygenericviewcontroller.h"

#include "platform/list.h"

#include <QPointer>

#include <memory>

class QAction;
class QListWidget;
class QLRYitemFieldBinding;

// The scene menus shared by the lists of characters, chapters and locations: "Open all scenes
// for this …" (the one selected item's scenes), "Open scene" (the scenes of the selected items)
// and the submenu of the document's other scenes, which ties the selected items to the scene
// chosen (addToSceneNamed, the kind's own rule).
class QLRYsceneMenusViewController : public QLRYgenericViewController
{
    Q_OBJECT
public:
    QLRYsceneMenusViewController(QLRYprojectDocument *document, const QString &layoutName, QObject *parent = nullptr);
    ~QLRYsceneMenusViewController() override;

    QMenu *scenesMenu() const { return m_scenesMenu; }
    QMenu *otherScenesMenu() const { return m_otherScenesMenu; }

    // A new item editor for each of the item's scenes.
    void openAllScenesForItem(const qlry::ObjectRef &item);
    // A new item editor for the scene.
    void openSceneNamed(const qlry::ObjectRef &scene);
    // Ties the selected items to the scene, the kind's way.
    virtual void addToSceneNamed(const qlry::ObjectRef &scene) = 0;

    // The scenes of the selected items, each once; the document's scenes without those.
    qlry::ValueList scenesOfSelection() const;
    qlry::ValueList otherScenes() const;

    bool respondsToCommand(const QString &command) const override;
    bool performCommand(const QString &command, const QVariant &argument) override;
    void menuNeedsUpdate(QMenu *menu) override;

protected:
    // The key of the item's scenes ("scenesForActor", "scenesInChapter", "scenesForLocation").
    virtual QString scenesKey() const = 0;
    // "Open all scenes for this actor", and "Add to scene" or "Add scene".
    virtual QString openAllScenesTitle() const = 0;
    virtual QString addSceneTitle() const = 0;

    void extendContextMenu(QMenu *menu) override;
    void selectionDidChange() override;
    // A list of the shown item's scenes in the detail area; a double click opens one.
    void addScenesList();
    QListWidget *scenesList() const { return m_scenesList; }
    // The selected items, in the order of the selection.
    qlry::ValueList selectedItems() const;

private:
    void reloadScenesList();

    QPointer<QMenu> m_scenesMenu;
    QPointer<QMenu> m_otherScenesMenu;
    QPointer<QAction> m_openAllScenesAction;
    QListWidget *m_scenesList = nullptr;
    std::unique_ptr<QLRYitemFieldBinding> m_scenesBinding;
};
