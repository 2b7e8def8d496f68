/*
 * Adds scene handling to a list whose items can hold scenes under scenesKey(): context menu
 * entries, their commands and an optional list in the detail area. The two submenus are filled
 * when they open, from the selection at that moment. A chosen scene comes back as the argument of
 * performCommand, which opens it or hands it to addToSceneNamed. The detail list follows
 * shownItem() instead and is rebuilt from scratch on a selection change or when its field binding
 * reports one.
 */
#include "projectwindow/qlryscenemenusviewcontroller.h"

#include "projectwindow/qlryfilteringarraycontroller.h"
#include "projectwindow/qlryitemfieldbinding.h"
#include "projectwindow/qlryprojectcommands.h"

#include "controls/commandrouter.h"

#include "model/filtering/listutilities.h"

#include "platform/localization.h"

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QVBoxLayout>

using qlry::Value;
namespace Cmd = QLRYprojectCommands;

namespace {

// Empty for a null item, an item without a name key or a name that is not a string, so callers
// need no checks of their own.
QString nameOf(const qlry::ObjectRef &item)
{
    if (!item || !item->respondsToKey(QStringLiteral("name")))
        return QString();
    const Value name = item->valueForKey(QStringLiteral("name"));
    return name.isString() ? name.toString() : QString();
}

} // namespace

QLRYsceneMenusViewController::QLRYsceneMenusViewController(QLRYprojectDocument *document, const QString &layoutName,
                                                           QObject *parent)
    : QLRYgenericViewController(document, layoutName, parent)
{
}

QLRYsceneMenusViewController::~QLRYsceneMenusViewController() = default;

qlry::ValueList QLRYsceneMenusViewController::selectedItems() const
{
    return arrayController()->selectedObjects();
}

// Gathers one scene list per selected item and merges them. Entries that are not objects or do not
// respond to scenesKey() are skipped, and a null merge result becomes an empty list.
qlry::ValueList QLRYsceneMenusViewController::scenesOfSelection() const
{
    auto lists = qlry::List::make();
    for (const Value &entry : selectedItems())
        if (qlry::ObjectRef item = entry.toObject(); item && item->respondsToKey(scenesKey()))
            lists->append(item->valueForKey(scenesKey()));
    const qlry::ListRef scenes = ListUtilities::unionOfArrays(*lists);
    return scenes ? scenes->items() : qlry::ValueList();
}

qlry::ValueList QLRYsceneMenusViewController::otherScenes() const
{
    QLRYprojectDocument *document = owningDoc();
    const qlry::ListRef all = document ? document->objectsArrayForKey(QStringLiteral("scenes")) : nullptr;
    if (!all)
        return {};
    const qlry::ListRef related = qlry::List::make(scenesOfSelection());
    // The second argument is a list of lists, so the related scenes are wrapped in an outer list;
    // passed bare, each scene would stand where a list is expected.
    const qlry::ListRef others = ListUtilities::arrayByRemovingObjectsFromArrays(*all, *qlry::List::make({Value(related)}));
    return others ? others->items() : qlry::ValueList();
}

void QLRYsceneMenusViewController::openAllScenesForItem(const qlry::ObjectRef &item)
{
    if (!item || !item->respondsToKey(scenesKey()))
        return;
    // A copy: opening an editor must not disturb the walk.
    const qlry::ListRef scenes = item->valueForKey(scenesKey()).toList();
    const qlry::ValueList entries = scenes ? scenes->items() : qlry::ValueList();
    for (const Value &scene : entries)
        openItemEditor(scene.toObject());
}

void QLRYsceneMenusViewController::openSceneNamed(const qlry::ObjectRef &scene)
{
    openItemEditor(scene);
}

// A command handled in performCommand has to be named here as well; the rest is left to the base
// class.
bool QLRYsceneMenusViewController::respondsToCommand(const QString &command) const
{
    return command == Cmd::openAllScenesForItem || command == Cmd::openSceneNamed || command == Cmd::addToSceneNamed
            || QLRYgenericViewController::respondsToCommand(command);
}

// Answers true for the three scene commands even when nothing could be opened or added, so they do
// not fall through to the base class.
bool QLRYsceneMenusViewController::performCommand(const QString &command, const QVariant &argument)
{
    if (command == Cmd::openAllScenesForItem) {
        // The entry carries the selection when it is one item; with several, nothing opens.
        qlry::ObjectRef item = itemOfArgument(argument);
        if (!item) {
            const qlry::ValueList selected = selectedItems();
            if (selected.size() == 1)
                item = selected.first().toObject();
        }
        openAllScenesForItem(item);
        return true;
    }
    if (command == Cmd::openSceneNamed || command == Cmd::addToSceneNamed) {
        const qlry::ObjectRef scene = itemOfArgument(argument);
        // The argument can hold any item, so the class is checked before it is treated as a scene.
        // A missing or different item ends the command quietly.
        if (!scene || scene->className() != QLatin1String("QLRYscene"))
            return true;
        if (command == Cmd::openSceneNamed)
            openSceneNamed(scene);
        else
            addToSceneNamed(scene);
        return true;
    }
    return QLRYgenericViewController::performCommand(command, argument);
}

void QLRYsceneMenusViewController::extendContextMenu(QMenu *menu)
{
    QLRYgenericViewController::extendContextMenu(menu);
    auto &router = qlry::CommandRouter::instance();
    menu->addSeparator();
    const QString openAll = openAllScenesTitle();
    m_openAllScenesAction = menu->addAction(qlry::localizedString(openAll, openAll));
    router.bindAction(m_openAllScenesAction, Cmd::openAllScenesForItem);
    m_scenesMenu = menu->addMenu(qlry::localizedString(QStringLiteral("Open scene"), QStringLiteral("Open scene")));
    m_scenesMenu->setObjectName(QStringLiteral("scenes"));
    const QString add = addSceneTitle();
    m_otherScenesMenu = menu->addMenu(qlry::localizedString(add, add));
    m_otherScenesMenu->setObjectName(QStringLiteral("otherScenes"));
    // Filling on aboutToShow keeps the submenus in step with selection and scene changes made
    // after the menu was built.
    for (QMenu *submenu : {m_scenesMenu.data(), m_otherScenesMenu.data()})
        connect(submenu, &QMenu::aboutToShow, this, [this, submenu] { menuNeedsUpdate(submenu); });
    // "Open all scenes" acts on the selection: the one selected item, or nothing when several are.
    connect(menu, &QMenu::aboutToShow, this, [this] {
        const qlry::ValueList selected = selectedItems();
        // The empty variant also clears what an earlier opening stored. With two items selected,
        // the action must not still carry the one that was selected alone before.
        m_openAllScenesAction->setData(selected.size() == 1 ? QVariant::fromValue(selected.first()) : QVariant());
    });
}

void QLRYsceneMenusViewController::menuNeedsUpdate(QMenu *menu)
{
    // The null test matters because both pointers may be null, and two nulls would compare equal.
    if (menu && menu == m_scenesMenu)
        updateItemsMenu(menu, scenesOfSelection(), Cmd::openSceneNamed);
    else if (menu && menu == m_otherScenesMenu)
        updateItemsMenu(menu, otherScenes(), Cmd::addToSceneNamed);
    else
        QLRYgenericViewController::menuNeedsUpdate(menu);
}

// Builds the list on the first call; later calls return at once. Until then m_scenesList is null,
// which selectionDidChange uses to tell whether there is a list to refresh.
void QLRYsceneMenusViewController::addScenesList()
{
    if (m_scenesList)
        return;
    auto *label = new QLabel(qlry::localizedString(QStringLiteral("Scenes"), QStringLiteral("Scenes")), mdView());
    m_scenesList = new QListWidget(mdView());
    m_scenesList->setObjectName(QStringLiteral("scenesList"));
    m_scenesList->setMaximumWidth(220);
    label->setBuddy(m_scenesList);
    detailFieldsLayout()->addWidget(label);
    detailFieldsLayout()->addWidget(m_scenesList, 1);
    connect(m_scenesList, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *row) {
        openSceneNamed(itemOfArgument(row->data(Qt::UserRole)));
    });
    // The binding has to exist before the first reload below, since reloadScenesList uses it
    // without a check. The callback ignores which key changed and rebuilds the whole list.
    m_scenesBinding = std::make_unique<QLRYitemFieldBinding>(QStringList{scenesKey(), QStringLiteral("name")},
                                                             [this](const QString &) { reloadScenesList(); });
    reloadScenesList();
}

void QLRYsceneMenusViewController::selectionDidChange()
{
    QLRYgenericViewController::selectionDidChange();
    if (m_scenesList)
        reloadScenesList();
}

// Needs both the list and the binding from addScenesList. With no item shown, the list ends up
// empty and disabled; an item without scenes leaves it empty but enabled.
void QLRYsceneMenusViewController::reloadScenesList()
{
    const qlry::ObjectRef item = shownItem();
    // Done ahead of the early return, so the binding moves off the previous item even when the new
    // one is null or has no scenes.
    m_scenesBinding->setItem(item);
    m_scenesList->clear();
    m_scenesList->setEnabled(bool(item));
    const qlry::ListRef scenes = item && item->respondsToKey(scenesKey()) ? item->valueForKey(scenesKey()).toList()
                                                                            : nullptr;
    if (!scenes)
        return;
    for (const Value &entry : *scenes) {
        // Passing the list as parent appends the row. The row keeps the scene itself, not just its
        // text, so a double-click opens the right one even when two scenes share a name.
        auto *row = new QListWidgetItem(nameOf(entry.toObject()), m_scenesList);
        row->setData(Qt::UserRole, QVariant::fromValue(entry));
    }
}
