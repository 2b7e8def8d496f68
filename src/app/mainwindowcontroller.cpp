/*
 * Builds the start window and its menus from the form and connects both with the command router. A
 * form action names its command in the dynamic property qlryCommand, and the constructor binds it
 * to the router by that id. The start window's buttons and its recent list send their commands
 * through the same router. The menus exist once: other windows get bars that show these same
 * menus, so this object has to outlive those bars. When the user closes the window, it stays open
 * and a signal leaves the decision to the receiver.
 */
#include "mainwindowcontroller.h"

#include "ui_mainmenu.h"

#include "controls/commandnames.h"
#include "controls/commandrouter.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenuBar>

using qlry::CommandRouter;
namespace Commands = qlry::Commands;

QLRYmainWindowController::QLRYmainWindowController(QObject *parent)
    : QObject(parent), m_window(std::make_unique<QMainWindow>()), m_ui(std::make_unique<Ui::Quillory>())
{
    m_ui->setupUi(m_window.get());
    // The filter sees the window's close event before the window does, which lets eventFilter hold
    // it back.
    m_window->installEventFilter(this);

    // The platform's standard keys; where a platform has none, the common ones.
    struct Shortcut
    {
        QAction *action;
        QKeySequence::StandardKey key;
        const char *fallback;
    };
    const Shortcut shortcuts[] = {
        {m_ui->newAction, QKeySequence::New, "Ctrl+N"},
        {m_ui->openAction, QKeySequence::Open, "Ctrl+O"},
        {m_ui->closeAction, QKeySequence::Close, "Ctrl+W"},
        {m_ui->saveAction, QKeySequence::Save, "Ctrl+S"},
        {m_ui->saveAsAction, QKeySequence::SaveAs, "Ctrl+Shift+S"},
        {m_ui->printAction, QKeySequence::Print, "Ctrl+P"},
        {m_ui->quitAction, QKeySequence::Quit, "Ctrl+Q"},
        {m_ui->undoAction, QKeySequence::Undo, "Ctrl+Z"},
        {m_ui->redoAction, QKeySequence::Redo, "Ctrl+Shift+Z"},
        {m_ui->cutAction, QKeySequence::Cut, "Ctrl+X"},
        {m_ui->copyAction, QKeySequence::Copy, "Ctrl+C"},
        {m_ui->pasteAction, QKeySequence::Paste, "Ctrl+V"},
        {m_ui->deleteAction, QKeySequence::Delete, "Del"},
        {m_ui->selectAllAction, QKeySequence::SelectAll, "Ctrl+A"},
        {m_ui->faqAction, QKeySequence::HelpContents, "F1"},
        {m_ui->prefsAction, QKeySequence::Preferences, "Ctrl+,"},
        {m_ui->fullScreenAction, QKeySequence::FullScreen, "F11"},
    };
    for (const Shortcut &shortcut : shortcuts) {
        const QList<QKeySequence> keys = QKeySequence::keyBindings(shortcut.key);
        // All bindings of the platform are set, not just the first. Where Preferences has none,
        // for example, the list is empty and prefsAction gets Ctrl+,.
        shortcut.action->setShortcuts(keys.isEmpty() ? QList<QKeySequence>{QKeySequence(QString::fromLatin1(shortcut.fallback))}
                                                     : keys);
    }

    CommandRouter &router = CommandRouter::instance();
    for (QAction *action : commandActions())
        router.bindAction(action, action->property("qlryCommand").toString());
    for (QMenu *menu : applicationMenus())
        router.watchMenu(menu);

    connect(m_ui->newButton, &QPushButton::clicked, this, [] { CommandRouter::instance().send(Commands::NewDocument); });
    connect(m_ui->openButton, &QPushButton::clicked, this,
            [] { CommandRouter::instance().send(Commands::OpenDocument); });
    connect(m_ui->tutorialButton, &QPushButton::clicked, this,
            [] { CommandRouter::instance().send(Commands::OpenTutorial); });
    connect(m_ui->recentList, &QListWidget::itemActivated, this, [](QListWidgetItem *item) {
        // The path comes from the item's UserRole data, put there by setRecentDocuments; the
        // visible text is only a shortened name.
        CommandRouter::instance().send(Commands::OpenRecentDocument, item->data(Qt::UserRole));
    });
}

// Defined here because the header only declares Ui::Quillory, and unique_ptr needs the complete
// type to delete it.
QLRYmainWindowController::~QLRYmainWindowController() = default;

QMainWindow *QLRYmainWindowController::window() const
{
    return m_window.get();
}

void QLRYmainWindowController::showWindow()
{
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

QList<QMenu *> QLRYmainWindowController::applicationMenus() const
{
    return {m_ui->fileMenu, m_ui->editMenu, m_ui->projectMenu, m_ui->formatMenu, m_ui->helpMenu};
}

QList<QAction *> QLRYmainWindowController::commandActions() const
{
    QList<QAction *> actions;
    // findChildren searches the whole object tree, so actions in submenus count too. Actions
    // without the property, such as the menus' own title actions, are left out.
    for (QAction *action : m_window->findChildren<QAction *>())
        if (action->property("qlryCommand").isValid())
            actions.append(action);
    return actions;
}

QAction *QLRYmainWindowController::actionForCommand(const QString &id) const
{
    // If two actions carry the same id, the first one found is answered.
    for (QAction *action : commandActions())
        if (action->property("qlryCommand").toString() == id)
            return action;
    return nullptr;
}

QMenu *QLRYmainWindowController::menuNamed(const QString &objectName) const
{
    return m_window->findChild<QMenu *>(objectName);
}

void QLRYmainWindowController::installMenuBar(QMainWindow *window) const
{
    // setMenuBar would replace the bar the start window already has.
    if (!window || window == m_window.get())
        return;
    auto *bar = new QMenuBar(window);
    // addMenu does not take ownership: each bar refers to the same QMenu, so a rebuilt menu shows
    // its new items in every window.
    for (QMenu *menu : applicationMenus())
        bar->addMenu(menu);
    window->setMenuBar(bar);
}

void QLRYmainWindowController::setRecentDocuments(const QStringList &paths)
{
    m_ui->recentList->clear();
    for (const QString &path : paths) {
        const QFileInfo info(path);
        // Only the last suffix goes: Draft.2.abc is listed as Draft.2. Passing the list as parent
        // also adds the item to it.
        auto *item = new QListWidgetItem(info.completeBaseName(), m_ui->recentList);
        item->setToolTip(QDir::toNativeSeparators(path));
        item->setData(Qt::UserRole, path);
    }
    m_ui->recentLabel->setVisible(!paths.isEmpty());
    m_ui->recentList->setVisible(!paths.isEmpty());
}

QStringList QLRYmainWindowController::filesToOpen() const
{
    return m_filesToOpen;
}

void QLRYmainWindowController::setFilesToOpen(const QStringList &files)
{
    m_filesToOpen = files;
}

bool QLRYmainWindowController::eventFilter(QObject *watched, QEvent *event)
{
    // Only a close from the window system is spontaneous; a close() called by the program passes
    // through and closes the window. The ignored event keeps the window open, and answering true
    // keeps QMainWindow from handling the event itself.
    if (watched == m_window.get() && event->type() == QEvent::Close && event->spontaneous()) {
        event->ignore();
        emit closeRequested();
        return true;
    }
    return QObject::eventFilter(watched, event);
}
