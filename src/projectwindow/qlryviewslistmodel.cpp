/*
 * Presents a document's views to Qt as a flat, editable list. Rows are not copied: lookups ask the
 * document by index, so the model itself keeps little more than one observer per view. Changes
 * arrive on two paths. The document's list notifies before and after it changes, which becomes the
 * begin and end calls of Qt's row protocol, and a change inside one view becomes dataChanged for
 * its row. After a list change the per-view observers are matched to the views now present.
 */
#include "projectwindow/qlryviewslistmodel.h"

#include "controls/qlryimages.h"

#include "document/qlryprojectdocument.h"

#include "model/items/qlrycustomobjectcontainer.h"

namespace {
// Only the address counts: it is given at registration and compared in observeValueForKeyPath to
// recognise that registration's notifications.
int documentContext;
const QStringList &viewKeys()
{
    // A change under any of these keys refreshes the view's whole row, whichever role it affects.
    static const QStringList keys = {QStringLiteral("displayName"), QStringLiteral("icon"),
                                     QStringLiteral("isFilterSet"), QStringLiteral("objectClassName"),
                                     QStringLiteral("sourceContainer")};
    return keys;
}
} // namespace

QLRYviewsListModel::QLRYviewsListModel(QLRYprojectDocument *document, QObject *parent)
    : QAbstractListModel(parent), m_document(document)
{
    // ObservePrior adds a notification ahead of each change; without it there would be no moment
    // for the begin calls.
    if (m_document)
        m_document->addObserver(this, QStringLiteral("customObjects"), qlry::ObservePrior, &documentContext);
    // Views already in the document cause no insertion notice, so they get their watches here.
    watchViews();
}

QLRYviewsListModel::~QLRYviewsListModel()
{
    // The callbacks hold a raw pointer to this model, so the watches are released before the rest
    // is torn down.
    m_viewWatches.clear();
    stopObservingAll();
}

void QLRYviewsListModel::watchViews()
{
    // Only views that came or went change what is watched.
    QHash<const QLRYcustomObjectContainer *, std::shared_ptr<qlry::FunctionObserver>> watches;
    if (m_document) {
        for (const auto &view : m_document->customObjectsList()) {
            // Moves a surviving watch out of the old hash. Going from views A, B to A, C, A's
            // watch is kept, C gets a new one, and B's stays behind to be dropped by the
            // assignment at the end.
            if (auto existing = m_viewWatches.take(view.get())) {
                watches.insert(view.get(), std::move(existing));
                continue;
            }
            auto watch = std::make_shared<qlry::FunctionObserver>(
                    [this](const QString &, qlry::Object *object, const qlry::KeyValueChange &) {
                        // The row is looked up at notification time, since earlier insertions and
                        // removals shift it.
                        const int row = rowOfView(dynamic_cast<QLRYcustomObjectContainer *>(object));
                        if (row >= 0)
                            emit dataChanged(index(row), index(row));
                    });
            for (const QString &key : viewKeys())
                view->addObserver(watch.get(), key);
            watches.insert(view.get(), std::move(watch));
        }
    }
    m_viewWatches = std::move(watches);
}

std::shared_ptr<QLRYcustomObjectContainer> QLRYviewsListModel::viewAt(int row) const
{
    // An invalid index has row -1 and ends here too; data() and setData() rely on the null.
    if (!m_document || row < 0 || row >= m_document->countOfCustomObjects())
        return nullptr;
    return m_document->objectInCustomObjectsAtIndex(row).as<QLRYcustomObjectContainer>();
}

int QLRYviewsListModel::rowOfView(const QLRYcustomObjectContainer *view) const
{
    if (!m_document || !view)
        return -1;
    const auto views = m_document->customObjectsList();
    for (int row = 0; row < views.size(); ++row)
        if (views.at(row).get() == view)
            return row;
    return -1;
}

int QLRYviewsListModel::rowOfDisplayName(const QString &name) const
{
    if (!m_document)
        return -1;
    const auto views = m_document->customObjectsList();
    // The match is exact and case-sensitive, and the first of several equal names wins.
    for (int row = 0; row < views.size(); ++row)
        if (views.at(row)->displayName().toString() == name)
            return row;
    return -1;
}

int QLRYviewsListModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a row, and rows of a flat list have no children.
    return parent.isValid() || !m_document ? 0 : m_document->countOfCustomObjects();
}

QVariant QLRYviewsListModel::data(const QModelIndex &index, int role) const
{
    const auto view = viewAt(index.row());
    if (!view)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return view->displayName().toString();
    case Qt::DecorationRole: {
        // An image held by the view wins over the icon found by name.
        const qlry::Value icon = view->icon();
        if (icon.kind() == qlry::Value::Kind::Image)
            return QIcon(QPixmap::fromImage(icon.toImage()));
        return QLRYimages::iconNamed(view->iconName());
    }
    case Qt::ToolTipRole:
        return view->objectTypeDescription().toString();
    default:
        return QVariant();
    }
}

bool QLRYviewsListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const auto view = viewAt(index.row());
    if (!view || role != Qt::EditRole)
        return false;
    // Trimming comes first, so " Tasks " typed over "Tasks" counts as no change.
    const QString name = value.toString().trimmed();
    if (name.isEmpty() || name == view->displayName().toString())
        return false;
    if (const qlry::Result<void> valid = view->validateDisplayNameError(qlry::Value(name)); !valid) {
        emit renameRefused(valid.error().description);
        return false;
    }
    // Refreshing the row is left to the watch on displayName.
    view->setDisplayName(qlry::Value(name));
    return true;
}

Qt::ItemFlags QLRYviewsListModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable : Qt::NoItemFlags;
}

void QLRYviewsListModel::observeValueForKeyPath(const QString &, qlry::Object *, const qlry::KeyValueChange &change,
                                                void *context)
{
    if (context != &documentContext)
        return;
    // Told before and after each change, so that the table hears of it while the rows it
    // asks about are still there.
    const bool single = change.indexes.size() == 1;
    // One inserted or removed index is reported as a row, so an insertion at 2 gives rows 2 to 2;
    // several indexes or another kind of change reset the model. The prior and the later call must
    // take the same branch, or begin and end would not pair up.
    const int row = single ? change.indexes.first() : -1;
    if (change.isPrior) {
        if (change.kind == qlry::ChangeKind::Insertion && single)
            beginInsertRows(QModelIndex(), row, row);
        else if (change.kind == qlry::ChangeKind::Removal && single)
            beginRemoveRows(QModelIndex(), row, row);
        else
            beginResetModel();
        return;
    }
    if (change.kind == qlry::ChangeKind::Insertion && single)
        endInsertRows();
    else if (change.kind == qlry::ChangeKind::Removal && single)
        endRemoveRows();
    else
        endResetModel();
    // Runs only after the change, when the document's list has its new content.
    watchViews();
}
