/*
 * Presents a list of filter objects as an editable table. Cells are read from the filters at each
 * request, so there is no copy of their values to keep in step. data gives readable names for
 * display and raw keys for editing, while setData writes to the filter and then announces the row.
 * Rows added or removed become known to views through setFilters, and changes made directly to a
 * filter through filterChanged.
 */
#include "projectwindow/qlryconditionsmodel.h"

#include "model/filtering/qlrydisplaynameforfilteringkeyvaluetransformer.h"
#include "model/items/qlryfilter.h"

#include "platform/localization.h"
#include "platform/valuetransformer.h"

using qlry::Value;

namespace {

// A value that is not a string reads as empty, so an unset property shows a blank cell and equals
// empty text when setData compares.
QString stringOf(const Value &value)
{
    return value.isString() ? value.toString() : QString();
}

} // namespace

QLRYconditionsModel::QLRYconditionsModel(QObject *parent) : QAbstractTableModel(parent), m_filters(qlry::List::make()) {}

void QLRYconditionsModel::setFilters(qlry::ListRef filters)
{
    beginResetModel();
    // A null list is replaced by an empty one, so the other methods can use m_filters without a
    // check.
    m_filters = filters ? std::move(filters) : qlry::List::make();
    endResetModel();
}

std::shared_ptr<QLRYfilter> QLRYconditionsModel::filterAt(int row) const
{
    // An invalid index has row -1 and ends up here as null, which is why data and setData need no
    // validity test of their own.
    return row >= 0 && row < m_filters->count() ? m_filters->at(row).as<QLRYfilter>() : nullptr;
}

int QLRYconditionsModel::rowOfFilter(const QLRYfilter *filter) const
{
    // Filters are matched by identity, not by content: two conditions with equal values keep
    // separate rows. A null filter gives -1.
    for (int row = 0; filter && row < m_filters->count(); ++row)
        if (m_filters->at(row).toObject().get() == filter)
            return row;
    return -1;
}

void QLRYconditionsModel::filterChanged(const QLRYfilter *filter)
{
    const int row = rowOfFilter(filter);
    if (row >= 0)
        emit dataChanged(index(row, PropertyColumn), index(row, CriteriaColumn));
}

QString QLRYconditionsModel::displayNameForKey(const QString &key)
{
    // A registered transformer goes first; the local one steps in when none is registered or its
    // result is not a string.
    if (const auto registered
        = qlry::ValueTransformer::valueTransformerForName(QStringLiteral("filteringKeysToDisplayNameTransformer"))) {
        const Value name = registered->transformedValue(Value(key));
        if (name.isString())
            return name.toString();
    }
    static const QLRYdisplayNameForFilteringKeyValueTransformer fallback;
    return fallback.friendlyNameFromKey(key);
}

int QLRYconditionsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_filters->count());
}

int QLRYconditionsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant QLRYconditionsModel::data(const QModelIndex &index, int role) const
{
    const auto filter = filterAt(index.row());
    if (!filter || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    switch (index.column()) {
    case PropertyColumn: {
        const QString key = stringOf(filter->propertyName());
        return role == Qt::EditRole || key.isEmpty() ? key : displayNameForKey(key);
    }
    case OperatorColumn: {
        const QString op = stringOf(filter->op());
        return role == Qt::EditRole ? op : qlry::localizedString(op, op);
    }
    case CriteriaColumn:
        return stringOf(filter->criteria());
    default:
        return QVariant();
    }
}

bool QLRYconditionsModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const auto filter = filterAt(index.row());
    if (!filter || role != Qt::EditRole)
        return false;
    const QString text = value.toString();
    switch (index.column()) {
    case PropertyColumn:
        // Editors may commit the same text more than once, so equal text does not reach the setter
        // again.
        if (stringOf(filter->propertyName()) != text)
            filter->setPropertyName(Value(text));
        break;
    case OperatorColumn:
        if (stringOf(filter->op()) != text)
            filter->setOp(Value(text));
        break;
    case CriteriaColumn:
        if (stringOf(filter->criteria()) != text)
            filter->setCriteria(Value(text));
        break;
    default:
        return false;
    }
    // The whole row is announced, even when the text was equal, since the operators offered depend
    // on the property beside them.
    emit dataChanged(this->index(index.row(), PropertyColumn), this->index(index.row(), CriteriaColumn));
    return true;
}

QVariant QLRYconditionsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // The titles stand in the order of the Column enum; a new column needs an entry here too.
    static const char *const titles[] = {"Property", "Operator", "Criteria"};
    if (section < 0 || section >= ColumnCount)
        return QVariant();
    const QString title = QString::fromLatin1(titles[section]);
    return qlry::localizedString(title, title);
}

Qt::ItemFlags QLRYconditionsModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable;
}
