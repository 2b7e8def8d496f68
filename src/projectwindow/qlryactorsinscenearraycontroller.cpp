/*
 * Presents a scene's list of characters as a one-column table that can be dragged from, and edits
 * that list. Edits don't touch the rows: they go to the scene's own list under actorsKey, whose
 * observer calls reload, and reload rebuilds m_actors, renews the name observers and emits
 * contentChanged. A drag carries row numbers, not characters, so they mean something only until
 * the next rebuild.
 */
#include "projectwindow/qlryactorsinscenearraycontroller.h"

#include "projectwindow/qlryactorstabledraganddropdatasource.h"

#include "model/items/qlryactor.h"
#include "model/items/qlryscene.h"

#include "platform/localization.h"

#include <QMimeData>

#include <algorithm>

using qlry::Value;

namespace {
const QString actorsKey = QStringLiteral("actorsInScene");
const QString nameKey = QStringLiteral("name");
} // namespace

// Both observers lead to a full reload, whatever the change was: one watches the scene's list, the
// other is shared by all listed characters and watches their names.
QLRYactorsInSceneArrayController::QLRYactorsInSceneArrayController(QObject *parent)
    : QAbstractTableModel(parent),
      m_sceneObserver([this](const QString &, qlry::Object *, const qlry::KeyValueChange &) { reload(); }),
      m_nameObserver([this](const QString &, qlry::Object *, const qlry::KeyValueChange &) { reload(); })
{
}

QLRYactorsInSceneArrayController::~QLRYactorsInSceneArrayController() = default;

void QLRYactorsInSceneArrayController::setScene(std::shared_ptr<QLRYscene> scene)
{
    // Setting the same scene again causes no model reset and no contentChanged.
    if (scene == m_scene)
        return;
    // The observer has to come off while m_scene still names the old scene, or that scene would go
    // on triggering reloads here.
    if (m_scene)
        m_scene->removeObserver(&m_sceneObserver, actorsKey);
    m_scene = std::move(scene);
    if (m_scene)
        m_scene->addObserver(&m_sceneObserver, actorsKey);
    reload();
}

void QLRYactorsInSceneArrayController::reload()
{
    beginResetModel();
    // Names are unobserved from the list kept at the last reload, not from the scene's current
    // list, since a character that has just left the scene is no longer found there.
    for (const qlry::ObjectRef &actor : std::as_const(m_observedActors))
        actor->removeObserver(&m_nameObserver, nameKey);
    m_observedActors.clear();
    m_actors.clear();
    if (m_scene)
        if (const qlry::ListRef actors = m_scene->actorsInScene())
            for (const Value &entry : *actors)
                if (qlry::ObjectRef actor = entry.toObject()) {
                    m_actors.append(entry);
                    // A character listed twice gets two rows but one observer, so the single
                    // removeObserver at the next reload matches it.
                    if (!m_observedActors.contains(actor)) {
                        actor->addObserver(&m_nameObserver, nameKey);
                        m_observedActors.append(actor);
                    }
                }
    endResetModel();
    // Emitted after the reset has ended, so that listeners asking containsObject or
    // arrangedObjects see the finished rows.
    emit contentChanged();
}

qlry::ValueList QLRYactorsInSceneArrayController::arrangedObjects() const
{
    return m_actors;
}

Value QLRYactorsInSceneArrayController::arrangedObjectAt(int row) const
{
    return row >= 0 && row < m_actors.size() ? m_actors.at(row) : Value();
}

bool QLRYactorsInSceneArrayController::containsObject(const qlry::Object *item) const
{
    return std::any_of(m_actors.cbegin(), m_actors.cend(),
                       [item](const Value &entry) { return entry.toObject().get() == item; });
}

void QLRYactorsInSceneArrayController::addObject(const qlry::ObjectRef &actor)
{
    // The cast gives null both for a null reference and for an object that is not a QLRYactor;
    // either way nothing is added.
    auto character = std::dynamic_pointer_cast<QLRYactor>(actor);
    if (!m_scene || !character || containsObject(character.get()))
        return;
    // m_actors is not changed here: the new row comes with the reload that the scene's change sets
    // off.
    m_scene->mutableArrayValueForKey(actorsKey).append(Value(character));
}

void QLRYactorsInSceneArrayController::removeObjectAtArrangedObjectIndex(int row)
{
    removeObjectsAtArrangedObjectIndexes({row});
}

void QLRYactorsInSceneArrayController::removeObjectsAtArrangedObjectIndexes(const QVector<int> &rows)
{
    if (!m_scene)
        return;
    QVector<int> sorted = rows;
    // Highest row first, so a removal does not shift the rows still to go. With A, B, C, D and
    // rows 1 and 3, D goes first, then B, leaving A and C; in rising order B would go first and
    // row 3 would then be past the end.
    std::sort(sorted.begin(), sorted.end(), std::greater<int>());
    // std::unique drops adjacent duplicates, hence after the sort. A row given twice would
    // otherwise also take out the entry that moved up into its place.
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    // The rows are this table's; the scene's list is what they index.
    qlry::MutableListProxy actors = m_scene->mutableArrayValueForKey(actorsKey);
    for (int row : std::as_const(sorted))
        if (row >= 0 && row < actors.count())
            actors.removeAt(row);
}

int QLRYactorsInSceneArrayController::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_actors.size());
}

int QLRYactorsInSceneArrayController::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 1;
}

QVariant QLRYactorsInSceneArrayController::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_actors.size())
        return {};
    auto actor = m_actors.at(index.row()).as<QLRYbaseModel>();
    if (role == Qt::DisplayRole && actor)
        return actor->name().isString() ? actor->name().toString() : QString();
    if (role == Qt::UserRole)
        return QVariant::fromValue(m_actors.at(index.row()));
    return {};
}

QVariant QLRYactorsInSceneArrayController::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && section == 0 && role == Qt::DisplayRole)
        return qlry::localizedString(QStringLiteral("Characters"), QStringLiteral("Characters"));
    return {};
}

Qt::ItemFlags QLRYactorsInSceneArrayController::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

QStringList QLRYactorsInSceneArrayController::mimeTypes() const
{
    return {dndActorsRowsType};
}

QMimeData *QLRYactorsInSceneArrayController::mimeData(const QModelIndexList &indexes) const
{
    QVector<int> rows;
    // A row can come with several indexes; it is written once, in the order first met.
    for (const QModelIndex &index : indexes)
        if (index.isValid() && !rows.contains(index.row()))
            rows.append(index.row());
    return QLRYactorsTableDragAndDropDatasource::writeRows(rows);
}

Qt::DropActions QLRYactorsInSceneArrayController::supportedDragActions() const
{
    return Qt::MoveAction;
}
