/*
 * Runs the window of one chapter, with one or two text panes and the status bar, toolbar and menu
 * around them. Each pane pairs a view with its own mirror, and both mirrors are attached to the
 * same m_text, which is how the panes show one text. Menu and toolbar actions come in as command
 * ids through validateCommand and performCommandWithArgument. Closing ends the typing group and
 * stores selection, zoom and frame in the user defaults; the destructor then takes the views away
 * before their mirrors.
 */
#include "editor/qlryeditchapterwc.h"

#include "ui_editChapter.h"

#include "editor/qlrychaptertextview.h"
#include "editor/qlryeditchapterstatscontroller.h"
#include "editor/textutilities/qlrytextutilitiescontroller.h"
#include "editor/textutilities/qlrywordfrequencycontroller.h"

#include "controls/applicationmenubar.h"
#include "controls/commandnames.h"
#include "controls/commandrouter.h"
#include "controls/qlryconfigurabletoolbar.h"
#include "controls/qlryimages.h"
#include "controls/qlryspellchecking.h"
#include "controls/qlrystatusbarbutton.h"
#include "controls/qlrytextselectiondefaults.h"
#include "controls/qlrytypingrules.h"
#include "controls/qlrywindowframe.h"

#include "print/qlrychapterprinting.h"

#include "document/closingwindowcontroller.h"
#include "document/qlryprojectdocument.h"

#include "model/defaults/colorforcolorname.h"
#include "model/defaults/settingarchive.h"
#include "model/items/modelconstants.h"
#include "model/items/modelformat.h"
#include "model/items/qlrychapter.h"
#include "model/text/zwwordcountingtextstorage.h"

#include "platform/dictionary.h"
#include "platform/list.h"
#include "platform/paragraphstyle.h"
#include "platform/programmingerror.h"
#include "platform/richtext/textformatconversion.h"
#include "platform/richtext/textstoragemirror.h"
#include "platform/userdefaults.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>

#include <map>

using qlry::Value;

namespace {

const QString nameKey = QStringLiteral("name");
const QString zoomKey = QStringLiteral("editChapterWindowZoomLevel");
// Marks the search highlights among a pane's extra selections.
constexpr int SearchHighlightProperty = QTextFormat::UserProperty + 0x5e1;

QString text(const char *source)
{
    return QCoreApplication::translate("Quillory", source);
}

Value defaultValue(const QString &key)
{
    return qlry::UserDefaultsController::shared()->values()->valueForKey(key);
}

// Built on first use, so the hooks can be set from start-up code in whatever order static objects
// are initialised.
QLRYeditChapterWC::FullScreenHooks &fullScreenHooks()
{
    static QLRYeditChapterWC::FullScreenHooks hooks;
    return hooks;
}

// Being a map, it runs the installers in the order of their names, not in the order they were
// added.
std::map<QString, QLRYeditChapterWC::Installer> &installers()
{
    static std::map<QString, QLRYeditChapterWC::Installer> all;
    return all;
}

// "125%" gives 1.25 and " 80 " gives 0.8. Text that is no number, zero or a negative number gives
// 0.0, which the callers take as "no zoom".
double zoomFactorOfTitle(const QString &title)
{
    QString number = title.trimmed();
    if (number.endsWith(u'%'))
        number.chop(1);
    bool ok = false;
    const double percent = number.toDouble(&ok);
    return ok && percent > 0 ? percent / 100.0 : 0.0;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Hooks

void QLRYeditChapterWC::setFullScreenHooks(FullScreenHooks hooks)
{
    // Has to be called before an editor is built: buildToolbar and buildMenu add Full Screen only
    // if the open hook is there at that moment.
    fullScreenHooks() = std::move(hooks);
}

void QLRYeditChapterWC::addInstaller(const QString &name, Installer installer)
{
    // A second installer under the same name replaces the first. Editors already built are not
    // visited again; the constructor is where installers run.
    installers()[name] = std::move(installer);
}

void QLRYeditChapterWC::removeInstaller(const QString &name)
{
    installers().erase(name);
}

// ---------------------------------------------------------------------------------------------
// Set-up

std::shared_ptr<QLRYeditChapterWC> QLRYeditChapterWC::editorForChapter(QLRYprojectDocument &document,
                                                                      const qlry::ObjectRef &chapter)
{
    // An object of another kind and a chapter without a text both end here as null, so the
    // constructor's exception is not met on this path.
    auto typed = std::dynamic_pointer_cast<QLRYchapter>(chapter);
    if (!typed || !typed->text())
        return nullptr;
    return std::make_shared<QLRYeditChapterWC>(document, typed);
}

QLRYeditChapterWC::QLRYeditChapterWC(QLRYprojectDocument &document, const std::shared_ptr<QLRYchapter> &chapter)
    : m_chapter(chapter), m_document(&document), m_ui(std::make_unique<Ui::QLRYeditChapterWindow>())
{
    // Checked before the window is created: a constructor that throws gets no destructor call, so
    // a window made earlier would be left behind.
    if (!m_chapter || !m_chapter->text())
        throw qlry::ProgrammingError(qlry::ProgrammingError::InvalidArgument,
                                     QStringLiteral("A chapter editor needs a chapter with a text"));
    m_text = m_chapter->text();
    m_window = new QMainWindow;
    m_windowObject = m_window;
    // The destructor deletes the window, so Qt must not do it on close as well.
    m_window->setAttribute(Qt::WA_DeleteOnClose, false);
    m_ui->setupUi(m_window);
    m_window->installEventFilter(this);
    qlry::CommandTarget::setTargetForWidget(m_window, this);
    qlry::ApplicationMenuBar::install(m_window);

    restoreFrame();
    m_main.view = m_ui->textview;
    m_main.mirror = std::make_unique<qlry::TextStorageMirror>();
    setUpPane(m_main);
    // Comes after setUpPane because the format belongs to the cursor of the mirror's document and
    // is converted at the mirror's scale.
    m_pendingTyping.reset(m_text.get());
    if (m_pendingTyping.isPending())
        m_main.view->setCurrentCharFormat(
                qlry::textformat::charFormat(m_pendingTyping.attributes(), m_main.mirror->pixelsPerPoint()));

    // The status bar goes first: buildToolbar ends in loadHighlighterStatuses, which hands the
    // pop-up to m_stats, and m_stats is created in buildStatusBar.
    buildStatusBar();
    buildToolbar();
    buildMenu();

    auto &center = qlry::NotificationCenter::defaultCenter();
    m_tokens.push_back(center.addObserver(ZWTextStorageStatisticsDidChangeNotification, m_text.get(),
                                          [this](const qlry::Notification &) {
                                              m_pendingTyping.textChanged();
                                              updateStatusBar();
                                          }));
    m_tokens.push_back(center.addObserver(QStringLiteral("QLRYannotationWasDeletedNotification"), nullptr,
                                          [this](const qlry::Notification &) { annotationsChanged(); }));
    // A change to the statuses touches the pop-up's entries and the way the text is shown, and
    // since each pane has its own mirror, both mirrors are refreshed.
    m_tokens.push_back(center.addObserver(QLRYstatusListChangedNotification, nullptr, [this](const qlry::Notification &) {
        loadHighlighterStatuses();
        for (QLRYchapterTextView *view : textViews())
            if (qlry::TextStorageMirror *mirror = mirrorOf(view))
                mirror->refreshDisplayAttributes();
    }));
    m_chapter->addObserver(this, nameKey);
    if (m_document) {
        // The connections are kept so that setDocument can cut them when the editor moves to
        // another document.
        m_documentNameConnection =
                connect(m_document, &qlry::Document::filePathChanged, this, &QLRYeditChapterWC::updateTitle);
        m_documentEditedConnection = connect(m_document, &qlry::Document::editedChanged, this, &QLRYeditChapterWC::updateTitle);
    }

    // Needs the pane and the status bar in place: zoomText scales the view, writes the title on
    // the zoom button and ticks the menu item.
    restoreZoom();
    restoreSelection();
    updateTitle();
    updateStatusBar();
    // Last, so that an installer finds the panes, toolbar, menu and status bar complete.
    for (const auto &[name, installer] : installers())
        if (installer)
            installer(*this);
}

QLRYeditChapterWC::~QLRYeditChapterWC()
{
    // Observation ends first, so that a change reported during the steps below does not call into
    // a half-dismantled editor.
    stopObservingAll();
    m_tokens.clear();
    if (m_window) {
        m_window->removeEventFilter(this);
        // The window can outlive this object by a turn of the event loop, so it must not keep this
        // as its command target.
        qlry::CommandTarget::setTargetForWidget(m_window, nullptr);
    }
    // Views let go of their mirrors' documents before the mirrors go; a window whose close
    // event is still being delivered goes later, so its pane lets go of its typing rules now.
    if (m_aux)
        tearDownPane(*m_aux);
    if (m_main.view) {
        delete QLRYtypingRules::forView(m_main.view);
        m_main.view->setMirror(nullptr);
        // In a window that waits for deleteLater the view still exists; read-only, it takes no
        // more typing.
        m_main.view->setReadOnly(true);
    }
    if (m_window) {
        if (m_closing)
            m_window->deleteLater();
        else
            delete m_window.data();
    }
    if (m_aux && m_aux->mirror)
        m_aux->mirror->detach();
    if (m_main.mirror)
        m_main.mirror->detach();
}

void QLRYeditChapterWC::setUpPane(Pane &pane)
{
    QLRYchapterTextView *view = pane.view;
    // The order counts: the mirror gets its text before the view gets the mirror, and the typing
    // rules, text utilities and spell checking are attached to a view that already shows its
    // document.
    pane.mirror->attach(m_text.get());
    view->setMirror(pane.mirror.get());
    QLRYtypingRules::attach(view, pane.mirror.get(), undoManager());
    QLRYtextUtilitiesController::attach(view, pane.mirror.get(), undoManager());
    QLRYspellChecking::attach(view, m_document);
    view->installEventFilter(this);
    // Both signals are needed, since a caret can move without a selection changing. When both fire
    // for one action, updateStatusBar folds them into one update.
    connect(view, &QTextEdit::cursorPositionChanged, this, &QLRYeditChapterWC::updateStatusBar);
    connect(view, &QTextEdit::selectionChanged, this, &QLRYeditChapterWC::updateStatusBar);
    // For the main pane this is emitted inside the constructor, before other objects can connect,
    // so an installer has to pick that pane up through mainTextView(). The signal is of use for
    // the second pane.
    emit textViewAdded(view);
}

void QLRYeditChapterWC::tearDownPane(Pane &pane)
{
    if (!pane.view)
        return;
    // Emitted while the view is still whole, so that listeners can let go of it properly.
    emit textViewWillBeRemoved(pane.view);
    pane.view->removeEventFilter(this);
    QLRYchapterTextView *view = pane.view;
    // Cleared before the delete, so that auxTextView() and textViews() no longer offer the view to
    // code that runs while it is being destroyed.
    pane.view = nullptr;
    // The view's helpers (children of the view) go with it, before its mirror does.
    delete view;
}

void QLRYeditChapterWC::buildStatusBar()
{
    QStatusBar *bar = m_ui->statusbar;
    bar->setObjectName(QStringLiteral("statusbar"));
    auto makeButton = [bar](const char *name) {
        auto *button = new QLRYstatusbarButton(bar);
        button->setObjectName(QString::fromLatin1(name));
        button->setDrawsSeparators(QLRYstatusbarButton::RightSeparator);
        // Without focus of its own, a button leaves the focus in the text when clicked, and
        // currentTextView() still names the pane the writer is in.
        button->setFocusPolicy(Qt::NoFocus);
        bar->addWidget(button);
        return button;
    };
    auto *chars = makeButton("charsButton");
    auto *words = makeButton("wordsButton");
    auto *pages = makeButton("pagesButton");
    m_stats = new QLRYeditChapterStatsController(chars, words, pages, this);
    m_stats->setText(m_text);

    m_zoomButton = new QToolButton(bar);
    m_zoomButton->setObjectName(QStringLiteral("zoomButton"));
    m_zoomButton->setAutoRaise(true);
    m_zoomButton->setFocusPolicy(Qt::NoFocus);
    m_zoomButton->setPopupMode(QToolButton::InstantPopup);
    m_zoomButton->setToolTip(text("Zoom"));
    m_zoomMenu = new QMenu(m_zoomButton);
    m_zoomMenu->setObjectName(QStringLiteral("zoomPopup"));
    for (const QString &title : zoomTitles()) {
        QAction *item = m_zoomMenu->addAction(title);
        item->setCheckable(true);
        connect(item, &QAction::triggered, this, [this, title] { zoomText(title); });
    }
    m_zoomButton->setMenu(m_zoomMenu);
    m_zoomButton->setText(m_zoomTitle);
    bar->addPermanentWidget(m_zoomButton);
}

void QLRYeditChapterWC::buildToolbar()
{
    m_toolBar = new QLRYconfigurableToolBar(ToolbarIdentifier, m_window);
    m_toolBar->setWindowTitle(text("Toolbar"));
    m_toolBar->setIconSize(QSize(24, 24));
    QStyle *style = m_window->style();
    using Item = QLRYconfigurableToolBar::Item;
    m_toolBar->addItem(Item{QStringLiteral("saveItem"), text("Save"), QLRYimages::iconNamed(QStringLiteral("SaveDocumentItemImage")),
                            qlry::Commands::SaveDocument, {}});
    m_toolBar->addItem(Item{QStringLiteral("fadeWindowItem"), text("Fade"), QLRYimages::iconNamed(QStringLiteral("fade")),
                            Commands::Fade, {}});
    if (fullScreenHooks().open)
        m_toolBar->addItem(Item{QStringLiteral("fullScreenItem"), text("Full Screen"),
                                QIcon::fromTheme(QStringLiteral("view-fullscreen"), style->standardIcon(QStyle::SP_TitleBarMaxButton)),
                                Commands::FullScreen, {}});
    // This item has no command but a function that makes its widget. The toolbar decides whether
    // the widget exists, so it is not kept in a member: searchField() looks it up by identifier
    // each time and may return null. The highlighter item below works the same way.
    m_toolBar->addItem(Item{QStringLiteral("searchItem"), text("Highlight"), QIcon(), QString(), [this](QWidget *parent) {
                                auto *field = new QLineEdit(parent);
                                field->setObjectName(QStringLiteral("searchField"));
                                field->setPlaceholderText(text("Highlight"));
                                field->setClearButtonEnabled(true);
                                field->setMinimumWidth(160);
                                field->setMaximumWidth(220);
                                connect(field, &QLineEdit::textChanged, this, &QLRYeditChapterWC::highlight);
                                return field;
                            }});
    m_toolBar->addItem(Item{QStringLiteral("highlighterItem"), text("Highlighter"), QIcon(), QString(), [this](QWidget *parent) {
                                auto *popup = new QComboBox(parent);
                                popup->setObjectName(QStringLiteral("highlighterPopup"));
                                // A pop-up that took the focus would make currentTextView() fall
                                // back to the main pane, and a status chosen for the second pane
                                // would go to the wrong one.
                                popup->setFocusPolicy(Qt::NoFocus);
                                popup->setMinimumWidth(140);
                                // The activated signal comes from the user's choice only. The
                                // setCurrentIndex calls that follow the caret do not raise it, so
                                // moving through the text does not write a status.
                                connect(popup, &QComboBox::activated, this, [this, popup](int index) {
                                    setTextStatus(popup->itemData(index).toString());
                                });
                                return popup;
                            }});
    // The annotation items come from the annotations' installer; until then they are left out.
    m_toolBar->setAllowedIdentifiers({QLRYconfigurableToolBar::Separator, QLRYconfigurableToolBar::Space,
                                      QLRYconfigurableToolBar::FlexibleSpace, QLRYconfigurableToolBar::Customize,
                                      QLRYconfigurableToolBar::Print, QStringLiteral("saveItem"),
                                      QStringLiteral("annotateItem"), QStringLiteral("removeAnnotationItem"),
                                      QStringLiteral("toggleDrawerItem"), QStringLiteral("hideAnnotationsItem"),
                                      QStringLiteral("bookmarksItem"), QStringLiteral("fadeWindowItem"),
                                      QStringLiteral("fullScreenItem"), QStringLiteral("searchItem"),
                                      QStringLiteral("highlighterItem")});
    m_toolBar->setDefaultIdentifiers({QStringLiteral("toggleDrawerItem"), QLRYconfigurableToolBar::Separator,
                                      QLRYconfigurableToolBar::Print, QStringLiteral("annotateItem"),
                                      QStringLiteral("removeAnnotationItem"), QStringLiteral("bookmarksItem"),
                                      QStringLiteral("fullScreenItem"), QLRYconfigurableToolBar::Separator,
                                      QLRYconfigurableToolBar::FlexibleSpace, QStringLiteral("highlighterItem"),
                                      QStringLiteral("searchItem")});
    m_window->addToolBar(Qt::TopToolBarArea, m_toolBar);
    // Comes after the items and both identifier lists, which are what a stored configuration is
    // made up from.
    m_toolBar->restoreConfiguration();
    // Connected after the restore, so the first filling of the pop-up is the explicit call below.
    // Later changes may have brought a new, empty pop-up, hence the refill.
    connect(m_toolBar, &QLRYconfigurableToolBar::configurationChanged, this, [this] {
        loadHighlighterStatuses();
        updateStatusBar();
    });
    loadHighlighterStatuses();
}

void QLRYeditChapterWC::loadHighlighterStatuses()
{
    QComboBox *popup = highlighterPopup();
    if (!popup)
        return;
    // The choice is remembered by the status name in the item data, since an index may mean
    // another status after the refill. If the name is gone, the first entry is chosen.
    const QString current = popup->currentData().toString();
    popup->clear();
    // The title shown is translated but the data is not: the data is what setTextStatus receives
    // and what the statistics controller looks up, so it must be the same in every language.
    popup->addItem(QIcon(QPixmap::fromImage(ColorForColorName::imageForColorName(QString()))), text("No Value"),
                   QStringLiteral("No Value"));
    const Value list = defaultValue(QStringLiteral("statusList"));
    if (list.isList()) {
        for (const Value &entry : list.toList()->items()) {
            const qlry::DictionaryRef status = entry.isDictionary() ? entry.toDictionary() : nullptr;
            if (!status)
                continue;
            // The name is the key of an entry, so one without a name could be neither found nor
            // set and is left out.
            const QString name = status->objectForKey(nameKey).toString();
            if (name.isEmpty())
                continue;
            const QString colorName = status->objectForKey(QStringLiteral("color")).toString();
            popup->addItem(QIcon(QPixmap::fromImage(ColorForColorName::imageForColorName(colorName))), name, name);
        }
    }
    popup->setCurrentIndex(std::max(0, popup->findData(current)));
    // Handed over at each refill because the toolbar may have made a new pop-up since the last
    // one.
    m_stats->setHighlighterPopup(popup);
}

void QLRYeditChapterWC::buildMenu()
{
    m_chapterMenu = new QMenu(text("Chapter"), m_window);
    m_chapterMenu->setObjectName(QStringLiteral("chapterMenu"));
    qlry::CommandRouter &router = qlry::CommandRouter::instance();
    // The argument travels in the action's data and comes back in performCommandWithArgument:
    // "Actual Size" carries "100%", which ends up in zoomText.
    auto add = [&](QMenu *menu, const QString &title, const QString &command, const QKeySequence &shortcut,
                   const QVariant &argument = QVariant()) {
        QAction *action = menu->addAction(title);
        action->setData(argument);
        action->setShortcut(shortcut);
        action->setShortcutContext(Qt::WindowShortcut);
        router.bindAction(action, command);
        return action;
    };
    // The argument picks the direction: performCommandWithArgument compares it with
    // QLRYsplitVertically, so this item splits side by side and the next one, with 0, one above
    // the other.
    add(m_chapterMenu, text("Split Side by Side"), Commands::Split, QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S),
        QLRYsplitVertically)
            ->setObjectName(QStringLiteral("splitSideBySideItem"));
    add(m_chapterMenu, text("Split One Above the Other"), Commands::Split, QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_D), 0)
            ->setObjectName(QStringLiteral("splitAboveItem"));
    add(m_chapterMenu, text("Unsplit"), Commands::Unsplit, QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_U))
            ->setObjectName(QStringLiteral("unsplitItem"));
    m_chapterMenu->addSeparator();
    add(m_chapterMenu, text("Zoom In"), Commands::ZoomIn, QKeySequence::ZoomIn);
    add(m_chapterMenu, text("Zoom Out"), Commands::ZoomOut, QKeySequence(Qt::CTRL | Qt::Key_Minus));
    add(m_chapterMenu, text("Actual Size"), Commands::ZoomText, QKeySequence(Qt::CTRL | Qt::Key_0), QStringLiteral("100%"));
    QMenu *zoom = m_chapterMenu->addMenu(text("Zoom"));
    for (const QString &title : zoomTitles())
        add(zoom, title, Commands::ZoomText, QKeySequence(), title);
    m_chapterMenu->addSeparator();
    add(m_chapterMenu, text("Highlight…"), Commands::Highlight, QKeySequence::Find);
    add(m_chapterMenu, text("Fade Window"), Commands::Fade, QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_F));
    // The application's Project menu carries the full-screen key and sends its command here
    // too; a second action with the same key would make Qt fire neither.
    if (fullScreenHooks().open)
        add(m_chapterMenu, text("Full Screen"), Commands::FullScreen, QKeySequence());
    m_chapterMenu->addSeparator();
    add(m_chapterMenu, text("Customize Toolbar…"), Commands::CustomizeToolbar, QKeySequence());
    router.watchMenu(m_chapterMenu);
    QMenuBar *bar = m_window->menuBar();
    // Before the Help menu, when the application's menus are there.
    QAction *before = nullptr;
    // Read before the Chapter menu is added, so that the last entry is the application's own. With
    // File, Edit and Help there, Chapter goes in before Help; with a single menu or none it is
    // appended.
    const QList<QAction *> menus = bar->actions();
    if (!menus.isEmpty())
        before = menus.last();
    if (before && menus.size() > 1)
        bar->insertMenu(before, m_chapterMenu);
    else
        bar->addMenu(m_chapterMenu);
    // The shortcuts work while the menu bar is hidden (full screen of the window) too.
    m_window->addActions(m_chapterMenu->actions());
    // The Chapter menu lists the Zoom submenu as one action, not the items inside it, so those are
    // added on their own.
    m_window->addActions(zoom->actions());
}

// ---------------------------------------------------------------------------------------------
// Document window

qlry::ObjectRef QLRYeditChapterWC::editedObject() const
{
    return m_chapter;
}

void QLRYeditChapterWC::setDocument(qlry::Document *document)
{
    // A document of another type turns into null here and leaves the editor without a document,
    // just as passing null does.
    auto *project = dynamic_cast<QLRYprojectDocument *>(document);
    if (project == m_document)
        return;
    // Without this the former document would go on updating this window's title.
    if (m_documentNameConnection)
        disconnect(m_documentNameConnection);
    if (m_documentEditedConnection)
        disconnect(m_documentEditedConnection);
    m_document = project;
    if (m_document) {
        m_documentNameConnection =
                connect(m_document, &qlry::Document::filePathChanged, this, &QLRYeditChapterWC::updateTitle);
        m_documentEditedConnection = connect(m_document, &qlry::Document::editedChanged, this, &QLRYeditChapterWC::updateTitle);
    }
    updateTitle();
}

qlry::Document *QLRYeditChapterWC::document() const
{
    return m_document;
}

qlry::UndoManager *QLRYeditChapterWC::undoManager() const
{
    // Null without a document. setUpPane passes the result on to the typing rules and text
    // utilities of each pane as it is at that time.
    return m_document ? m_document->undoManager() : nullptr;
}

void QLRYeditChapterWC::showWindow()
{
    if (!m_window)
        return;
    if (!m_placed) {
        // Without a frame of its own, the first time over the window it was opened from.
        m_placed = true;
        QWidget *from = QApplication::activeWindow();
        // move() takes the top left corner, so half the size is taken off the centre: around (800,
        // 500), a window of 600 by 400 goes to (500, 300).
        if (from && from != m_window)
            m_window->move(from->geometry().center() - QPoint(m_window->width() / 2, m_window->height() / 2));
    }
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    if (QLRYchapterTextView *view = currentTextView())
        view->setFocus();
}

void QLRYeditChapterWC::closeWindow()
{
    if (!m_window || m_closing)
        return;
    // The state is saved before the window is hidden. Hiding sends no close event, so
    // closeRequested does not run, and m_closing keeps a later close event from saving a second
    // time.
    windowWillClose();
    m_closing = true;
    m_window->hide();
}

// Ends the open typing group in each pane, so that what was typed so far is not joined in one undo
// step with what follows.
void QLRYeditChapterWC::commitEditing()
{
    for (QLRYchapterTextView *view : textViews())
        if (QLRYtypingRules *rules = QLRYtypingRules::forView(view))
            rules->endTypingGroup();
}

void QLRYeditChapterWC::closeRequested()
{
    windowWillClose();
    // Set before the removal below, because the destructor reads it to decide between deleteLater
    // and an immediate delete.
    m_closing = true;
    // This may drop the last reference and destroy the editor while its window is still handling
    // the close event, so no member may be used after it.
    if (m_document)
        qlry::removeClosingWindowController(*m_document, this);
}

void QLRYeditChapterWC::windowWillClose()
{
    // Comes first, so that the typing is finished before the selection is read and stored.
    commitEditing();
    saveSelection();
    saveZoom();
    saveFrame();
}

bool QLRYeditChapterWC::eventFilter(QObject *watched, QEvent *event)
{
    // Compared as plain objects: events also arrive while the window is being destroyed.
    if (watched == m_windowObject) {
        if (event->type() == QEvent::Close && !m_closing)
            closeRequested();
        else if (event->type() == QEvent::WindowActivate)
            updateStatusBar();
        // Returning false lets the window handle the event as well. After closeRequested this
        // object may already be gone, which is why the path from there to here touches no member.
        return false;
    }
    // Waits until the event loop turns, when the focus has settled and currentTextView() names the
    // pane that received it. With this as the context, the call is dropped if the editor goes
    // first.
    if (event->type() == QEvent::FocusIn)
        QTimer::singleShot(0, this, &QLRYeditChapterWC::updateStatusBar);
    return QObject::eventFilter(watched, event);
}

QString QLRYeditChapterWC::chapterName() const
{
    // The name is a Value and may hold something other than a string; that counts as an empty
    // name, for which frame and selection are neither stored nor restored.
    const Value name = m_chapter->name();
    return name.isString() ? name.toString() : QString();
}

QString QLRYeditChapterWC::windowTitleForDocumentDisplayName(const QString &displayName) const
{
    return QLRYformat(QStringLiteral("%@ - %@"), {chapterName(), displayName});
}

QString QLRYeditChapterWC::windowFrameAutosaveName() const
{
    // Built from the current name, so after a rename the frame is stored under the new name.
    return QLRYformat(QStringLiteral("chapter %@ window"), {chapterName()});
}

void QLRYeditChapterWC::updateTitle()
{
    if (!m_window)
        return;
    // The project's edited marker shows in each of its windows.
    m_window->setWindowTitle(windowTitleForDocumentDisplayName(m_document ? m_document->displayName() : QString())
                             + QStringLiteral("[*]"));
    // Qt shows the "[*]" in the title as its edited mark while this is true and hides it
    // otherwise.
    m_window->setWindowModified(m_document && m_document->isDocumentEdited());
}

void QLRYeditChapterWC::observeValueForKeyPath(const QString &keyPath, qlry::Object *, const qlry::KeyValueChange &,
                                               void *)
{
    if (keyPath == nameKey)
        updateTitle();
}

void QLRYeditChapterWC::saveFrame()
{
    // Chapters without a name would all share one key and overwrite each other's frame.
    if (!m_window || chapterName().isEmpty())
        return;
    // pos() includes the window's decoration and size() does not. restoreFrame puts them back with
    // move() and resize(), which follow the same two conventions, so the window does not creep
    // with each opening.
    qlry::UserDefaults::standard().setObjectForKey(Value(QLRYwindowFrame::toString(QRect(m_window->pos(), m_window->size()))),
                                                   QStringLiteral("NSWindow Frame ") + windowFrameAutosaveName());
}

void QLRYeditChapterWC::restoreFrame()
{
    if (!m_window || chapterName().isEmpty())
        return;
    const std::optional<QRect> frame = QLRYwindowFrame::fromString(
            qlry::UserDefaults::standard().objectForKey(QStringLiteral("NSWindow Frame ") + windowFrameAutosaveName()).toString());
    if (!frame)
        return;
    // Set even if no screen matches below: the position is then left to the window system, and
    // showWindow does not centre the window either.
    m_placed = true;
    m_window->resize(frame->size());
    // A frame left on a screen that is no longer there keeps its size but not its place.
    for (const QScreen *screen : QGuiApplication::screens())
        if (screen->availableGeometry().intersects(*frame)) {
            m_window->move(frame->topLeft());
            break;
        }
}

// ---------------------------------------------------------------------------------------------
// Panes

QLRYchapterTextView *QLRYeditChapterWC::mainTextView() const
{
    return m_main.view;
}

QLRYchapterTextView *QLRYeditChapterWC::auxTextView() const
{
    return m_aux ? m_aux->view.data() : nullptr;
}

QLRYchapterTextView *QLRYeditChapterWC::currentTextView() const
{
    QLRYchapterTextView *aux = auxTextView();
    // focusWidget() still names the pane while the window is inactive, so a click in another
    // window does not change the answer. When the focus is elsewhere in this window, for instance
    // in the search field, the main pane counts as the current one.
    if (aux && m_window && (m_window->focusWidget() == aux || aux->hasFocus()))
        return aux;
    return m_main.view;
}

QList<QLRYchapterTextView *> QLRYeditChapterWC::textViews() const
{
    QList<QLRYchapterTextView *> views;
    if (m_main.view)
        views.append(m_main.view);
    if (QLRYchapterTextView *aux = auxTextView())
        views.append(aux);
    return views;
}

qlry::TextStorageMirror *QLRYeditChapterWC::mirrorOf(const QTextEdit *view) const
{
    // The view is tested for null first, or a null view would match a main pane whose view is
    // already gone.
    if (view && view == m_main.view)
        return m_main.mirror.get();
    if (view && m_aux && view == m_aux->view)
        return m_aux->mirror.get();
    return nullptr;
}

void QLRYeditChapterWC::split(bool sideBySide)
{
    if (isSplit() || !m_main.view)
        return;
    m_splitter = new QSplitter(sideBySide ? Qt::Horizontal : Qt::Vertical);
    m_splitter->setObjectName(QStringLiteral("splitview"));
    m_splitter->setChildrenCollapsible(false);
    m_splitter->setHandleWidth(5);
    // Noted before the panes are rearranged; the second pane is placed by it further down.
    const QTextCursor caret = m_main.view->textCursor();
    // The splitter takes the view's place in the layout while the view is still there to be
    // replaced; only then does the view move into the splitter.
    m_ui->mainBoxLayout->replaceWidget(m_main.view, m_splitter);
    m_splitter->addWidget(m_main.view);
    m_aux = std::make_unique<Pane>();
    m_aux->mirror = std::make_unique<qlry::TextStorageMirror>();
    m_aux->view = new QLRYchapterTextView;
    m_aux->view->setObjectName(QStringLiteral("auxTextview"));
    // The view keeps this factor while it has no mirror, and setMirror, called from setUpPane,
    // applies it to the new one.
    m_aux->view->setZoomFactor(m_main.view->zoomFactor());
    m_splitter->addWidget(m_aux->view);
    setUpPane(*m_aux);
    m_aux->view->setZoomFactor(m_main.view->zoomFactor());
    const int size = sideBySide ? m_splitter->width() : m_splitter->height();
    // The second size is the remainder rather than another half, so no pixel is lost: 801 gives
    // 400 and 401.
    m_splitter->setSizes({size / 2, size - size / 2});
    // The second pane starts where the writer is.
    QTextCursor cursor(m_aux->view->document());
    // characterCount() includes the final paragraph separator, so the last valid position is one
    // less: 5 characters count as 6, and the caret may stand at 5 at most.
    cursor.setPosition(std::min(caret.position(), m_aux->view->document()->characterCount() - 1));
    m_aux->view->setTextCursor(cursor);
    m_aux->view->ensureCursorVisible();
    m_aux->view->setFocus();
    updateStatusBar();
}

void QLRYeditChapterWC::unsplit()
{
    if (!isSplit())
        return;
    // Asked before the teardown, after which there is no second view left to compare with.
    const bool auxHadFocus = currentTextView() == auxTextView();
    tearDownPane(*m_aux);
    // Follows the deletion of the view in tearDownPane, so the mirror leaves the text when nothing
    // shows its document any more.
    m_aux->mirror->detach();
    m_aux.reset();
    // The main view has to be back in the layout before the splitter is deleted, because deleting
    // the splitter deletes the children it still holds.
    m_ui->mainBoxLayout->replaceWidget(m_splitter, m_main.view);
    delete m_splitter.data();
    // Moving a widget to another parent hides it, so it is shown again.
    m_main.view->show();
    if (auxHadFocus || (m_window && !m_window->focusWidget()))
        m_main.view->setFocus();
    updateStatusBar();
}

// ---------------------------------------------------------------------------------------------
// Zoom

QStringList QLRYeditChapterWC::zoomTitles()
{
    // Must stay in ascending order: stepZoom takes the first step beyond the present zoom, and
    // validateCommand takes the first and last entries as the limits.
    return {QStringLiteral("50%"),  QStringLiteral("75%"),  QStringLiteral("100%"), QStringLiteral("125%"),
            QStringLiteral("150%"), QStringLiteral("200%"), QStringLiteral("300%"), QStringLiteral("400%")};
}

void QLRYeditChapterWC::zoomText(const QString &title)
{
    const double factor = zoomFactorOfTitle(title);
    // A title that makes no zoom factor changes nothing: neither the panes nor m_zoomTitle, which
    // saveZoom would otherwise store.
    if (factor <= 0)
        return;
    m_zoomTitle = title;
    for (QLRYchapterTextView *view : textViews())
        view->setZoomFactor(factor);
    if (m_zoomButton)
        m_zoomButton->setText(title);
    // A title outside the list, such as "110%", still zooms the panes, but no item is ticked.
    if (m_zoomMenu)
        for (QAction *item : m_zoomMenu->actions())
            item->setChecked(item->text() == title);
    if (QLRYchapterTextView *view = currentTextView())
        view->ensureCursorVisible();
}

void QLRYeditChapterWC::stepZoom(int direction)
{
    // Goes to the nearest step in the given direction, also from a zoom between two steps: from
    // "110%" it is "125%" upwards and "100%" downwards. The small tolerance keeps the present step
    // from counting as the next one. At either end of the list nothing happens.
    const QStringList titles = zoomTitles();
    const double now = zoomFactorOfTitle(m_zoomTitle);
    if (direction > 0) {
        for (const QString &title : titles)
            if (zoomFactorOfTitle(title) > now + 1e-9) {
                zoomText(title);
                return;
            }
    } else {
        for (auto it = titles.rbegin(); it != titles.rend(); ++it)
            if (zoomFactorOfTitle(*it) < now - 1e-9) {
                zoomText(*it);
                return;
            }
    }
}

// One key serves all chapters, so the next editor opens with the zoom stored last.
void QLRYeditChapterWC::saveZoom()
{
    if (!m_zoomTitle.isEmpty())
        qlry::UserDefaults::standard().setObjectForKey(Value(m_zoomTitle), zoomKey);
}

void QLRYeditChapterWC::restoreZoom()
{
    const QString stored = qlry::UserDefaults::standard().objectForKey(zoomKey).toString();
    // Without a usable stored title the present one is applied all the same, so that panes, button
    // and menu ticks agree from the start.
    zoomText(zoomFactorOfTitle(stored) > 0 ? stored : m_zoomTitle);
}

// ---------------------------------------------------------------------------------------------
// Selection

QString QLRYeditChapterWC::selectionKey() const
{
    return QLRYformat(QStringLiteral("%@.selection"), {chapterName()});
}

// Stores one selection per chapter name, that of the current pane; with a split window the other
// pane's caret is not kept.
void QLRYeditChapterWC::saveSelection()
{
    if (QLRYchapterTextView *view = currentTextView(); view && !chapterName().isEmpty())
        QLRYtextSelectionDefaults::storeSelection(*view, selectionKey());
}

void QLRYeditChapterWC::restoreSelection()
{
    if (QLRYchapterTextView *view = currentTextView(); view && !chapterName().isEmpty())
        QLRYtextSelectionDefaults::restoreSelection(*view, selectionKey(), m_text->length());
}

bool QLRYeditChapterWC::selectRange(qlry::TextRange range)
{
    QLRYchapterTextView *view = currentTextView();
    // A range that does not fit is refused whole, not cut: in a text of 100 characters {95, 5} is
    // selected and {95, 6} returns false.
    if (!view || range.isNotFound() || range.location < 0 || range.length < 0 || range.end() > m_text->length())
        return false;
    QTextCursor cursor(view->document());
    cursor.setPosition(range.location);
    // The anchor stays at the start and the caret ends up behind the last character, so
    // ensureCursorVisible scrolls to the end of the range.
    cursor.setPosition(range.end(), QTextCursor::KeepAnchor);
    view->setTextCursor(cursor);
    view->ensureCursorVisible();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Highlights, text status, fade

QLineEdit *QLRYeditChapterWC::searchField() const
{
    // Null while the item is not on the toolbar, which is also what disables the Highlight command
    // in validateCommand.
    return m_toolBar ? qobject_cast<QLineEdit *>(m_toolBar->widgetForIdentifier(QStringLiteral("searchItem"))) : nullptr;
}

QComboBox *QLRYeditChapterWC::highlighterPopup() const
{
    return m_toolBar ? qobject_cast<QComboBox *>(m_toolBar->widgetForIdentifier(QStringLiteral("highlighterItem")))
                     : nullptr;
}

void QLRYeditChapterWC::highlight(const QString &searched)
{
    QLRYchapterTextView *view = m_main.view;
    if (!view)
        return;
    // The view has one list of extra selections for all users of it, so those without the search
    // mark are carried over and only the earlier search highlights are dropped. An empty search
    // therefore just clears the highlights.
    QList<QTextEdit::ExtraSelection> kept;
    for (const QTextEdit::ExtraSelection &selection : view->extraSelections())
        if (!selection.format.hasProperty(SearchHighlightProperty))
            kept.append(selection);
    if (!searched.isEmpty()) {
        QTextCharFormat format;
        format.setBackground(QColor(Qt::yellow));
        format.setProperty(SearchHighlightProperty, true);
        QTextDocument *document = view->document();
        int from = 0;
        for (;;) {
            // Without find flags the search takes no notice of upper and lower case.
            const QTextCursor found = document->find(searched, from);
            if (found.isNull())
                break;
            kept.append(QTextEdit::ExtraSelection{found, format});
            from = found.selectionEnd() + 1;
        }
    }
    view->setExtraSelections(kept);
}

int QLRYeditChapterWC::highlightCount() const
{
    // Counts by the mark that highlight() sets, so extra selections of other origin in the main
    // pane are not included.
    int count = 0;
    if (m_main.view)
        for (const QTextEdit::ExtraSelection &selection : m_main.view->extraSelections())
            count += selection.format.hasProperty(SearchHighlightProperty) ? 1 : 0;
    return count;
}

void QLRYeditChapterWC::setTextStatus(const QString &status)
{
    QLRYchapterTextView *view = currentTextView();
    if (!view || status.isEmpty() || !view->textCursor().hasSelection())
        return;
    if (QLRYtextUtilitiesController *tools = QLRYtextUtilitiesController::forView(view))
        tools->setTextStatus(status);
    // Setting a status leaves the selection as it is, so no cursor signal would bring the pop-up
    // up to date.
    updateStatusBar();
}

void QLRYeditChapterWC::fade()
{
    if (!m_window)
        return;
    // Works as a toggle: a faded window goes back to full opacity and the setting is not read.
    if (m_window->windowOpacity() < 1.0) {
        m_window->setWindowOpacity(1.0);
        return;
    }
    double level = defaultValue(QStringLiteral("fadeTransparency")).toDouble();
    // An unset preference reads as 0, which would make the window invisible; anything outside 0 to
    // 1 becomes 0.5 as well.
    if (level <= 0 || level > 1)
        level = 0.5;
    m_window->setWindowOpacity(level);
}

void QLRYeditChapterWC::updateStatusBar()
{
    // A keystroke changes the selection, the text and its statistics: one update for all of
    // them, when the event loop turns (each title change lays the status bar out again).
    if (m_statusUpdateQueued)
        return;
    m_statusUpdateQueued = true;
    QMetaObject::invokeMethod(this, [this] {
        // Cleared before the update runs, so a change that the update itself sets off can queue
        // another one.
        m_statusUpdateQueued = false;
        if (m_stats)
            m_stats->updateStatusBar(currentTextView());
    }, Qt::QueuedConnection);
}

void QLRYeditChapterWC::annotationsChanged()
{
    // The list is rebuilt before the signal, so that listeners read the new one.
    m_chapter->buildAnnotations();
    emit annotationListChanged();
}

void QLRYeditChapterWC::openWordFrequency()
{
    // The callback is kept by the word frequency window and may be called after this editor is
    // gone, so it holds a guarded pointer instead of this.
    QPointer<QLRYeditChapterWC> self(this);
    QLRYwordFrequencyController::showForWindow(m_window, {m_text->string()}, chapterName(), [self](const QString &word) {
        if (!self)
            return;
        QLRYchapterTextView *view = self->currentTextView();
        // Starting behind the selection makes a repeated choice of the same word step on to its
        // next occurrence. After the last one, the second search starts again from the beginning
        // of the text.
        const int from = view->textCursor().selectionEnd();
        QTextCursor found = view->document()->find(word, from, QTextDocument::FindWholeWords);
        if (found.isNull())
            found = view->document()->find(word, 0, QTextDocument::FindWholeWords);
        if (!found.isNull()) {
            view->setTextCursor(found);
            view->ensureCursorVisible();
        }
    });
}

void QLRYeditChapterWC::print(bool preview)
{
    QLRYchapterTextView *view = currentTextView();
    const QTextCursor cursor = view->textCursor();
    // Length 0 when nothing is selected; the location is then the caret.
    const qlry::TextRange selection{cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart()};
    QLRYchapterPrinting::printChapter(m_window, m_document, *m_text, selection,
                                      preview ? QLRYprintMode::Preview : QLRYprintMode::Print);
}

// ---------------------------------------------------------------------------------------------
// Commands

bool QLRYeditChapterWC::validateCommand(const QString &id, qlry::CommandState &state)
{
    // Sets the state for the ids this editor handles. The false at the end of the chain says that
    // the command is not one of them. A new command needs a branch here and one in
    // performCommandWithArgument.
    if (id == Commands::Split)
        state.enabled = !isSplit();
    else if (id == Commands::Unsplit)
        state.enabled = isSplit();
    else if (id == Commands::ZoomText)
        state.enabled = true;
    else if (id == Commands::ZoomIn)
        state.enabled = zoomFactorOfTitle(m_zoomTitle) < zoomFactorOfTitle(zoomTitles().last());
    else if (id == Commands::ZoomOut)
        state.enabled = zoomFactorOfTitle(m_zoomTitle) > zoomFactorOfTitle(zoomTitles().first());
    else if (id == Commands::Fade)
        state.enabled = true;
    else if (id == Commands::FullScreen)
        state.enabled = bool(fullScreenHooks().open) && !(fullScreenHooks().isActive && fullScreenHooks().isActive());
    else if (id == Commands::Highlight)
        state.enabled = searchField() != nullptr;
    else if (id == Commands::CustomizeToolbar || id == Commands::WordFrequency)
        state.enabled = true;
    else if (id == qlry::Commands::PrintDocument || id == qlry::Commands::PrintPreview)
        state.enabled = m_document != nullptr;
    else if (id == qlry::Commands::SetTextStatus)
        state.enabled = currentTextView() && currentTextView()->textCursor().hasSelection();
    else
        return false;
    return true;
}

bool QLRYeditChapterWC::performCommand(const QString &id)
{
    // An invalid QVariant reads as 0 or as an empty string, so ZoomText without an argument does
    // nothing.
    return performCommandWithArgument(id, QVariant());
}

bool QLRYeditChapterWC::performCommandWithArgument(const QString &id, const QVariant &argument)
{
    if (id == Commands::Split) {
        split(argument.toInt() == QLRYsplitVertically);
    } else if (id == Commands::Unsplit) {
        unsplit();
    } else if (id == Commands::ZoomText) {
        zoomText(argument.toString());
    } else if (id == Commands::ZoomIn || id == Commands::ZoomOut) {
        stepZoom(id == Commands::ZoomIn ? 1 : -1);
    } else if (id == Commands::Fade) {
        fade();
    } else if (id == Commands::FullScreen) {
        // The command belongs to this editor even when full screen cannot open or is already
        // active, hence true and not false.
        if (!fullScreenHooks().open || (fullScreenHooks().isActive && fullScreenHooks().isActive()))
            return true;
        // The typing group ends before the hook takes over, so that typing done in full screen
        // does not join it.
        commitEditing();
        const QTextCursor cursor = currentTextView()->textCursor();
        fullScreenHooks().open(*this, qlry::TextRange{cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart()});
    } else if (id == Commands::Highlight) {
        if (QLineEdit *field = searchField()) {
            field->setFocus();
            // With the old text selected, typing replaces it and starts a new search.
            field->selectAll();
        }
    } else if (id == Commands::CustomizeToolbar) {
        m_toolBar->runCustomizeDialog();
    } else if (id == Commands::WordFrequency) {
        openWordFrequency();
    } else if (id == qlry::Commands::PrintDocument || id == qlry::Commands::PrintPreview) {
        print(id == qlry::Commands::PrintPreview);
    } else if (id == qlry::Commands::SetTextStatus) {
        setTextStatus(argument.toString());
    } else {
        return false;
    }
    return true;
}
