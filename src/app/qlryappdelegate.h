#pragma once

#include "qlrydocumentcommands.h"
#include "qlrydocumentcontrollercommands.h"
#include "qlrytutorialunpacker.h"

#include "controls/commandtarget.h"
#include "controls/qlrycaretblinktimeout.h"

#include "platform/notificationcenter.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <memory>

class QMenu;
class QLRYdocumentController;
class QLRYmainWindowController;
class QLRYmanageTemplatesWC;
class QLRYprefsWC;
class QLRYprogressMeterWC;
class QLRYwritingHistoryWC;

namespace qlry {
class UserDefaultsValues;
}

// The application's delegate: installs the registered defaults before any window (initialize),
// runs the start-up sequence, builds the "New From Template", "Open Recent" and "Highlight"
// submenus (the last again whenever the preferences change the status list), owns the utility
// windows (preferences, progress meter, writing history, templates), plays the goal sound,
// unpacks the tutorial, and is the fallback target of menu commands that no window takes
// (help, about, preferences, templates, quit). Lives for the whole run.
class QLRYappDelegate : public QObject, public qlry::CommandTarget
{
    Q_OBJECT
public:
    // The class initialisation: the value transformers, the registered defaults and the
    // status list, once per process. Runs before any window with bindings is made.
    static void initialize();

    // Loads the main menu, installs the document controller, the project window factory and
    // the command routing, then wakes (awakeFromNib).
    explicit QLRYappDelegate(QObject *parent = nullptr);
    ~QLRYappDelegate() override;

    void awakeFromNib();
    // The start-up sequence. Files from the command line are opened instead of it.
    void applicationDidFinishLaunching(const QStringList &files = QStringList());
    // The default "untitledAtStartup".
    bool applicationShouldOpenUntitledFile() const;
    // Files another launch handed over: each opens (or comes to the front); with none, the
    // application's frontmost window comes to the front.
    void openHandedOverFiles(const QStringList &paths);
    // Closes every document without asking and removes the unpacked tutorial.
    void applicationWillTerminate();
    // Quit: asks about each edited document (Cancel keeps the application running), then
    // closes everything and leaves the event loop.
    bool terminate();

    void buildTemplatesMenu();
    void buildHighlighterMenu();
    void buildRecentDocumentsMenu();

    // Unpacks and opens the tutorial project; answers whether it opened.
    bool openTutorial();
    bool openFAQ();
    bool openQuickstart();
    void manageTemplates();
    void showAboutWindow();
    // The utility windows, made on first use and kept for the run.
    void showPrefs();
    void showProgressMeterPanel();
    // The writing history of the current project.
    void showWritingHistory();
    // On "progressMeterGoalMet": the chosen sound, when sounds are on.
    void playProgressMeterCompletionSound();
    bool fullscreenIsActive() const { return m_fullscreenIsActive; }

    // The help page of that file name among the installed help pages, or empty.
    static QString helpPagePath(const QString &fileName);

    QLRYmainWindowController *mainWindowController() const { return m_mainWC.get(); }
    QMenu *newFromTemplateMenu() const;
    QMenu *highlighterMenu() const;
    QMenu *openRecentMenu() const;
    QLRYmanageTemplatesWC *templatesWC() const { return m_templatesWC.get(); }
    QLRYprefsWC *prefsWC() const { return m_prefsWC.get(); }
    QLRYprogressMeterWC *progressMeterWC() const { return m_progressMeterWC.get(); }
    QLRYwritingHistoryWC *writingHistoryWC() const { return m_writingHistoryWC.get(); }
    std::shared_ptr<QLRYdocumentController> documentController() const { return m_documentController; }
    QLRYtutorialUnpacker &tutorial() { return m_tutorial; }
    // The tutorial archive; the one among the resources unless set (tests).
    QString tutorialArchivePath() const { return m_tutorialArchivePath; }
    void setTutorialArchivePath(const QString &path) { m_tutorialArchivePath = path; }

    // qlry::CommandTarget: every command of its own is enabled.
    bool validateCommand(const QString &id, qlry::CommandState &state) override;
    bool performCommand(const QString &id) override;

private:
    void fullscreenStarted();
    void fullscreenEnded();
    void updateCurrentDocument();
    void updateStartWindow();
    bool openHelpPage(const QString &fileName);
    void openMostRecentOrUntitled();
    void openUntitled();
    void revalidateSoon();

    std::unique_ptr<QLRYmainWindowController> m_mainWC;
    std::shared_ptr<QLRYdocumentController> m_documentController;
    QLRYdocumentCommands m_documentCommands;
    QLRYdocumentControllerCommands m_controllerCommands;
    QLRYcaretBlinkTimeout m_caretBlinkTimeout;
    // The utility windows, made on first use.
    std::unique_ptr<QLRYmanageTemplatesWC> m_templatesWC;
    std::unique_ptr<QLRYprefsWC> m_prefsWC;
    std::unique_ptr<QLRYprogressMeterWC> m_progressMeterWC;
    std::unique_ptr<QLRYwritingHistoryWC> m_writingHistoryWC;
    std::shared_ptr<qlry::UserDefaultsValues> m_prefs;
    bool m_fullscreenIsActive = false;
    QLRYtutorialUnpacker m_tutorial;
    QString m_tutorialArchivePath;
    std::vector<qlry::NotificationToken> m_observers;
    QPointer<QObject> m_observedUndoManager;
    QPointer<QObject> m_observedDocument;
    bool m_launched = false;
    bool m_terminating = false;
};
