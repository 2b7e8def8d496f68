/*
 * Runs the main window of one project document: the list of views on the left, the item list of
 * the chosen view beside it, the toolbar and the commands. Choosing a row leads to switchToView,
 * which finds or makes the controller for that view, puts its widgets into the window's boxes and
 * stores the view's name in the user defaults. Controllers stay in m_loadedViews, keyed by their
 * view's container, until the view goes or the document replaces its views. Item commands act on
 * the controller found through m_activeView, or failing that through m_activeViewName. Changes to
 * the document's customObjects must drop controllers before their containers are used again, and
 * m_switching keeps selection changes made meanwhile from starting another switch.
 */
#include "projectwindow/qlryprojectwc.h"

#include "projectwindow/qlrychapterviewcontroller.h"
#include "projectwindow/qlryfilteringarraycontroller.h"
#include "projectwindow/qlrygenericviewcontroller.h"
#include "projectwindow/qlryoutlinepasteboard.h"
#include "projectwindow/qlryprogressmetergauge.h"
#include "projectwindow/qlryprojectcommands.h"
#include "projectwindow/qlrysmartviewwc.h"
#include "projectwindow/qlryvieweditorwc.h"
#include "projectwindow/qlryviewslistmodel.h"
#include "ui_projectWindow.h"

#include "controls/applicationmenubar.h"
#include "controls/commandnames.h"
#include "controls/commandrouter.h"
#include "controls/qlrydocumentpanels.h"
#include "controls/qlrygradientselectiondelegate.h"
#include "controls/qlryimages.h"
#include "controls/qlrykeynavtableview.h"
#include "controls/qlrypendingedits.h"

#include "document/documentcontroller.h"
#include "document/qlryeditorwindowcontroller.h"
#include "document/qlryprojectdocument.h"

#include "model/items/modelformat.h"
#include "model/items/qlrychapter.h"
#include "model/items/qlrybasemodel.h"
#include "model/items/qlrycustomobjectcontainer.h"

#include "platform/alertpresenter.h"
#include "platform/localization.h"
#include "platform/log.h"
#include "platform/programmingerror.h"
#include "platform/userdefaults.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTextEdit>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

using qlry::Value;
namespace Cmd = QLRYprojectCommands;

namespace {

// While a value is set, removeView takes it as the user's answer and shows no message box; an
// empty optional means the user is asked.
std::optional<bool> &removeViewAnswer()
{
    static std::optional<bool> answer;
    return answer;
}

// Ties the class of the items a view holds to the controller class and the layout that show them.
struct KindRow {
    const char *className;
    const char *controllerClass;
    const char *layout;
};

// A class without a row here gets empty controller and layout names, and switchToView then shows
// its view with empty boxes. A new kind of item needs a row before its list can appear.
constexpr KindRow kindRows[] = {
        {"QLRYtask", "QLRYgenericViewController", "genericView"},
        {"QLRYactor", "QLRYactorViewController", "actorsView"},
        {"QLRYscene", "QLRYsceneViewController", "scenesView"},
        {"QLRYchapter", "QLRYchapterViewController", "chaptersView"},
        {"QLRYsubmission", "QLRYsubmissionViewController", "submissionsView"},
        {"QLRYlocation", "QLRYlocationViewController", "locationsView"},
        {"QLRYresearch", "QLRYresearchViewController", "researchView"},
};

// Returns null for an unknown class and for the empty name that classNameForKey gives when no view
// matches, so callers must test the result.
const KindRow *kindRowFor(const QString &className)
{
    for (const KindRow &row : kindRows)
        if (className == QLatin1String(row.className))
            return &row;
    return nullptr;
}

qlry::Value defaultValue(const QString &key)
{
    return qlry::UserDefaultsController::shared()->values()->valueForKey(key);
}

QString localized(const QString &key)
{
    return qlry::localizedString(key);
}

// The items commands act on only while items are selected.
const QStringList &selectionCommands()
{
    static const QStringList commands = {Cmd::editItems,           Cmd::deleteItem,          Cmd::addTagNamed,
                                         Cmd::setStatusNamed,      Cmd::openSceneNamed,      Cmd::addToSceneNamed,
                                         Cmd::openAllScenesForItem, Cmd::openChapterForScene, Cmd::openAllActorsForScene,
                                         Cmd::openLocationForScene, Cmd::setChapterNamed,     Cmd::openActorNamed,
                                         Cmd::addActorNamed,       Cmd::setLocationNamed};
    return commands;
}

// Commands the project window carries out itself or by forwarding; every other one is left to
// the next target.
const QStringList &handledCommands()
{
    // Holds the selection commands too. Those that performCommandWithArgument has no branch of its
    // own for, such as addTag, removeTag or editItems, go from there to the active list.
    static const QStringList commands = QStringList{Cmd::insertItem, Cmd::fade,      Cmd::addView,
                                                    Cmd::addSmartView, Cmd::editView, Cmd::editSmartView,
                                                    Cmd::removeView, Cmd::search,    Cmd::addTag,
                                                    Cmd::removeTag,  Cmd::doNothingAction}
            + selectionCommands();
    return commands;
}

// One handler shared by all project windows. It is empty until setPrintHandler is called, and
// canPrint answers false for as long.
QLRYprojectWC::PrintHandler &printHandler()
{
    static QLRYprojectWC::PrintHandler handler;
    return handler;
}

// Shared by all project windows like the print handler; while it is empty, validateCommand
// disables the manuscript export.
QLRYprojectWC::ManuscriptExportHandler &manuscriptExportHandler()
{
    static QLRYprojectWC::ManuscriptExportHandler handler;
    return handler;
}

} // namespace

void QLRYprojectWC::setPrintHandler(PrintHandler handler)
{
    printHandler() = std::move(handler);
}

void QLRYprojectWC::setManuscriptExportHandler(ManuscriptExportHandler handler)
{
    manuscriptExportHandler() = std::move(handler);
}

// Printing needs a handler, an active list and a print view from that list. It is asked both when
// the menu is validated and again right before printing.
bool QLRYprojectWC::canPrint() const
{
    QLRYgenericViewController *controller = activeViewController();
    if (!printHandler() || !controller || !controller->printView())
        return false;
    // The chapter list has a further condition: a chapter must have been selected last and must
    // have a text.
    if (auto *chapters = qobject_cast<QLRYchapterViewController *>(controller))
        return chapters->lastSelectedChapter() && chapters->lastSelectedChapter()->text();
    return true;
}

bool QLRYprojectWC::printShowingPrintPanel(bool flag)
{
    // Text still in an open editor must reach the model before canPrint looks at it and the
    // handler prints it.
    commitEditing();
    return canPrint() && printHandler()(*this, flag, false);
}

bool QLRYprojectWC::printPreview()
{
    commitEditing();
    // The last argument tells the handler that a preview is wanted; printShowingPrintPanel passes
    // false there.
    return canPrint() && printHandler()(*this, true, true);
}

void QLRYprojectWC::setRemoveViewAnswerForTesting(std::optional<bool> answer)
{
    removeViewAnswer() = answer;
}

// Builds the window from its layout, then the views list, then the observers, and loads the first
// view last, because windowDidLoad needs the model, the selection model and the splitters in
// place.
QLRYprojectWC::QLRYprojectWC(QLRYprojectDocument &document) : m_doc(&document), m_ui(new Ui::QLRYprojectWindow)
{
    m_window = new QMainWindow;
    m_windowObject = m_window;
    m_window->setObjectName(QStringLiteral("qlryprojDoc"));
    m_ui->setupUi(m_window);
    m_window->setWindowTitle(windowTitle());
    m_window->setWindowModified(document.isDocumentEdited());
    connect(&document, &qlry::Document::editedChanged, m_window, &QWidget::setWindowModified);
    connect(&document, &qlry::Document::filePathChanged, m_window, [this] { m_window->setWindowTitle(windowTitle()); });
    // Lets eventFilter see the window's close event, where view state is saved and the user is
    // asked about unsaved changes.
    m_window->installEventFilter(this);
    qlry::CommandTarget::setTargetForWidget(m_window, this);
    qlry::ApplicationMenuBar::install(m_window);

    m_ui->blankButton->setDrawsSeparators(QLRYstatusbarButton::NoSeparators);
    m_ui->windowSplitter->setStretchFactor(0, 0);
    // With factors 0 and 1 the extra width of a growing window goes to the right pane, and the
    // views list keeps its width.
    m_ui->windowSplitter->setStretchFactor(1, 1);
    m_ui->windowSplitter->setSizes({180, 820});
    m_ui->contentSplitter->setSizes({380, 220});
    m_ui->dragView->setCursor(Qt::SplitHCursor);
    m_ui->dragView->installEventFilter(this);

    m_viewsModel = new QLRYviewsListModel(&document, this);
    m_ui->viewsTable->setModel(m_viewsModel);
    m_ui->viewsTable->setSelectionMode(QAbstractItemView::SingleSelection);
    m_ui->viewsTable->setItemDelegate(new QLRYgradientSelectionDelegate(m_ui->viewsTable));
    // Must come after setModel, which gives the table a new selection model; a connection to an
    // earlier one would hear nothing.
    connect(m_ui->viewsTable->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &QLRYprojectWC::viewsSelectionChanged);
    connect(m_ui->viewsTable, &QAbstractItemView::doubleClicked, this, [this] { editSmartView(); });
    connect(m_viewsModel, &QLRYviewsListModel::renameRefused, this, [](const QString &reason) {
        qlry::presentAlert(QStringLiteral("Alert"), reason, QStringLiteral("OK"));
    });
    buildViewsActionMenu();
    restoreFrame();
    m_viewsObserver = std::make_unique<qlry::FunctionObserver>(
            [this](const QString &, qlry::Object *, const qlry::KeyValueChange &change) { viewsChanged(change); });
    // ObservePrior brings a notice before each change as well as after it. viewsChanged needs the
    // early one to delete the lists while their old views still exist.
    document.addObserver(m_viewsObserver.get(), QStringLiteral("customObjects"), qlry::ObservePrior);
    // After a revert the new views show at once; the queued call from viewsChanged then finds
    // nothing left to do.
    connect(&document, &qlry::Document::didRevert, this, &QLRYprojectWC::showReplacedViews);
    windowDidLoad();
}

QLRYprojectWC::~QLRYprojectWC()
{
    // Goes first, so that no change of the document calls viewsChanged on a window that is being
    // taken down.
    m_viewsObserver.reset();
    // The lists' views sit in the window's boxes: they go first, then the window.
    const auto controllers = m_loadedViews.values();
    // The map is emptied before the controllers are deleted, so a lookup made during their
    // destruction can't return one that is already gone.
    m_loadedViews.clear();
    qDeleteAll(controllers);
    if (!m_window)
        return;
    // The window's own events during its destruction then no longer come to eventFilter of an
    // object that is half destroyed.
    m_window->removeEventFilter(this);
    // Closing may have started in the window's own close event: then it goes once that is over.
    if (m_closing)
        m_window->deleteLater();
    else
        delete m_window.data();
}

// Picks the view to start with: the name stored for this file, else the first view of the
// document, else an empty name. A stored name whose view no longer exists is passed on too, and
// switchToView then falls back to the last view.
void QLRYprojectWC::windowDidLoad()
{
    createToolbar();
    QString first;
    const QString key = selectedViewKey();
    if (!key.isEmpty() && qlry::UserDefaults::standard().contains(key))
        first = qlry::UserDefaults::standard().objectForKey(key).toString();
    else if (m_doc && m_doc->countOfCustomObjects() > 0)
        first = m_doc->customObjectsList().first()->displayName().toString();
    switchToView(first);
}

// ---------------------------------------------------------------------------------------------
// Document window

void QLRYprojectWC::setDocument(qlry::Document *document)
{
    // A document of another type gives null here, and the methods that test m_doc then return
    // early.
    m_doc = dynamic_cast<QLRYprojectDocument *>(document);
}

qlry::Document *QLRYprojectWC::document() const
{
    return m_doc;
}

QMainWindow *QLRYprojectWC::window() const
{
    return m_window;
}

void QLRYprojectWC::showWindow()
{
    if (!m_window)
        return;
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void QLRYprojectWC::closeWindow()
{
    if (!m_window)
        return;
    // If the window's close event came first, eventFilter has already saved the state and set
    // m_closing, so it isn't saved twice.
    if (!m_closing)
        windowWillClose();
    m_closing = true;
    m_window->hide();
    // Deletion waits for the event loop, so that a caller inside one of the window's own handlers
    // can still return through it.
    m_window->deleteLater();
}

// Ends editing from the inside out: first an open cell editor, then the active list, then the
// smart view editor if there is one. Printing calls this first so that it works on what the user
// sees.
void QLRYprojectWC::commitEditing()
{
    QLRYpendingEdits::commitOpenEditor(m_window);
    if (QLRYgenericViewController *controller = activeViewController())
        controller->commitEditing();
    if (m_smartViewWC)
        m_smartViewWC->commitEditing();
}

QString QLRYprojectWC::windowTitle() const
{
    if (!m_doc)
        return QString();
    // A project open elsewhere says so: its changes go only to a file of another name.
    const QString readOnly = qlry::localizedString(QStringLiteral(" (Read-Only)"), QStringLiteral(" (Read-Only)"));
    // Qt replaces [*] with the mark for unsaved changes when setWindowModified is on, and hides it
    // otherwise. A read-only project named Novel gives "Novel (Read-Only)[*]" in English.
    return m_doc->displayName() + (m_doc->isReadOnly() ? readOnly : QString()) + QStringLiteral("[*]");
}

// The key holds the file's path, for example "/books/Novel.frame" for "/books/Novel". A document
// without a file gets an empty key, which callers take to mean that nothing is stored or read.
QString QLRYprojectWC::frameKey() const
{
    return m_doc && !m_doc->filePath().isEmpty() ? QLRYformat(QStringLiteral("%@.frame"), {m_doc->filePath()}) : QString();
}

// Built like frameKey and just as empty for a document without a file. switchToView and
// windowWillClose write under it, windowDidLoad reads it.
QString QLRYprojectWC::selectedViewKey() const
{
    return m_doc && !m_doc->filePath().isEmpty() ? QLRYformat(QStringLiteral("%@.selectedView"), {m_doc->filePath()})
                                                 : QString();
}

void QLRYprojectWC::restoreFrame()
{
    const QString key = frameKey();
    if (key.isEmpty())
        return;
    // Without a stored frame the data is empty and the window keeps the size it has from its
    // layout.
    const QByteArray stored = qlry::UserDefaults::standard().objectForKey(key).toData();
    if (!stored.isEmpty())
        m_window->restoreGeometry(stored);
}

void QLRYprojectWC::saveFrame()
{
    const QString key = frameKey();
    if (!key.isEmpty() && m_window)
        qlry::UserDefaults::standard().setObjectForKey(Value(m_window->saveGeometry()), key);
}

// Stores the selected view's name, the frame and the active list's state. It changes only stored
// settings, so it may run again when the user cancels closing and closes later.
void QLRYprojectWC::windowWillClose()
{
    const QString key = selectedViewKey();
    if (!key.isEmpty()) {
        // Uses the view's present name, which may differ from the one stored at the last switch if
        // the view was renamed since.
        if (const auto view = selectedView())
            qlry::UserDefaults::standard().setObjectForKey(view->displayName(), key);
    }
    saveFrame();
    if (QLRYgenericViewController *controller = activeViewController())
        controller->saveViewState();
}

// Watches three objects: the window for closing, the search field for getting the focus, and the
// grip for dragging the divider. Whatever isn't consumed here goes on to its own handling.
bool QLRYprojectWC::eventFilter(QObject *watched, QEvent *event)
{
    // Compared as plain objects: events also arrive while the window is being destroyed.
    if (event->type() == QEvent::Close && watched == m_windowObject && !m_closing) {
        // Runs before the question, so the state is saved even if the user then cancels; m_closing
        // stays false in that case and the next attempt saves again.
        windowWillClose();
        // confirmClose has every window of the document commit before it asks.
        if (m_doc && !QLRYdocumentPanels::confirmClose(m_window, *m_doc)) {
            // Ignoring the event and returning true together keep the window open: the event is
            // refused and doesn't reach the window's own handler.
            event->ignore();
            return true;
        }
        // Set before the document closes, so that closeWindow called meanwhile skips the saving,
        // and the destructor uses deleteLater instead of deleting a window that is still inside
        // its close event.
        m_closing = true;
        if (m_doc)
            qlry::DocumentController::shared().closeDocument(m_doc);
        // Lets Qt go on with the close event, which hides the window.
        return false;
    }
    if (event->type() == QEvent::FocusIn && watched == m_searchField.data() && watched != nullptr) {
        // The texts of a long book are lower-cased for the search only once a search is likely.
        if (QLRYfilteringArrayController *controller = activeArrayController())
            controller->readAheadForSearch();
    }
    if (watched == m_ui->dragView && watched != nullptr) {
        // The grip under the views list drags the divider after it.
        static int pressX = 0;
        // The state of one drag: the divider's sizes at the press. It is static, which suffices
        // because one mouse drags one divider at a time.
        static QList<int> pressSizes;
        if (event->type() == QEvent::MouseButtonPress) {
            // Global coordinates are needed because the grip moves along with the divider, so a
            // position relative to it would shift during the drag.
            pressX = QCursor::pos().x();
            pressSizes = m_ui->windowSplitter->sizes();
            return true;
        }
        // Before the first press the list is empty, and reading two sizes from it would go out of
        // range.
        if (event->type() == QEvent::MouseMove && pressSizes.size() == 2) {
            const int delta = QCursor::pos().x() - pressX;
            // Both sizes come from those at the press, so errors don't add up over many moves.
            // From 180 and 820, a move of 50 to the right gives 230 and 770. A move of 200 to the
            // left gives 0 and 1020, which the splitter scales to its own width.
            m_ui->windowSplitter->setSizes({qMax(0, pressSizes.at(0) + delta), qMax(0, pressSizes.at(1) - delta)});
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------
// Views

std::shared_ptr<QLRYcustomObjectContainer> QLRYprojectWC::viewNamed(const QString &name) const
{
    if (!m_doc)
        return nullptr;
    // With duplicate names the first view in the document's order wins. A view whose name is not a
    // string is passed over.
    for (const auto &view : m_doc->customObjectsList())
        if (view->displayName().isString() && view->displayName().toString() == name)
            return view;
    return nullptr;
}

QString QLRYprojectWC::classNameForKey(const QString &displayName) const
{
    const auto view = viewNamed(displayName);
    return view ? view->objectClassName().toString() : QString();
}

// Goes from the view's name to its item class and from there to the table row. A view holding
// QLRYscene items gives "QLRYsceneViewController"; an unknown name or class gives an empty string.
QString QLRYprojectWC::viewControllerClassNameForKey(const QString &displayName) const
{
    const KindRow *row = kindRowFor(classNameForKey(displayName));
    return row ? QString::fromLatin1(row->controllerClass) : QString();
}

QString QLRYprojectWC::nibNameForKey(const QString &displayName) const
{
    const KindRow *row = kindRowFor(classNameForKey(displayName));
    return row ? QString::fromLatin1(row->layout) : QString();
}

QString QLRYprojectWC::activeViewName() const
{
    // m_activeViewName keeps the name from the last switch. If the view was renamed since and is
    // still in the document, its present name is returned instead.
    if (const auto view = m_activeView.lock(); view && view->displayName().toString() != m_activeViewName
                                                && m_doc && m_doc->customObjectsList().contains(view))
        return view->displayName().toString();
    return m_activeViewName;
}

QLRYgenericViewController *QLRYprojectWC::activeViewController() const
{
    // The container is tried first because it survives a rename. The name serves when the
    // container is gone or has no loaded controller.
    auto view = m_activeView.lock();
    if (!view || !m_loadedViews.contains(view.get()))
        view = viewNamed(m_activeViewName);
    return view ? m_loadedViews.value(view.get(), nullptr) : nullptr;
}

QLRYfilteringArrayController *QLRYprojectWC::activeArrayController() const
{
    QLRYgenericViewController *controller = activeViewController();
    return controller ? controller->arrayController() : nullptr;
}

// The view of the selected row in the views list, or null without a selection. It can differ from
// the active view while a switch is under way.
std::shared_ptr<QLRYcustomObjectContainer> QLRYprojectWC::selectedView() const
{
    const QModelIndexList rows = m_ui->viewsTable->selectionModel()->selectedRows();
    return rows.isEmpty() ? nullptr : m_viewsModel->viewAt(rows.last().row());
}

void QLRYprojectWC::selectViewRow(int row)
{
    QItemSelectionModel *selection = m_ui->viewsTable->selectionModel();
    // switchToView passes -1 when there is no view to show.
    if (row < 0) {
        selection->clearSelection();
        return;
    }
    const QModelIndex index = m_viewsModel->index(row);
    // Moves the current row along with the selection, so that the arrow keys go on from the row
    // that is shown.
    selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    m_ui->viewsTable->scrollTo(index);
}

void QLRYprojectWC::viewsSelectionChanged()
{
    // switchToView selects the row itself and viewsChanged replaces all rows; both set m_switching
    // so that their selection changes don't start another switch from here.
    if (m_switching)
        return;
    const auto view = selectedView();
    // A lost selection passes an empty name, for which switchToView normally falls back to the
    // last view.
    switchToView(view ? view->displayName().toString() : QString());
}

// The one path by which a view comes to be shown. It settles the view, saves the old list's state,
// moves the row selection, makes a controller if none is loaded, fills the boxes and stores the
// name for the next opening.
void QLRYprojectWC::switchToView(const QString &requested)
{
    if (!m_doc)
        return;
    QString name = requested;
    const auto views = m_doc->customObjectsList();
    std::shared_ptr<QLRYcustomObjectContainer> view = viewNamed(name);
    if (!view) {
        // An unknown or empty name falls back to the last view. A document without views uses the
        // name "blank", and the boxes stay empty.
        view = views.isEmpty() ? nullptr : views.last();
        name = view ? view->displayName().toString() : QStringLiteral("blank");
    }
    // Must come before m_activeView changes, since activeViewController would otherwise no longer
    // find the list being left.
    if (QLRYgenericViewController *shown = activeViewController())
        shown->saveViewState();
    // The row is selected anew only if the name or the selected view differs. When the switch came
    // from a click on the row, the selected view already matches, and only the name does not.
    if (name != m_activeViewName || !selectedView() || selectedView() != view) {
        m_switching = true;
        selectViewRow(view ? m_viewsModel->rowOfView(view.get()) : -1);
        m_switching = false;
    }
    m_activeViewName = name;
    m_activeView = view;

    QLRYgenericViewController *controller = view ? m_loadedViews.value(view.get(), nullptr) : nullptr;
    // A controller is made the first time a view is shown and reused afterwards. A view whose item
    // class has no row in kindRows gets none.
    if (view && !controller && !nibNameForKey(name).isEmpty()) {
        controller = QLRYgenericViewController::make(viewControllerClassNameForKey(name), m_doc, nibNameForKey(name),
                                                     this);
        controller->setDisplayName(name);
        controller->setSplitter(m_ui->contentSplitter);
        // Entered before the container is set, so that activeViewController already finds the new
        // controller if anything asks for it during the set-up.
        m_loadedViews.insert(view.get(), controller);
        controller->setRepresentedContainer(view);
    }
    showControllerViews(controller);

    if (controller) {
        // The Insert and Remove buttons take the icons of the list now shown.
        for (const auto &[identifier, image] :
             {std::pair{QStringLiteral("insertObjectItem"), controller->addIcon()},
              std::pair{QStringLiteral("deleteObjectItem"), controller->removeIcon()}}) {
            QAction *action = toolbarItem(identifier);
            // If the button isn't in the toolbar or no such image exists, the earlier icon and its
            // recorded name stay as they are.
            if (action && QLRYimages::hasImageNamed(image)) {
                action->setIcon(QLRYimages::iconNamed(image));
                m_toolbarImages.insert(identifier, image);
            }
        }
        // The search field is shared by all the lists, so the list now shown is given the text
        // that is in it.
        controller->refreshView(m_searchField ? m_searchField->text() : QString());
        // A field that already has the focus gets no new FocusIn event, so the reading ahead that
        // eventFilter starts must be asked for here.
        if (m_searchField && m_searchField->hasFocus())
            controller->arrayController()->readAheadForSearch();
    }
    const QString key = selectedViewKey();
    if (!key.isEmpty())
        qlry::UserDefaults::standard().setObjectForKey(Value(name), key);
    emit activeViewChanged(name);
}

// Handles the two changes that endanger loaded lists: the replacement of all views, told before
// and after, and the removal of single views. Insertions need nothing here.
void QLRYprojectWC::viewsChanged(const qlry::KeyValueChange &change)
{
    if (change.kind == qlry::ChangeKind::Setting) {
        // The name is noted before dropLoadedViews resets m_activeView, which activeViewName needs
        // to follow a rename. If a second replacement comes before the views are shown again, the
        // name from the first one is kept.
        if (change.isPrior) {
            // The lists of the old views go before the views list shows the new ones.
            if (!m_replacedViewName)
                m_replacedViewName = activeViewName();
            // Stays set until the notice after the change, so the views list can reset its rows
            // without switchToView being called on views that are going.
            m_switching = true;
            dropLoadedViews();
            showControllerViews(nullptr);
        } else {
            m_switching = false;
            // A replacement that is no revert shows once the event is over.
            QMetaObject::invokeMethod(this, &QLRYprojectWC::showReplacedViews, Qt::QueuedConnection);
        }
        return;
    }
    if (change.isPrior || change.kind != qlry::ChangeKind::Removal || !m_doc)
        return;
    // A view that went takes its list along.
    const auto views = m_doc->customObjectsList();
    for (auto it = m_loadedViews.begin(); it != m_loadedViews.end();) {
        // Compares the pointers only, as the container of a removed view may no longer exist.
        const bool kept = std::any_of(views.cbegin(), views.cend(), [&](const auto &view) { return view.get() == it.key(); });
        if (kept) {
            ++it;
            continue;
        }
        QLRYgenericViewController *controller = it.value();
        // erase gives the next entry, which is why the loop advances in the kept case alone.
        it = m_loadedViews.erase(it);
        // Unbinding takes effect at once, while the controller itself lives until the event loop
        // runs again.
        controller->arrayController()->unbind();
        controller->deleteLater();
    }
}

void QLRYprojectWC::dropLoadedViews()
{
    // Works on a copy of the controllers and empties the map first, so nothing can look up a
    // controller that is just being deleted.
    const auto controllers = m_loadedViews.values();
    m_loadedViews.clear();
    m_activeView.reset();
    for (QLRYgenericViewController *controller : controllers) {
        controller->arrayController()->unbind();
        delete controller;
    }
}

void QLRYprojectWC::showReplacedViews()
{
    // Both the document's didRevert and the call queued by viewsChanged lead here. The first to
    // come takes the name, and the other finds none and returns.
    if (!m_replacedViewName || !m_doc)
        return;
    const QString name = *std::exchange(m_replacedViewName, std::nullopt);
    // Editors of the old items edit nothing any more.
    const auto controllers = m_doc->windowControllers();
    // Loops over a copy of the list, since removeWindowController changes the document's own list
    // during the loop.
    for (const auto &controller : controllers)
        if (dynamic_cast<QLRYeditorWindowController *>(controller.get())) {
            controller->closeWindow();
            m_doc->removeWindowController(controller.get());
        }
    // An empty name can't equal the one switchToView settles on as long as that view has a name,
    // so the row in the refilled list is selected again.
    m_activeViewName.clear();
    switchToView(name);
}

// Puts the controller's main, detail and status bar widgets into their three boxes. A null
// controller empties the boxes.
void QLRYprojectWC::showControllerViews(QLRYgenericViewController *controller)
{
    struct Box {
        QWidget *box;
        QWidget *(QLRYgenericViewController::*view)() const;
    };
    const Box boxes[] = {{m_ui->mainBox, &QLRYgenericViewController::mainView},
                         {m_ui->mdBox, &QLRYgenericViewController::mdView},
                         {m_ui->statusbarBox, &QLRYgenericViewController::statusbarView}};
    for (const Box &box : boxes) {
        QLayout *layout = box.box->layout();
        QWidget *wanted = controller ? (controller->*box.view)() : nullptr;
        // Takes out whatever the box held. Widgets of the former list are only hidden and remain
        // children of the box, ready for the next time their view is shown.
        while (QLayoutItem *item = layout->takeAt(0)) {
            if (QWidget *widget = item->widget(); widget && widget != wanted)
                widget->hide();
            // Deletes the layout's item, not the widget it held.
            delete item;
        }
        if (wanted) {
            // Moving a widget to a new parent hides it, so show has to come after this.
            wanted->setParent(box.box);
            layout->addWidget(wanted);
            wanted->show();
        }
    }
}

void QLRYprojectWC::unloadView(const QString &displayName)
{
    // The controller is found through the view's name, so this must run while the view is still in
    // the document; removeView therefore calls it before it removes the row.
    const auto view = viewNamed(displayName);
    if (!view)
        return;
    QLRYgenericViewController *controller = m_loadedViews.take(view.get());
    if (!controller)
        return;
    controller->arrayController()->unbind();
    delete controller;
}

// Gives the lowest free number: with "New Smart View 1" and "New Smart View 3" taken, the result
// is "New Smart View 2". With all 999 taken the name is empty, and addSmartView then adds nothing.
QString QLRYprojectWC::nextSmartViewName() const
{
    QSet<QString> taken;
    if (m_doc)
        for (const auto &view : m_doc->customObjectsList())
            taken.insert(view->displayName().toString());
    for (int i = 1; i <= 999; ++i) {
        const QString name = localized(QStringLiteral("New Smart View %i")).replace(QStringLiteral("%i"), QString::number(i));
        if (!taken.contains(name))
            return name;
    }
    return QString();
}

void QLRYprojectWC::addView()
{
    if (!m_doc)
        return;
    // The editor is made at the first use and kept, so later calls show the same one again.
    if (!m_viewEditorWC)
        m_viewEditorWC = std::make_unique<QLRYviewEditorWC>(m_doc, this);
    m_viewEditorWC->showWindow();
}

void QLRYprojectWC::setSmartViewWC(std::unique_ptr<QLRYsmartViewWC> editor)
{
    // The previous editor, if any, is destroyed here, so at most one smart view editor exists for
    // a window.
    m_smartViewWC = std::move(editor);
}

// Sets up the new view completely before it joins the document, then shows it and opens its
// editor. The unused name from nextSmartViewName matters because switchToView finds the view by
// name.
void QLRYprojectWC::addSmartView()
{
    if (!m_doc)
        return;
    const QString name = nextSmartViewName();
    if (name.isEmpty())
        return;
    auto view = QLRYcustomObjectContainer::initWithDocument(m_doc);
    view->setDisplayName(Value(name));
    view->setIsFilterSet(true);
    view->setOwningDoc(m_doc);
    // A smart view without a source would have no kind and show nothing: it starts over the
    // view that is shown (or what a shown smart view looks at); the editor can change it.
    std::shared_ptr<QLRYcustomObjectContainer> source = selectedView();
    // For a smart view this leads to the view it finally looks at, so smart views made here aren't
    // stacked on one another.
    if (source)
        source = source->rootContainer();
    // If even the root is a smart view it can't serve as a source, and the first ordinary view of
    // the document is taken instead.
    if (source && source->isFilterSet())
        source = nullptr;
    if (!source)
        for (const auto &candidate : m_doc->customObjectsList())
            if (!candidate->isFilterSet()) {
                source = candidate;
                break;
            }
    // Has to be set before the view is appended and shown, because the kind of its items, and with
    // it the controller, depends on the source.
    view->setSourceContainer(source);
    m_doc->updateChangeCount(QLRYdocumentServices::ChangeType::Done);
    // Appending through the mutable array lets the observers of customObjects hear of the new
    // view; the views list needs its row before switchToView selects it.
    m_doc->mutableArrayValueForKey(QStringLiteral("customObjects")).append(Value(view));
    switchToView(name);
    setSmartViewWC(std::make_unique<QLRYsmartViewWC>(view, this));
    m_smartViewWC->showWindow();
}

void QLRYprojectWC::editSmartView()
{
    const auto view = selectedView();
    if (!view || !m_doc)
        return;
    setSmartViewWC(std::make_unique<QLRYsmartViewWC>(view, this));
    m_smartViewWC->showWindow();
}

void QLRYprojectWC::editView()
{
    // An ordinary view, or no selection at all, opens the same editor as the New View command.
    if (smartViewIsSelected())
        editSmartView();
    else
        addView();
}

bool QLRYprojectWC::smartViewIsSelected() const
{
    const auto view = selectedView();
    return view && view->isFilterSet();
}

// Asks first, then deletes the list, then the view, and then shows whatever is selected
// afterwards. After a No neither the document nor its changed state is touched.
void QLRYprojectWC::removeView()
{
    const auto view = selectedView();
    if (!view || !m_doc)
        return;
    const QString name = view->displayName().toString();
    const QString message = removeViewMessage(*view);
    bool yes = false;
    if (removeViewAnswer()) {
        yes = *removeViewAnswer();
    } else {
        QMessageBox box(QMessageBox::Warning, localized(QStringLiteral("Remove View?")), message, QMessageBox::NoButton,
                        m_window);
        QPushButton *no = box.addButton(localized(QStringLiteral("No")), QMessageBox::RejectRole);
        QPushButton *yesButton = box.addButton(localized(QStringLiteral("Yes")), QMessageBox::AcceptRole);
        // The Return key then keeps the view, since removal can't be taken back by choosing No
        // afterwards.
        box.setDefaultButton(no);
        box.exec();
        // Closing the box without a button counts as No, because only the Yes button compares
        // equal.
        yes = box.clickedButton() == yesButton;
    }
    if (!yes)
        return;
    // The list goes before its container, so that it holds no items of a view that is already out
    // of the document.
    unloadView(name);
    const int row = m_viewsModel->rowOfView(view.get());
    if (row >= 0)
        m_doc->mutableArrayValueForKey(QStringLiteral("customObjects")).removeAt(row);
    // The views list may have moved the selection to a neighbouring row. Without a selection the
    // empty name leads to the last view.
    const auto now = selectedView();
    switchToView(now ? now->displayName().toString() : QString());
    m_doc->updateChangeCount(QLRYdocumentServices::ChangeType::Done);
}

// For an ordinary view named Scenes the English text is "Are you sure you want to remove Scenes?
// The data will be permanently removed." A smart view only shows items of another view, so the
// second sentence is left out.
QString QLRYprojectWC::removeViewMessage(const QLRYcustomObjectContainer &view)
{
    QString message = QLRYformat(localized(QStringLiteral("Are you sure you want to remove %@?")),
                                 {view.displayName().toString()});
    if (!view.isFilterSet())
        message += localized(QStringLiteral(" The data will be permanently removed."));
    return message;
}

void QLRYprojectWC::buildViewsActionMenu()
{
    m_viewsActionMenu = new QMenu(m_ui->viewsActionPopup);
    auto &router = qlry::CommandRouter::instance();
    // Each entry is bound to a command name rather than to a method, so the router decides which
    // target validates it and carries it out.
    auto add = [&](const QString &title, const QString &command) {
        router.bindAction(m_viewsActionMenu->addAction(localized(title)), command);
    };
    add(QStringLiteral("New View…"), Cmd::addView);
    add(QStringLiteral("New Smart View"), Cmd::addSmartView);
    add(QStringLiteral("Edit View…"), Cmd::editView);
    add(QStringLiteral("Remove View"), Cmd::removeView);
    m_viewsActionMenu->addSeparator();
    add(QStringLiteral("Save As Template…"), qlry::Commands::SaveAsTemplate);
    router.watchMenu(m_viewsActionMenu);
    m_ui->viewsActionPopup->setMenu(m_viewsActionMenu);
}

// ---------------------------------------------------------------------------------------------
// Items

void QLRYprojectWC::insertItem()
{
    if (QLRYgenericViewController *controller = activeViewController())
        controller->insertItem();
}

void QLRYprojectWC::deleteItem()
{
    QLRYfilteringArrayController *controller = activeArrayController();
    if (!controller)
        return;
    // An edit still open in the list is ended first, so that it can't write into an item that is
    // about to go.
    if (QLRYgenericViewController *list = activeViewController())
        list->commitEditing();
    // The links to other items are undone while the selection still names the items; after
    // removeSelectedObjects it no longer does. Entries that are no QLRYbaseModel are passed over.
    for (const Value &entry : controller->selectedObjects())
        if (auto item = entry.as<QLRYbaseModel>())
            item->removeRelationships();
    controller->removeSelectedObjects();
}

// Runs at every change of the search field, so clearing the field passes an empty text to the
// list.
void QLRYprojectWC::search()
{
    if (QLRYfilteringArrayController *controller = activeArrayController())
        controller->search(m_searchField ? m_searchField->text() : QString());
}

QByteArray QLRYprojectWC::dataForSelectedRows() const
{
    QLRYfilteringArrayController *controller = activeArrayController();
    return controller ? QLRYoutlinePasteboard::dataForItems(controller->selectedObjects()) : QByteArray();
}

QString QLRYprojectWC::stringForSelectedRows() const
{
    QLRYfilteringArrayController *controller = activeArrayController();
    return controller ? QLRYoutlinePasteboard::stringForItems(controller->selectedObjects()) : QString();
}

void QLRYprojectWC::copy()
{
    QLRYfilteringArrayController *controller = activeArrayController();
    if (!controller)
        return;
    // Text still being typed must be in the items before they are written to the clipboard.
    if (QLRYgenericViewController *list = activeViewController())
        list->commitEditing();
    QApplication::clipboard()->setMimeData(QLRYoutlinePasteboard::mimeDataForItems(controller->selectedObjects()));
}

void QLRYprojectWC::cut()
{
    // Copying comes first because it reads the selected items, which deleteItem then removes.
    copy();
    deleteItem();
}

// Takes items from the clipboard into the active list. Items of the list's own class are added as
// they are; others are converted one by one into new objects of the list.
void QLRYprojectWC::paste()
{
    QLRYfilteringArrayController *controller = activeArrayController();
    const QMimeData *data = QApplication::clipboard()->mimeData();
    if (!controller || !QLRYoutlinePasteboard::offersItems(data))
        return;
    const qlry::Result<qlry::ValueList> items =
            QLRYoutlinePasteboard::itemsFromData(data->data(QLRYoutlinePasteboard::mimeType));
    // Data that can't be read is logged, and the list stays unchanged.
    if (!items) {
        qlry::systemLog(items.error().description);
        return;
    }
    if (items->isEmpty())
        return;
    // The class of the first item decides for the whole clipboard. Chapters pasted into the scene
    // list, for instance, take the converting path below.
    if (items->first().toObject()->className() == controller->objectClassName()) {
        controller->addObjects(*items);
        return;
    }
    for (const Value &entry : *items) {
        qlry::ObjectRef converted = controller->newObject();
        // A list that can't make an object ends the paste; items added before that stay.
        if (!converted)
            return;
        QLRYoutlinePasteboard::convertPastedItem(*entry.toObject(), *converted);
        controller->addObject(converted);
    }
}

// Switches between faded and opaque: a window at 0.8 goes back to 1.0, and one at 1.0 takes the
// opacity from the defaults.
void QLRYprojectWC::fade()
{
    if (!m_window)
        return;
    if (m_window->windowOpacity() < 1.0) {
        m_window->setWindowOpacity(1.0);
        return;
    }
    double transparency = defaultValue(QStringLiteral("fadeTransparency")).toDouble();
    // A missing setting reads as 0, which would make the window invisible, so half opacity is used
    // instead.
    if (transparency == 0.0)
        transparency = 0.5;
    m_window->setWindowOpacity(transparency);
}

// ---------------------------------------------------------------------------------------------
// Toolbar

QStringList QLRYprojectWC::toolbarAllowedItemIdentifiers()
{
    return {QStringLiteral("separator"),   QStringLiteral("space"),         QStringLiteral("flexibleSpace"),
            QStringLiteral("customize"),   QStringLiteral("print"),         QStringLiteral("openItem"),
            QStringLiteral("saveItem"),    QStringLiteral("insertObjectItem"), QStringLiteral("deleteObjectItem"),
            QStringLiteral("newItem"),     QStringLiteral("searchItem"),    QStringLiteral("fadeWindowItem"),
            QStringLiteral("progressMeterItem")};
}

// The items createToolbar builds, from left to right. The flexible space pushes the progress meter
// and the search field to the right edge.
QStringList QLRYprojectWC::toolbarDefaultItemIdentifiers()
{
    return {QStringLiteral("saveItem"),         QStringLiteral("separator"),     QStringLiteral("insertObjectItem"),
            QStringLiteral("deleteObjectItem"), QStringLiteral("flexibleSpace"), QStringLiteral("progressMeterItem"),
            QStringLiteral("separator"),        QStringLiteral("searchItem")};
}

QAction *QLRYprojectWC::toolbarItem(const QString &identifier) const
{
    return m_toolbarItems.value(identifier);
}

// The name of the image shown now: switchToView replaces the one from makeToolbarItem when a list
// brings its own icon.
QString QLRYprojectWC::toolbarImageName(const QString &identifier) const
{
    return m_toolbarImages.value(identifier);
}

// Makes the plain command buttons. The separator, the space, the search field and the progress
// meter are built in createToolbar, and an identifier without a row gives null.
QAction *QLRYprojectWC::makeToolbarItem(const QString &identifier)
{
    struct Row {
        const char *identifier;
        const char *label;
        const char *image;
        QString command;
    };
    const Row rows[] = {
            {"openItem", "Open", "BigFolder32", qlry::Commands::OpenDocument},
            {"saveItem", "Save", "SaveDocumentItemImage", qlry::Commands::SaveDocument},
            {"insertObjectItem", "Insert", "plus", Cmd::insertItem},
            {"deleteObjectItem", "Remove", "minus", Cmd::deleteItem},
            {"newItem", "New", "docToolbar", qlry::Commands::NewDocument},
            {"fadeWindowItem", "Fade", "fade", Cmd::fade},
    };
    for (const Row &row : rows) {
        if (identifier != QLatin1String(row.identifier))
            continue;
        const QString label = localized(QString::fromLatin1(row.label));
        auto *action = new QAction(QLRYimages::iconNamed(QString::fromLatin1(row.image)), label, m_toolbar);
        action->setObjectName(identifier);
        action->setToolTip(label);
        action->setIconText(label);
        // The button carries only a command name, so the router enables it through validateCommand
        // and sends its click to performCommand.
        qlry::CommandRouter::instance().bindAction(action, row.command);
        m_toolbarImages.insert(identifier, QString::fromLatin1(row.image));
        return action;
    }
    return nullptr;
}

// Runs before the first switchToView, which looks for the Insert and Remove buttons and for the
// search field.
void QLRYprojectWC::createToolbar()
{
    m_toolbar = new QToolBar(localized(QStringLiteral("Toolbar")), m_window);
    m_toolbar->setObjectName(QStringLiteral("QLRYoutlineToolbar"));
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_toolbar->setIconSize(QSize(32, 32));
    m_toolbar->setMovable(false);
    m_toolbar->setFloatable(false);
    m_window->addToolBar(m_toolbar);
    for (const QString &identifier : toolbarDefaultItemIdentifiers()) {
        if (identifier == QLatin1String("separator")) {
            m_toolbar->addSeparator();
        } else if (identifier == QLatin1String("flexibleSpace")) {
            // An empty widget that expands takes up the spare width, as QToolBar has no stretch of
            // its own.
            auto *space = new QWidget(m_toolbar);
            space->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
            m_toolbar->addWidget(space);
        } else if (identifier == QLatin1String("searchItem")) {
            m_searchView = new QWidget(m_toolbar);
            m_searchView->setObjectName(QStringLiteral("searchView"));
            auto *layout = new QVBoxLayout(m_searchView);
            layout->setContentsMargins(4, 0, 8, 0);
            m_searchField = new QLineEdit(m_searchView);
            m_searchField->setObjectName(QStringLiteral("searchField"));
            m_searchField->setPlaceholderText(localized(QStringLiteral("Search")));
            m_searchField->setClearButtonEnabled(true);
            m_searchField->setFixedWidth(190);
            layout->addWidget(m_searchField);
            connect(m_searchField, &QLineEdit::textChanged, this, &QLRYprojectWC::search);
            // Needed for the FocusIn branch of eventFilter, which has the list read its texts
            // ahead.
            m_searchField->installEventFilter(this);
            QAction *action = m_toolbar->addWidget(m_searchView);
            action->setObjectName(identifier);
            action->setText(localized(QStringLiteral("Search")));
            m_toolbarItems.insert(identifier, action);
        } else if (identifier == QLatin1String("progressMeterItem")) {
            // Dereferences m_doc without a test, so the toolbar can be built only while the window
            // has its document.
            m_progressMeter = new QLRYprogressMeterGauge(*m_doc, m_toolbar);
            QAction *action = m_toolbar->addWidget(m_progressMeter);
            action->setObjectName(identifier);
            action->setText(localized(QStringLiteral("Progress Meter")));
            m_toolbarItems.insert(identifier, action);
        } else if (QAction *action = makeToolbarItem(identifier)) {
            m_toolbar->addAction(action);
            m_toolbarItems.insert(identifier, action);
        }
    }
    // Comes after the loop, when all the buttons are in the toolbar.
    qlry::CommandRouter::instance().watchToolBar(m_toolbar);
}

// ---------------------------------------------------------------------------------------------
// Commands

bool QLRYprojectWC::activeTableHasSelection() const
{
    QLRYfilteringArrayController *controller = activeArrayController();
    return controller && !controller->selectionIndexes().isEmpty();
}

// Gives false if there is no list or the list doesn't know the command; otherwise the list's own
// answer decides.
bool QLRYprojectWC::forwardToActiveController(const QString &id, const QVariant &argument)
{
    QLRYgenericViewController *controller = activeViewController();
    if (!controller || !controller->respondsToCommand(id))
        return false;
    return controller->performCommand(id, argument);
}

// The result says whether this window answers for the command, and state.enabled whether it can be
// used now. False leaves the command to the next target.
bool QLRYprojectWC::validateCommand(const QString &id, qlry::CommandState &state)
{
    QLRYgenericViewController *controller = activeViewController();
    // The active list is asked first. If it doesn't know the command or declines, the window's own
    // rules below apply.
    if (controller && controller->respondsToCommand(id) && controller->validateCommand(id, state))
        return true;
    if (id == Cmd::wordCount || id == Cmd::wordFrequency || id == Cmd::exportChapters || id == Cmd::editChapters
        || id == Cmd::fullScreen) {
        // Full screen can be enabled only by the list itself in the test above; once that has
        // declined, it is disabled here.
        state.enabled = controller && controller->respondsToCommand(id) && id != Cmd::fullScreen;
        return true;
    }
    if (id == qlry::Commands::PrintDocument || id == qlry::Commands::PrintPreview) {
        state.enabled = canPrint();
        return true;
    }
    if (id == qlry::Commands::ExportManuscript) {
        state.enabled = bool(manuscriptExportHandler());
        return true;
    }
    if (id == qlry::Commands::Paste) {
        state.enabled = QLRYoutlinePasteboard::offersItems(QApplication::clipboard()->mimeData());
        return true;
    }
    if (id == qlry::Commands::Cut || id == qlry::Commands::Copy || id == qlry::Commands::Delete || id == Cmd::addTag) {
        state.enabled = activeTableHasSelection();
        return true;
    }
    // Needs selected text in the text editor that has the focus, and a list that knows the
    // command. Without such an editor the cast gives null and the command is disabled.
    if (id == Cmd::setTextStatus) {
        auto *text = qobject_cast<QTextEdit *>(QApplication::focusWidget());
        state.enabled = text && text->textCursor().hasSelection() && controller && controller->respondsToCommand(id);
        return true;
    }
    if (id == Cmd::findCliches) {
        state.checked = false;
        state.enabled = false;
        return true;
    }
    // Selection commands that the list didn't settle itself are enabled as soon as one item is
    // selected.
    if (selectionCommands().contains(id)) {
        state.enabled = activeTableHasSelection();
        return true;
    }
    // For the rest, such as insertItem or addView, the state is left as it came in.
    return handledCommands().contains(id);
}

bool QLRYprojectWC::performCommand(const QString &id)
{
    return performCommandWithArgument(id, QVariant());
}

// The window's own commands are tried first, then the ones meant for the list are forwarded with
// their argument. A manuscript export without a handler matches no branch and gives false.
bool QLRYprojectWC::performCommandWithArgument(const QString &id, const QVariant &argument)
{
    if (id == Cmd::insertItem)
        insertItem();
    else if (id == Cmd::deleteItem)
        deleteItem();
    else if (id == qlry::Commands::Copy)
        copy();
    else if (id == qlry::Commands::Delete)
        deleteItem();
    else if (id == qlry::Commands::Cut)
        cut();
    else if (id == qlry::Commands::Paste)
        paste();
    else if (id == Cmd::fade)
        fade();
    else if (id == Cmd::search)
        search();
    else if (id == Cmd::addView)
        addView();
    else if (id == Cmd::addSmartView)
        addSmartView();
    else if (id == Cmd::editView)
        editView();
    else if (id == Cmd::editSmartView)
        editSmartView();
    else if (id == Cmd::removeView)
        removeView();
    else if (id == Cmd::doNothingAction)
        ;
    else if (id == qlry::Commands::PrintDocument)
        printShowingPrintPanel(true);
    else if (id == qlry::Commands::PrintPreview)
        printPreview();
    else if (id == qlry::Commands::ExportManuscript && manuscriptExportHandler())
        manuscriptExportHandler()(*this);
    else if (handledCommands().contains(id) || id == Cmd::wordCount || id == Cmd::wordFrequency
             || id == Cmd::exportChapters || id == Cmd::editChapters || id == Cmd::setTextStatus
             || id == Cmd::fullScreen)
        return forwardToActiveController(id, argument);
    else
        return false;
    // Reached after the window's own branches. It says that the command was taken, even if there
    // was nothing to act on, such as a delete without a selection.
    return true;
}
