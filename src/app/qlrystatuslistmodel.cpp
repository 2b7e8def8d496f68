/*
 * Offers a list of status entries, each a dictionary with a name and a colour name, as an editable
 * two-column table. setStatusList() fills the private list m_list, the views read it through
 * data(), and setData() and the row methods change it. Each successful change tells the views
 * first and then emits statusListEdited(), upon which copyOfStatusList() can supply a separate
 * list for storing. Loading a list resets the model without that signal, so it does not count as
 * an edit.
 */
#include "qlrystatuslistmodel.h"

#include "model/defaults/colorforcolorname.h"

#include "platform/dictionary.h"

#include <QCoreApplication>
#include <QIcon>
#include <QPixmap>

using qlry::Value;

namespace {
const QString nameKey = QStringLiteral("name");
const QString colorKey = QStringLiteral("color");

QString translated(const char *text)
{
    return QCoreApplication::translate("Quillory", text);
}
} // namespace

QLRYstatusListModel::QLRYstatusListModel(QObject *parent) : QAbstractTableModel(parent), m_list(qlry::List::make()) {}

// Afterwards m_list holds dictionaries only, which copyOfStatusList() relies on. A plain string
// becomes an entry with a name and no colour key, values of other kinds are dropped, and a null
// list leaves the table empty.
void QLRYstatusListModel::setStatusList(const qlry::ListRef &list)
{
    beginResetModel();
    m_list = qlry::List::make();
    if (list)
        for (const Value &entry : *list) {
            if (const qlry::DictionaryRef d = entry.toDictionary())
                m_list->append(Value(d->copy()));
            else if (entry.isString())
                m_list->append(Value(qlry::Dictionary::make({{nameKey, entry}})));
        }
    endResetModel();
}

qlry::ListRef QLRYstatusListModel::copyOfStatusList() const
{
    auto copy = qlry::List::make();
    // toDictionary() is used unchecked here, so whatever adds to m_list must add dictionaries.
    for (const Value &entry : *m_list)
        copy->append(Value(entry.toDictionary()->copy()));
    return copy;
}

QString QLRYstatusListModel::entryValue(int row, const QString &key) const
{
    const qlry::DictionaryRef entry = m_list->at(row).toDictionary();
    return entry ? entry->objectForKey(key).toString() : QString();
}

int QLRYstatusListModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent would ask for children of a cell; a flat table has none.
    return parent.isValid() ? 0 : int(m_list->count());
}

int QLRYstatusListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant QLRYstatusListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    if (index.column() == NameColumn) {
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return entryValue(index.row(), nameKey);
        return {};
    }
    const QString color = entryValue(index.row(), colorKey);
    switch (role) {
    case Qt::EditRole:
        return color;
    case Qt::DisplayRole:
        // Only the display is translated. The edit role returns the stored colour name, which is
        // also the form setData() accepts.
        return color.isEmpty() ? translated("None") : translated(color.toUtf8().constData());
    case Qt::DecorationRole:
        return QIcon(QPixmap::fromImage(ColorForColorName::imageForColorName(color, QRectF(0, 0, 16, 10))));
    default:
        return {};
    }
}

QVariant QLRYstatusListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return section == NameColumn ? translated("Status") : translated("Colour");
}

Qt::ItemFlags QLRYstatusListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable;
}

// Returns false for a refused value and leaves the entry as it was. " Draft " is stored as
// "Draft", a name of blanks is refused, and a colour must be a known name or empty, which clears
// it.
bool QLRYstatusListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || index.row() >= rowCount())
        return false;
    const qlry::DictionaryRef entry = m_list->at(index.row()).toDictionary();
    if (!entry)
        return false;
    const QString key = index.column() == NameColumn ? nameKey : colorKey;
    QString text = value.toString();
    if (index.column() == NameColumn) {
        text = text.trimmed();
        if (text.isEmpty())
            return false;
    } else if (!text.isEmpty() && !ColorForColorName::colorNames().contains(text)) {
        return false;
    }
    // An unchanged value succeeds without a signal, so nothing is stored again. The contains()
    // test matters for entries made from plain strings: their missing colour reads as empty, yet
    // setting an empty colour still adds the key.
    if (entry->objectForKey(key).toString() == text && entry->contains(key))
        return true;
    entry->setObjectForKey(Value(text), key);
    emit dataChanged(index, index);
    emit statusListEdited();
    return true;
}

// Counts up from 2 until the name is free: with "New Status" and "New Status 2" taken, the result
// is "New Status 3". The comparison is exact, including case.
QString QLRYstatusListModel::unusedName() const
{
    const QString base = translated("New Status");
    QStringList names;
    for (int row = 0; row < rowCount(); ++row)
        names.append(entryValue(row, nameKey));
    QString name = base;
    for (int n = 2; names.contains(name); ++n)
        name = QStringLiteral("%1 %2").arg(base).arg(n);
    return name;
}

bool QLRYstatusListModel::insertRows(int row, int count, const QModelIndex &parent)
{
    if (parent.isValid() || row < 0 || row > rowCount() || count < 1)
        return false;
    beginInsertRows(parent, row, row + count - 1);
    // unusedName() looks at the list as it grows, so two rows inserted together into an empty list
    // become "New Status" and "New Status 2".
    for (int i = 0; i < count; ++i)
        m_list->insert(row + i, Value(qlry::Dictionary::make({{nameKey, Value(unusedName())}, {colorKey, Value(QString())}})));
    endInsertRows();
    emit statusListEdited();
    return true;
}

bool QLRYstatusListModel::removeRows(int row, int count, const QModelIndex &parent)
{
    if (parent.isValid() || row < 0 || count < 1 || row + count > rowCount())
        return false;
    beginRemoveRows(parent, row, row + count - 1);
    // The same index is used each time because the following rows move up after a removal.
    for (int i = 0; i < count; ++i)
        m_list->removeAt(row);
    endRemoveRows();
    emit statusListEdited();
    return true;
}

// Moves a single row. destinationChild is the row to insert before, counted before the move, so
// the row's own index and the one after it would change nothing and are refused.
bool QLRYstatusListModel::moveRows(const QModelIndex &sourceParent, int sourceRow, int count,
                                   const QModelIndex &destinationParent, int destinationChild)
{
    if (sourceParent.isValid() || destinationParent.isValid() || count != 1 || sourceRow < 0
        || sourceRow >= rowCount() || destinationChild < 0 || destinationChild > rowCount()
        || destinationChild == sourceRow || destinationChild == sourceRow + 1)
        return false;
    if (!beginMoveRows(sourceParent, sourceRow, sourceRow, destinationParent, destinationChild))
        return false;
    const Value entry = m_list->at(sourceRow);
    m_list->removeAt(sourceRow);
    // Removing the entry first shifts later rows up by one. In A, B, C, moving row 0 to 3 inserts
    // at 2 and gives B, C, A; moving row 2 to 0 needs no correction and gives C, A, B.
    m_list->insert(destinationChild > sourceRow ? destinationChild - 1 : destinationChild, entry);
    endMoveRows();
    emit statusListEdited();
    return true;
}
