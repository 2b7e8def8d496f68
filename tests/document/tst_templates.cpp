/*
 * Runs the templates controller against real folders in the test environment, from saving and
 * applying a template to renaming, removing, installing and archiving. A test usually asks
 * makeFolder for an empty folder, gives its path to a controller, acts, and then compares names,
 * file bytes and notification counts. Files hold a few placeholder bytes where only their names
 * matter; where the contents matter, a real project is saved or the shipped templates are copied
 * in. The tests share one environment, made before the first and dropped after the last. The last
 * part goes through the document controller, which makes new documents from a template.
 */
#include "documenttestsupport.h"

#include "document/qlrydefaulttemplates.h"
#include "document/qlrydocumentcontroller.h"
#include "document/qlrytemplatescontroller.h"

#include "platform/log.h"
#include "platform/notificationcenter.h"

#include <QDirIterator>

using namespace qlry;

namespace {
// Whatever an earlier call left under the name is deleted first, so that listings begin empty. The
// refused-names test depends on this: it asks for the same folder again for each of its data rows.
QString makeFolder(const TestEnvironment &env, const QString &name)
{
    const QString folder = env.path(name);
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    return folder;
}

// Counts the notifications the templates controllers post.
struct NotificationCounter
{
    int count = 0;
    // The lambda captures this, so a counter must stay where it was built: a copy would keep its
    // own count while the observer went on raising the first one's. Counting starts at
    // construction, so declare it ahead of the first action that should be counted.
    NotificationToken token = NotificationCenter::defaultCenter().addObserver(
        QLRYtemplatesDidChangeNotification, nullptr, [this](const Notification &) { ++count; });
};
} // namespace

class TestTemplates : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { m_env = std::make_unique<TestEnvironment>(); }
    void cleanupTestCase() { m_env.reset(); }
    // Qt Test calls this before each test function and each data row. Without it an alert from an
    // earlier test would still be in the list, and a check for exactly one alert could not hold.
    void init() { m_env->alerts->alerts.clear(); }

    void folderIsInTheDataLocation()
    {
        QCOMPARE(QLRYtemplatesController::defaultUserTemplateDir(), m_env->home + "/.local/share/Quillory/Templates");
    }

    // The sort is by character code, which puts "B" (66) before "a" (97); an order that ignores
    // case would give "a", "B" and fail. The name starting with a dot must be absent from both
    // lists.
    void namesAreSortedAndHiddenEntriesIgnored()
    {
        const QString folder = makeFolder(*m_env, "names");
        for (const QString &name : {QStringLiteral("a.quilloryproj"), QStringLiteral("B.quilloryproj"), QStringLiteral(".hidden")})
            QVERIFY(writeFile(folder + "/" + name, "x"));
        auto controller = std::make_shared<QLRYtemplatesController>(folder);
        QCOMPARE(controller->templateNames(), (QStringList{"B", "a"}));
        QStringList withExtension = controller->templatesFromWithExtension(folder, true);
        // The listing's own order is not part of what is checked here, so it is sorted before the
        // comparison.
        withExtension.sort();
        QCOMPARE(withExtension, (QStringList{"B.quilloryproj", "a.quilloryproj"}));
    }

    // Both files reduce to the name "Novel", and the one that comes later in the listing supplies
    // the info. Which one that is isn't assumed: the test takes the order from the controller and
    // derives the expected path and type from it. If the .bak file comes last, the document type
    // is expected to be empty.
    void theLastOfTwoEntriesWins()
    {
        const QString folder = makeFolder(*m_env, "two");
        QVERIFY(writeFile(folder + "/Novel.quilloryproj", "x"));
        QVERIFY(writeFile(folder + "/Novel.bak", "x"));
        auto controller = std::make_shared<QLRYtemplatesController>(folder);
        const QStringList order = controller->templatesFromWithExtension(folder, true);
        const auto info = controller->fileSystemInfoForTemplateNamed("Novel");
        QVERIFY(info);
        QCOMPARE(info->fullPath, folder + "/" + order.last());
        QCOMPARE(info->documentType, order.last().endsWith("quilloryproj") ? QString("quilloryproj") : QString());
        // Looking up a template is case sensitive, so "novel" does not find "Novel".
        QVERIFY(!controller->fileSystemInfoForTemplateNamed("novel"));
    }

    void saveApplyRenameRemove()
    {
        const QString folder = makeFolder(*m_env, "cycle");
        auto controller = std::make_shared<QLRYtemplatesController>(folder);
        // The count is never reset, so the numbers below add up: 1 after the save, 2 after the
        // rename, 3 after the removal, and 5 after the two calls on a template that is gone.
        NotificationCounter notifications;

        RichProject project;
        QVERIFY(controller->saveAsTemplateWithName(*project.document, "Thriller"));
        QCOMPARE(notifications.count, 1);
        QVERIFY(QFile::exists(folder + "/Thriller.quilloryproj"));
        // Saving a template must leave nothing under its name in the backups folder.
        QVERIFY(!QFile::exists(m_env->backups() + "/Thriller.quilloryproj"));
        // The project still owns and shows its views.
        QCOMPARE(view(*project.document, "Scenes")->owningDoc(), project.document.get());
        QCOMPARE(view(*project.document, "Scenes")->countOfObjects(), 1);

        auto fresh = std::make_shared<QLRYprojectDocument>();
        QVERIFY(controller->applyTemplateNamedToDocument("Thriller", *fresh));
        auto smart = view(*fresh, "Red scenes");
        QVERIFY(smart);
        // These checks compare pointers, not names. A smart view that still referred to the Scenes
        // view of the saved project, or to one of a document used while loading, would have the
        // right name and yet fail here.
        QCOMPARE(smart->sourceContainer(), view(*fresh, "Scenes"));
        QCOMPARE(smart->owningDoc(), fresh.get());
        QCOMPARE(view(*fresh, "Scenes")->objectInObjectsAtIndex(0).as<QLRYscene>()->name().toString(), QString("The Ball"));
        QCOMPARE(fresh->headerString().toData(), QByteArray("header"));
        QVERIFY(!fresh->printTitlePage()); // a new document's, not the template's
        QCOMPARE(fresh->progressMeterProjectGoal(), QLRYprojectDocument::defaultProjectGoal);
        QCOMPARE(fresh->countOfAllTags(), 2);

        QVERIFY(controller->renameTemplateToName("Thriller", "Mystery"));
        QCOMPARE(notifications.count, 2);
        QCOMPARE(controller->templateNames(), QStringList{"Mystery"});
        QVERIFY(controller->removeTemplateNamed("Mystery"));
        QCOMPARE(notifications.count, 3);
        QVERIFY(controller->templateNames().isEmpty());
        // A missing template: nothing happens to the folder, the notification all the same.
        QVERIFY(controller->removeTemplateNamed("Mystery"));
        QVERIFY(controller->renameTemplateToName("Mystery", "Other"));
        QCOMPARE(notifications.count, 5);
    }

    // One bad file does not stop the others. Of the three sources, New is copied, Taken is refused
    // because the name exists, and Missing cannot be read; the last two come back as full source
    // paths in the order given.
    void installingCopiesAndNeverOverwrites()
    {
        const QString folder = makeFolder(*m_env, "install");
        QVERIFY(writeFile(folder + "/Taken.quilloryproj", "kept"));
        const QString source = makeFolder(*m_env, "install-source");
        for (const QString &name : {QStringLiteral("New.quilloryproj"), QStringLiteral("Taken.quilloryproj")})
            QVERIFY(writeFile(source + "/" + name, "new"));
        NotificationCounter notifications;
        auto controller = std::make_shared<QLRYtemplatesController>(folder);
        const QStringList failed = controller->installTemplateFiles(
            {source + "/New.quilloryproj", source + "/Taken.quilloryproj", source + "/Missing.quilloryproj"});
        QCOMPARE(failed, (QStringList{source + "/Taken.quilloryproj", source + "/Missing.quilloryproj"}));
        QCOMPARE(readFile(folder + "/Taken.quilloryproj"), QByteArray("kept"));
        QCOMPARE(controller->templateNames(), (QStringList{"New", "Taken"}));
        // Three sources were handed over and one was copied, which makes exactly one notification.
        QCOMPARE(notifications.count, 1);
    }

    // The two files hold different bytes, so an overwrite or a swap would show. A refused rename
    // has to leave both the source and the target as they were.
    void renameNeverOverwrites()
    {
        const QString folder = makeFolder(*m_env, "overwrite");
        QVERIFY(writeFile(folder + "/A.quilloryproj", "a"));
        QVERIFY(writeFile(folder + "/B.quilloryproj", "b"));
        auto controller = std::make_shared<QLRYtemplatesController>(folder);
        QVERIFY(!controller->renameTemplateToName("A", "B"));
        QCOMPARE(readFile(folder + "/B.quilloryproj"), QByteArray("b"));
        QCOMPARE(readFile(folder + "/A.quilloryproj"), QByteArray("a"));
    }

    void invalidNamesAreRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("empty") << "";
        QTest::newRow("blank") << "  ";
        QTest::newRow("slash") << "a/b";
        // Seen from the folder "invalid" this name points one level up, to Novel.quilloryproj
        // beside that folder. The last check of the test looks for a file in just that place.
        QTest::newRow("leaves the folder") << "../Novel";
        QTest::newRow("dot dot") << "..";
        QTest::newRow("absolute") << "/tmp/evil";
        QTest::newRow("hidden") << ".secret";
        // The string is put together from parts because a plain literal would end at the NUL when
        // converted. System calls that take C strings would likewise cut this name down to "a".
        QTest::newRow("nul") << QString("a") + QChar(0) + "b";
    }

    // Each name is tried both as the target of a save and as the target of a rename, as either
    // could create a file. Afterwards the folder must list Novel.quilloryproj alone, which also
    // shows that the refused rename did not take the old file away.
    void invalidNamesAreRefused()
    {
        QFETCH(QString, name);
        const QString folder = makeFolder(*m_env, "invalid");
        QVERIFY(writeFile(folder + "/Novel.quilloryproj", "x"));
        auto controller = std::make_shared<QLRYtemplatesController>(folder);
        auto document = std::make_shared<QLRYprojectDocument>();
        Result<void> saved = controller->saveAsTemplateWithName(*document, name);
        QVERIFY(!saved);
        QVERIFY(!saved.errorString().isEmpty());
        QVERIFY(!controller->renameTemplateToName("Novel", name));
        QCOMPARE(controller->templatesFromWithExtension(folder, true), QStringList{"Novel.quilloryproj"});
        QVERIFY(!QFile::exists(m_env->path("Novel.quilloryproj")));
    }

    void missingTemplateIsToldAndLeavesTheDocument()
    {
        auto controller = std::make_shared<QLRYtemplatesController>(makeFolder(*m_env, "empty"));
        auto document = std::make_shared<QLRYprojectDocument>();
        QVERIFY(!controller->applyTemplateNamedToDocument("Nothing", *document));
        // The size is compared before first() is used, since QCOMPARE leaves the function on a
        // mismatch and first() must not be called on an empty list.
        QCOMPARE(m_env->alerts->alerts.size(), 1);
        QCOMPARE(m_env->alerts->alerts.first().title, QString("Template does not exist"));
        QCOMPARE(m_env->alerts->alerts.first().message,
                 QString("Your default template could not be found. Please check your templates folder or change your "
                         "default template."));
        QCOMPARE(m_env->alerts->alerts.first().button, QString("OK"));
        // The document still has the 7 custom objects it has without a template. Applying the
        // shipped Novel template brings the number to 13, as a later test checks.
        QCOMPARE(document->countOfCustomObjects(), 7);
    }

    // "Templates 1" is already taken, so the folder has to become "Templates 2". The old path must
    // be gone afterwards, which tells a move from a copy, and a move that succeeds logs nothing.
    void movingAsideTakesTheFirstFreeName()
    {
        const QString base = makeFolder(*m_env, "aside");
        const QString folder = base + "/Templates";
        QDir().mkpath(folder);
        QDir().mkpath(base + "/Templates 1");
        QVERIFY(writeFile(folder + "/Mine.quilloryproj", "mine"));
        LogCapture log;
        auto controller = std::make_shared<QLRYtemplatesController>(folder);
        controller->archiveTemplatesDir();
        QVERIFY(!QFile::exists(folder));
        QCOMPARE(readFile(base + "/Templates 2/Mine.quilloryproj"), QByteArray("mine"));
        QVERIFY(log.lines().isEmpty());
    }

    void firstStartOfAVersionMovesAsideAndCopiesDefaults()
    {
        const QString base = makeFolder(*m_env, "versions");
        const QString folder = base + "/Templates";
        QDir().mkpath(folder);
        QVERIFY(writeFile(folder + "/Mine.quilloryproj", "mine"));
        // With no version stored, the next prepareTemplateNames() acts as on a first start: it
        // moves the folder to "Templates 1", fills a new one with the defaults and lists those
        // alone, without Mine. The second call below then finds the version recorded and leaves
        // the folder as it is.
        UserDefaults::standard().removeObjectForKey(QLRYtemplatesController::versionKey);
        auto controller = std::make_shared<QLRYtemplatesController>(folder);
        QCOMPARE(controller->prepareTemplateNames(), (QStringList{"Novel", "Short Story"}));
        QVERIFY(QFile::exists(base + "/Templates 1/Mine.quilloryproj"));
        // A later start of the same version keeps the folder.
        QVERIFY(writeFile(folder + "/Second.quilloryproj", "x"));
        QCOMPARE(controller->prepareTemplateNames(), (QStringList{"Novel", "Second", "Short Story"}));
        QVERIFY(!QFile::exists(base + "/Templates 2"));
        // The copies belong to the user.
        QVERIFY(QFileInfo(folder + "/Novel.quilloryproj").isWritable());
    }

    // The shipped files must equal the generated data byte for byte. A change to the default
    // templates, or to the way a project is written, therefore needs the shipped files to be made
    // anew.
    void shippedTemplatesAreWhatTheCodeMakes()
    {
        QCOMPARE(QLRYdefaultTemplates::names(), (QStringList{"Novel", "Short Story"}));
        for (const QString &name : QLRYdefaultTemplates::names()) {
            const QByteArray shipped = readFile(QLRYtemplatesController::defaultTemplatesResourceDir() + "/" + name +
                                                ".quilloryproj");
            QVERIFY2(!shipped.isEmpty(), qPrintable(name));
            QCOMPARE(shipped, *QLRYdefaultTemplates::data(name));
        }
        // The default template is one of them and makes a project with smart views.
        QCOMPARE(std::make_shared<QLRYtemplatesController>()->defaultTemplate(), QString("Novel"));
        const QString folder = makeFolder(*m_env, "shipped");
        auto controller = std::make_shared<QLRYtemplatesController>(folder);
        controller->copyDefaultTemplates();
        auto document = std::make_shared<QLRYprojectDocument>();
        QVERIFY(controller->applyTemplateNamedToDocument("Novel", *document));
        QCOMPARE(view(*document, "Drafts in progress")->sourceContainer(), view(*document, "Chapters"));
        QCOMPARE(view(*document, "Main characters")->sourceContainer(), view(*document, "Characters"));
        QCOMPARE(document->countOfCustomObjects(), 13);
    }

    void newDocumentFromTemplateShowsItsWindow()
    {
        struct Window : DocumentWindowController
        {
            void setDocument(Document *d) override { document_ = d; }
            Document *document() const override { return document_; }
            void showWindow() override { ++shown; }
            void closeWindow() override {}
            Document *document_ = nullptr;
            int shown = 0;
        };
        // The test holds on to the same window object the factory returns, so it can read the
        // count after newDocument() has run.
        std::shared_ptr<Window> window;
        QLRYprojectDocument::setProjectWindowControllerFactory([&window](QLRYprojectDocument &) {
            window = std::make_shared<Window>();
            return window;
        });
        const QString folder = makeFolder(*m_env, "new");
        QLRYdocumentController controller;
        controller.setTemplatesController(std::make_shared<QLRYtemplatesController>(folder));
        // newDocument() applies the default template, "Novel", so the folder has to contain it
        // beforehand. The "Drafts in progress" view checked below comes from that template.
        controller.templatesController()->copyDefaultTemplates();
        auto opened = controller.newDocument();
        QVERIFY(opened);
        QVERIFY(window);
        QCOMPARE(window->shown, 1);
        auto project = std::dynamic_pointer_cast<QLRYprojectDocument>(*opened);
        QVERIFY(view(*project, "Drafts in progress"));
        // The new project must not take the template's file for its own, or a plain save would
        // write over the template.
        QVERIFY(project->isUntitled());
        controller.closeAllDocuments();
        // The factory is static and its lambda refers to the local variable window, so it is taken
        // out before that variable goes out of scope.
        QLRYprojectDocument::setProjectWindowControllerFactory({});
    }

private:
    std::unique_ptr<TestEnvironment> m_env;
};

QTEST_GUILESS_MAIN(TestTemplates)
#include "tst_templates.moc"
