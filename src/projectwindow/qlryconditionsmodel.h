#pragma once

#include "platform/list.h"

#include <QAbstractTableModel>

#include <memory>

class QLRYfilter;

// The conditions of a smart view as a table: property, operator and criteria, one row per
// condition. Cells show the readable names (a property's display name, an operator's
// localised one); the edit role holds what the condition stores (the key, the operator's
// name, the text), and setting it sets the condition.
class QLRYconditionsModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { PropertyColumn = 0, OperatorColumn = 1, CriteriaColumn = 2, ColumnCount = 3 };

    explicit QLRYconditionsModel(QObject *parent = nullptr);

    // Shows the list's conditions; call again after conditions were added or removed.
    void setFilters(qlry::ListRef filters);
    qlry::ListRef filters() const { return m_filters; }
    std::shared_ptr<QLRYfilter> filterAt(int row) const;
    int rowOfFilter(const QLRYfilter *filter) const;
    // A condition changed elsewhere: its row shows it anew.
    void filterChanged(const QLRYfilter *filter);

    // The display name of a property key ("locationForScene": "Location").
    static QString displayNameForKey(const QString &key);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    qlry::ListRef m_filters;
};
