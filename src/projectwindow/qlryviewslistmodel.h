#pragma once

#include "platform/object.h"

#include <QAbstractListModel>
#include <QHash>
#include <QPointer>

#include <memory>

class QLRYcustomObjectContainer;
class QLRYprojectDocument;

// The views list of the project window: every view of the document, in document order, with
// its kind's icon and its display name, which can be edited in place (a name another view
// already has is refused). It follows the document's list and each view's name and kind.
class QLRYviewsListModel : public QAbstractListModel, public qlry::Observer
{
    Q_OBJECT
public:
    explicit QLRYviewsListModel(QLRYprojectDocument *document, QObject *parent = nullptr);
    ~QLRYviewsListModel() override;

    std::shared_ptr<QLRYcustomObjectContainer> viewAt(int row) const;
    int rowOfView(const QLRYcustomObjectContainer *view) const;
    int rowOfDisplayName(const QString &name) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    void observeValueForKeyPath(const QString &keyPath, qlry::Object *object, const qlry::KeyValueChange &change,
                                void *context) override;

signals:
    // A new name was refused: the reason for the user.
    void renameRefused(const QString &reason);

private:
    void watchViews();

    QPointer<QLRYprojectDocument> m_document;
    QHash<const QLRYcustomObjectContainer *, std::shared_ptr<qlry::FunctionObserver>> m_viewWatches;
};
