/*
 * Runs the window in which the ordinary views of a document are added, removed and given a kind.
 * The list's model holds the smart views too; their rows are hidden, not left out, so a row number
 * means the same to the list and the model. The selection drives the rest: selectionChanged moves
 * the "isEmpty" watch to the selected view and refreshes the kinds and the description. Changes
 * are made in the document first and counted there, then the project window is told to drop or
 * show the views concerned.
 */
#include "projectwindow/qlryvieweditorwc.h"

#include "projectwindow/qlryprojectwc.h"
#include "projectwindow/qlryviewslistmodel.h"
#include "ui_viewEditor.h"

#include "document/qlryprojectdocument.h"

#include "model/items/qlrycustomobjectcontainer.h"

#include "platform/localization.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScreen>
#include <QTextEdit>

using qlry::Value;

namespace {

QString stringOf(const Value &value)
{
    return value.isString() ? value.toString() : QString();
}

// Whether the view is a smart view that shows the given (plain) view's items.
bool isSmartViewOver(const std::shared_ptr<QLRYcustomObjectContainer> &view, const QLRYcustomObjectContainer *source)
{
    // The test for a smart view comes first, so an ordinary view is never taken for one over
    // itself.
    return view && view->isFilterSet() && view->rootContainer().get() == source;
}

} // namespace

QLRYviewEditorWC::QLRYviewEditorWC(QLRYprojectDocument *document, QLRYprojectWC *projectWindow)
    : m_ui(std::make_unique<Ui::QLRYviewEditor>()), m_owningDoc(document), m_projectWindow(projectWindow)
{
    // A window of its own, so that only this controller ever deletes it.
    m_window = new QWidget(nullptr, Qt::Window);
    m_ui->setupUi(m_window);
    // Closing just hides the window, so showWindow can bring the same one back.
    m_window->setAttribute(Qt::WA_DeleteOnClose, false);

    m_customObjectsController = new QLRYviewsListModel(document, this);
    m_ui->customObjectsTable->setModel(m_customObjectsController);
    // Hiding is a state of the list widget, not of the model, so rows that come or go mean the
    // hidden rows must be set again. The kinds are reloaded too, since another view may have taken
    // or freed one.
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(m_customObjectsController, signal, this, [this] {
            registerNonSmartViews();
            reloadItemTypes();
        });
    connect(m_customObjectsController, &QAbstractItemModel::modelReset, this, [this] {
        registerNonSmartViews();
        reloadItemTypes();
    });
    // A view's data may now say something else about its kind, hence the description is refreshed
    // as well.
    connect(m_customObjectsController, &QAbstractItemModel::dataChanged, this, [this] {
        registerNonSmartViews();
        reloadItemTypes();
        updateItemTypeDescription();
    });
    connect(m_ui->customObjectsTable->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &QLRYviewEditorWC::selectionChanged);
    connect(m_ui->customObjectNameTextField, &QLineEdit::textChanged, this, &QLRYviewEditorWC::controlTextDidChange);
    connect(m_ui->customObjectNameTextField, &QLineEdit::returnPressed, this, &QLRYviewEditorWC::addCustomObject);
    connect(m_ui->addViewButton, &QPushButton::clicked, this, &QLRYviewEditorWC::addCustomObject);
    connect(m_ui->removeViewButton, &QPushButton::clicked, this, &QLRYviewEditorWC::removeCustomObject);
    // activated comes from the user's choice, not from setCurrentIndex, so refilling the popup
    // does not change a view.
    connect(m_ui->itemTypesPopup, &QComboBox::activated, this, &QLRYviewEditorWC::selectItemType);

    // The kind of a view can be chosen only while it is empty, so the popup must follow as its
    // first item comes or its last one goes. selectionChanged attaches this to the selected view.
    m_selectedWatch = std::make_shared<qlry::FunctionObserver>(
            [this](const QString &, qlry::Object *, const qlry::KeyValueChange &) { reloadItemTypes(); });

    // No signal has come yet for what the model already holds, so the first state is set by hand:
    // hidden rows, the Add button, then the parts that depend on the selection.
    registerNonSmartViews();
    controlTextDidChange();
    selectionChanged();

    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame = m_window->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        m_window->move(frame.topLeft());
    }
}

QLRYviewEditorWC::~QLRYviewEditorWC()
{
    m_selectedWatch.reset();
    delete m_window.data();
}

QWidget *QLRYviewEditorWC::window() const
{
    return m_window;
}

void QLRYviewEditorWC::showWindow()
{
    if (!m_window)
        return;
    // Kinds used elsewhere in the document may have changed while the window was closed.
    reloadItemTypes();
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

QStringList QLRYviewEditorWC::itemTypes()
{
    return {QStringLiteral("Actor"),   QStringLiteral("Chapter"),    QStringLiteral("Scene"),
            QStringLiteral("Generic"), QStringLiteral("Submission"), QStringLiteral("Location"),
            QStringLiteral("Research")};
}

QVector<std::shared_ptr<QLRYcustomObjectContainer>> QLRYviewEditorWC::nonSmartViews() const
{
    QVector<std::shared_ptr<QLRYcustomObjectContainer>> views;
    if (m_owningDoc)
        for (const auto &view : m_owningDoc->customObjectsList())
            if (view && !view->isFilterSet())
                views.append(view);
    return views;
}

void QLRYviewEditorWC::registerNonSmartViews()
{
    QListView *list = m_ui->customObjectsTable;
    for (int row = 0; row < m_customObjectsController->rowCount(); ++row) {
        const auto view = m_customObjectsController->viewAt(row);
        // Sets the flag both ways, so a row hidden earlier shows again if its view is an ordinary
        // one.
        list->setRowHidden(row, !view || view->isFilterSet());
    }
}

std::shared_ptr<QLRYcustomObjectContainer> QLRYviewEditorWC::selectedView() const
{
    const QModelIndexList rows = m_ui->customObjectsTable->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return nullptr;
    auto view = m_customObjectsController->viewAt(rows.last().row());
    // A smart view counts as no selection, so callers need not test for one themselves.
    return view && !view->isFilterSet() ? view : nullptr;
}

void QLRYviewEditorWC::selectView(const std::shared_ptr<QLRYcustomObjectContainer> &view)
{
    const int row = m_customObjectsController->rowOfView(view.get());
    QItemSelectionModel *selection = m_ui->customObjectsTable->selectionModel();
    // A view that cannot be selected clears the selection; keeping the old one would let the next
    // action hit a different view.
    if (row < 0 || !view || view->isFilterSet()) {
        selection->clearSelection();
        return;
    }
    selection->setCurrentIndex(m_customObjectsController->index(row), QItemSelectionModel::ClearAndSelect);
}

QStringList QLRYviewEditorWC::availableItemTypes() const
{
    const auto view = selectedView();
    // A view that has items keeps its kind. The empty answer also disables the popup in
    // reloadItemTypes.
    if (!view || !m_owningDoc || !view->isEmpty())
        return {};
    QStringList types = itemTypes();
    // A document has at most one view offered for each of these three kinds. If Actor and Scene
    // are in use, Chapter, Generic, Submission, Location and Research remain. The selected view's
    // own kind counts as used as well, and reloadItemTypes puts it back for display.
    for (const QString &unique : {QStringLiteral("Actor"), QStringLiteral("Scene"), QStringLiteral("Location")}) {
        for (const auto &other : m_owningDoc->customObjectsList())
            if (other && stringOf(other->objectTypeName()) == unique) {
                types.removeAll(unique);
                break;
            }
    }
    return types;
}

void QLRYviewEditorWC::selectionChanged()
{
    const auto view = selectedView();
    // The watch moves only when the view differs, so repeated calls do not add the observer twice.
    // A watched view that no longer exists gives null and needs no removal.
    if (const auto watched = m_watchedView.lock(); watched != view) {
        if (watched)
            watched->removeObserver(m_selectedWatch.get(), QStringLiteral("isEmpty"));
        if (view)
            view->addObserver(m_selectedWatch.get(), QStringLiteral("isEmpty"));
        m_watchedView = view;
    }
    m_ui->removeViewButton->setEnabled(view != nullptr);
    reloadItemTypes();
    updateItemTypeDescription();
}

void QLRYviewEditorWC::reloadItemTypes()
{
    // Keeps a refill from starting another one; selectItemType checks the same flag, so a refill
    // is not taken for a choice.
    if (m_reloading)
        return;
    m_reloading = true;
    QComboBox *popup = m_ui->itemTypesPopup;
    popup->clear();
    const auto view = selectedView();
    const QStringList available = availableItemTypes();
    for (const QString &type : available)
        popup->addItem(qlry::localizedString(type, type), type);
    if (view) {
        // The kind the view has is shown even where it may not be chosen again.
        const QString current = stringOf(view->objectTypeName());
        // For an Actor view, Actor was removed as already used, so it is inserted at the top.
        if (!current.isEmpty() && popup->findData(current) < 0)
            popup->insertItem(0, qlry::localizedString(current, current), current);
        // A view without a kind finds no entry, and the resulting -1 leaves the popup with nothing
        // chosen.
        popup->setCurrentIndex(popup->findData(current));
    }
    popup->setEnabled(!available.isEmpty());
    m_reloading = false;
}

void QLRYviewEditorWC::addCustomObject()
{
    // Return in the field gets here even while the Add button is disabled, so a blank name must be
    // stopped here too.
    const QString name = m_ui->customObjectNameTextField->text().trimmed();
    if (name.isEmpty() || !m_owningDoc)
        return;
    bool taken = false;
    // Smart views are compared too, though the list hides them, because the project window is
    // addressed by name. The comparison is exact: "Notes" and "notes" are two names. A name
    // already taken adds nothing, but the field is still cleared.
    for (const auto &view : m_owningDoc->customObjectsList())
        if (view && stringOf(view->displayName()) == name)
            taken = true;
    if (!taken) {
        auto view = QLRYcustomObjectContainer::initWithDocument(m_owningDoc);
        view->setDisplayName(Value(name));
        // Added through the document's accessor so that the change is announced to those who
        // observe the list.
        m_owningDoc->mutableArrayValueForKey(QStringLiteral("customObjects")).append(Value(view));
        m_owningDoc->updateChangeCount(QLRYdocumentServices::ChangeType::Done);
        if (m_projectWindow)
            m_projectWindow->switchToView(name);
        // Must come after the append: selectView looks for the view's row in the model and would
        // clear the selection if there were none.
        selectView(view);
    }
    m_ui->customObjectNameTextField->clear();
    registerNonSmartViews();
}

void QLRYviewEditorWC::removeCustomObject()
{
    const auto view = selectedView();
    if (!view || !m_owningDoc)
        return;
    // Name and row are read now, while the view is still in the document; afterwards the selection
    // may point to another view.
    const QString name = stringOf(view->displayName());
    const int row = m_customObjectsController->rowOfView(view.get());
    if (m_projectWindow)
        m_projectWindow->unloadView(name);
    // The row comes from the list's model but is used as an index into "customObjects", so both
    // must keep the same order.
    if (row >= 0)
        m_owningDoc->mutableArrayValueForKey(QStringLiteral("customObjects")).removeAt(row);
    m_owningDoc->updateChangeCount(QLRYdocumentServices::ChangeType::Done);
    // The project window must not go on showing a view that is gone.
    if (m_projectWindow && !m_owningDoc->containerWithDisplayName(m_projectWindow->activeViewName()))
        m_projectWindow->switchToView(m_projectWindow->activeViewName());
    // Called directly, so that the Remove button, the kinds and the description fit what is
    // selected now, whether or not the list reported a change.
    selectionChanged();
}

void QLRYviewEditorWC::selectItemType()
{
    if (m_reloading)
        return;
    const auto view = selectedView();
    const QString type = m_ui->itemTypesPopup->currentData().toString();
    // The choice is checked against the document again, not just against the popup's entries. If
    // it is refused or is no change, reloading puts the popup back to the kind the view has.
    if (!view || !m_owningDoc || type == stringOf(view->objectTypeName()) || !availableItemTypes().contains(type)) {
        reloadItemTypes();
        return;
    }
    // Set before the project window is told to switch, so that what it shows next is made with the
    // new kind.
    view->setObjectTypeName(Value(type));
    m_owningDoc->updateChangeCount(QLRYdocumentServices::ChangeType::Done);
    if (m_projectWindow) {
        // Lists over the view were made for its old kind.
        for (const auto &other : m_owningDoc->customObjectsList())
            if (isSmartViewOver(other, view.get()))
                m_projectWindow->unloadView(stringOf(other->displayName()));
        const QString name = stringOf(view->displayName());
        // Unloaded before switching to it, so that the view does not come back with the list of
        // its old kind.
        m_projectWindow->unloadView(name);
        m_projectWindow->switchToView(name);
    }
    // The new kind may now be used up for other views, so what the popup offers has to be worked
    // out again.
    reloadItemTypes();
    updateItemTypeDescription();
}

void QLRYviewEditorWC::updateItemTypeDescription()
{
    const auto view = selectedView();
    m_ui->descriptionTextView->setPlainText(view ? stringOf(view->objectTypeDescription()) : QString());
}

void QLRYviewEditorWC::controlTextDidChange()
{
    // A name of spaces alone keeps the button disabled, by the same trimming that addCustomObject
    // applies.
    m_ui->addViewButton->setEnabled(!m_ui->customObjectNameTextField->text().trimmed().isEmpty());
}

QListView *QLRYviewEditorWC::customObjectsTable() const
{
    return m_ui->customObjectsTable;
}

QLineEdit *QLRYviewEditorWC::customObjectNameTextField() const
{
    return m_ui->customObjectNameTextField;
}

QComboBox *QLRYviewEditorWC::itemTypesPopup() const
{
    return m_ui->itemTypesPopup;
}

QTextEdit *QLRYviewEditorWC::descriptionTextView() const
{
    return m_ui->descriptionTextView;
}

QPushButton *QLRYviewEditorWC::addViewButton() const
{
    return m_ui->addViewButton;
}

QPushButton *QLRYviewEditorWC::removeViewButton() const
{
    return m_ui->removeViewButton;
}
