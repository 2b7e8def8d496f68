/*
 * Turns a bound view's items into the rows of a Qt table, and writes edits, insertions, removals
 * and drags back into the underlying list. A SmartViewEvaluator supplies the matching items; its
 * signals lead, at once or on a later pass of the event loop, to arrange(), which compares the new
 * list with m_arranged and tells the table what changed. m_rowOf maps shown objects to rows and
 * must be rebuilt after m_arranged changes, because selection, held items and new items are looked
 * up through it. Row numbers count shown rows, whereas the underlying list has its own positions,
 * so changes translate between the two by identity.
 */
#include "projectwindow/qlryfilteringarraycontroller.h"

#include "projectwindow/qlryitemcolumns.h"
#include "projectwindow/qlryrowmoves.h"

#include "controls/qlrykeynavtableview.h"

#include "model/defaults/colorforcolorname.h"
#include "model/items/modelformat.h"
#include "model/items/qlrybasemodel.h"
#include "model/items/qlrycustomobjectcontainer.h"
#include "model/smartviews/smartviewevaluator.h"

#include "platform/log.h"
#include "platform/programmingerror.h"

#include <QItemSelectionModel>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMimeData>
#include <QTimer>
#include <QUuid>

#include <algorithm>

using qlry::Value;

namespace {

const QString objectsKey = QStringLiteral("objects");
// Carries the token of the controller that started the drag, so that draggedRows() can turn down
// row numbers that belong to another table.
const QString dragSourceType = QStringLiteral("application/x-qlry-moved-rows-source");
// Beyond this many separate row ranges a change is shown as a new list: telling the table
// about thousands of scattered rows one range at a time costs more than redrawing it.
constexpr int maximumRangesPerChange = 32;

// Joins neighbouring rows into inclusive first/last pairs: 2, 3, 4, 7 becomes (2,4) and (7,7). The
// rows must be ascending and free of duplicates, since a row extends the last range just when it
// follows its end directly.
QVector<QPair<int, int>> rangesOf(const QVector<int> &sortedRows)
{
    QVector<QPair<int, int>> ranges;
    for (int row : sortedRows) {
        if (!ranges.isEmpty() && ranges.last().second + 1 == row)
            ranges.last().second = row;
        else
            ranges.append({row, row});
    }
    return ranges;
}

} // namespace

QLRYfilteringArrayController::QLRYfilteringArrayController(QObject *parent)
    : QAbstractTableModel(parent), m_selection(new QItemSelectionModel(this, this)),
      m_dragToken(QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    // Selection changes made through the selection model, by a view or by setSelectionIndexes(),
    // are passed on from here. arrange() blocks this path and emits the signal itself.
    connect(m_selection, &QItemSelectionModel::selectionChanged, this,
            &QLRYfilteringArrayController::selectionIndexesChanged);
    // Reading every item's texts for the first search is done ahead once a search is likely, a
    // slice of about a millisecond at a time, while the event loop has nothing else to do.
    m_readAhead = new QTimer(this);
    m_readAhead->setInterval(0);
    // The timer ends itself when the evaluator reports that it is done, or when the view was
    // unbound in the meantime.
    connect(m_readAhead, &QTimer::timeout, this, [this] {
        if (!m_evaluator || m_evaluator->readSearchTexts(readAheadCharacters))
            m_readAhead->stop();
    });
}

// Defined here because the header only forward-declares SmartViewEvaluator, and destroying the
// unique_ptr needs the complete type.
QLRYfilteringArrayController::~QLRYfilteringArrayController() = default;

void QLRYfilteringArrayController::bindToView(std::shared_ptr<QLRYcustomObjectContainer> view)
{
    // The whole exchange sits inside one model reset, so the table does not read rows of the old
    // view while the new one is being set up. The reset also clears the selection.
    beginResetModel();
    // Destroying the old evaluator first also ends its signal connections, so nothing from the
    // former view can start an arrangement here.
    m_evaluator.reset();
    m_view = std::move(view);
    m_arranged.clear();
    // A remembered new item belongs to the former list and must not be inserted into the rows of
    // the next one.
    m_newObj.reset();
    m_newObjInsertionIndex = -1;
    if (m_view) {
        m_evaluator = std::make_unique<SmartViewEvaluator>(m_view, SmartViewEvaluator::Mode::Live, reportedKeys());
        connect(m_evaluator.get(), &SmartViewEvaluator::changed, this, &QLRYfilteringArrayController::evaluatorChanged);
        connect(m_evaluator.get(), &SmartViewEvaluator::conditionsInvalidated, this,
                &QLRYfilteringArrayController::scheduleArrangement);
        connect(m_evaluator.get(), &SmartViewEvaluator::contentChanged, this,
                &QLRYfilteringArrayController::contentChanged);
        connect(m_evaluator.get(), &SmartViewEvaluator::itemValueChanged, this,
                &QLRYfilteringArrayController::itemValueChanged);
        // Taken straight from the evaluator rather than through arrange(): there is no earlier
        // selection or new item to carry over.
        m_arranged = m_evaluator->arrangedItems();
    }
    m_readAhead->stop();
    rebuildRowIndex();
    endResetModel();
    emit arrangedObjectsChanged();
}

void QLRYfilteringArrayController::unbind()
{
    bindToView(nullptr);
}

std::shared_ptr<QLRYcustomObjectContainer> QLRYfilteringArrayController::contentView() const
{
    return m_view ? m_view->rootContainer() : nullptr;
}

QString QLRYfilteringArrayController::objectClassName() const
{
    return m_view ? m_view->objectClassName().toString() : QString();
}

// Without a bound view the answer is the "all" type.
int QLRYfilteringArrayController::filtersetType() const
{
    return m_evaluator && m_evaluator->combinesAny() ? anyFiltersetType : allFiltersetType;
}

// A change of columns is a reset, which drops the selection. The keys must be stored before
// reportedKeys() is called, because it reads m_columnKeys.
void QLRYfilteringArrayController::setColumnKeys(const QStringList &keys)
{
    beginResetModel();
    m_columnKeys = keys;
    if (m_evaluator)
        m_evaluator->setReportedKeys(reportedKeys());
    endResetModel();
}

QStringList QLRYfilteringArrayController::reportedKeys() const
{
    // The columns, and what the detail area of the selected item shows. A key path (a
    // chapter's words) is not watched: its edits move the modification date, which refreshes
    // the whole row.
    QStringList keys = m_columnKeys;
    // Works on a copy, so the dotted columns stay in the table. Columns "name" and "a.b" give the
    // reported keys name, status, notes, tags.
    keys.removeIf([](const QString &key) { return key.contains(QLatin1Char('.')); });
    for (const QString &key : {QStringLiteral("name"), QStringLiteral("status"), QStringLiteral("notes"),
                               QStringLiteral("tags")})
        if (!keys.contains(key))
            keys.append(key);
    return keys;
}

qlry::ListRef QLRYfilteringArrayController::allRecords() const
{
    // An unbound controller hands out a fresh empty list, so callers need no null check.
    return m_evaluator ? m_evaluator->content() : qlry::List::make();
}

Value QLRYfilteringArrayController::arrangedObjectAt(int row) const
{
    // An out-of-range row gives an empty Value; removeObjectAtArrangedObjectIndex() relies on this
    // for its bounds check.
    return row >= 0 && row < m_arranged.size() ? m_arranged.at(row) : Value();
}

int QLRYfilteringArrayController::arrangedIndexOf(const qlry::Object *item) const
{
    // Gives -1 for an item that is not shown, even if it is in the bound list.
    return m_rowOf.value(item, -1);
}

// ---------------------------------------------------------------------------------------------
// Arranging

void QLRYfilteringArrayController::rearrangeObjects()
{
    arrange(SelectionRule::Keep);
}

void QLRYfilteringArrayController::contentChanged()
{
    // Just notes that the list itself changed. The next evaluatorChanged() that arranges reads and
    // clears the flag to choose the selection rule.
    m_contentChangedPending = true;
}

void QLRYfilteringArrayController::scheduleArrangement()
{
    // Several requests before the event loop comes round again share one arrangement.
    if (m_arrangePending)
        return;
    m_arrangePending = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the call, because evaluatorChanged() may have to schedule again while an
        // edit is still running; with the flag set that request would be lost.
        m_arrangePending = false;
        evaluatorChanged();
    });
}

void QLRYfilteringArrayController::evaluatorChanged()
{
    if (m_settingData > 0) {
        // Never take rows away under the table's editor while it commits; after the edit.
        scheduleArrangement();
        return;
    }
    // Read and cleared before arranging, so that a content change reported during arrange() counts
    // for the following one.
    const bool content = m_contentChangedPending;
    m_contentChangedPending = false;
    // After a change of the list the user's selection is followed; after a change of conditions or
    // search text the first row is selected if nothing else remains.
    arrange(content ? SelectionRule::Keep : SelectionRule::AfterFilterChange);
}

// Builds the rows to show from the evaluator's result plus the held and the new item, applies
// them, then repairs the selection. The order matters: the old selection and old rows have to be
// read before applyArrangement() replaces them.
void QLRYfilteringArrayController::arrange(SelectionRule rule)
{
    if (!m_evaluator)
        return;
    // Remembered as items, not rows, because the same item may have another row afterwards.
    const qlry::ValueList remembered = selectedObjects();
    const int firstSelected = selectionIndex();
    qlry::ValueList arranged = m_evaluator->arrangedItems();
    // A held item is put back just when it has a row now and is still in the content; one deleted
    // from the list does go.
    if (const qlry::ObjectRef held = m_heldObj.lock(); held && m_rowOf.contains(held.get())
                                                       && m_evaluator->contentContains(held.get())) {
        const Value entry(held);
        // It returns to its present row, limited to the new length: held at row 5 with three
        // matching items left, it is inserted at row 3, the end.
        if (!std::any_of(arranged.cbegin(), arranged.cend(), [&](const Value &item) { return item.isIdenticalTo(entry); }))
            arranged.insert(qBound(0, m_rowOf.value(held.get()), int(arranged.size())), entry);
    }
    // Until the list contains the new item it stays remembered, so an arrangement between
    // newObject() and the insertion does not use it up.
    if (m_newObj && m_evaluator->contentContains(m_newObj.get())) {
        const Value entry(m_newObj);
        bool shown = false;
        for (const Value &item : std::as_const(arranged))
            if (item.isIdenticalTo(entry)) {
                shown = true;
                break;
            }
        // The row after the anchor: anchor 4 gives row 5, and -1, for an empty list, gives row 0.
        if (!shown)
            arranged.insert(qBound(0, m_newObjInsertionIndex + 1, int(arranged.size())), entry);
        // Forgotten whether or not it met the conditions by itself, so the exemption lasts for one
        // arrangement.
        m_newObj.reset();
        m_newObjInsertionIndex = -1;
    }
    const QVector<int> rowsBefore = selectionIndexes();
    // Removing, resetting and reselecting would each report a selection in between. The block
    // lasts to the end of the method, where one signal covers the outcome.
    const QSignalBlocker quiet(m_selection);
    const bool changed = applyArrangement(arranged);
    // Rows that went are no longer selected; those that stayed still are.
    const qlry::ValueList still = selectedObjects();
    // The counts differ when selected rows went, or when a reset cleared the selection.
    // Reselecting by item brings back those that are still shown.
    if (still.size() != remembered.size())
        setSelectedObjects(remembered);
    // With nothing left selected, a filter change picks row 0 even if nothing was selected before.
    // Otherwise the old place is kept where possible: first selected row 7 with five rows left
    // selects row 4. The check on remembered also keeps a firstSelected of -1 out.
    if (selectionIndexes().isEmpty() && !m_arranged.isEmpty()) {
        if (rule == SelectionRule::AfterFilterChange)
            setSelectionIndexes({0});
        else if (!remembered.isEmpty())
            setSelectionIndexes({qMin(firstSelected, int(m_arranged.size()) - 1)});
    }
    if (changed)
        emit arrangedObjectsChanged();
    // Also sent when the row numbers are equal but the list changed, since the same numbers may
    // now stand for other items.
    if (changed || selectionIndexes() != rowsBefore)
        emit selectionIndexesChanged();
}

void QLRYfilteringArrayController::setHeldObject(const qlry::ObjectRef &item)
{
    const qlry::ObjectRef before = m_heldObj.lock();
    if (before == item)
        return;
    // Stored before arranging, so that the former item is judged by the conditions again while the
    // new one is already protected. The pointer is weak: holding an item does not keep it alive.
    m_heldObj = item;
    // Taking hold for the first time needs no arrangement, because the item simply keeps the row
    // it has.
    if (before)
        arrange(SelectionRule::Keep);
}

void QLRYfilteringArrayController::rebuildRowIndex()
{
    m_rowOf.clear();
    m_rowOf.reserve(m_arranged.size());
    // Entries without an object are left out and so cannot be found by row lookup.
    for (int row = 0; row < m_arranged.size(); ++row)
        if (const qlry::Object *object = m_arranged.at(row).objectPointer())
            m_rowOf.insert(object, row);
}

// Turns m_arranged into the given list in three steps: remove what went, reorder what stayed,
// insert what is new. It returns false, without a signal, if the same items stand in the same
// order. m_rowOf must match m_arranged on entry; it is emptied during the steps and rebuilt at the
// end, so code reacting to the row signals finds no rows through it.
bool QLRYfilteringArrayController::applyArrangement(const qlry::ValueList &arranged)
{
    QSet<const qlry::Object *> now;
    now.reserve(arranged.size());
    for (const Value &entry : arranged)
        now.insert(entry.objectPointer());

    // Removed rows are numbered in the old list, added rows in the new one.
    QVector<int> removed;
    for (int row = 0; row < m_arranged.size(); ++row)
        if (!now.contains(m_arranged.at(row).objectPointer()))
            removed.append(row);
    QVector<int> added;
    for (int row = 0; row < arranged.size(); ++row)
        if (!m_rowOf.contains(arranged.at(row).objectPointer()))
            added.append(row);
    // With nothing gone and nothing new the order may still differ, so the items are compared row
    // by row up to the first mismatch.
    if (removed.isEmpty() && added.isEmpty() && arranged.size() == m_arranged.size()) {
        bool same = true;
        for (int row = 0; row < arranged.size() && same; ++row)
            same = arranged.at(row).objectPointer() == m_arranged.at(row).objectPointer();
        if (same)
            return false;
    }

    const auto removedRanges = rangesOf(removed);
    const auto addedRanges = rangesOf(added);
    // Both kinds count together: 20 removed and 12 added ranges go one by one, 20 and 13 cause a
    // reset. A reset loses the selection, which arrange() then restores.
    if (removedRanges.size() + addedRanges.size() > maximumRangesPerChange) {
        beginResetModel();
        m_arranged = arranged;
        rebuildRowIndex();
        endResetModel();
        return true;
    }

    // m_rowOf still describes the rows as they were: it tells which items stay.
    const QHash<const qlry::Object *, int> before = std::exchange(m_rowOf, {});
    // From the bottom up, so that the remaining ranges keep their numbers: with rows 1 and 4 to
    // go, removing 4 first leaves row 1 where it was.
    for (auto it = removedRanges.crbegin(); it != removedRanges.crend(); ++it) {
        beginRemoveRows(QModelIndex(), it->first, it->second);
        m_arranged.remove(it->first, it->second - it->first + 1);
        endRemoveRows();
    }

    // The rows that stayed, in their new order: without rows to add, those arranged.
    qlry::ValueList kept;
    if (!added.isEmpty()) {
        kept.reserve(arranged.size());
        for (const Value &entry : arranged)
            if (before.contains(entry.objectPointer()))
                kept.append(entry);
    } else {
        kept = arranged;
    }
    bool reordered = false;
    // At this point m_arranged holds the items that stayed in their old order, and kept holds them
    // in the new one. Old B, A and new A, X, B give kept A, B: a reorder, after which X is
    // inserted at row 1.
    for (int row = 0; row < kept.size() && !reordered; ++row)
        reordered = kept.at(row).objectPointer() != m_arranged.at(row).objectPointer();
    if (reordered) {
        emit layoutAboutToBeChanged();
        QHash<const qlry::Object *, int> newRow;
        for (int row = 0; row < kept.size(); ++row)
            newRow.insert(kept.at(row).objectPointer(), row);
        // Persistent indexes, the selection's among them, are mapped by item. The old row must be
        // looked up in m_arranged before it is overwritten with kept.
        const QModelIndexList from = persistentIndexList();
        QModelIndexList to;
        for (const QModelIndex &index : from)
            to.append(this->index(newRow.value(m_arranged.at(index.row()).objectPointer()), index.column()));
        m_arranged = kept;
        changePersistentIndexList(from, to);
        emit layoutChanged();
    }

    // In ascending order each row number is already the final one: A, C becoming A, B, C, D takes
    // B at row 1, then D at row 3.
    for (const auto &range : addedRanges) {
        beginInsertRows(QModelIndex(), range.first, range.second);
        for (int row = range.first; row <= range.second; ++row)
            m_arranged.insert(row, arranged.at(row));
        endInsertRows();
    }
    rebuildRowIndex();
    return true;
}

void QLRYfilteringArrayController::itemValueChanged(const qlry::Object *item, const QString &key)
{
    Q_UNUSED(key);
    // The edit also moved the modification date, and a status changes the row's tint.
    const int row = m_rowOf.value(item, -1);
    // The whole row is refreshed whichever key changed. Items that are filtered out have no row
    // and are skipped.
    if (row >= 0 && columnCount() > 0)
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

// ---------------------------------------------------------------------------------------------
// Search

void QLRYfilteringArrayController::readAheadForSearch()
{
    if (m_evaluator && !m_readAhead->isActive())
        m_readAhead->start();
}

void QLRYfilteringArrayController::search(const QString &text)
{
    // Does not arrange by itself; new rows come in through the evaluator's signals.
    if (m_evaluator)
        m_evaluator->setSearchText(text);
}

QString QLRYfilteringArrayController::searchText() const
{
    return m_evaluator ? m_evaluator->searchText() : QString();
}

// ---------------------------------------------------------------------------------------------
// Selection

QVector<int> QLRYfilteringArrayController::selectionIndexes() const
{
    QVector<int> rows;
    // selectedRows() reports rows whose every column is selected, which is why
    // setSelectionIndexes() selects the full width.
    for (const QModelIndex &index : m_selection->selectedRows())
        rows.append(index.row());
    // The selection model gives no order, while selectionIndex() takes the first entry as the
    // topmost row.
    std::sort(rows.begin(), rows.end());
    return rows;
}

int QLRYfilteringArrayController::selectionIndex() const
{
    const QVector<int> rows = selectionIndexes();
    return rows.isEmpty() ? -1 : rows.first();
}

qlry::ValueList QLRYfilteringArrayController::selectedObjects() const
{
    qlry::ValueList items;
    for (int row : selectionIndexes())
        items.append(m_arranged.at(row));
    return items;
}

// Replaces the selection; rows out of range are passed over and an empty list clears it.
void QLRYfilteringArrayController::setSelectionIndexes(const QVector<int> &rows)
{
    QItemSelection selection;
    const int last = columnCount() - 1;
    for (int row : rows)
        if (row >= 0 && row < m_arranged.size())
            selection.select(index(row, 0), index(row, qMax(0, last)));
    m_selection->select(selection, QItemSelectionModel::ClearAndSelect);
    // The current index follows the first row given, for keyboard navigation. NoUpdate keeps this
    // from altering the selection just made.
    if (!rows.isEmpty() && rows.first() >= 0 && rows.first() < m_arranged.size())
        m_selection->setCurrentIndex(index(rows.first(), 0), QItemSelectionModel::NoUpdate);
}

void QLRYfilteringArrayController::setSelectedObjects(const qlry::ValueList &items)
{
    QVector<int> rows;
    for (const Value &item : items) {
        const int row = m_rowOf.value(item.objectPointer(), -1);
        if (row >= 0)
            rows.append(row);
    }
    // Sorted so that the topmost item becomes the current row. Items not shown were dropped above.
    std::sort(rows.begin(), rows.end());
    setSelectionIndexes(rows);
}

// ---------------------------------------------------------------------------------------------
// Changing the list

int QLRYfilteringArrayController::viewListIndexOf(const Value &item) const
{
    // A position in the underlying list, found by identity. It differs from the arranged row as
    // soon as items are filtered out.
    const auto view = contentView();
    return view ? view->objects()->indexOfIdentical(item) : -1;
}

qlry::ObjectRef QLRYfilteringArrayController::newObject()
{
    // The object is created but not inserted, and is null without a view or a class for its items.
    const qlry::ClassInfo *cls = m_view ? m_view->objectClass() : nullptr;
    m_newObj = cls ? cls->create() : nullptr;
    return m_newObj;
}

void QLRYfilteringArrayController::insertObjectAtArrangedObjectIndex(const qlry::ObjectRef &item, int index)
{
    const int count = int(m_arranged.size());
    // An index equal to the count is allowed and means after the last row.
    if (index < 0 || index > count)
        throw qlry::ProgrammingError(qlry::ProgrammingError::RangeError,
                                     QStringLiteral("could not insert object at arrangedObjects index %1 because it "
                                                    "only contains %2 items")
                                             .arg(index)
                                             .arg(count));
    const auto view = contentView();
    if (!view || !item)
        return;
    const int listCount = view->countOfObjects();
    // The row the new item follows: the one at the index, the last one for an index past the
    // end, none in an empty list.
    const int anchor = count == 0 ? -1 : qMin(index, count - 1);
    int position = 0;
    if (anchor >= 0) {
        // Placed after the anchor in the list, not merely in the table: if the shown rows sit at
        // list positions 0, 4 and 9, index 1 inserts at position 5 and index 3 at position 10.
        const int at = viewListIndexOf(m_arranged.at(anchor));
        position = at < 0 ? listCount : qMin(at + 1, listCount);
    }
    // Set before the list is touched, so that an arrangement set off by the insertion already
    // knows the item and its anchor.
    m_newObj = item;
    m_newObjInsertionIndex = anchor;
    view->mutableArrayValueForKey(objectsKey).insert(position, Value(item));
    // The item can be selected here if the insertion has already been arranged; if not, it has no
    // row yet.
    const int row = m_rowOf.value(item.get(), -1);
    if (row >= 0)
        setSelectionIndexes({row});
}

void QLRYfilteringArrayController::addObject(const qlry::ObjectRef &item)
{
    // Unlike the insertion above, this notes no anchor row and selects nothing.
    if (const auto view = contentView(); view && item)
        view->mutableArrayValueForKey(objectsKey).append(Value(item));
}

void QLRYfilteringArrayController::addObjects(const qlry::ValueList &items)
{
    for (const Value &item : items)
        addObject(item.toObject());
}

void QLRYfilteringArrayController::removeObjectAtArrangedObjectIndex(int index)
{
    const Value item = arrangedObjectAt(index);
    const int position = item.isSomething() ? viewListIndexOf(item) : -1;
    if (position >= 0)
        contentView()->mutableArrayValueForKey(objectsKey).removeAt(position);
}

void QLRYfilteringArrayController::removeSelectedObjects()
{
    // Collected before the first removal, because removing an item may rearrange the rows and the
    // selection.
    const qlry::ValueList items = selectedObjects();
    const auto view = contentView();
    if (!view)
        return;
    for (const Value &item : items) {
        // Looked up afresh for each item, since earlier removals shift the positions behind them.
        const int position = viewListIndexOf(item);
        if (position >= 0)
            view->mutableArrayValueForKey(objectsKey).removeAt(position);
    }
}

void QLRYfilteringArrayController::moveObjectsFromIndexesToIndex(const QVector<int> &rows, int target)
{
    const auto view = contentView();
    if (!view)
        return;
    const qlry::ListRef list = view->objects();
    // If the table shows the whole list in the list's own order, row numbers are list positions
    // and need no lookup. Equal counts are checked first, so the loop can index both lists.
    bool unfiltered = list->count() == m_arranged.size();
    for (int i = 0; unfiltered && i < list->count(); ++i)
        unfiltered = list->at(i).objectPointer() == m_arranged.at(i).objectPointer();

    QVector<int> indexes;
    int to = target;
    if (unfiltered) {
        for (int row : rows)
            if (row >= 0 && row < list->count())
                indexes.append(row);
        to = qBound(0, target, int(list->count()));
    } else {
        // Each row becomes the list position of its item: with shown items at positions 2, 5 and
        // 8, dragging row 2 to row 0 moves position 8 to position 2.
        for (int row : rows) {
            const int position = row >= 0 && row < m_arranged.size() ? viewListIndexOf(m_arranged.at(row)) : -1;
            if (position >= 0)
                indexes.append(position);
        }
        if (target >= 0 && target < m_arranged.size()) {
            to = viewListIndexOf(m_arranged.at(target));
            if (to < 0) {
                qlry::systemLog(QStringLiteral("Inconceivable! Object is in arrangedObjects but not in allRecords?!?"));
                to = list->count();
            }
        } else {
            to = list->count();
        }
    }

    qlry::MutableListProxy proxy = view->mutableArrayValueForKey(objectsKey);
    for (const QLRYrowMove &move : QLRYmovesForIndexesToIndex(indexes, to)) {
        // The item is taken out before it goes back in, so move.to counts positions in the list
        // without it.
        const Value item = proxy.at(move.from);
        proxy.removeAt(move.from);
        proxy.insert(move.to, item);
    }
    // Arranged at once instead of on a later pass, because dropMimeData() selects the moved rows
    // right after this returns.
    rearrangeObjects();
    if (QLRYdocumentServices *document = view->owningDoc())
        document->updateChangeCount(QLRYdocumentServices::ChangeType::Done);
}

// ---------------------------------------------------------------------------------------------
// The table

int QLRYfilteringArrayController::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_arranged.size());
}

int QLRYfilteringArrayController::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columnKeys.size());
}

QVariant QLRYfilteringArrayController::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_arranged.size() || index.column() >= m_columnKeys.size())
        return QVariant();
    qlry::ObjectRef item = m_arranged.at(index.row()).toObject();
    if (!item)
        return QVariant();
    const QString &key = m_columnKeys.at(index.column());
    // A key that raises a ProgrammingError shows as an empty cell instead of letting the exception
    // escape into the table's painting code.
    auto valueOf = [&item](const QString &k) {
        try {
            return k.contains(QLatin1Char('.')) ? item->valueForKeyPath(k) : item->valueForKey(k);
        } catch (const qlry::ProgrammingError &) {
            return Value();
        }
    };
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return QLRYitemColumns::displayText(valueOf(key));
    case QLRYkeyNavTableView::StatusRole: {
        // The table tints the row with the status's colour.
        const Value status = valueOf(QStringLiteral("status"));
        return status.isString() ? QVariant(status.toString()) : QVariant();
    }
    default:
        return QVariant();
    }
}

bool QLRYfilteringArrayController::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || index.row() >= m_arranged.size())
        return false;
    auto item = m_arranged.at(index.row()).as<QLRYbaseModel>();
    if (!item)
        return false;
    const QString &key = m_columnKeys.at(index.column());
    const Value text(value.toString());
    // A refused text leaves the item untouched, and the reason goes out through editRefused.
    if (const qlry::Result<void> valid = item->validateValueForKey(text, key); !valid) {
        emit editRefused(valid.error().description);
        return false;
    }
    // While this is above zero, evaluatorChanged() postpones its work, so the row being edited
    // cannot vanish during the commit.
    ++m_settingData;
    try {
        // To-one relationships are set from the typed text by their own setter. For other keys an
        // unchanged text is not written, so closing an editor without typing does not count as an
        // edit.
        if (item->toOneRelationshipKeysOfClass().contains(key))
            item->setStringValueForKey(text, key);
        else if (!(text == item->valueForKey(key)))
            item->setValueForKey(text, key);
    } catch (const qlry::ProgrammingError &error) {
        qlry::systemLog(error.reason());
    }
    --m_settingData;
    return true;
}

QVariant QLRYfilteringArrayController::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_columnKeys.size())
        return QLRYitemColumns::titleForKey(m_columnKeys.at(section));
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags QLRYfilteringArrayController::flags(const QModelIndex &index) const
{
    // The invalid index is the area outside the rows; accepting drops there allows moving items to
    // the end.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
    if (index.column() < m_columnKeys.size() && QLRYitemColumns::isEditableKey(objectClassName(), m_columnKeys.at(index.column())))
        flags |= Qt::ItemIsEditable;
    return flags;
}

QStringList QLRYfilteringArrayController::mimeTypes() const
{
    return {MovedRowsType};
}

QMimeData *QLRYfilteringArrayController::mimeData(const QModelIndexList &indexes) const
{
    QVariantList rows;
    QSet<int> seen;
    // A selection arrives as one index per cell, so each row is noted once: rows 4 and 7 across
    // three columns come as six indexes and are written as [4,7].
    for (const QModelIndex &index : indexes)
        if (index.isValid() && !seen.contains(index.row())) {
            seen.insert(index.row());
            rows.append(index.row());
        }
    auto *data = new QMimeData;
    data->setData(MovedRowsType, QJsonDocument(QJsonArray::fromVariantList(rows)).toJson(QJsonDocument::Compact));
    data->setData(dragSourceType, m_dragToken.toUtf8());
    return data;
}

std::optional<QVector<int>> QLRYfilteringArrayController::draggedRows(const QMimeData *data) const
{
    // The token ties the drag to this very controller. Rows from another one carry the same
    // format, but their numbers would point at the wrong items here.
    if (!data || !data->hasFormat(MovedRowsType) || data->data(dragSourceType) != m_dragToken.toUtf8())
        return std::nullopt;
    const QJsonDocument rows = QJsonDocument::fromJson(data->data(MovedRowsType));
    if (!rows.isArray())
        return std::nullopt;
    return QLRYindexSetFromRows(rows.array().toVariantList());
}

bool QLRYfilteringArrayController::canDropMimeData(const QMimeData *data, Qt::DropAction, int, int,
                                                   const QModelIndex &) const
{
    return draggedRows(data).has_value();
}

bool QLRYfilteringArrayController::dropMimeData(const QMimeData *data, Qt::DropAction, int row, int,
                                                const QModelIndex &parent)
{
    const std::optional<QVector<int>> rows = draggedRows(data);
    if (!rows)
        return false;
    // A drop onto a row lands above it.
    int dropRow = row >= 0 ? row : (parent.isValid() ? parent.row() : rowCount());
    dropRow = qMax(0, dropRow);
    moveObjectsFromIndexesToIndex(*rows, dropRow);
    // Dragged rows above the target leave gaps that close, so the block starts that much higher:
    // rows 1 and 2 dropped at row 5 end up at 3 and 4.
    const int start = dropRow - QLRYrowsAboveRowInIndexSet(dropRow, *rows);
    QVector<int> moved;
    for (int i = 0; i < rows->size(); ++i)
        moved.append(start + i);
    setSelectionIndexes(moved);
    return true;
}

Qt::DropActions QLRYfilteringArrayController::supportedDropActions() const
{
    return Qt::MoveAction;
}

Qt::DropActions QLRYfilteringArrayController::supportedDragActions() const
{
    // removeRows() is not overridden, so a view that tries to delete the source rows after a move
    // drag changes nothing; the drop has already moved the items.
    return Qt::MoveAction;
}
