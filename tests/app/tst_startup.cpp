// The start-up sequence: the tutorial on the first start, then the most recent project or a
// new one as the two start-up defaults say, and files from the command line instead of all of
// that; the tutorial's private folder and its removal.

#include "apptestsupport.h"

#include "mainwindowcontroller.h"

#include "document/qlrydocumentcontroller.h"
#include "document/qlryprojectdocument.h"

#include "model/items/qlrychapter.h"
#include "model/items/qlrycustomobjectcontainer.h"

#include "controls/commandnames.h"
#include "controls/commandrouter.h"
#include "controls/qlrydocumentpanels.h"

#include "platform/undomanager.h"

#include <QDesktopServices>
#include <QFile>
#include <QUrl>
#include <QFileInfo>
#include <QMainWindow>

// Takes the application delegate through starting, showing its tutorial, opening help and
// quitting, and checks which projects, alerts and files are left. Each test has its own
// environment and its own delegate, so settings, recent projects and alerts do not carry over.
// Everything that start-up reads has to be in place before the delegate is told that launching has
// finished. Answers to panels are set ahead in the same way and cleared at the end, since they do
// not belong to any one delegate.
class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void startUp_data();
    void startUp();
    void tutorialIsPrivateAndRemovedAtExit();
    void missingTutorialArchiveIsTold();
    void quitAsksAboutEditedProjects_data();
    void quitAsksAboutEditedProjects();
    void helpCommandsOpenTheShippedPages();
};

// Records the addresses the application asks the desktop to open.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // Called by its name, which is given as a string when the handler is installed; renaming it
    // means changing that string too.
    void open(const QUrl &url) { urls << url; }
};

// Each row sets the three start-up defaults, the recent project and the command line, then names
// the projects that should be open and the number of alerts. The tutorial setting is checked again
// afterwards, because start-up may change it.
void TestStartup::startUp_data()
{
    QTest::addColumn<bool>("tutorialHasRun");
    QTest::addColumn<bool>("lastDocAtStartup");
    QTest::addColumn<bool>("untitledAtStartup");
    QTest::addColumn<QString>("recent"); // "", "good" or "unreadable"
    QTest::addColumn<bool>("commandLine");
    QTest::addColumn<QStringList>("expectedDocuments");
    QTest::addColumn<bool>("tutorialHasRunAfter");
    QTest::addColumn<int>("expectedAlerts");

    // A readable recent project is there and the default asks for it, yet the tutorial opens
    // alone. The setting turns true, so the next start goes on to the recent project.
    QTest::newRow("first start: the tutorial and nothing else")
        << false << true << false << "good" << false << QStringList{"tutorial"} << true << 0;
    QTest::newRow("later start: the most recent project")
        << true << true << false << "good" << false << QStringList{"Recent"} << true << 0;
    QTest::newRow("later start without a recent project: a new one")
        << true << true << false << "" << false << QStringList{"Untitled"} << true << 0;
    // The failure is told once and start-up still ends with a project open, just as it does when
    // there is no recent one.
    QTest::newRow("unreadable recent project: told, and a new one")
        << true << true << false << "unreadable" << false << QStringList{"Untitled"} << true << 1;
    QTest::newRow("neither start-up default: nothing opens")
        << true << false << false << "good" << false << QStringList{} << true << 0;
    QTest::newRow("untitledAtStartup alone: a new one")
        << true << false << true << "good" << false << QStringList{"Untitled"} << true << 0;
    // The setting stays false: opening a given file does not use up the tutorial, which is still
    // due at a start without files.
    QTest::newRow("command line wins over the tutorial")
        << false << true << false << "good" << true << QStringList{"Given"} << false << 0;
    QTest::newRow("command line wins over the recent project")
        << true << true << false << "good" << true << QStringList{"Given"} << true << 0;
}

void TestStartup::startUp()
{
    QFETCH(bool, tutorialHasRun);
    QFETCH(bool, lastDocAtStartup);
    QFETCH(bool, untitledAtStartup);
    QFETCH(QString, recent);
    QFETCH(bool, commandLine);
    QFETCH(QStringList, expectedDocuments);
    QFETCH(bool, tutorialHasRunAfter);
    QFETCH(int, expectedAlerts);

    AppTestEnvironment env;
    env.setDefault(QStringLiteral("tutorialHasRun"), tutorialHasRun);
    env.setDefault(QStringLiteral("lastDocAtStartup"), lastDocAtStartup);
    env.setDefault(QStringLiteral("untitledAtStartup"), untitledAtStartup);
    if (recent == QLatin1String("good")) {
        // Noted through a controller that is gone before the application makes its own, so the
        // path has to come from what was stored and not from memory.
        qlry::DocumentController().noteNewRecentDocumentPath(env.writeProject(QStringLiteral("Recent")));
    } else if (recent == QLatin1String("unreadable")) {
        QFile broken(env.path(QStringLiteral("Broken.quilloryproj")));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        // The file exists and has the right ending, so it is its content that fails and not a
        // missing path. It is closed before its path is noted, so that the text is on disk when
        // start-up reads it.
        broken.write("not a project");
        broken.close();
        qlry::DocumentController().noteNewRecentDocumentPath(broken.fileName());
    }
    QStringList files;
    if (commandLine)
        files << env.writeProject(QStringLiteral("Given"));

    QLRYappDelegate delegate;
    delegate.applicationDidFinishLaunching(files);

    QCOMPARE(displayNames(*delegate.documentController()), expectedDocuments);
    QCOMPARE(env.defaultValue(QStringLiteral("tutorialHasRun")).toBool(), tutorialHasRunAfter);
    QCOMPARE(env.alerts->alerts.size(), expectedAlerts);
    // Without a project the start window carries the menus; with one it stays hidden.
    QCOMPARE(delegate.mainWindowController()->window()->isVisible(), expectedDocuments.isEmpty());
    for (const auto &document : delegate.documentController()->documents()) {
        // One window for each project: start-up must not show the same one twice.
        QCOMPARE(document->windowControllers().size(), 1);
        // A new project is not empty; it begins with seven custom objects.
        if (document->displayName() == QLatin1String("Untitled"))
            QCOMPARE(qobject_cast<QLRYprojectDocument *>(document.get())->countOfCustomObjects(), 7);
    }
    // The tutorial never becomes a recent project.
    for (const QString &path : delegate.documentController()->recentDocumentPaths())
        QVERIFY2(!path.endsWith(QLatin1String("tutorial.quilloryproj")), qPrintable(path));
}

void TestStartup::tutorialIsPrivateAndRemovedAtExit()
{
    AppTestEnvironment env;
    QLRYappDelegate delegate;
    QVERIFY(delegate.openTutorial());
    const QString folder = delegate.tutorial().folder();
    const QString file = delegate.tutorial().unpackedPath();
    QVERIFY(QFileInfo(folder).isDir());
    // The slash is added so that a neighbouring folder whose name merely begins the same does not
    // pass: "/tmp/ab" starts with "/tmp/a" but not with "/tmp/a/".
    QVERIFY2(folder.startsWith(env.tempFolder() + QLatin1Char('/')), qPrintable(folder));
    // Keeps only the three listed bits and expects none of them: the group cannot read the folder,
    // and others can neither read nor enter it.
    QCOMPARE(QFileInfo(folder).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::ExeOther),
             QFileDevice::Permissions());

    auto documents = delegate.documentController()->documents();
    QCOMPARE(documents.size(), 1);
    auto tutorial = qobject_cast<QLRYprojectDocument *>(documents.first().get());
    QCOMPARE(tutorial->displayName(), QStringLiteral("tutorial"));
    QCOMPARE(tutorial->filePath(), QFileInfo(file).absoluteFilePath());
    // The real tutorial: the blank views, its smart views, and chapters with text.
    QVERIFY(tutorial->containerWithDisplayName(QStringLiteral("Main Characters")));
    // This and the counts below describe the tutorial that is shipped, so a change to its views or
    // its number of chapters has to be followed here. Scenes and words have only a lower limit.
    QVERIFY(tutorial->containerWithDisplayName(QStringLiteral("Scenes to Revise")));
    QCOMPARE(tutorial->allChapters().size(), 5);
    QVERIFY(tutorial->scenes()->count() >= 3);
    QVERIFY(tutorial->totalWordCount() > 300);
    QVERIFY(delegate.documentController()->recentDocumentPaths().isEmpty());

    // Asked again while it is open, the same project comes to the front.
    QVERIFY(delegate.openTutorial());
    QCOMPARE(delegate.documentController()->documents().size(), 1);
    // The same folder as before shows that the archive was not unpacked a second time.
    QCOMPARE(delegate.tutorial().folder(), folder);

    // Ends the application while the delegate still exists, so that its empty list of projects can
    // be checked. The folder's path was copied earlier and can still be looked up once the folder
    // is gone.
    delegate.applicationWillTerminate();
    QVERIFY(delegate.documentController()->documents().isEmpty());
    QVERIFY(!QFileInfo::exists(folder));
    QVERIFY(env.alerts->alerts.isEmpty());
}

void TestStartup::missingTutorialArchiveIsTold()
{
    AppTestEnvironment env;
    QLRYappDelegate delegate;
    // Nothing was ever written under this name in the test's own folder, so the archive is sure to
    // be missing.
    delegate.setTutorialArchivePath(env.path(QStringLiteral("no-such-archive.tar.gz")));
    QVERIFY(!delegate.openTutorial());
    // Two alerts in this order: first the cause, then what it means for the writer.
    QCOMPARE(alertMessages(*env.alerts),
             (QStringList{"The tutorial archive was not found.", "The tutorial could not be opened."}));
    QVERIFY(delegate.documentController()->documents().isEmpty());
}

void TestStartup::quitAsksAboutEditedProjects_data()
{
    // The answer travels through the table as a number and is turned back into the enumeration in
    // the test.
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("quits");
    QTest::addColumn<bool>("saved");
    QTest::newRow("cancel") << int(QLRYdocumentPanels::CloseAnswer::Cancel) << false << false;
    QTest::newRow("don't save") << int(QLRYdocumentPanels::CloseAnswer::DontSave) << true << false;
    QTest::newRow("save") << int(QLRYdocumentPanels::CloseAnswer::Save) << true << true;
}

void TestStartup::quitAsksAboutEditedProjects()
{
    QFETCH(int, answer);
    QFETCH(bool, quits);
    QFETCH(bool, saved);
    AppTestEnvironment env;
    const QString target = env.path(QStringLiteral("Kept.quilloryproj"));
    QLRYdocumentPanels::setCloseAnswerForTesting(QLRYdocumentPanels::CloseAnswer(answer));
    // A new project has no file yet, so the Save row needs a path from the save panel. In the
    // other rows no file may appear there.
    QLRYdocumentPanels::setSavePanelAnswerForTesting(target);
    {
        QLRYappDelegate delegate;
        auto opened = delegate.documentController()->openUntitledDocumentOfType(QLRYprojectDocument::projectType, true);
        QVERIFY(opened);
        auto *project = qobject_cast<QLRYprojectDocument *>(opened->get());
        // Renaming a view is the change that makes the project edited.
        project->containerWithDisplayName(QStringLiteral("Tasks"))->setDisplayName(QStringLiteral("Chores"));
        // Ends the undo group by hand, as no event loop runs here between the change and the
        // check.
        project->undoManager()->closeEventGroup();
        QVERIFY(project->isDocumentEdited());

        // The return value says whether the application may quit. On Cancel it is false and the
        // project stays open.
        QCOMPARE(delegate.terminate(), quits);
        QCOMPARE(delegate.documentController()->documents().isEmpty(), quits);
        QCOMPARE(QFileInfo::exists(target), saved);
    }
    QLRYdocumentPanels::setCloseAnswerForTesting(std::nullopt);
    QLRYdocumentPanels::setSavePanelAnswerForTesting(std::nullopt);
}

void TestStartup::helpCommandsOpenTheShippedPages()
{
    AppTestEnvironment env;
    // Makes the build's own share folder the place where data files are looked up, before any
    // command asks for a page.
    qputenv("XDG_DATA_DIRS", QByteArrayLiteral(QUILLORY_BUILD_SHARE));
    UrlRecorder recorder;
    // File addresses now go to the recorder, so no browser opens while the test runs.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "open");
    QLRYappDelegate delegate;
    QVERIFY(qlry::CommandRouter::instance().send(qlry::Commands::OpenFAQ));
    QVERIFY(qlry::CommandRouter::instance().send(qlry::Commands::OpenQuickstart));
    // Taken out before the checks: a failing one returns at once, and the handler would then point
    // to a recorder that no longer exists.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    // Guards the two reads below; the addresses are in the order in which the commands were sent.
    QCOMPARE(recorder.urls.size(), 2);
    QCOMPARE(QFileInfo(recorder.urls.at(0).toLocalFile()).fileName(), QStringLiteral("faq.html"));
    QCOMPARE(QFileInfo(recorder.urls.at(1).toLocalFile()).fileName(), QStringLiteral("quickstart.html"));
    // Reads the page as well, since an address with the right name could still point to a file
    // that is not there.
    QFile page(recorder.urls.at(0).toLocalFile());
    QVERIFY(page.open(QIODevice::ReadOnly));
    QVERIFY(page.readAll().contains("id=\"FAQ\""));
    QVERIFY(env.alerts->alerts.isEmpty());
}

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
