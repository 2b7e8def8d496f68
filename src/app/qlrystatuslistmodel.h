#pragma once

#include "platform/list.h"

#include <QAbstractTableModel>

// The preferences' working copy of the status list as a table: the name and the colour name of
// each entry, in menu order. Rows are added, removed and moved here; every change is reported
// with statusListEdited so that the window stores the whole list at once.
class QLRYstatusListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { NameColumn, ColorColumn, ColumnCount };

    explicit QLRYstatusListModel(QObject *parent = nullptr);

    // The working copy: its own entries, never the stored list's.
    qlry::ListRef statusList() const { return m_list; }
    // Replaces the working copy with copies of the entries (plain names become entries).
    void setStatusList(const qlry::ListRef &list);
    // A copy of the working copy, for storing.
    qlry::ListRef copyOfStatusList() const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // A name is trimmed and may not be empty; a colour is one of the seven names or empty.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    // A new entry "New Status" (numbered when taken), without a colour, at the row.
    bool insertRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    bool moveRows(const QModelIndex &sourceParent, int sourceRow, int count, const QModelIndex &destinationParent,
                  int destinationChild) override;

signals:
    void statusListEdited();

private:
    QString entryValue(int row, const QString &key) const;
    QString unusedName() const;

    qlry::ListRef m_list;
};
