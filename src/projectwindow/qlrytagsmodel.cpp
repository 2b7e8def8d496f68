/*
 * Shows the names in one item's "tags" list as a table of one column and writes renamed tags back.
 * The model keeps no copy: rows and texts are read from the item at each call through tags().
 * Changes to the list arrive by observation and reset the model, except while setData makes its
 * own change, which m_replacing marks.
 */
#include "projectwindow/qlrytagsmodel.h"

#include "platform/dictionary.h"
#include "platform/list.h"
#include "platform/localization.h"

QLRYtagsModel::QLRYtagsModel(QObject *parent) : QAbstractTableModel(parent) {}

QLRYtagsModel::~QLRYtagsModel() = default;

void QLRYtagsModel::setItem(const qlry::ObjectRef &item)
{
    if (item == m_item)
        return;
    beginResetModel();
    if (m_item)
        m_item->removeObserver(this, QStringLiteral("tags"));
    // An item without "tags" is not kept, so item() answers nothing and the table is empty. What
    // is kept here is exactly what is observed, which lets the next call remove the observer
    // without asking again.
    m_item = item && item->respondsToKey(QStringLiteral("tags")) ? item : nullptr;
    if (m_item)
        m_item->addObserver(this, QStringLiteral("tags"));
    endResetModel();
}

qlry::ListRef QLRYtagsModel::tags() const
{
    return m_item ? m_item->valueForKey(QStringLiteral("tags")).toList() : nullptr;
}

int QLRYtagsModel::rowCount(const QModelIndex &parent) const
{
    const qlry::ListRef list = tags();
    // Rows have no children, so a valid parent has none, as Qt expects of a table.
    return parent.isValid() || !list ? 0 : list->count();
}

int QLRYtagsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 1;
}

QVariant QLRYtagsModel::data(const QModelIndex &index, int role) const
{
    const qlry::ListRef list = tags();
    if (!list || !index.isValid() || index.row() >= list->count() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    if (qlry::DictionaryRef tag = list->at(index.row()).toDictionary())
        return tag->objectForKey(QStringLiteral("name")).toString();
    return QVariant();
}

bool QLRYtagsModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const qlry::ListRef list = tags();
    if (!list || role != Qt::EditRole || !index.isValid() || index.row() >= list->count())
        return false;
    qlry::DictionaryRef tag = list->at(index.row()).toDictionary();
    if (!tag)
        return false;
    const QString name = value.toString();
    // An edit closed without a change counts as accepted but writes nothing, so neither the item
    // nor tagRenamed's listeners hear of it.
    if (tag->objectForKey(QStringLiteral("name")).toString() == name)
        return true;
    // The item's list gets a renamed entry through its accessors, so that the change is
    // announced and the document counts it; the cell being edited stays open.
    qlry::DictionaryRef renamed = tag->copy();
    // The name is set on a copy, so the old entry keeps its old name.
    renamed->setValueForKey(name, QStringLiteral("name"));
    // While this is above zero, observeValueForKeyPath skips the reset that replace() would
    // otherwise cause; dataChanged below refreshes just the one cell.
    ++m_replacing;
    m_item->mutableArrayValueForKey(QStringLiteral("tags")).replace(index.row(), qlry::Value(renamed));
    --m_replacing;
    emit dataChanged(index, index);
    // Sent after the list has the new entry, so a listener that reads the item finds the new name
    // there.
    emit tagRenamed(renamed);
    return true;
}

QVariant QLRYtagsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (section == 0 && orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return qlry::localizedString(QStringLiteral("Tags"), QStringLiteral("Tags"));
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags QLRYtagsModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable : Qt::NoItemFlags;
}

void QLRYtagsModel::observeValueForKeyPath(const QString &, qlry::Object *, const qlry::KeyValueChange &, void *)
{
    if (m_replacing > 0)
        return;
    // The kind of change is not looked at. As the texts are read afresh from the item, a reset is
    // enough to bring the views up to date.
    beginResetModel();
    endResetModel();
}
