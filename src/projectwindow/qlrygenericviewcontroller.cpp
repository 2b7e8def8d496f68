/*
 * Builds and runs a table of items beside a detail area with name, tags and notes. Giving it a
 * container fills the table, applies the filters and brings back the saved view state. A selection
 * change in the array controller then stores the selection and loads the first selected item into
 * the detail fields, with m_detailItem remembering which one they show. A typed name goes to that
 * item through the typing undo group, and changes made elsewhere come back through the evaluator's
 * signal. Menu entries and some table keys send commands through the command router, and
 * performCommand maps those handled here to methods.
 */
#include "projectwindow/qlrygenericviewcontroller.h"

#include "projectwindow/qlryfilteringarraycontroller.h"
#include "projectwindow/qlryitemcolumns.h"
#include "projectwindow/qlrynotesfield.h"
#include "projectwindow/qlryprojectcommands.h"
#include "projectwindow/qlrytagsmodel.h"
#include "projectwindow/qlrytypingundogroup.h"

#include "controls/qlryspellchecking.h"
#include "controls/commandrouter.h"
#include "controls/qlrykeynavtableview.h"
#include "controls/qlrysplitviewlayout.h"
#include "controls/qlrystatusbarbutton.h"
#include "controls/qlrytextselectiondefaults.h"

#include "document/qlryprojectdocument.h"

#include "model/defaults/colorforcolorname.h"
#include "model/filtering/filteringoperators.h"
#include "model/items/filteroperatornames.h"
#include "model/items/modelconstants.h"
#include "model/items/modelformat.h"
#include "model/items/qlrybasemodel.h"
#include "model/items/qlrycustomobjectcontainer.h"
#include "model/items/qlryfilter.h"
#include "model/smartviews/smartviewevaluator.h"

#include "platform/alertpresenter.h"
#include "platform/localization.h"
#include "platform/log.h"
#include "platform/programmingerror.h"
#include "platform/userdefaults.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSplitter>
#include <QTableView>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using qlry::Value;

namespace {

// Returns a reference to a static that starts out empty, so the setter assigns through it and
// callers test it before use. One factory serves every controller in the process.
QLRYgenericViewController::ItemEditorFactory &itemEditorFactory()
{
    static QLRYgenericViewController::ItemEditorFactory factory;
    return factory;
}

QLRYgenericViewController::ItemEditorFactory &chapterEditorFactory()
{
    static QLRYgenericViewController::ItemEditorFactory factory;
    return factory;
}

qlry::Value defaultValue(const QString &key)
{
    return qlry::UserDefaultsController::shared()->values()->valueForKey(key);
}

// A null list gives an empty result, and entries that are not dictionaries are skipped, so the
// result can be shorter than the list.
QStringList namesOf(const qlry::ListRef &entries)
{
    QStringList names;
    if (entries)
        for (const Value &entry : *entries)
            if (qlry::DictionaryRef d = entry.toDictionary())
                names.append(d->objectForKey(QStringLiteral("name")).toString());
    return names;
}

// Removes the entries whose title is not among the names; answers the titles kept.
QStringList keepEntriesTitled(QMenu *menu, const QStringList &names)
{
    QStringList kept;
    // actions() returns a copy of the list, so removing entries inside the loop does not upset the
    // iteration.
    for (QAction *action : menu->actions()) {
        if (!names.contains(action->text())) {
            menu->removeAction(action);
            // removeAction only takes the entry out of the menu. Deletion waits for the event
            // loop, so an action that is still delivering a signal is not destroyed under it.
            action->deleteLater();
        } else {
            kept.append(action->text());
        }
    }
    return kept;
}

} // namespace

void QLRYgenericViewController::setItemEditorFactory(ItemEditorFactory factory)
{
    itemEditorFactory() = std::move(factory);
}

void QLRYgenericViewController::setChapterEditorFactory(ItemEditorFactory factory)
{
    chapterEditorFactory() = std::move(factory);
}

bool QLRYgenericViewController::hasChapterEditorFactory()
{
    return bool(chapterEditorFactory());
}

// Order matters here: the typing group needs its document before fields are attached to it, and
// buildViews must have made the counter button and detail fields before a connected signal or
// updateCounterButton uses them.
QLRYgenericViewController::QLRYgenericViewController(QLRYprojectDocument *document, const QString &layoutName,
                                                     QObject *parent)
    : QObject(parent), m_document(document), m_layoutName(layoutName),
      m_arrayController(new QLRYfilteringArrayController(this)), m_tagsModel(new QLRYtagsModel(this)),
      m_typing(new QLRYtypingUndoGroup(this))
{
    m_typing->setDocument(document);
    buildViews();
    connect(m_arrayController, &QLRYfilteringArrayController::selectionIndexesChanged, this,
            &QLRYgenericViewController::selectionDidChange);
    connect(m_arrayController, &QLRYfilteringArrayController::arrangedObjectsChanged, this,
            &QLRYgenericViewController::updateCounterButton);
    connect(m_arrayController, &QLRYfilteringArrayController::editRefused, this, [](const QString &reason) {
        qlry::presentAlert(QStringLiteral("Alert"), reason, QStringLiteral("OK"));
    });
    connect(m_tagsModel, &QLRYtagsModel::tagRenamed, this, &QLRYgenericViewController::tagRenamed);
    updateCounterButton();
    // The cast gives null when the program runs on a plain QCoreApplication, which has no focus to
    // follow.
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance()))
        connect(app, &QApplication::focusChanged, this,
                [this](QWidget *, QWidget *now) { focusChanged(now); });
}

QLRYgenericViewController::~QLRYgenericViewController()
{
    // The notes field lets go of its view first; then the views go.
    delete m_notes;
    m_notes = nullptr;
    // The views and the context menu are created without a parent widget, so this controller has
    // to delete them itself.
    delete m_mdView.data();
    delete m_mainView.data();
    delete m_statusbarView.data();
    delete m_contextMenu.data();
}

void QLRYgenericViewController::buildViews()
{
    m_mainView = new QWidget;
    m_mainView->setObjectName(QStringLiteral("mainView"));
    auto *mainLayout = new QVBoxLayout(m_mainView);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    m_mainTable = new QLRYkeyNavTableView(m_mainView);
    m_mainTable->setObjectName(QStringLiteral("mainTable"));
    m_mainTable->setModel(m_arrayController);
    // This has to follow setModel, because setModel gives the view a fresh selection model of its
    // own. Sharing the array controller's selection model is what makes a click in the table reach
    // selectionDidChange.
    m_mainTable->setSelectionModel(m_arrayController->selectionModel());
    m_mainTable->setDragEnabled(true);
    m_mainTable->setAcceptDrops(true);
    m_mainTable->setDropIndicatorShown(true);
    m_mainTable->setDragDropMode(QAbstractItemView::DragDrop);
    m_mainTable->setDefaultDropAction(Qt::MoveAction);
    // With overwriting off, a drop inserts between rows instead of replacing the contents of the
    // row beneath it.
    m_mainTable->setDragDropOverwriteMode(false);
    mainLayout->addWidget(m_mainTable);
    // A double click on an editable cell is left to the table's inline editing. Only a cell that
    // cannot be edited opens the editor windows.
    connect(m_mainTable, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        if (!(m_arrayController->flags(index) & Qt::ItemIsEditable))
            editItems();
    });
    // Deleting goes through the router rather than a direct call, so the key takes the same path
    // as the context menu's "Remove items" entry.
    connect(m_mainTable, &QLRYkeyNavTableView::deleteRowRequested, this,
            [] { qlry::CommandRouter::instance().send(QLRYprojectCommands::deleteItem); });
    connect(m_mainTable, &QLRYkeyNavTableView::addNewRowRequested, this, [this] {
        // The count taken before the insertion is the index of the new last row: with 3 rows the
        // object goes in at index 3, and row 3 is then selected and opened for editing. The object
        // comes straight from the array controller, without the values that this class's newObject
        // takes from the filters.
        const int count = int(m_arrayController->arrangedObjects().size());
        m_arrayController->insertObjectAtArrangedObjectIndex(m_arrayController->newObject(), count);
        m_mainTable->selectRowAlone(count);
        m_mainTable->editRow(count);
    });

    m_mdView = new QWidget;
    m_mdView->setObjectName(QStringLiteral("mdView"));
    auto *md = new QHBoxLayout(m_mdView);
    md->setContentsMargins(8, 8, 8, 8);
    m_detailLayout = md;
    auto *fields = new QVBoxLayout;
    m_detailFields = fields;
    auto *nameLabel = new QLabel(qlry::localizedString(QStringLiteral("Name"), QStringLiteral("Name")), m_mdView);
    m_nameField = new QLineEdit(m_mdView);
    m_nameField->setObjectName(QStringLiteral("nameTextField"));
    nameLabel->setBuddy(m_nameField);
    // textEdited fires for user input only, not for setText, so loading another item into the
    // field does not write its name back to the model.
    connect(m_nameField, &QLineEdit::textEdited, this, &QLRYgenericViewController::nameTyped);
    m_typing->watchField(m_nameField);
    m_tagsTable = new QTableView(m_mdView);
    m_tagsTable->setObjectName(QStringLiteral("tagsTable"));
    m_tagsTable->setModel(m_tagsModel);
    m_tagsTable->verticalHeader()->hide();
    m_tagsTable->horizontalHeader()->setStretchLastSection(true);
    m_tagsTable->setShowGrid(false);
    m_tagsTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tagsTable->setMaximumWidth(220);
    auto *tagButtons = new QHBoxLayout;
    auto *addTagButton = new QToolButton(m_mdView);
    addTagButton->setText(QStringLiteral("+"));
    addTagButton->setToolTip(qlry::localizedString(QStringLiteral("Add Tag"), QStringLiteral("Add Tag")));
    connect(addTagButton, &QToolButton::clicked, this, &QLRYgenericViewController::addTag);
    auto *removeTagButton = new QToolButton(m_mdView);
    removeTagButton->setText(QStringLiteral("\u2212"));
    connect(removeTagButton, &QToolButton::clicked, this, &QLRYgenericViewController::removeTag);
    tagButtons->addWidget(addTagButton);
    tagButtons->addWidget(removeTagButton);
    tagButtons->addStretch();
    fields->addWidget(nameLabel);
    fields->addWidget(m_nameField);
    fields->addWidget(m_tagsTable, 1);
    fields->addLayout(tagButtons);
    m_notesView = new QTextEdit(m_mdView);
    m_notesView->setObjectName(QStringLiteral("notesTextView"));
    m_notesView->setAcceptRichText(true);
    m_notes = new QLRYnotesField(m_notesView, m_typing, this);
    QLRYspellChecking::attach(m_notesView, m_document);
    md->addLayout(fields);
    // The notes take the spare width through their stretch factor, while the column of fields
    // keeps to its own size.
    md->addWidget(m_notesView, 1);

    m_statusbarView = new QWidget;
    m_statusbarView->setObjectName(QStringLiteral("statusbarView"));
    auto *bar = new QHBoxLayout(m_statusbarView);
    m_statusbarLayout = bar;
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(0);
    m_counterButton = new QLRYstatusbarButton(m_statusbarView);
    m_counterButton->setObjectName(QStringLiteral("counterButton"));
    m_counterButton->setDrawsSeparators(QLRYstatusbarButton::BothSeparators);
    bar->addWidget(m_counterButton, 1);
    // This must come last, since it uses the name field, tags table and notes field made above.
    // With no item selected it leaves the name empty and disables the name field and tags table.
    loadSelectedItem();
}

void QLRYgenericViewController::awakeFromNib()
{
    // The table has no context menu until this is called, as the constructor does not attach one.
    m_mainTable->setContextMenu(contextMenu());
}

// An extension point that adds nothing here. contextMenu calls it after the standard entries and
// before the router starts watching the menu, so entries added in it are already there by then.
void QLRYgenericViewController::extendContextMenu(QMenu *) {}

QWidget *QLRYgenericViewController::printView() const
{
    return m_mainTable;
}

// The widget that setFirstResponderOnInsert focuses after a new item has been inserted.
QWidget *QLRYgenericViewController::firstResponder() const
{
    return m_nameField;
}

QString QLRYgenericViewController::addIcon() const
{
    return QLRYcustomObjectContainer::largeIconNameForClassName(m_arrayController->objectClassName())
            + QLatin1Char('+');
}

QString QLRYgenericViewController::removeIcon() const
{
    return QLRYcustomObjectContainer::largeIconNameForClassName(m_arrayController->objectClassName())
            + QLatin1Char('-');
}

// Setting the same container again does nothing, which keeps the selection and scroll position.
// For a new one the order counts: columns and binding first, then the filters, then the view
// state, because saved row numbers refer to the arranged rows.
void QLRYgenericViewController::setRepresentedContainer(std::shared_ptr<QLRYcustomObjectContainer> container)
{
    if (container == m_container)
        return;
    m_container = std::move(container);
    if (!m_container)
        return;
    m_arrayController->setColumnKeys(QLRYitemColumns::keysForClassName(m_container->objectClassName().toString()));
    m_arrayController->bindToView(m_container);
    m_mainTable->horizontalHeader()->resizeSection(0, 220);
    applyFilters();
    restoreViewState();
}

// ---------------------------------------------------------------------------------------------
// Detail area

qlry::ObjectRef QLRYgenericViewController::shownItem() const
{
    // With several items selected, the detail area shows the first one. An empty selection gives
    // null, which callers have to check.
    const qlry::ValueList selected = m_arrayController->selectedObjects();
    return selected.isEmpty() ? nullptr : selected.first().toObject();
}

void QLRYgenericViewController::selectionDidChange()
{
    updateCounterButton();
    saveMainTableSelection();
    loadSelectedItem();
    emit selectionChanged();
}

void QLRYgenericViewController::loadSelectedItem()
{
    const qlry::ObjectRef item = shownItem();
    // When the selection changes but its first item stays the same, the fields are left alone, so
    // the cursor and the current typing group survive. Null is excluded from the shortcut so that
    // an empty selection still clears and disables the fields.
    if (item == m_detailItem && item)
        return;
    commitEditing();
    // The typing group is closed while m_detailItem is still the old item, so that typing into the
    // next item does not join the old item's undo step.
    m_typing->endVisit();
    m_detailItem = item;
    // If the focus is already inside the detail area, focusChanged will not fire for this switch,
    // so the held object has to be moved to the new item here.
    if (m_detailItem && m_mdView && m_mdView->isAncestorOf(QApplication::focusWidget()))
        m_arrayController->setHeldObject(m_detailItem);
    m_tagsModel->setItem(item);
    m_notes->setItem(item);
    m_nameField->setText(item ? itemName(item) : QString());
    m_nameField->setEnabled(bool(item));
    m_tagsTable->setEnabled(bool(item));
    // This has to follow m_notes->setItem, because restoring passes on the length of the notes now
    // shown.
    restoreNotesSelection();
}

// There is nothing to flush here, since nameTyped passes on each edit of the name as it happens.
// It is still called before the item changes and before view state is saved, the points at which
// pending input would have to be written.
void QLRYgenericViewController::commitEditing() {}

void QLRYgenericViewController::nameTyped()
{
    m_typing->writeText(m_detailItem, QStringLiteral("name"), m_nameField);
}

void QLRYgenericViewController::focusChanged(QWidget *now)
{
    // The item typed into keeps its row until the writer leaves its fields.
    const bool inDetail = now && m_mdView && m_mdView->isAncestorOf(now);
    // Focus going to a widget outside the detail area, or to no widget at all, releases the held
    // item, which may then be filtered or sorted like the others.
    m_arrayController->setHeldObject(inDetail ? m_detailItem : nullptr);
}

// Receives changes from the evaluator that applyFilters connects. Changes to other items are
// ignored, and so are those made while the typing group is writing: the field already shows that
// text, and setting it again would disturb the typing.
void QLRYgenericViewController::itemValueChanged(const qlry::Object *item, const QString &key)
{
    if (!m_detailItem || item != m_detailItem.get() || m_typing->isWriting())
        return;
    if (key == QLatin1String("name"))
        QLRYtypingUndoGroup::showText(m_nameField, itemName(m_detailItem));
    else if (key == QLatin1String("notes"))
        m_notes->itemNotesChanged();
}

QString QLRYgenericViewController::itemName(const qlry::ObjectRef &item) const
{
    // An item without a name key, or with a name that is not a string, yields an empty string. The
    // methods that save and restore the notes selection take that as a reason to do nothing.
    if (!item || !item->respondsToKey(QStringLiteral("name")))
        return QString();
    const Value name = item->valueForKey(QStringLiteral("name"));
    return name.isString() ? name.toString() : QString();
}

// ---------------------------------------------------------------------------------------------
// Commands

qlry::ObjectRef QLRYgenericViewController::newObject()
{
    // Gives the new item the values that the container's filters ask for, so that it has a chance
    // of appearing in the filtered list. Objects that are not a QLRYbaseModel, and containers
    // without a filter set, get the plain object.
    qlry::ObjectRef item = m_arrayController->newObject();
    auto model = std::dynamic_pointer_cast<QLRYbaseModel>(item);
    if (!model || !m_container || !m_container->isFilterSet() || !m_container->filters())
        return item;
    const qlry::ListRef statusList = defaultValue(QStringLiteral("statusList")).toList();
    for (const Value &entry : *m_container->filters()) {
        auto filter = entry.as<QLRYfilter>();
        // The first unusable filter ends the loop, but values set by earlier ones stay. With
        // "status is Done", then an incomplete filter, then "tags contains Plot", only the status
        // is filled in.
        if (!filter || !filter->isComplete())
            break;
        const QString property = filter->propertyName().toString();
        const FilteringOperators::Test test = FilteringOperators::selector(filter->op().toString());
        // Only these two tests are sure to be met by storing the criterion itself as the value;
        // other operators name no single value to store.
        if (property.isEmpty() || (test != FilteringOperators::Test::Is && test != FilteringOperators::Test::Contains))
            break;
        QString value = filter->criteria().toString();
        QStringList candidates;
        if (property == QLatin1String("status"))
            candidates = namesOf(statusList);
        else if (property == QLatin1String("tags") && m_document)
            candidates = namesOf(m_document->allTags());
        // Takes over the spelling of a known status or tag: the criterion "done" becomes "Done" if
        // the list has that name. Without a match the criterion is used as typed, and if several
        // names differ only in case the last one wins.
        for (const QString &name : std::as_const(candidates))
            if (name.compare(filter->criteria().toString(), Qt::CaseInsensitive) == 0)
                value = name;
        model->setStringValueForKey(Value(value), property);
    }
    return item;
}

// Inserts with the evaluator's notifications suspended and logs a ProgrammingError instead of
// passing it on, so that the lines after the try block still run and notifications are switched on
// again.
void QLRYgenericViewController::insertItem()
{
    m_itemIsBeingInserted = true;
    if (SmartViewEvaluator *evaluator = m_arrayController->evaluator())
        evaluator->setNotificationsSuspended(true);
    // A negative selection index, meaning no selection, becomes 0. Otherwise the new item takes
    // the selected row's place: with row 4 selected it goes in at 4 and the old row moves down.
    const int position = qMax(0, m_arrayController->selectionIndex());
    try {
        m_arrayController->insertObjectAtArrangedObjectIndex(newObject(), position);
    } catch (const qlry::ProgrammingError &error) {
        qlry::systemLog(error.reason());
    }
    // The zero timer runs only when control is back in the event loop, after the insertion is
    // finished and notifications are on again. Focusing at once could address a detail area that
    // does not show the new item yet.
    QTimer::singleShot(0, this, &QLRYgenericViewController::setFirstResponderOnInsert);
    if (SmartViewEvaluator *evaluator = m_arrayController->evaluator())
        evaluator->setNotificationsSuspended(false);
    m_itemIsBeingInserted = false;
}

void QLRYgenericViewController::setFirstResponderOnInsert()
{
    if (QWidget *responder = firstResponder(); responder && responder->isVisible()) {
        responder->setFocus(Qt::OtherFocusReason);
        // Selecting the whole name lets the first key typed replace it.
        if (auto *line = qobject_cast<QLineEdit *>(responder))
            line->selectAll();
    }
}

// Handles each selected item in turn: a window already open for it is brought to the front,
// otherwise the factory is asked for a new one. The factory may be unset or return null, and the
// item is then passed over.
void QLRYgenericViewController::editItems()
{
    saveNotesSelection();
    if (!m_document)
        return;
    for (const Value &entry : m_arrayController->selectedObjects()) {
        const qlry::ObjectRef item = entry.toObject();
        if (m_document->editorWindowIsOpenForItem(item)) {
            m_document->bringWindowToFrontForItem(item);
        } else if (itemEditorFactory()) {
            if (auto editor = itemEditorFactory()(*m_document, item)) {
                m_document->addWindowController(editor);
                editor->showWindow();
            }
        }
    }
}

// Asks the factory for a new editor directly; unlike editItems, it does not look for a window
// already open on the item.
void QLRYgenericViewController::openItemEditor(const qlry::ObjectRef &item)
{
    if (!m_document || !item || !itemEditorFactory())
        return;
    if (auto editor = itemEditorFactory()(*m_document, item)) {
        m_document->addWindowController(editor);
        editor->showWindow();
    }
}

void QLRYgenericViewController::openChapterEditor(const qlry::ObjectRef &chapter)
{
    if (!m_document || !chapter)
        return;
    if (m_document->editorWindowIsOpenForChapter(chapter)) {
        m_document->bringWindowToFrontForChapter(chapter);
    } else if (chapterEditorFactory()) {
        if (auto editor = chapterEditorFactory()(*m_document, chapter)) {
            m_document->addWindowController(editor);
            editor->showWindow();
        }
    }
}

// Brings a menu up to date in place: entries whose names are gone are removed, the rest stay, and
// new ones are added at the end, so the menu's order can differ from that of the items. Each name
// appears once; of several new items sharing a name, the first gets the entry.
void QLRYgenericViewController::updateItemsMenu(QMenu *menu, const qlry::ValueList &items, const QString &command)
{
    QStringList names;
    for (const Value &entry : items)
        if (qlry::ObjectRef item = entry.toObject(); item && item->respondsToKey(QStringLiteral("name")))
            names.append(item->valueForKey(QStringLiteral("name")).toString());
    QStringList present = keepEntriesTitled(menu, names);
    for (const Value &entry : items) {
        const qlry::ObjectRef item = entry.toObject();
        if (!item || !item->respondsToKey(QStringLiteral("name")))
            continue;
        const QString name = item->valueForKey(QStringLiteral("name")).toString();
        // A kept entry is pointed at another item only if the name is unique among the items. For
        // the names A, B, B the first and last index of B are 1 and 2, so B's entry keeps its
        // item, while A's may change. Without this test the last B would take the entry over.
        if (present.contains(name)) {
            // A kept entry acts on the item that has the name now.
            for (QAction *action : menu->actions())
                if (action->text() == name && itemOfArgument(action->data()) != item && !names.isEmpty()
                    && names.indexOf(name) == names.lastIndexOf(name))
                    action->setData(QVariant::fromValue(Value(item)));
            continue;
        }
        present.append(name);
        QAction *action = menu->addAction(name);
        action->setData(QVariant::fromValue(Value(item)));
        qlry::CommandRouter::instance().bindAction(action, command);
    }
}

// Reads back what updateItemsMenu stored in an action. An argument that cannot be converted to a
// Value gives null rather than an error.
qlry::ObjectRef QLRYgenericViewController::itemOfArgument(const QVariant &argument)
{
    return argument.canConvert<Value>() ? argument.value<Value>().toObject() : nullptr;
}

// The dictionary is made inside the loop so that each item owns its tag; with a shared one,
// renaming the tag on one item would rename it on the others too. Items without a tags key are
// skipped.
void QLRYgenericViewController::addTagNamed(const QString &name)
{
    for (const Value &entry : m_arrayController->selectedObjects())
        if (qlry::ObjectRef item = entry.toObject(); item && item->respondsToKey(QStringLiteral("tags")))
            item->mutableArrayValueForKey(QStringLiteral("tags"))
                    .append(Value(qlry::Dictionary::make({{QStringLiteral("name"), Value(name)}})));
}

void QLRYgenericViewController::setStatusNamed(const QString &name)
{
    for (const Value &entry : m_arrayController->selectedObjects())
        if (qlry::ObjectRef item = entry.toObject(); item && item->respondsToKey(QStringLiteral("status")))
            item->setValueForKey(Value(name), QStringLiteral("status"));
}

void QLRYgenericViewController::addTag()
{
    const qlry::ObjectRef item = shownItem();
    if (!item)
        return;
    item->mutableArrayValueForKey(QStringLiteral("tags"))
            .append(Value(qlry::Dictionary::make({{QStringLiteral("name"), Value(QString())}})));
    // The appended tag is the last row: an item that had 2 tags now has 3, so row is 2. This
    // relies on the tags model having taken in the change by now.
    const int row = m_tagsModel->rowCount() - 1;
    m_tagsTable->setFocus(Qt::OtherFocusReason);
    m_tagsTable->selectRow(row);
    // Editing starts from the event loop, once the table has dealt with the new row. The row is
    // checked again because the list may have become shorter in the meantime, for instance after a
    // change of selection.
    QTimer::singleShot(0, this, [this, row] {
        if (row < m_tagsModel->rowCount())
            m_tagsTable->edit(m_tagsModel->index(row, 0));
    });
}

void QLRYgenericViewController::removeTag()
{
    const qlry::ObjectRef item = shownItem();
    if (!item || !m_tagsTable->selectionModel())
        return;
    QList<int> rows;
    for (const QModelIndex &index : m_tagsTable->selectionModel()->selectedRows())
        rows.append(index.row());
    // Rows are removed from the highest down. With rows 1 and 3 selected, removing 3 first leaves
    // row 1 in place; the other way round, old row 3 would have moved to 2 and the wrong tag would
    // go.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    qlry::MutableListProxy tags = item->mutableArrayValueForKey(QStringLiteral("tags"));
    for (int row : std::as_const(rows))
        if (row < tags.count())
            tags.removeAt(row);
}

void QLRYgenericViewController::tagRenamed(const qlry::DictionaryRef &tag)
{
    // Inserting at the current count appends the tag to the document's list, from which the "Add
    // Tag" submenu takes its names.
    if (m_document)
        m_document->insertObjectInAllTagsAtIndex(Value(tag), m_document->countOfAllTags());
    // Every list of this kind computes its conditions again.
    const qlry::ClassInfo *cls = m_container ? m_container->objectClass() : nullptr;
    // The object is created only to post the notification for its class and is then dropped; it
    // never enters a list. Without a container, or with a class that is not a QLRYbaseModel,
    // nothing is posted.
    if (auto item = std::dynamic_pointer_cast<QLRYbaseModel>(cls ? cls->create() : nullptr))
        item->postPropertyChangedNotification();
}

bool QLRYgenericViewController::respondsToCommand(const QString &command) const
{
    namespace C = QLRYprojectCommands;
    static const QStringList commands = {C::insertItem,  C::deleteItem,     C::editItems, C::addTag,
                                         C::removeTag,   C::addTagNamed,    C::setStatusNamed, C::search};
    return commands.contains(command);
}

bool QLRYgenericViewController::performCommand(const QString &command, const QVariant &argument)
{
    namespace C = QLRYprojectCommands;
    // Returning false tells the caller that the command was not carried out here. That covers
    // commands without a branch, such as insertItem, and also the two named commands when they
    // arrive without a valid argument.
    if (command == C::editItems)
        editItems();
    else if (command == C::addTag)
        addTag();
    else if (command == C::removeTag)
        removeTag();
    else if (command == C::addTagNamed && argument.isValid())
        addTagNamed(argument.toString());
    else if (command == C::setStatusNamed && argument.isValid())
        setStatusNamed(argument.toString());
    else
        return false;
    return true;
}

bool QLRYgenericViewController::validateCommand(const QString &, qlry::CommandState &)
{
    return false;
}

// ---------------------------------------------------------------------------------------------
// Menus

QMenu *QLRYgenericViewController::contextMenu()
{
    // The menu is built on first use and then kept, so the connections and router bindings below
    // are made once.
    if (m_contextMenu)
        return m_contextMenu;
    m_contextMenu = new QMenu(QStringLiteral("context"));
    auto &router = qlry::CommandRouter::instance();
    auto add = [&](const QString &title, const QString &command) {
        QAction *action = m_contextMenu->addAction(qlry::localizedString(title, title));
        router.bindAction(action, command);
    };
    add(QStringLiteral("Open in new window"), QLRYprojectCommands::editItems);
    add(QStringLiteral("Insert item"), QLRYprojectCommands::insertItem);
    add(QStringLiteral("Remove items"), QLRYprojectCommands::deleteItem);
    m_contextMenu->addSeparator();
    m_tagsMenu = m_contextMenu->addMenu(qlry::localizedString(QStringLiteral("Add Tag"), QStringLiteral("Add Tag")));
    m_tagsMenu->setObjectName(QStringLiteral("tags"));
    m_statusMenu = m_contextMenu->addMenu(qlry::localizedString(QStringLiteral("Set Status"), QStringLiteral("Set Status")));
    m_statusMenu->setObjectName(QStringLiteral("status"));
    // The two submenus start empty and are filled each time they are about to open, so tags and
    // statuses added since the last time show up.
    connect(m_tagsMenu, &QMenu::aboutToShow, this, [this] { menuNeedsUpdate(m_tagsMenu); });
    connect(m_statusMenu, &QMenu::aboutToShow, this, [this] { menuNeedsUpdate(m_statusMenu); });
    extendContextMenu(m_contextMenu);
    router.watchMenu(m_contextMenu);
    return m_contextMenu;
}

// Fills whichever submenu is opening; any other menu is left alone. The tags menu is updated in
// place, whereas the status menu was just cleared, so keepEntriesTitled finds nothing to keep
// there and all its entries are new.
void QLRYgenericViewController::menuNeedsUpdate(QMenu *menu)
{
    QStringList names;
    QString command;
    const bool status = menu == m_statusMenu;
    if (menu == m_tagsMenu) {
        names = namesOf(m_document ? m_document->allTags() : nullptr);
        command = QLRYprojectCommands::addTagNamed;
    } else if (status) {
        names = namesOf(defaultValue(QStringLiteral("statusList")).toList());
        command = QLRYprojectCommands::setStatusNamed;
        // Built anew each time: statuses are renamed, recoloured and reordered in the preferences.
        menu->clear();
    } else {
        return;
    }
    QStringList present = keepEntriesTitled(menu, names);
    for (const QString &name : std::as_const(names)) {
        if (present.contains(name))
            continue;
        // Recording the name at once keeps a name that occurs twice in the list from getting a
        // second entry.
        present.append(name);
        QAction *action = menu->addAction(name);
        // The name is stored as a plain string, the form performCommand expects when it calls
        // toString on the argument.
        action->setData(name);
        if (status) {
            const QString colorName = ColorForColorName::colorNameForStatus(name);
            if (!colorName.isEmpty())
                action->setIcon(QIcon(QPixmap::fromImage(ColorForColorName::imageForColorName(colorName))));
        }
        qlry::CommandRouter::instance().bindAction(action, command);
    }
}

// ---------------------------------------------------------------------------------------------
// Filtering

void QLRYgenericViewController::applyFilters()
{
    // Guards against re-entry: rearranging sends signals, and a handler that led back here would
    // otherwise start a second pass inside the first.
    if (m_filtersAreApplying)
        return;
    m_filtersAreApplying = true;
    // The evaluator follows every edit that touches a condition, so its sets are current:
    // arranging again is all that re-applying them takes.
    if (SmartViewEvaluator *evaluator = m_arrayController->evaluator())
        connect(evaluator, &SmartViewEvaluator::itemValueChanged, this, &QLRYgenericViewController::itemValueChanged,
                Qt::UniqueConnection);
    // The connection above is requested on every call, and UniqueConnection keeps it single;
    // otherwise itemValueChanged would run several times per change. That flag works with member
    // functions but not with lambdas, so the handler has to remain a method.
    m_arrayController->rearrangeObjects();
    m_filtersAreApplying = false;
}

void QLRYgenericViewController::refreshView(const QString &searchText)
{
    applyFilters();
    m_arrayController->search(searchText);
}

// ---------------------------------------------------------------------------------------------
// Counter

QString QLRYgenericViewController::counterTitle() const
{
    // Counts the arranged objects, so rows hidden by filters or a search are left out. Only a
    // count of 1 takes the singular: "0 Items", "1 Item", "2 Items".
    const int count = int(m_arrayController->arrangedObjects().size());
    const QString word = count == 1 ? qlry::localizedString(QStringLiteral("Item"), QString())
                                    : qlry::localizedString(QStringLiteral("Items"), QString());
    return QStringLiteral("%1 %2").arg(count).arg(word);
}

void QLRYgenericViewController::updateCounterButton()
{
    m_counterButton->setText(counterTitle());
}

// ---------------------------------------------------------------------------------------------
// View state

QString QLRYgenericViewController::documentName() const
{
    return m_document ? m_document->displayName() : QString();
}

// For a document "Novel" and a view "People" the key is "Novel.People.mainTable.selection". It is
// built from display names, so renaming either one leads to a different entry, and views with
// equal names in one document share an entry.
QString QLRYgenericViewController::mainTableSelectionKey() const
{
    const QString view = m_container ? m_container->displayName().toString() : QString();
    return QLRYformat(QStringLiteral("%@.%@.mainTable.selection"), {documentName(), view});
}

// Keyed by the item's name, as in "Novel.Anna.notes.selection", so items with the same name in a
// document share one stored selection.
QString QLRYgenericViewController::notesSelectionKey() const
{
    return QLRYformat(QStringLiteral("%@.%@.notes.selection"), {documentName(), itemName(shownItem())});
}

QString QLRYgenericViewController::splitterLayoutName() const
{
    const QString view = m_container ? m_container->displayName().toString() : QString();
    return QLRYformat(QStringLiteral("%@.%@"), {documentName(), view});
}

// The table selection is not saved here because selectionDidChange stores it at every change.
void QLRYgenericViewController::saveViewState()
{
    commitEditing();
    saveNotesSelection();
    saveSplitterPosition();
}

void QLRYgenericViewController::restoreViewState()
{
    restoreMainTableSelection();
    restoreNotesSelection();
    restoreSplitterPosition();
}

void QLRYgenericViewController::saveMainTableSelection()
{
    // Until the first restore has begun, selection changes come from setting up the view and must
    // not overwrite the stored rows. Without a document or view name there is no usable key
    // either.
    if (!m_viewHasFinishedLoading || !m_container || documentName().isEmpty()
        || m_container->displayName().toString().isEmpty())
        return;
    const QVector<int> rows = m_arrayController->selectionIndexes();
    // An empty selection is not stored, so the last real one remains available for the next
    // opening.
    if (rows.isEmpty())
        return;
    qlry::ValueList entries;
    for (int row : rows)
        entries.append(Value(row));
    qlry::UserDefaults::standard().setObjectForKey(qlry::List::make(entries), mainTableSelectionKey());
}

void QLRYgenericViewController::restoreMainTableSelection()
{
    m_viewHasFinishedLoading = true;
    const qlry::ListRef stored = qlry::UserDefaults::standard().objectForKey(mainTableSelectionKey()).toList();
    QVector<int> rows;
    if (stored)
        for (const Value &entry : *stored)
            rows.append(entry.toInt());
    // Sorting lets the check below look at the two ends only. One row out of range discards them
    // all: with 5 rows, a stored 2 and 7 falls back to row 0, while 1 and 3 are restored as they
    // are.
    std::sort(rows.begin(), rows.end());
    // What was selected last time, else the first row: a list never opens with nothing to show
    // in its detail area.
    if (rows.isEmpty() || rows.last() >= m_arrayController->rowCount() || rows.first() < 0)
        rows = {0};
    // In an empty table even the fallback row 0 does not exist, so nothing is selected.
    if (m_arrayController->rowCount() == 0)
        return;
    m_arrayController->setSelectionIndexes(rows);
    m_mainTable->scrollTo(m_arrayController->index(rows.first(), 0));
}

void QLRYgenericViewController::saveNotesSelection()
{
    const qlry::ObjectRef item = shownItem();
    // Items without a name are skipped, since they would all end up under the same key.
    if (!m_notesView || !item || itemName(item).isEmpty() || documentName().isEmpty())
        return;
    QLRYtextSelectionDefaults::storeSelection(*m_notesView, notesSelectionKey());
}

void QLRYgenericViewController::restoreNotesSelection()
{
    const qlry::ObjectRef item = shownItem();
    if (!m_notesView || !item || itemName(item).isEmpty() || documentName().isEmpty())
        return;
    QLRYtextSelectionDefaults::restoreSelection(*m_notesView, notesSelectionKey(), m_notes->length());
}

void QLRYgenericViewController::saveSplitterPosition()
{
    // Both are needed: the splitter holds the layout, and the container supplies the view part of
    // its name. When either is missing, nothing is stored or loaded.
    if (m_splitter && m_container)
        QLRYsplitViewLayout::storeLayoutWithName(*m_splitter, splitterLayoutName());
}

void QLRYgenericViewController::restoreSplitterPosition()
{
    if (m_splitter && m_container)
        QLRYsplitViewLayout::loadLayoutWithName(*m_splitter, splitterLayoutName());
}
