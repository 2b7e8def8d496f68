#pragma once

#include "platform/object.h"

#include <QAbstractTableModel>

#include <functional>
#include <memory>

// The tags table of the detail area: the "name" of each entry of one item's "tags", editable.
// It follows the item's list as it changes.
class QLRYtagsModel : public QAbstractTableModel, public qlry::Observer
{
    Q_OBJECT
public:
    explicit QLRYtagsModel(QObject *parent = nullptr);
    ~QLRYtagsModel() override;

    void setItem(const qlry::ObjectRef &item);
    qlry::ObjectRef item() const { return m_item; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    void observeValueForKeyPath(const QString &keyPath, qlry::Object *object, const qlry::KeyValueChange &change,
                                void *context) override;

signals:
    // A tag entry got a new name (the list controller adds it to the document's catalogue).
    void tagRenamed(const qlry::DictionaryRef &tag);

private:
    qlry::ListRef tags() const;
    qlry::ObjectRef m_item;
    int m_replacing = 0;
};
