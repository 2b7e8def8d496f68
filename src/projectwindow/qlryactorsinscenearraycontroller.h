#pragma once

#include "platform/object.h"

#include <QAbstractTableModel>

#include <memory>

class QLRYscene;

// The characters of one scene (its "actorsInScene"), one row each, named. Rows follow the
// scene's list and the characters' names as they change. Adding and removing go through the
// scene's to-many accessors, so the characters' lists of scenes follow.
class QLRYactorsInSceneArrayController : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit QLRYactorsInSceneArrayController(QObject *parent = nullptr);
    ~QLRYactorsInSceneArrayController() override;

    std::shared_ptr<QLRYscene> scene() const { return m_scene; }
    // Nothing shows no rows.
    void setScene(std::shared_ptr<QLRYscene> scene);

    // The scene's characters, in its order (the group list of the actor picker).
    qlry::ValueList arrangedObjects() const;
    qlry::Value arrangedObjectAt(int row) const;
    bool containsObject(const qlry::Object *item) const;
    // Appended at the end of the scene's list; a character already there is not added again.
    void addObject(const qlry::ObjectRef &actor);
    void removeObjectAtArrangedObjectIndex(int row);
    // Rows outside the list are skipped.
    void removeObjectsAtArrangedObjectIndexes(const QVector<int> &rows);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    Qt::DropActions supportedDragActions() const override;

signals:
    // The rows were rebuilt (another scene, or the scene's list or a name changed).
    void contentChanged();

private:
    void reload();

    std::shared_ptr<QLRYscene> m_scene;
    qlry::ValueList m_actors;
    qlry::FunctionObserver m_sceneObserver;
    qlry::FunctionObserver m_nameObserver;
    QVector<qlry::ObjectRef> m_observedActors;
};
