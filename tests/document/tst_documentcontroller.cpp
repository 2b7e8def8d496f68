/*
 * Runs Qt Test cases on how project documents and their controller open, save, revert, close and
 * track edits. The cases share one test environment, which supplies file paths and collects
 * alerts, while each case builds its own documents or controllers. Recent paths are kept in the
 * user defaults, so they outlive a controller. Some effects arrive only through the event loop, so
 * those cases process events before checking the result.
 */
#include "documenttestsupport.h"

#include "document/qlrydocumentcontroller.h"

#include "platform/undomanager.h"

using namespace qlry;

class TestDocumentController : public QObject
{
    Q_OBJECT

private slots:
    // One environment serves the whole run, so files written by one test are still there for the
    // next. Each test therefore uses file names of its own.
    void initTestCase() { m_env = std::make_unique<TestEnvironment>(); }
    void cleanupTestCase() { m_env.reset(); }
    // Alerts pile up in the shared environment. Emptying them before each test, and each data row,
    // lets a test check an exact count.
    void init() { m_env->alerts->alerts.clear(); }

    void undoDrivesTheChangeCount()
    {
        auto document = std::make_shared<QLRYprojectDocument>();
        UndoManager *undo = document->undoManager();
        QSignalSpy edited(document.get(), &Document::editedChanged);
        view(*document, "Tasks")->setDisplayName("Chores");
        // Ends the undo group that holds the rename, so the undo below takes back a finished step.
        undo->closeEventGroup();
        QVERIFY(document->isDocumentEdited());
        undo->undo();
        QVERIFY(!document->isDocumentEdited());
        undo->redo();
        QVERIFY(document->isDocumentEdited());
        document->updateChangeCount(DocumentChange::Cleared);
        QVERIFY(!document->isDocumentEdited());
        undo->undo(); // back past the saved state
        QVERIFY(document->isDocumentEdited());
        // One signal per flip of the edited state: rename (true), undo (false), redo (true),
        // cleared (false), undo (true).
        QCOMPARE(edited.count(), 5);
    }

    void typesByExtension()
    {
        QLRYdocumentController controller;
        QCOMPARE(controller.defaultType(), QString("quilloryproj"));
        // Extensions match without regard to case, and the result is the type name, which can
        // differ from the extension, as the next line shows.
        QCOMPARE(controller.typeFromFileExtension("QuilloryProj"), QString("quilloryproj"));
        QCOMPARE(controller.typeFromFileExtension("qlryoutline"), QString("quillory outline"));
        QCOMPARE(controller.typeFromFileExtension("qlryoutlinedoc"), QString("QLRYoutlineDoc"));
        // An unknown extension gives an empty type name.
        QCOMPARE(controller.typeFromFileExtension("txt"), QString());
        QVERIFY(!controller.documentType("quillory outline")->canWrite);
        QVERIFY(controller.documentType("quillory outline")->isPackage);
    }

    void openingNotesRecentsAcrossRuns()
    {
        // Starts from an empty list, since paths noted by earlier controllers would otherwise be
        // read back here.
        UserDefaults::standard().removeObjectForKey(DocumentController::recentDocumentsKey);
        const QString first = m_env->path("First.quilloryproj");
        const QString second = m_env->path("Second.quilloryproj");
        const QString tutorial = m_env->path("tutorial.quilloryproj");
        for (const QString &path : {first, second, tutorial})
            QVERIFY(std::make_shared<QLRYprojectDocument>()->saveAs(path));
        {
            QLRYdocumentController controller;
            auto a = controller.openDocumentWithContentsOfFile(first, false);
            QVERIFY(a);
            QVERIFY(controller.openDocumentWithContentsOfFile(second, false));
            QVERIFY(controller.openDocumentWithContentsOfFile(tutorial, false));
            // Opening a path that is already open returns the same document object, so the
            // controller still holds three documents, not four.
            auto again = controller.openDocumentWithContentsOfFile(first, false);
            QCOMPARE(again->get(), a->get());
            QCOMPARE(controller.documents().size(), 3);
        }
        // Another controller (another run) reads them from the defaults.
        QLRYdocumentController later;
        // Newest comes first. The tutorial is left out although it was opened last, and asking
        // again for the open first file did not move it ahead of the second.
        QCOMPARE(later.recentDocumentPaths(), (QStringList{second, first}));
        later.setMaximumRecentDocumentCount(1);
        // With room for one entry, noting the first path pushes out the second, although the
        // second was at the front.
        later.noteNewRecentDocumentPath(first);
        QCOMPARE(later.recentDocumentPaths(), QStringList{first});
        later.clearRecentDocuments();
        QVERIFY(later.recentDocumentPaths().isEmpty());
    }

    void unreadableFilesFailToOpen_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("contents");
        QTest::newRow("garbage") << "Bad.quilloryproj" << QByteArray("garbage");
        QTest::newRow("unknown extension") << "notes.txt" << QByteArray("text");
        // Empty contents mean that the test writes no file, so the path does not exist.
        QTest::newRow("missing") << "Missing.quilloryproj" << QByteArray();
    }

    void unreadableFilesFailToOpen()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, contents);
        const QString path = m_env->path(name);
        if (!contents.isEmpty())
            QVERIFY(writeFile(path, contents));
        QLRYdocumentController controller;
        auto opened = controller.openDocumentWithContentsOfFile(path, true);
        QVERIFY(!opened);
        QVERIFY(!opened.errorString().isEmpty());
        QVERIFY(controller.documents().isEmpty());
        QVERIFY(!controller.recentDocumentPaths().contains(path));
    }

    void readOnlyOutlineIsSavedAsAProject()
    {
        RichProject project;
        const QString outline = m_env->path("Flat.qlryoutlinedoc");
        // The bytes are ordinary project data; only the extension makes the controller give the
        // document the outline type.
        QVERIFY(writeFile(outline, *project.document->dataOfType(QLRYprojectDocument::projectType)));
        QLRYdocumentController controller;
        auto opened = controller.openDocumentWithContentsOfFile(outline, false);
        QVERIFY(opened);
        auto document = std::dynamic_pointer_cast<QLRYprojectDocument>(*opened);
        QCOMPARE(document->fileType(), QString("QLRYoutlineDoc"));
        const QByteArray before = readFile(outline);
        QVERIFY(!document->save());
        QCOMPARE(readFile(outline), before);
        // The refused save raises exactly one alert and leaves the file's bytes as they were.
        QCOMPARE(m_env->alerts->alerts.size(), 1);
        document->autoSave();
        // Lets any work queued by the autosave run before the file is compared again.
        QCoreApplication::processEvents();
        QCOMPARE(readFile(outline), before);
        const QString converted = m_env->path("Flat.quilloryproj");
        QVERIFY(document->saveAs(converted, QLRYprojectDocument::projectType));
        QCOMPARE(document->fileType(), QString("quilloryproj"));
        QVERIFY(controller.openDocumentWithContentsOfFile(converted, false));
    }

    void revertDropsUnsavedChanges()
    {
        const QString path = m_env->path("Revert.quilloryproj");
        auto document = std::make_shared<QLRYprojectDocument>();
        QVERIFY(document->saveAs(path));
        view(*document, "Tasks")->setDisplayName("Chores");
        QVERIFY(document->revert());
        // The view is looked up again by its old name, which shows that the rename is gone.
        QVERIFY(view(*document, "Tasks"));
        QVERIFY(!document->isDocumentEdited());
        QVERIFY(!document->undoManager()->canUndo());
    }

    void aDocumentClosedByItsWindowLeavesTheController()
    {
        QLRYdocumentController controller;
        auto opened = controller.openUntitledDocumentOfType("quilloryproj", false);
        std::weak_ptr<Document> weak = *opened;
        (*opened)->close();
        // Drops the test's own strong reference. Otherwise the weak pointer could not expire,
        // whatever the controller does.
        opened = Error{};
        // The controller lets go of a closed document only once events are processed, so it still
        // counts one here.
        QCOMPARE(controller.documents().size(), 1); // not inside the close itself
        QCoreApplication::processEvents();
        QVERIFY(controller.documents().isEmpty());
        QVERIFY(weak.expired());
    }

    void untitledNamesCount()
    {
        QLRYdocumentController controller;
        auto a = controller.openUntitledDocumentOfType("quilloryproj", false);
        auto b = controller.openUntitledDocumentOfType("quilloryproj", false);
        QCOMPARE((*a)->displayName(), QString("Untitled"));
        // The first document is still open, so the second gets a number, starting at 2.
        QCOMPARE((*b)->displayName(), QString("Untitled 2"));
        QVERIFY(!controller.openUntitledDocumentOfType("nothing", false));
    }

private:
    std::unique_ptr<TestEnvironment> m_env;
};

// Creates a QCoreApplication without a GUI, which gives the tests the event processing they rely
// on.
QTEST_GUILESS_MAIN(TestDocumentController)
#include "tst_documentcontroller.moc"
