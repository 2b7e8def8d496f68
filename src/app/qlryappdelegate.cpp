/*
 * Holds the application together from start to quit. The constructor installs the shared document
 * controller, the window factories and the fallback targets for commands;
 * applicationDidFinishLaunching then opens the first project or shows the start window. Later,
 * menu commands arrive through validateCommand and performCommand, and signals of the document
 * controller decide whether the start window shows and which document's changes are observed.
 * m_launched and m_terminating mark the time in which the start window may react to them. Several
 * hooks are process-wide and point back here, so the destructor withdraws them, and only one
 * delegate should exist at a time.
 */
#include "qlryappdelegate.h"

#include "mainwindowcontroller.h"
#include "projectwindowfactory.h"
#include "qlryaboutwindowcontroller.h"
#include "qlrychapterexportwiring.h"
#include "qlryfullscreenwiring.h"
#include "qlrymanuscriptexportwiring.h"
#include "qlryprintingwiring.h"
#include "qlrytextutilitieswiring.h"
#include "qlrymanagetemplateswc.h"
#include "qlryprefswc.h"
#include "qlryprogressmeterwc.h"
#include "qlrysoundplayer.h"
#include "qlrywritinghistorywc.h"
#include "ui_mainmenu.h"

#include "controls/applicationmenubar.h"
#include "controls/commandnames.h"
#include "controls/commandrouter.h"
#include "controls/qlrydocumentpanels.h"
#include "controls/qlryspellchecking.h"

#include "editor/annotations/qlryannotationsinstaller.h"

#include "document/documentwindowcontroller.h"
#include "document/filelock.h"
#include "document/qlrydocumentcontroller.h"
#include "document/qlryprojectdocument.h"
#include "document/qlrytemplatescontroller.h"

#include "model/defaults/colorforcolorname.h"
#include "model/defaults/qlrydefaults.h"
#include "model/items/modelconstants.h"

#include "platform/alertpresenter.h"
#include "platform/dictionary.h"
#include "platform/list.h"
#include "platform/localization.h"
#include "platform/log.h"
#include "platform/undomanager.h"
#include "platform/userdefaults.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>
#include <QPixmap>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <QWindow>

using namespace qlry;

namespace {
// Matched by their text, so they have to stay equal to the names under which the notifications are
// posted.
const QString fullScreenStartedNotification = QStringLiteral("QLRYfullScreenStartedNotification");
const QString fullScreenEndedNotification = QStringLiteral("QLRYfullScreenEndedNotification");

bool boolDefault(const std::shared_ptr<UserDefaultsValues> &prefs, const char *key)
{
    return prefs->valueForKey(QString::fromLatin1(key)).toBool();
}

// "&" in a title would make a mnemonic.
QString menuTitle(const QString &name)
{
    // "Love & War" becomes "Love && War", which the menu shows as "Love & War". The unescaped name
    // is kept in the action's data.
    QString title = name;
    return title.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

bool hasItemTitled(const QMenu *menu, const QString &name)
{
    // Compares the data, not the text, because the text has its "&" doubled. An item without data
    // is therefore not found by its title.
    for (const QAction *action : menu->actions())
        if (!action->isSeparator() && action->data().toString() == name)
            return true;
    return false;
}
} // namespace

void QLRYappDelegate::initialize()
{
    // Runs twice in an ordinary start, from main and again from the constructor, so it has to bear
    // repetition.
    QLRYdefaults::initialize();
}

QLRYappDelegate::QLRYappDelegate(QObject *parent)
    : QObject(parent), m_mainWC(std::make_unique<QLRYmainWindowController>()),
      m_documentController(std::make_shared<QLRYdocumentController>()),
      m_tutorialArchivePath(QLRYtutorialUnpacker::bundledArchivePath())
{
    initialize();
    DocumentController::setShared(m_documentController);
    QLRYprojectDocument::setProjectWindowControllerFactory(QLRYmakeProjectWindowFactory());
    QLRYgenericViewController::setItemEditorFactory(QLRYmakeItemEditorFactory());
    QLRYgenericViewController::setChapterEditorFactory(QLRYmakeChapterEditorFactory());
    QLRYinstallChapterExport();
    QLRYinstallManuscriptExport();
    QLRYinstallPrinting();
    QLRYinstallTextUtilities();
    QLRYannotationsInstaller::install();
    QLRYinstallFullScreen();
    // The installer keeps a plain this; the destructor clears it before m_mainWC goes.
    ApplicationMenuBar::setInstaller([this](QMainWindow *window) { m_mainWC->installMenuBar(window); });
    // The router gets plain pointers to this object and two of its members, which is why the
    // destructor empties the list.
    CommandRouter::instance().setFallbackTargets({&m_documentCommands, this, &m_controllerCommands});

    const Ui::Quillory &ui = m_mainWC->ui();
    // Built anew each time it opens, so it needs no update when the recent documents change.
    connect(ui.openRecentMenu, &QMenu::aboutToShow, this, &QLRYappDelegate::buildRecentDocumentsMenu);
    connect(m_mainWC.get(), &QLRYmainWindowController::closeRequested, this, &QLRYappDelegate::terminate);
    connect(m_documentController.get(), &DocumentController::documentsChanged, this,
            &QLRYappDelegate::updateStartWindow);
    connect(m_documentController.get(), &DocumentController::recentDocumentsChanged, this,
            [this] { m_mainWC->setRecentDocuments(m_documentController->recentDocumentPaths()); });
    connect(m_documentController.get(), &DocumentController::currentDocumentChanged, this, [this] {
        // Undo and redo follow the current document's undo manager, also for their shortcuts.
        // Save follows whether the document holds unsaved changes (an auto-save clears them).
        if (m_observedUndoManager)
            disconnect(m_observedUndoManager, nullptr, this, nullptr);
        // Without the disconnects, going from document A to B and back to A would leave two
        // connections to A, and B would still trigger validations.
        if (m_observedDocument)
            disconnect(m_observedDocument, nullptr, this, nullptr);
        m_observedUndoManager = nullptr;
        m_observedDocument = nullptr;
        if (std::shared_ptr<Document> current = m_documentController->currentDocument()) {
            m_observedUndoManager = current->undoManager();
            // Kept as a plain QObject, which is all that disconnect needs.
            m_observedDocument = static_cast<QObject *>(current.get());
            connect(current->undoManager(), &UndoManager::changed, this, &QLRYappDelegate::revalidateSoon);
            connect(current.get(), &Document::editedChanged, this, &QLRYappDelegate::revalidateSoon);
        }
        // Also runs when no document is current any more, so that the commands are checked against
        // that state too.
        revalidateSoon();
    });
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance())) {
        connect(app, &QApplication::focusChanged, this, &QLRYappDelegate::updateCurrentDocument);
        connect(app, &QGuiApplication::focusWindowChanged, this, &QLRYappDelegate::updateCurrentDocument);
        // Catches an end that does not pass through terminate, such as the exit of a smoke test.
        connect(app, &QCoreApplication::aboutToQuit, this, &QLRYappDelegate::applicationWillTerminate);
    }
    awakeFromNib();
}

QLRYappDelegate::~QLRYappDelegate()
{
    // Windows going away move the focus: nothing of the delegate may hear of it any more.
    if (QCoreApplication::instance())
        disconnect(QCoreApplication::instance(), nullptr, this, nullptr);
    // The callbacks capture this, so they go before documents and windows are taken down.
    m_observers.clear();
    // Documents close while the windows and m_mainWC still exist, because closing them sends
    // signals that reach this object.
    applicationWillTerminate();
    CommandRouter::instance().setFallbackTargets({});
    ApplicationMenuBar::setInstaller(nullptr);
    QLRYprojectDocument::setProjectWindowControllerFactory(nullptr);
    QLRYgenericViewController::setItemEditorFactory(nullptr);
    QLRYgenericViewController::setChapterEditorFactory(nullptr);
    QLRYannotationsInstaller::uninstall();
    // Only withdraws the controller if it is still the shared one; another set in the meantime
    // stays.
    if (&DocumentController::shared() == m_documentController.get())
        DocumentController::setShared(nullptr);
    // The windows go explicitly here, while the rest of the delegate still stands. The main window
    // controller comes last, because it owns the menus.
    m_writingHistoryWC.reset();
    m_progressMeterWC.reset();
    m_prefsWC.reset();
    m_templatesWC.reset();
    m_mainWC.reset();
}

void QLRYappDelegate::awakeFromNib()
{
    // Set before the observers are added, since their callbacks read the settings through m_prefs.
    m_prefs = UserDefaultsController::shared()->values();
    // Has to come before buildHighlighterMenu, which reads statusList.
    QLRYdefaults::convertStatusList();
    NotificationCenter &center = NotificationCenter::defaultCenter();
    m_observers.push_back(center.addObserver(QLRYprogressMeterGoalMetNotification, nullptr,
                                             [this](const Notification &) { playProgressMeterCompletionSound(); }));
    m_observers.push_back(center.addObserver(QLRYtemplatesDidChangeNotification, nullptr,
                                             [this](const Notification &) { buildTemplatesMenu(); }));
    // The Highlight menu follows the status list at once, not from the next start on.
    m_observers.push_back(center.addObserver(QLRYstatusListChangedNotification, nullptr, [this](const Notification &) {
        // A change before the launch needs no rebuild: applicationDidFinishLaunching builds the
        // menu anyway.
        if (m_launched)
            buildHighlighterMenu();
    }));
    m_observers.push_back(center.addObserver(fullScreenStartedNotification, nullptr,
                                             [this](const Notification &) { fullscreenStarted(); }));
    m_observers.push_back(center.addObserver(fullScreenEndedNotification, nullptr,
                                             [this](const Notification &) { fullscreenEnded(); }));
    m_fullscreenIsActive = false;
    // Layers below the application read the flag from the application object.
    QCoreApplication::instance()->setProperty("fullscreenIsActive", false);
}

void QLRYappDelegate::applicationDidFinishLaunching(const QStringList &files)
{
    // From here on updateStartWindow acts on documentsChanged, which opening the projects below
    // can trigger.
    m_launched = true;
    // Read while the first project is: its window checks its texts as it opens.
    QLRYspellChecking::preloadDictionary();
    buildTemplatesMenu();
    buildHighlighterMenu();
    m_mainWC->setRecentDocuments(m_documentController->recentDocumentPaths());

    if (!files.isEmpty()) {
        // Projects named on the command line (a double-click in the file manager) instead of
        // the start-up sequence.
        for (const QString &file : files) {
            // File managers may hand over addresses instead of paths.
            const QUrl url(file);
            // A file URL is decoded, so %20 becomes a space. A plain path has no scheme,
            // isLocalFile answers false, and the text is used as it stands.
            const QString path = url.isLocalFile() ? url.toLocalFile() : file;
            QLRYdocumentControllerCommands::openFile(QFileInfo(path).absoluteFilePath());
        }
    } else if (!boolDefault(m_prefs, "tutorialHasRun")) {
        openTutorial();
        // Set whatever openTutorial answers, so the tutorial is tried only once by itself. A start
        // with files does not reach this line, and the tutorial then waits for the first start
        // without any.
        m_prefs->setValueForKey(true, QStringLiteral("tutorialHasRun"));
    } else if (boolDefault(m_prefs, "lastDocAtStartup")) {
        // This setting wins over untitledAtStartup when both are on.
        openMostRecentOrUntitled();
    } else if (applicationShouldOpenUntitledFile()) {
        openUntitled();
    }
    // If nothing was opened, no document signal may have come; this call then shows the start
    // window.
    updateStartWindow();
}

void QLRYappDelegate::openHandedOverFiles(const QStringList &paths)
{
    // A later launch can still hand over files while this one is closing its documents.
    if (m_terminating)
        return;
    for (const QString &path : paths)
        QLRYdocumentControllerCommands::openFile(path);
    if (!paths.isEmpty())
        return;
    // An empty list means that Quillory was merely started again. Something comes to the front in
    // answer: the current document, else the last one in the list, else the start window.
    if (std::shared_ptr<Document> current = m_documentController->currentDocument())
        current->showWindows();
    else if (!m_documentController->documents().isEmpty())
        m_documentController->documents().constLast()->showWindows();
    else
        m_mainWC->showWindow();
}

// Ends with a new project in every case but a successful opening: no recent project, one locked
// elsewhere, or one that cannot be read. The lock is told apart by its error domain; other
// failures are also logged, and their alert gets its detail text from failureDetail.
void QLRYappDelegate::openMostRecentOrUntitled()
{
    const QStringList recent = m_documentController->recentDocumentPaths();
    if (!recent.isEmpty()) {
        Result<std::shared_ptr<Document>> opened = QLRYdocumentControllerCommands::openDocument(recent.first());
        if (opened)
            return;
        if (opened.error().domain == FileLock::errorDomain) {
            // Open elsewhere and not wanted read-only: a new project instead, without more alerts.
            if (opened.error().code != QLRYdocumentPanels::OpeningDeclined)
                presentAlert(QStringLiteral("Error"), QStringLiteral("The most recent project could not be opened."),
                             QStringLiteral("OK"), opened.errorString());
            openUntitled();
            return;
        }
        systemLog(QStringLiteral("Could not reopen %1: %2").arg(recent.first(), opened.errorString()));
        presentAlert(QStringLiteral("Error"), QStringLiteral("The most recent project could not be opened."),
                     QStringLiteral("OK"),
                     QLRYdocumentControllerCommands::failureDetail(recent.first(), opened.errorString()));
    }
    openUntitled();
}

void QLRYappDelegate::openUntitled()
{
    Result<std::shared_ptr<Document>> made =
        m_documentController->openUntitledDocumentOfType(QLRYprojectDocument::projectType, true);
    // A failure leaves the documents as they were. At start-up the closing updateStartWindow then
    // shows the start window if none is open.
    if (!made)
        presentAlert(QStringLiteral("Error"), QStringLiteral("A new project could not be made."), QStringLiteral("OK"),
                     made.errorString());
}

bool QLRYappDelegate::applicationShouldOpenUntitledFile() const
{
    return boolDefault(m_prefs, "untitledAtStartup");
}

// Can run several times in one quit: from terminate, from aboutToQuit, from main after the event
// loop and from the destructor. Each step therefore has to bear repetition.
void QLRYappDelegate::applicationWillTerminate()
{
    // Set before the documents close, or the documentsChanged of the last one would bring up the
    // start window.
    m_terminating = true;
    if (m_documentController)
        m_documentController->closeAllDocuments();
    m_tutorial.removeUnpacked();
}

// Asks about all documents first and closes them only afterwards. If the user refuses at the
// second of three, the answer is false and all three stay open.
bool QLRYappDelegate::terminate()
{
    // Taken once before the questions, because their dialogs become the active window themselves.
    // It can be null.
    QWidget *window = QApplication::activeWindow();
    for (const std::shared_ptr<Document> &document : m_documentController->documents()) {
        if (!QLRYdocumentPanels::confirmClose(window, *document))
            return false;
    }
    applicationWillTerminate();
    QCoreApplication::quit();
    return true;
}

QMenu *QLRYappDelegate::newFromTemplateMenu() const
{
    return m_mainWC->ui().newFromTemplateMenu;
}

QMenu *QLRYappDelegate::highlighterMenu() const
{
    return m_mainWC->ui().highlighterMenu;
}

QMenu *QLRYappDelegate::openRecentMenu() const
{
    return m_mainWC->ui().openRecentMenu;
}

// Runs at launch and again after each QLRYtemplatesDidChangeNotification; the menu is emptied and
// filled from scratch.
void QLRYappDelegate::buildTemplatesMenu()
{
    auto controller = std::make_shared<QLRYtemplatesController>();
    QMenu *menu = newFromTemplateMenu();
    menu->clear();
    // Moves an old folder aside on the first start of this version, copies the shipped
    // templates into an empty one.
    const QStringList names = controller->prepareTemplateNames();
    CommandRouter &router = CommandRouter::instance();
    for (const QString &name : names) {
        // A second entry of the same name would carry the same data and could not be told from the
        // first.
        if (hasItemTitled(menu, name))
            continue;
        QAction *action = menu->addAction(menuTitle(name));
        action->setData(name);
        router.bindAction(action, Commands::NewDocumentFromTemplate);
    }
    // The placeholder is not bound to the router and has no data; it is only a disabled line of
    // text.
    if (menu->isEmpty())
        menu->addAction(QCoreApplication::translate("Quillory", "No Templates"))->setEnabled(false);
    // Called again with each rebuild for the same menu, so watchMenu has to accept a menu it
    // already knows.
    router.watchMenu(menu);
}

// The menu holds None, a separator and one item for each distinct status name. It is built at
// launch and rebuilt when the status list changes.
void QLRYappDelegate::buildHighlighterMenu()
{
    QMenu *menu = highlighterMenu();
    menu->clear();
    CommandRouter &router = CommandRouter::instance();
    const QString none = localizedString(QStringLiteral("None"));
    QAction *noneAction = menu->addAction(menuTitle(none));
    noneAction->setData(none);
    router.bindAction(noneAction, Commands::SetTextStatus);
    menu->addSeparator();
    const ListRef statuses = m_prefs->valueForKey(QStringLiteral("statusList")).toList();
    // Null when the setting holds no list; the menu then offers None alone.
    if (statuses) {
        for (const Value &entry : *statuses) {
            const DictionaryRef status = entry.toDictionary();
            // An entry is either a dictionary with a name or the bare name itself; both forms are
            // read.
            const QString name = status ? status->objectForKey(QStringLiteral("name")).toString() : entry.toString();
            // With the statuses Draft, Final, Draft the second Draft is dropped. A status named
            // like the None item is dropped as well, because that item is already in the menu.
            if (name.isEmpty() || hasItemTitled(menu, name))
                continue;
            QAction *action = menu->addAction(menuTitle(name));
            action->setData(name);
            const QString colorName = ColorForColorName::colorNameForStatus(name);
            if (!colorName.isEmpty()) {
                // The colour shows even while the item is disabled.
                const QPixmap swatch = QPixmap::fromImage(ColorForColorName::imageForColorName(colorName));
                QIcon icon(swatch);
                icon.addPixmap(swatch, QIcon::Disabled);
                action->setIcon(icon);
            }
            router.bindAction(action, Commands::SetTextStatus);
        }
    }
    router.watchMenu(menu);
}

void QLRYappDelegate::buildRecentDocumentsMenu()
{
    QMenu *menu = openRecentMenu();
    // clear deletes the actions the menu owns. clearRecentAction belongs to the form, so it
    // survives and is added again below.
    menu->clear();
    CommandRouter &router = CommandRouter::instance();
    for (const QString &path : m_documentController->recentDocumentPaths()) {
        // Shows the file name only. Two projects of the same name in different folders both stay,
        // told apart by the tool tip and the path in the data.
        QAction *action = menu->addAction(menuTitle(QFileInfo(path).fileName()));
        action->setData(path);
        action->setToolTip(QDir::toNativeSeparators(path));
        router.bindAction(action, Commands::OpenRecentDocument);
    }
    menu->addSeparator();
    menu->addAction(m_mainWC->ui().clearRecentAction);
    router.watchMenu(menu);
    // The menu is about to show and its actions are new, so they are validated at once instead of
    // with the next general validation.
    for (QAction *action : menu->actions())
        router.validateAction(action);
}

// Answers true when the tutorial is open at the end, whether just opened or already there.
bool QLRYappDelegate::openTutorial()
{
    // The tutorial already open comes to the front.
    if (!m_tutorial.unpackedPath().isEmpty()) {
        // The path can outlast the document: once the tutorial has been closed, no document is
        // found for it and the archive is unpacked afresh below.
        if (std::shared_ptr<Document> open = m_documentController->documentForFile(m_tutorial.unpackedPath())) {
            open->showWindows();
            return true;
        }
    }
    if (!QFileInfo::exists(m_tutorialArchivePath)) {
        presentAlert(QStringLiteral("Error"), QStringLiteral("The tutorial archive was not found."), QStringLiteral("Ok"));
        presentAlert(QStringLiteral("Error"), QStringLiteral("The tutorial could not be opened."), QStringLiteral("Ok"));
        return false;
    }
    Result<QString> unpacked = m_tutorial.unpack(m_tutorialArchivePath);
    if (!unpacked) {
        systemLog(QStringLiteral("The tutorial could not be unpacked: %1").arg(unpacked.errorString()));
        presentAlert(QStringLiteral("Error"), QStringLiteral("The tutorial could not be opened."), QStringLiteral("Ok"),
                     unpacked.errorString());
        return false;
    }
    Result<std::shared_ptr<Document>> opened = m_documentController->openDocumentWithContentsOfFile(*unpacked, true);
    if (!opened) {
        // No document uses the unpacked copy after a failure. After a success it stays until
        // applicationWillTerminate removes it.
        m_tutorial.removeUnpacked();
        presentAlert(QStringLiteral("Error"), QStringLiteral("The tutorial could not be opened."), QStringLiteral("Ok"),
                     opened.errorString());
        return false;
    }
    return true;
}

QString QLRYappDelegate::helpPagePath(const QString &fileName)
{
    QStringList folders;
    // Beside the program, installed or in the build tree (bin/ and share/ side by side).
    folders << QCoreApplication::applicationDirPath() + QStringLiteral("/../share/quillory/help");
    folders << QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("quillory/help"),
                                         QStandardPaths::LocateDirectory);
    // The first folder that holds the page wins, so the help beside the program goes before the
    // data folders. For a program in /usr/bin the first try is /usr/bin/../share/quillory/help,
    // and canonicalFilePath resolves the "..". An empty answer means that no folder has the page.
    for (const QString &folder : folders) {
        const QString path = QDir(folder).filePath(fileName);
        if (QFileInfo(path).isFile())
            return QFileInfo(path).canonicalFilePath();
    }
    return QString();
}

bool QLRYappDelegate::openHelpPage(const QString &fileName)
{
    const QString path = helpPagePath(fileName);
    // openUrl also answers false when the desktop finds nothing to open the page with; both
    // failures end in the same alert.
    if (path.isEmpty() || !QDesktopServices::openUrl(QUrl::fromLocalFile(path))) {
        presentAlert(QStringLiteral("Error"), QStringLiteral("The help page could not be opened."), QStringLiteral("OK"),
                     fileName);
        return false;
    }
    return true;
}

bool QLRYappDelegate::openFAQ()
{
    return openHelpPage(QStringLiteral("faq.html"));
}

bool QLRYappDelegate::openQuickstart()
{
    return openHelpPage(QStringLiteral("quickstart.html"));
}

void QLRYappDelegate::manageTemplates()
{
    // Made on first use and then kept, so a later call shows the same window again.
    if (!m_templatesWC)
        m_templatesWC = std::make_unique<QLRYmanageTemplatesWC>();
    m_templatesWC->showWindow();
}

void QLRYappDelegate::showAboutWindow()
{
    // A new one each time; it deletes itself with its window.
    (new QLRYaboutWindowController)->showWindow();
}

void QLRYappDelegate::showPrefs()
{
    if (!m_prefsWC)
        m_prefsWC = std::make_unique<QLRYprefsWC>();
    m_prefsWC->showWindow();
}

void QLRYappDelegate::showProgressMeterPanel()
{
    if (!m_progressMeterWC) {
        m_progressMeterWC = std::make_unique<QLRYprogressMeterWC>(m_documentController);
        // Connected only when the panel is made. Outside this block every showing would add a
        // connection, and one request would call showWritingHistory several times.
        connect(m_progressMeterWC.get(), &QLRYprogressMeterWC::writingHistoryRequested, this,
                &QLRYappDelegate::showWritingHistory);
    }
    m_progressMeterWC->showWindow();
}

void QLRYappDelegate::showWritingHistory()
{
    // The cast gives null both without a current document and for one that is not a project.
    auto *project = dynamic_cast<QLRYprojectDocument *>(m_documentController->currentDocument().get());
    if (!project)
        return;
    if (!m_writingHistoryWC)
        m_writingHistoryWC = std::make_unique<QLRYwritingHistoryWC>();
    m_writingHistoryWC->showWindowForDocument(project);
}

void QLRYappDelegate::playProgressMeterCompletionSound()
{
    // Silent when the setting is off, and also when it is on but no sound is named.
    if (!boolDefault(m_prefs, "progressMeterPlayCompletionSound"))
        return;
    const QString name = m_prefs->valueForKey(QStringLiteral("progressMeterCompletionSound")).toString();
    if (!name.isEmpty())
        QLRYsoundPlayer::play(name);
}

void QLRYappDelegate::fullscreenStarted()
{
    // The member and the application's property are two copies of one state; here and in
    // fullscreenEnded they have to change together.
    m_fullscreenIsActive = true;
    QCoreApplication::instance()->setProperty("fullscreenIsActive", true);
}

void QLRYappDelegate::fullscreenEnded()
{
    m_fullscreenIsActive = false;
    QCoreApplication::instance()->setProperty("fullscreenIsActive", false);
}

// Makes the document of the active window the current one. It runs on changes of both the focused
// widget and the focused window.
void QLRYappDelegate::updateCurrentDocument()
{
    QWidget *window = QApplication::activeWindow();
    auto *controller = dynamic_cast<DocumentWindowController *>(CommandTarget::targetForWidget(window));
    Document *document = controller ? controller->document() : nullptr;
    // A window without a document, such as the settings, leaves the current document as it is.
    // That way a request for the writing history from the progress meter still finds its project.
    if (!document)
        return;
    // The window knows its document only by a plain pointer; the list gives the shared one. A
    // document no longer in the list is not made current again.
    for (const std::shared_ptr<Document> &open : m_documentController->documents()) {
        if (open.get() == document) {
            // One change of window can send both focus signals; the comparison drops the second.
            if (m_documentController->currentDocument() != open)
                m_documentController->setCurrentDocument(open);
            return;
        }
    }
}

void QLRYappDelegate::updateStartWindow()
{
    // The start window carries the menus while no project is open.
    if (!m_launched || m_terminating)
        return;
    QMainWindow *start = m_mainWC->window();
    if (m_documentController->documents().isEmpty()) {
        m_mainWC->setRecentDocuments(m_documentController->recentDocumentPaths());
        // A visible start window is left alone, so that a document signal does not pull it to the
        // front.
        if (!start->isVisible())
            m_mainWC->showWindow();
    } else if (start->isVisible()) {
        // Hidden, not closed, because the window and its menus are needed for as long as the
        // application runs.
        start->hide();
    }
}

void QLRYappDelegate::revalidateSoon()
{
    CommandRouter::instance().requestValidation();
}

// The answer says whether the command belongs to this target; state.enabled says whether it can be
// used now. Commands that are merely recognized keep the state they came with.
bool QLRYappDelegate::validateCommand(const QString &id, CommandState &state)
{
    if (id == Commands::PerformClose) {
        QWidget *window = QApplication::activeWindow();
        // The start window is excluded because performCommand closes by close(), which is not
        // spontaneous: eventFilter would let it through, and the window would vanish without
        // closeRequested.
        state.enabled = window && window != m_mainWC->window();
        return true;
    }
    if (id == Commands::ShowWritingHistory) {
        state.enabled = dynamic_cast<QLRYprojectDocument *>(m_documentController->currentDocument().get()) != nullptr;
        return true;
    }
    // An id listed here also needs its branch in performCommand, or its item would be offered and
    // do nothing.
    return id == Commands::OpenTutorial || id == Commands::OpenFAQ || id == Commands::OpenQuickstart ||
           id == Commands::ShowAboutWindow || id == Commands::ManageTemplates || id == Commands::Terminate ||
           id == Commands::ShowPrefs || id == Commands::ShowProgressMeterPanel;
}

// True means that the command was handled, not that it succeeded: the answers of openTutorial and
// the help pages are dropped, and so is that of terminate when the user cancels.
bool QLRYappDelegate::performCommand(const QString &id)
{
    if (id == Commands::PerformClose) {
        // close() sends the window an ordinary close event, so a project window can still ask
        // about unsaved changes.
        if (QWidget *window = QApplication::activeWindow())
            window->close();
        return true;
    }
    if (id == Commands::OpenTutorial)
        openTutorial();
    else if (id == Commands::OpenFAQ)
        openFAQ();
    else if (id == Commands::OpenQuickstart)
        openQuickstart();
    else if (id == Commands::ShowAboutWindow)
        showAboutWindow();
    else if (id == Commands::ManageTemplates)
        manageTemplates();
    else if (id == Commands::ShowPrefs)
        showPrefs();
    else if (id == Commands::ShowProgressMeterPanel)
        showProgressMeterPanel();
    else if (id == Commands::ShowWritingHistory)
        showWritingHistory();
    else if (id == Commands::Terminate)
        terminate();
    else
        return false;
    return true;
}
