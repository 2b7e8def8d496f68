/*
 * Runs a window that edits the filter conditions of one view of the project. Over an ordinary view
 * the conditions are a draft held here, and saving copies them into a new smart view; over a smart
 * view they are that view's own, and edits take effect at once. Each listed condition is observed,
 * so a change to one comes back through observeValueForKeyPath, which refreshes its table row, has
 * the shown list rearranged and marks the project changed. An operator picked in the table is
 * applied by selectOperator instead. Once m_detached is set, because the view left the project or
 * the controller is going, the actions return early.
 */
#include "projectwindow/qlrysmartviewwc.h"

#include "projectwindow/qlryconditiondelegate.h"
#include "projectwindow/qlryconditionsmodel.h"
#include "projectwindow/qlryfilteringarraycontroller.h"
#include "projectwindow/qlrygenericviewcontroller.h"
#include "projectwindow/qlryprojectwc.h"
#include "ui_smartviewEditor.h"

#include "controls/qlrypendingedits.h"

#include "document/qlryprojectdocument.h"

#include "model/items/modelclassoperations.h"
#include "model/items/modelconstants.h"
#include "model/items/qlrycustomobjectcontainer.h"
#include "model/items/qlryfilter.h"

#include "platform/alertpresenter.h"
#include "platform/dictionary.h"
#include "platform/localization.h"
#include "platform/log.h"
#include "platform/userdefaults.h"
#include "platform/valuetransformer.h"

#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStringListModel>
#include <QTableView>

using qlry::Value;

namespace {

// Only the addresses of these two matter: passed as observer contexts, they tell
// observeValueForKeyPath which registration a notification belongs to. Their values are not used.
int filterContext;
int documentContext;

constexpr int PropertyColumn = QLRYconditionsModel::PropertyColumn;
constexpr int OperatorColumn = QLRYconditionsModel::OperatorColumn;
constexpr int CriteriaColumn = QLRYconditionsModel::CriteriaColumn;

// Adding and removing observers both walk this one list, so the two stay matched key for key. A
// key added here also needs thought in observeValueForKeyPath, which treats everything but "op" as
// a change to apply at once.
const QStringList &observedFilterKeys()
{
    static const QStringList keys = {QStringLiteral("propertyName"), QStringLiteral("op"), QStringLiteral("criteria")};
    return keys;
}

// A value that is not a string gives an empty string; it is not converted to text.
QString stringOf(const Value &value)
{
    return value.isString() ? value.toString() : QString();
}

Value defaultValue(const QString &key)
{
    return qlry::UserDefaultsController::shared()->values()->valueForKey(key);
}

// Only a number above zero turns tracing on; a missing default or one of another type leaves it
// off.
bool debugging()
{
    const Value debug = defaultValue(QStringLiteral("debug"));
    return debug.isNumber() && debug.toInteger() > 0;
}

// Writes "start …" and "stop …" around a step when the "debug" default asks for it.
class DebugTrace
{
public:
    // The default is read once, here, so a "start" line gets its "stop" line even if the setting
    // changes while the step runs.
    explicit DebugTrace(const char *method) : m_method(QString::fromLatin1(method)), m_on(debugging())
    {
        if (m_on)
            qlry::systemLog(QStringLiteral("start %1").arg(m_method));
    }
    ~DebugTrace()
    {
        if (m_on)
            qlry::systemLog(QStringLiteral("stop %1").arg(m_method));
    }
    // A copy would write a second "stop" line when it was destroyed.
    DebugTrace(const DebugTrace &) = delete;
    DebugTrace &operator=(const DebugTrace &) = delete;

private:
    QString m_method;
    bool m_on;
};

// Keeps the order of the entries and drops what cannot serve as a completion: entries that are not
// objects, empty names and repeats. Names "Anna", "", "Ben", "Anna" give "Anna", "Ben". A null
// list gives an empty result.
QStringList namesOf(const qlry::ListRef &entries)
{
    QStringList names;
    if (!entries)
        return names;
    for (const Value &entry : *entries) {
        const qlry::ObjectRef object = entry.toObject();
        if (!object)
            continue;
        const QString name = stringOf(object->valueForKey(QStringLiteral("name")));
        if (!name.isEmpty() && !names.contains(name))
            names.append(name);
    }
    return names;
}

} // namespace

QLRYsmartViewWC::QLRYsmartViewWC(std::shared_ptr<QLRYcustomObjectContainer> container, QLRYprojectWC *projectWindow)
    : m_ui(std::make_unique<Ui::QLRYsmartviewEditor>()), m_projectWindow(projectWindow),
      m_currentContainer(std::move(container)), m_draftFilters(qlry::List::make())
{
    // A window of its own, so that only this controller ever deletes it.
    m_window = new QWidget(nullptr, Qt::Window);
    m_ui->setupUi(m_window);
    // Closing only hides the window, so showWindow can bring the same one back with its contents.
    m_window->setAttribute(Qt::WA_DeleteOnClose, false);
    // Set before the lists are filled, because the property names and operators are looked up by
    // this class.
    if (m_currentContainer)
        m_objectClass = m_currentContainer->objectClass();

    m_model = new QLRYconditionsModel(this);
    QLRYconditionDelegate::Choices choices;
    // The choices are worked out when the delegate asks, not now, so they follow m_objectClass
    // when a new source changes it.
    choices.propertyKeys = [this] { return propertyNames(); };
    choices.operatorsForKey = [this](const QString &key) {
        const QLRYmodelClassOperations *ops = QLRYmodelClassOperations::forClass(m_objectClass);
        return ops && ops->filteringOperatorsForKey ? ops->filteringOperatorsForKey(key) : QStringList();
    };
    choices.completionsForKey = [this](const QString &key) { return criteriaCompletionsForPropertyName(key); };
    m_delegate = new QLRYconditionDelegate(std::move(choices), this);
    connect(m_delegate, &QLRYconditionDelegate::choiceMade, this, &QLRYsmartViewWC::choiceMade);
    QTableView *table = m_ui->rulesTable;
    table->setModel(m_model);
    table->setItemDelegate(m_delegate);
    // A click on a cell edits it; typing on a selected row edits the cell that is current.
    table->setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::SelectedClicked
                           | QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                           | QAbstractItemView::AnyKeyPressed);
    // Rows are made at least as tall as a combo box, so that a pop-up editor fits in its cell.
    table->verticalHeader()->setDefaultSectionSize(
            qMax(table->verticalHeader()->defaultSectionSize(), QComboBox().sizeHint().height()));
    QHeaderView *header = table->horizontalHeader();
    header->setSectionResizeMode(PropertyColumn, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(OperatorColumn, QHeaderView::ResizeToContents);
    m_ui->spinner->hide();

    // The entry shows the localized text and carries the raw type as its data. Later code goes by
    // the data, so a translation cannot change which type is stored.
    for (const QString &type : smartViewTypes())
        m_ui->smartViewTypePopup->addItem(qlry::localizedString(type, type), type);
    const QString type
            = isOrdinaryView() || !m_currentContainer ? allSmartViewType : m_currentContainer->smartViewType();
    m_ui->smartViewTypePopup->setCurrentIndex(m_ui->smartViewTypePopup->findData(type));

    fillSourcePopup();
    // A draft needs a name before it can be saved, and its source is fixed to the view itself. A
    // smart view is edited in place, so it has no use for the save button.
    if (isOrdinaryView()) {
        m_ui->sourceContainerPopup->setEnabled(false);
        m_ui->nameTextField->clear();
        m_ui->saveButton->show();
        m_ui->saveButton->setEnabled(false);
    } else {
        m_ui->nameTextField->setText(m_currentContainer ? stringOf(m_currentContainer->displayName()) : QString());
        m_ui->saveButton->hide();
    }

    // Conditions that are there already need observing too; addFilterAction only takes care of new
    // ones. filters() does not return null, so the list can be walked without a check.
    const qlry::ListRef listed = filters();
    for (const Value &entry : *listed)
        if (auto filter = entry.as<QLRYfilter>())
            observeFilter(filter);
    reloadRules();
    if (QLRYprojectDocument *doc = document())
        doc->addObserver(this, QStringLiteral("customObjects"), 0, &documentContext);

    // Connected after the fields are filled: setText emits textChanged, which would otherwise run
    // controlTextDidChange during construction.
    connect(m_ui->nameTextField, &QLineEdit::textChanged, this, &QLRYsmartViewWC::controlTextDidChange);
    connect(m_ui->nameTextField, &QLineEdit::editingFinished, this, &QLRYsmartViewWC::nameEditingFinished);
    connect(m_ui->sourceContainerPopup, &QComboBox::activated, this, &QLRYsmartViewWC::setSourceContainer);
    connect(m_ui->smartViewTypePopup, &QComboBox::activated, this, &QLRYsmartViewWC::setSmartViewType);
    connect(m_ui->addFilterButton, &QPushButton::clicked, this, &QLRYsmartViewWC::addFilterAction);
    connect(m_ui->removeFilterButton, &QPushButton::clicked, this, &QLRYsmartViewWC::removeFilterAction);
    connect(m_ui->saveButton, &QPushButton::clicked, this, &QLRYsmartViewWC::saveSmartView);

    // Moves the window's centre to that of the usable screen area. For an area of 1920 by 1040
    // starting at 0, 0 and a frame of 600 by 400, the top left corner lands at 660, 320.
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame = m_window->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        m_window->move(frame.topLeft());
    }
}

QLRYsmartViewWC::~QLRYsmartViewWC()
{
    // Nothing of the window is touched while it goes.
    m_detached = true;
    removeAllObservers();
    stopObservingAll();
    // The table goes with the window here, while the model and the delegate, created with this
    // controller as parent, are still there.
    delete m_window.data();
}

QWidget *QLRYsmartViewWC::window() const
{
    return m_window;
}

void QLRYsmartViewWC::showWindow()
{
    if (!m_window || m_detached)
        return;
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

// Also false when there is no container at all, so code that goes on to use m_currentContainer
// after a false result must check it separately.
bool QLRYsmartViewWC::isOrdinaryView() const
{
    return m_currentContainer && !m_currentContainer->isFilterSet();
}

QLRYprojectDocument *QLRYsmartViewWC::document() const
{
    return m_projectWindow ? m_projectWindow->doc() : nullptr;
}

// Does not return null. When a smart view has no list yet, the result is a fresh empty one that
// the view does not know of: appending to it would be lost, which is why addFilterAction inserts
// through the container.
qlry::ListRef QLRYsmartViewWC::filters() const
{
    if (!m_currentContainer || isOrdinaryView())
        return m_draftFilters;
    const qlry::ListRef own = m_currentContainer->filters();
    return own ? own : qlry::List::make();
}

// With several rows selected this is the last one the selection model lists; with none it is null.
std::shared_ptr<QLRYfilter> QLRYsmartViewWC::selectedFilter() const
{
    const QModelIndexList rows = m_ui->rulesTable->selectionModel()->selectedRows();
    return rows.isEmpty() ? nullptr : m_model->filterAt(rows.last().row());
}

// An index outside the rows clears the selection. removeFilterAction relies on this when the last
// condition goes and it passes -1.
void QLRYsmartViewWC::selectFilterAtIndex(int index)
{
    if (index < 0 || index >= m_model->rowCount()) {
        m_ui->rulesTable->clearSelection();
        return;
    }
    m_ui->rulesTable->selectRow(index);
}

QLRYgenericViewController *QLRYsmartViewWC::activeViewController() const
{
    return m_projectWindow ? m_projectWindow->activeViewController() : nullptr;
}

// Leaves out the edited view and every smart view, so a smart view can only be given an ordinary
// view as its source here. Without a document a debug build stops at the assertion and a release
// build gets an empty list.
QVector<std::shared_ptr<QLRYcustomObjectContainer>> QLRYsmartViewWC::sourceContainers() const
{
    QVector<std::shared_ptr<QLRYcustomObjectContainer>> sources;
    QLRYprojectDocument *doc = document();
    Q_ASSERT_X(doc, "QLRYsmartViewWC::sourceContainers", "Could not get current document");
    if (!doc)
        return sources;
    for (const auto &view : doc->customObjectsList())
        if (view && view != m_currentContainer && !view->isFilterSet())
            sources.append(view);
    return sources;
}

QStringList QLRYsmartViewWC::smartViewTypes()
{
    return {anySmartViewType, allSmartViewType};
}

QStringList QLRYsmartViewWC::propertyNames() const
{
    const QLRYmodelClassOperations *ops = QLRYmodelClassOperations::forClass(m_objectClass);
    return ops && ops->filteringKeys ? ops->filteringKeys() : QStringList();
}

// The result is kept in m_operators until something clears it, so code that changes the class, the
// property or the selected condition has to clear it. An empty result is not remembered: the next
// call looks it up again.
QStringList QLRYsmartViewWC::operators()
{
    if (m_operators.isEmpty()) {
        const QLRYmodelClassOperations *ops = QLRYmodelClassOperations::forClass(m_objectClass);
        const auto filter = selectedFilter();
        if (ops && ops->filteringOperatorsForKey && filter)
            m_operators = ops->filteringOperatorsForKey(stringOf(filter->propertyName()));
    }
    return m_operators;
}

// The cached operators were looked up for the old class, so they go together with it.
void QLRYsmartViewWC::setObjectClass(const qlry::ClassInfo *objectClass)
{
    m_objectClass = objectClass;
    m_operators.clear();
}

QStringList QLRYsmartViewWC::currentCriteriaCompletions() const
{
    const auto filter = selectedFilter();
    return filter ? criteriaCompletionsForPropertyName(stringOf(filter->propertyName())) : QStringList();
}

// Maps a property to the names worth offering for it: "locationForScene", for example, offers the
// names of the document's locations. The status names come from the user defaults, not the
// document, yet a document is still required. A property not listed here gets no completions.
QStringList QLRYsmartViewWC::criteriaCompletionsForPropertyName(const QString &propertyName) const
{
    QLRYprojectDocument *doc = document();
    if (!doc)
        return {};
    if (propertyName == QLatin1String("actorsInScene"))
        return namesOf(doc->aggregateArrayForKey(QStringLiteral("actors")));
    if (propertyName == QLatin1String("locationForScene"))
        return namesOf(doc->aggregateArrayForKey(QStringLiteral("locations")));
    if (propertyName == QLatin1String("chapterForScene"))
        return namesOf(doc->aggregateArrayForKey(QStringLiteral("chapters")));
    if (propertyName == QLatin1String("scenesForLocation") || propertyName == QLatin1String("scenesForActor"))
        return namesOf(doc->aggregateArrayForKey(QStringLiteral("scenes")));
    if (propertyName == QLatin1String("tags"))
        return namesOf(doc->allTags());
    if (propertyName == QLatin1String("status"))
        return namesOf(defaultValue(QStringLiteral("statusList")).toList());
    return {};
}

// ---------------------------------------------------------------------------------------------
// Conditions

void QLRYsmartViewWC::observeFilter(const std::shared_ptr<QLRYfilter> &filter)
{
    // A condition is registered at most once, so a single removal per key is enough to undo it.
    // m_observedFilters also shares ownership, which keeps a condition alive for as long as it is
    // observed.
    if (!filter || m_observedFilters.contains(filter))
        return;
    for (const QString &key : observedFilterKeys())
        filter->addObserver(this, key, 0, &filterContext);
    m_observedFilters.append(filter);
}

void QLRYsmartViewWC::stopObservingFilter(const std::shared_ptr<QLRYfilter> &filter)
{
    // Being in m_observedFilters is what proves the registration: a condition that is not listed
    // is left alone, and calling this twice does no harm.
    if (!filter || !m_observedFilters.removeOne(filter))
        return;
    for (const QString &key : observedFilterKeys())
        filter->removeObserver(this, key, &filterContext);
}

void QLRYsmartViewWC::removeAllObservers()
{
    // Works on a copy, because stopObservingFilter takes entries out of m_observedFilters while
    // the loop runs.
    const auto observed = m_observedFilters;
    for (const auto &filter : observed)
        stopObservingFilter(filter);
}

void QLRYsmartViewWC::markChanged()
{
    // Conditions collected over an ordinary view are not part of the project until saved.
    if (isOrdinaryView())
        return;
    if (QLRYprojectDocument *doc = document())
        doc->updateChangeCount(QLRYdocumentServices::ChangeType::Done);
}

// Acts on whichever list the project window shows at the moment, which need not be the one this
// window edits.
void QLRYsmartViewWC::rearrangeShownList()
{
    if (!m_projectWindow)
        return;
    if (QLRYfilteringArrayController *controller = m_projectWindow->activeArrayController())
        controller->rearrangeObjects();
}

// Counts, so that steps may nest: going from 0 to 1 shows the spinner, 1 to 2 and back to 1
// changes nothing, and returning to 0 hides it. Each call needs its stopSpinner, so a step must
// not return between the two.
void QLRYsmartViewWC::startSpinner()
{
    if (m_spinning++ == 0)
        m_ui->spinner->show();
}

void QLRYsmartViewWC::stopSpinner()
{
    if (--m_spinning == 0)
        m_ui->spinner->hide();
}

void QLRYsmartViewWC::addFilterAction()
{
    if (m_detached || !m_currentContainer)
        return;
    auto filter = std::make_shared<QLRYfilter>();
    const QStringList keys = propertyNames();
    // The first property and its default operator are preset, so a new row is only short of its
    // criteria. Without any properties the condition is added blank.
    if (!keys.isEmpty()) {
        const QLRYmodelClassOperations *ops = QLRYmodelClassOperations::forClass(m_objectClass);
        filter->setPropertyName(Value(keys.first()));
        if (ops && ops->defaultOperatorForKey)
            filter->setOp(Value(ops->defaultOperatorForKey(keys.first())));
    }
    // Observed only after the presets are in, so that setting them does not count as an edit by
    // the user.
    observeFilter(filter);
    if (isOrdinaryView())
        m_draftFilters->append(Value(filter));
    else
        m_currentContainer->insertObjectInFiltersAtIndex(Value(filter), m_currentContainer->countOfFilters());
    markChanged();
    // The model has to take in the new list before the row is looked up, since rowOfFilter asks
    // the model.
    reloadRules();
    selectFilterAtIndex(rowOfFilter(filter.get()));
    m_operators.clear();
    startEditingCriteria();
}

void QLRYsmartViewWC::removeFilterAction()
{
    const auto filter = selectedFilter();
    if (m_detached || !filter)
        return;
    startSpinner();
    // Taken before the removal, as the condition has no row afterwards. The same number serves as
    // the index into the list, so the model's rows must keep the order of filters().
    const int row = rowOfFilter(filter.get());
    stopObservingFilter(filter);
    // Taking the condition out of the view takes its set out of the shown list's arrangement.
    if (isOrdinaryView())
        m_draftFilters->removeAt(row);
    else
        m_currentContainer->removeObjectFromFiltersAtIndex(row);
    markChanged();
    rearrangeShownList();
    reloadRules();
    // Selects the condition that moved up, or the new last one. Removing row 2 of three leaves two
    // rows, and min(2, 1) selects row 1; removing the only row gives min(0, -1), which clears the
    // selection.
    selectFilterAtIndex(qMin(row, m_model->rowCount() - 1));
    m_operators.clear();
    stopSpinner();
}

// Observers come off first, while the conditions can still be reached. The project is not marked
// changed here; setSourceContainer does that before it calls this.
void QLRYsmartViewWC::removeAllFilters()
{
    removeAllObservers();
    if (isOrdinaryView())
        m_draftFilters->clear();
    else if (m_currentContainer && m_currentContainer->countOfFilters() > 0)
        m_currentContainer->setFilters(qlry::List::make());
    m_operators.clear();
    reloadRules();
}

// Works on the selected condition, not on the one that changed. An incomplete condition is not
// applied, so the shown list stays as it is while a row is still being filled in.
void QLRYsmartViewWC::performFilterAction()
{
    const auto filter = selectedFilter();
    if (m_detached || !filter || !filter->isComplete())
        return;
    DebugTrace trace("-[QLRYsmartViewWC performFilterAction:]");
    startSpinner();
    rearrangeShownList();
    stopSpinner();
}

void QLRYsmartViewWC::observeValueForKeyPath(const QString &keyPath, qlry::Object *object, const qlry::KeyValueChange &,
                                             void *context)
{
    if (context == &documentContext) {
        documentViewsChanged();
        return;
    }
    // While m_filling is above zero the change was made by this method itself and is ignored.
    if (context != &filterContext || m_filling > 0)
        return;
    // The cast gives null for another kind of object, and the row is negative for a condition the
    // table does not hold; neither is handled further.
    auto *filter = dynamic_cast<QLRYfilter *>(object);
    const int row = rowOfFilter(filter);
    if (!filter || row < 0)
        return;
    if (keyPath == QLatin1String("propertyName")) {
        const QString property = stringOf(filter->propertyName());
        const QLRYmodelClassOperations *ops = QLRYmodelClassOperations::forClass(m_objectClass);
        // An operator that the new property offers too is kept; otherwise the property's default
        // replaces it, so that the pair stays one that the class supports.
        if (ops && ops->filteringOperatorsForKey && ops->defaultOperatorForKey
            && !ops->filteringOperatorsForKey(property).contains(stringOf(filter->op()))) {
            // Setting the operator notifies this method again under "op". The counter shuts that
            // inner call out, and the outer one goes on to refresh the row and mark the change
            // once.
            ++m_filling;
            filter->setOp(Value(ops->defaultOperatorForKey(property)));
            --m_filling;
        }
        m_operators.clear();
    }
    // Comes after the operator has been adjusted, so the row is redrawn with the property and
    // operator that belong together.
    m_model->filterChanged(filter);
    // An operator chosen in the table is applied by selectOperator.
    if (keyPath == QLatin1String("op")) {
        markChanged();
        return;
    }
    performFilterAction();
    markChanged();
}

// ---------------------------------------------------------------------------------------------
// Source and matching mode

void QLRYsmartViewWC::setSourceContainer()
{
    QLRYprojectDocument *doc = document();
    if (m_detached || isOrdinaryView() || !doc || !m_currentContainer)
        return;
    // The source is found by the name shown in the pop-up, not by position. Choosing the source
    // already set ends at the next check, so the conditions are not lost for nothing.
    const auto source = doc->containerWithDisplayName(m_ui->sourceContainerPopup->currentText());
    if (!source || source == m_currentContainer || source == m_currentContainer->sourceContainer())
        return;
    DebugTrace trace("-[QLRYsmartViewWC setSourceContainer:]");
    startSpinner();
    markChanged();
    // The class changes before the conditions go, so that whatever is looked up from here on
    // matches the new source.
    setObjectClass(source->objectClass());
    m_currentContainer->setSourceContainer(source);
    // All conditions are dropped, even when both sources hold the same class.
    removeAllFilters();
    // A list controller of the new source's kind replaces the old one.
    if (m_projectWindow) {
        // Unloading comes first: switching to the name alone could show the list that was built
        // for the old source.
        const QString name = stringOf(m_currentContainer->displayName());
        m_projectWindow->unloadView(name);
        m_projectWindow->switchToView(name);
    }
    stopSpinner();
}

void QLRYsmartViewWC::setSmartViewType()
{
    if (m_detached || !m_currentContainer)
        return;
    const QString type = m_ui->smartViewTypePopup->currentData().toString();
    // Over an ordinary view the choice just stays in the pop-up, where saveSmartView reads it.
    if (type.isEmpty() || isOrdinaryView())
        return;
    if (type != m_currentContainer->smartViewType())
        m_currentContainer->setSmartViewType(Value(type));
    rearrangeShownList();
}

// The list needs no rearranging here: observeValueForKeyPath already did that when the property
// was set.
void QLRYsmartViewWC::selectPropertyName()
{
    m_operators.clear();
    startEditingCriteria();
}

// The counterpart of the early return for "op" in observeValueForKeyPath: a chosen operator takes
// effect here.
void QLRYsmartViewWC::selectOperator()
{
    performFilterAction();
    startEditingCriteria();
}

void QLRYsmartViewWC::choiceMade(int row, int column)
{
    if (m_detached)
        return;
    // The queued step works on the selected row, so the row whose pop-up was used is selected
    // first. The call is tied to this controller and is dropped if the controller is destroyed
    // before it runs.
    selectFilterAtIndex(row);
    // The pop-up is still closing: the criteria are edited once it has.
    QMetaObject::invokeMethod(
            this, [this, column] { column == PropertyColumn ? selectPropertyName() : selectOperator(); },
            Qt::QueuedConnection);
}

void QLRYsmartViewWC::startEditingCriteria()
{
    const QModelIndexList rows = m_ui->rulesTable->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return;
    // Null when no editor opened or the editor is not a line edit; then there is nothing to
    // select. Selecting the whole text lets typing replace the old criteria.
    if (auto *field = qobject_cast<QLineEdit *>(editCell(rows.last().row(), CriteriaColumn)))
        field->selectAll();
}

// Returns the editor found through the focus, and only if it lies inside the table's viewport.
// Otherwise, for instance when the name field has kept the focus, the result is null. A row or
// column outside the model also gives null.
QWidget *QLRYsmartViewWC::editCell(int row, int column)
{
    QTableView *table = m_ui->rulesTable;
    const QModelIndex index = m_model->index(row, column);
    if (!index.isValid() || m_detached)
        return nullptr;
    // Moving to the cell opens its editor; a cell that is current already is opened anew.
    table->setCurrentIndex(index);
    table->edit(index);
    // The view gives its editor the focus.
    QWidget *editor = table->window()->focusWidget();
    return editor && table->viewport()->isAncestorOf(editor) ? editor : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Name and saving

void QLRYsmartViewWC::controlTextDidChange()
{
    if (isOrdinaryView())
        m_ui->saveButton->setEnabled(!m_ui->nameTextField->text().isEmpty());
}

void QLRYsmartViewWC::commitEditing()
{
    if (m_detached || !m_window)
        return;
    // The open cell editor is committed first, then the name. setText resets the modified flag, so
    // a name that was only filled in by code is not treated as an edit.
    QLRYpendingEdits::commitOpenEditor(m_window);
    if (m_ui->nameTextField->isModified())
        nameEditingFinished();
}

void QLRYsmartViewWC::nameEditingFinished()
{
    if (m_detached || isOrdinaryView() || !m_currentContainer)
        return;
    const QString old = stringOf(m_currentContainer->displayName());
    const QString name = m_ui->nameTextField->text().trimmed();
    if (name == old)
        return;
    // An empty name is turned down without an alert, while a name that fails validation shows the
    // reason; both put the old name back. With "Act one" as the old name, " Act two " is trimmed
    // and validated as "Act two", and "  " restores "Act one".
    const qlry::Result<void> valid = name.isEmpty() ? qlry::Result<void>::success()
                                                    : m_currentContainer->validateDisplayNameError(Value(name));
    if (name.isEmpty() || !valid) {
        if (!valid)
            qlry::presentAlert(QStringLiteral("Alert"), valid.error().description, QStringLiteral("OK"));
        m_ui->nameTextField->setText(old);
        return;
    }
    m_currentContainer->setDisplayName(Value(name));
    // The project window knows the view it shows by name.
    if (m_projectWindow && m_projectWindow->activeViewName() == old)
        m_projectWindow->setActiveViewName(name);
}

void QLRYsmartViewWC::saveSmartView()
{
    QLRYprojectDocument *doc = document();
    if (m_detached || !isOrdinaryView() || !doc)
        return;
    const QString name = m_ui->nameTextField->text().trimmed();
    if (name.isEmpty())
        return;
    auto view = QLRYcustomObjectContainer::initWithDocument(doc);
    // Checked before anything is added, so a refused name leaves the document as it was and the
    // draft intact.
    if (const qlry::Result<void> valid = view->validateDisplayNameError(Value(name)); !valid) {
        qlry::presentAlert(QStringLiteral("Alert"), valid.error().description, QStringLiteral("OK"));
        return;
    }
    view->setDisplayName(Value(name));
    view->setSourceContainer(m_currentContainer);
    view->setObjectClassName(m_currentContainer->objectClassName());
    view->setIsFilterSet(true);
    view->setSmartViewType(Value(m_ui->smartViewTypePopup->currentData().toString()));
    // Copies: the conditions edited here afterwards must not change the saved view.
    qlry::ValueList conditions;
    // Incomplete conditions are copied as well. The draft itself is not cleared and can be edited
    // and saved again under another name.
    for (const Value &entry : *m_draftFilters) {
        const auto filter = entry.as<QLRYfilter>();
        if (!filter)
            continue;
        auto copy = std::make_shared<QLRYfilter>();
        copy->setPropertyName(filter->propertyName());
        copy->setOp(filter->op());
        copy->setCriteria(filter->criteria());
        conditions.append(Value(copy));
    }
    view->setFilters(qlry::List::make(std::move(conditions)));
    view->setOwningDoc(doc);
    // Appended last, once the view is complete, because observers of "customObjects" are told at
    // this point. This controller is one of them and goes through documentViewsChanged.
    doc->mutableArrayValueForKey(QStringLiteral("customObjects")).append(Value(view));
    doc->updateChangeCount(QLRYdocumentServices::ChangeType::Done);
}

void QLRYsmartViewWC::documentViewsChanged()
{
    QLRYprojectDocument *doc = document();
    if (m_detached || !doc)
        return;
    // Only the edited view itself matters here; other views may come and go, and then just the
    // source pop-up is filled again.
    if (!doc->customObjectsList().contains(m_currentContainer)) {
        // The view went away: nothing is left to edit.
        m_detached = true;
        removeAllObservers();
        if (m_window)
            m_window->hide();
        return;
    }
    fillSourcePopup();
}

// ---------------------------------------------------------------------------------------------
// The window's lists

void QLRYsmartViewWC::fillSourcePopup()
{
    // Refilling does not set off setSourceContainer: the pop-up is connected through activated,
    // which the user's choice emits and setCurrentIndex does not.
    QComboBox *popup = m_ui->sourceContainerPopup;
    popup->clear();
    if (!m_currentContainer)
        return;
    if (isOrdinaryView()) {
        popup->addItem(stringOf(m_currentContainer->displayName()));
        popup->setCurrentIndex(0);
        return;
    }
    // Stays -1, leaving nothing selected, when the view's source is not among those offered. With
    // sources A, B and C and B as the current one, the count is 1 when B is reached, so entry 1 is
    // selected.
    int current = -1;
    for (const auto &source : sourceContainers()) {
        if (source == m_currentContainer->sourceContainer())
            current = popup->count();
        popup->addItem(stringOf(source->displayName()));
    }
    popup->setCurrentIndex(current);
}

// Has to follow each change to the list of conditions, because row numbers, the row count and the
// selection are all taken from the model.
void QLRYsmartViewWC::reloadRules()
{
    m_model->setFilters(filters());
}

// A negative result means that the condition is not in the table; observeValueForKeyPath depends
// on that.
int QLRYsmartViewWC::rowOfFilter(const QLRYfilter *filter) const
{
    return m_model->rowOfFilter(filter);
}

// ---------------------------------------------------------------------------------------------
// Widgets

QLineEdit *QLRYsmartViewWC::nameTextField() const
{
    // The window owns this widget and the others handed out below, so the pointers are valid only
    // while the controller lives.
    return m_ui->nameTextField;
}

QComboBox *QLRYsmartViewWC::sourceContainerPopup() const
{
    return m_ui->sourceContainerPopup;
}

QComboBox *QLRYsmartViewWC::smartViewTypePopup() const
{
    return m_ui->smartViewTypePopup;
}

QPushButton *QLRYsmartViewWC::saveButton() const
{
    return m_ui->saveButton;
}

QPushButton *QLRYsmartViewWC::addFilterButton() const
{
    return m_ui->addFilterButton;
}

QPushButton *QLRYsmartViewWC::removeFilterButton() const
{
    return m_ui->removeFilterButton;
}

QTableView *QLRYsmartViewWC::rulesTable() const
{
    return m_ui->rulesTable;
}

QProgressBar *QLRYsmartViewWC::spinner() const
{
    // Its visibility follows the count in m_spinning; showing or hiding it directly would put the
    // two out of step.
    return m_ui->spinner;
}
