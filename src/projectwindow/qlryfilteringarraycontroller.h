#pragma once

#include "platform/object.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <memory>

class QItemSelectionModel;
class QLRYcustomObjectContainer;
class SmartViewEvaluator;

// The list a view's table shows: the items of the bound view (a smart view's: its source's
// list) that meet the view's conditions and the search text, in the view's order, one column
// per key. Rows follow the list, the conditions and every item's values as they change, row by
// row. A new item stays visible at the place it was inserted until the next arrangement even
// when it fails the conditions, and rows are reordered by dragging, written back into the view.
class QLRYfilteringArrayController : public QAbstractTableModel
{
    Q_OBJECT
public:
    // Intersect a view's sets ("all" smart views) or unite them ("any").
    static constexpr int allFiltersetType = 1;
    static constexpr int anyFiltersetType = 0;
    static inline const QString searchKey = QStringLiteral("searchFilterKey");
    // The drag type of rows being reordered ("MOVED_ROWS_TYPE").
    static inline const QString MovedRowsType = QStringLiteral("application/x-qlry-moved-rows");

    explicit QLRYfilteringArrayController(QObject *parent = nullptr);
    ~QLRYfilteringArrayController() override;

    // Binds the content to the view's items; nothing unbinds.
    void bindToView(std::shared_ptr<QLRYcustomObjectContainer> view);
    void unbind();
    std::shared_ptr<QLRYcustomObjectContainer> boundObject() const { return m_view; }
    // The view whose own list holds the items (a smart view's source).
    std::shared_ptr<QLRYcustomObjectContainer> contentView() const;
    SmartViewEvaluator *evaluator() const { return m_evaluator.get(); }
    QString objectClassName() const;
    int filtersetType() const;

    void setColumnKeys(const QStringList &keys);
    QStringList columnKeys() const { return m_columnKeys; }

    // The content: every item of the bound list, unfiltered.
    qlry::ListRef allRecords() const;
    const qlry::ValueList &arrangedObjects() const { return m_arranged; }
    qlry::Value arrangedObjectAt(int row) const;
    int arrangedIndexOf(const qlry::Object *item) const;
    void rearrangeObjects();

    // The search field's text: an empty text narrows nothing.
    void search(const QString &text);
    // Reads what the first search needs in the spare moments from now on (the search field got
    // the focus): opening a project lower-cases nothing.
    void readAheadForSearch();
    QString searchText() const;

    QItemSelectionModel *selectionModel() const { return m_selection; }
    QVector<int> selectionIndexes() const;
    // The first selected row, or -1.
    int selectionIndex() const;
    qlry::ValueList selectedObjects() const;
    void setSelectionIndexes(const QVector<int> &rows);
    void setSelectedObjects(const qlry::ValueList &items);

    // The item being typed into in the detail area keeps its row while it is held, even when the
    // edit takes it out of the conditions or the search; letting go arranges the list again.
    void setHeldObject(const qlry::ObjectRef &item);
    qlry::ObjectRef heldObject() const { return m_heldObj.lock(); }

    // A new item of the list's kind, remembered so that the next arrangement shows it.
    qlry::ObjectRef newObject();
    // Inserts into the bound list right after the arranged row at the index (after the first
    // row for 0, at the start of an empty list) and selects it. An index beyond the arranged
    // rows is a programming error.
    void insertObjectAtArrangedObjectIndex(const qlry::ObjectRef &item, int index);
    // Appended at the end of the bound list.
    void addObject(const qlry::ObjectRef &item);
    void addObjects(const qlry::ValueList &items);
    void removeObjectAtArrangedObjectIndex(int index);
    void removeSelectedObjects();

    // Reorders the bound list: the items at the arranged rows go just before the item at the
    // target row (to the end of the list for a target past the last row).
    void moveObjectsFromIndexesToIndex(const QVector<int> &rows, int target);

    // QAbstractTableModel
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    bool canDropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                         const QModelIndex &parent) const override;
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                      const QModelIndex &parent) override;
    Qt::DropActions supportedDropActions() const override;
    Qt::DropActions supportedDragActions() const override;

    // The rows a drag of this controller carries; nothing for a drag from anywhere else.
    std::optional<QVector<int>> draggedRows(const QMimeData *data) const;

signals:
    // The arranged rows changed (the counter and the detail area follow).
    void arrangedObjectsChanged();
    void selectionIndexesChanged();
    // An edit was refused (a chapter name with a slash): the reason for the user.
    void editRefused(const QString &reason);

private:
    enum class SelectionRule { Keep, AfterFilterChange };
    void arrange(SelectionRule rule);
    bool applyArrangement(const qlry::ValueList &arranged);
    void rebuildRowIndex();
    QStringList reportedKeys() const;
    void itemValueChanged(const qlry::Object *item, const QString &key);
    void evaluatorChanged();
    void scheduleArrangement();
    void contentChanged();
    int viewListIndexOf(const qlry::Value &item) const;

    std::shared_ptr<QLRYcustomObjectContainer> m_view;
    std::unique_ptr<SmartViewEvaluator> m_evaluator;
    QStringList m_columnKeys;
    qlry::ValueList m_arranged;
    QHash<const qlry::Object *, int> m_rowOf;
    QItemSelectionModel *m_selection = nullptr;
    qlry::ObjectRef m_newObj;
    std::weak_ptr<qlry::Object> m_heldObj;
    int m_newObjInsertionIndex = -1;
    bool m_contentChangedPending = false;
    int m_settingData = 0;
    bool m_arrangePending = false;
    QString m_dragToken;
    QTimer *m_readAhead = nullptr;
    static constexpr qsizetype readAheadCharacters = 64 * 1024;
};
