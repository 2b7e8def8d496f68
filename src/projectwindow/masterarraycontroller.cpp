/*
 * Filters a master list down to the entries whose objects are not in the group and presents them
 * as a one-column list model. New content, another group controller or the group's contentChanged
 * signal each lead to rearrangeObjects, which rebuilds m_arranged inside a model reset. Adding and
 * removing change the group controller, and the list here is then worked out again from m_content,
 * which stays whole.
 */
#include "projectwindow/masterarraycontroller.h"

#include "projectwindow/qlryactorsinscenearraycontroller.h"

#include "document/qlryprojectdocument.h"

#include "model/items/qlrybasemodel.h"

#include <QComboBox>

using qlry::Value;

MasterArrayController::MasterArrayController(QObject *parent) : QAbstractListModel(parent) {}

void MasterArrayController::setContent(const qlry::ValueList &content)
{
    m_content = content;
    rearrangeObjects();
}

void MasterArrayController::setSlaveController(QLRYactorsInSceneArrayController *controller)
{
    // Without this, the former group's changes would go on rearranging a list that no longer
    // depends on it.
    if (m_slave)
        disconnect(m_slave, nullptr, this, nullptr);
    m_slave = controller;
    if (m_slave)
        connect(m_slave, &QLRYactorsInSceneArrayController::contentChanged, this,
                &MasterArrayController::rearrangeObjects);
    rearrangeObjects();
}

Value MasterArrayController::arrangedObjectAt(int row) const
{
    return row >= 0 && row < m_arranged.size() ? m_arranged.at(row) : Value();
}

void MasterArrayController::rearrangeObjects()
{
    qlry::ValueList arranged;
    for (const Value &entry : std::as_const(m_content)) {
        const qlry::ObjectRef item = entry.toObject();
        // An entry that holds no object is kept, and with no group set nothing is filtered out.
        if (item && m_slave && m_slave->containsObject(item.get()))
            continue;
        arranged.append(entry);
    }
    beginResetModel();
    m_arranged = std::move(arranged);
    endResetModel();
}

void MasterArrayController::addToGroup()
{
    if (!m_actorsPop || !m_slave)
        return;
    // The pop-up's index is read as a row of m_arranged, so the pop-up has to list this model's
    // rows in this order. With nothing chosen the index is -1, which arrangedObjectAt answers with
    // an empty Value.
    const qlry::ObjectRef item = arrangedObjectAt(m_actorsPop->currentIndex()).toObject();
    if (!item || item == m_prompt)
        return;
    m_slave->addObject(item);
    rearrangeObjects();
}

void MasterArrayController::removeFromGroup(const QVector<int> &rows)
{
    if (!m_slave)
        return;
    m_slave->removeObjectsAtArrangedObjectIndexes(rows);
    rearrangeObjects();
}

int MasterArrayController::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_arranged.size());
}

QVariant MasterArrayController::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_arranged.size())
        return {};
    const Value &entry = m_arranged.at(index.row());
    if (role == Qt::DisplayRole) {
        auto item = entry.as<QLRYbaseModel>();
        return item && item->name().isString() ? item->name().toString() : QString();
    }
    if (role == Qt::UserRole)
        return QVariant::fromValue(entry);
    return {};
}
