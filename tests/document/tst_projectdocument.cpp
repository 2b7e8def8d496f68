/*
 * Checks a project document held in memory: its starting views, lookups, tag counts, undo, change
 * state, editor windows, auto-save timer and release on closing. Small builders make named scenes,
 * chapters and extra views, and a fake editor window counts how often it is shown or closed. Each
 * test starts from a fresh document. User defaults and the static window factory outlive a test,
 * so the tests that set the auto-save interval or the factory put a neutral value back at the end.
 */
#include "documenttestsupport.h"

#include "document/qlrydocumentcontroller.h"

#include "model/items/currentdocument.h"

#include "platform/programmingerror.h"
#include "platform/undomanager.h"

using namespace qlry;

namespace {
std::shared_ptr<QLRYscene> scene(const QString &name)
{
    auto s = std::make_shared<QLRYscene>();
    s->setValueForKey(name, "name");
    return s;
}

std::shared_ptr<QLRYchapter> chapter(const QString &name)
{
    auto c = std::make_shared<QLRYchapter>();
    c->setValueForKey(name, "name");
    return c;
}

// Adds a plain view after the existing ones: the index passed is the current count, so in a new
// document with its seven blank views it lands at index 7. The caller gets the same object that
// the document now lists.
std::shared_ptr<QLRYcustomObjectContainer> addView(QLRYprojectDocument &document, const QString &name,
                                                   const QString &className)
{
    auto v = QLRYcustomObjectContainer::initWithDocument(&document);
    v->setDisplayName(name);
    v->setObjectClassName(className);
    document.insertObjectInCustomObjectsAtIndex(Value(v), document.countOfCustomObjects());
    return v;
}

// An editor window as the interface layers make one.
class FakeEditor : public QLRYeditorWindowController
{
public:
    FakeEditor(EditorKind kind, ObjectRef object) : m_kind(kind), m_object(std::move(object)) {}
    // The document attaches and detaches itself here, so a null m_document after close() shows
    // that the window was let go.
    void setDocument(Document *document) override { m_document = document; }
    Document *document() const override { return m_document; }
    void showWindow() override { ++shown; }
    void closeWindow() override { ++closed; }
    EditorKind editorKind() const override { return m_kind; }
    ObjectRef editedObject() const override { return m_object; }
    int shown = 0;
    int closed = 0;

private:
    EditorKind m_kind;
    ObjectRef m_object;
    Document *m_document = nullptr;
};
} // namespace

class TestProjectDocument : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { m_env = std::make_unique<TestEnvironment>(); }
    void cleanupTestCase() { m_env.reset(); }

    void newDocumentHasTheBlankViews()
    {
        auto document = std::make_shared<QLRYprojectDocument>();
        QCOMPARE(document->docVersion(), 6);
        QStringList names;
        for (const auto &v : document->customObjectsList()) {
            names.append(v->displayName().toString());
            QVERIFY(v->isEmpty());
            QCOMPARE(v->owningDoc(), document.get());
        }
        QCOMPARE(names, (QStringList{"Chapters", "Scenes", "Characters", "Locations", "Research", "Tasks", "Submissions"}));
        QCOMPARE(document->availableContainers(),
                 (QStringList{"QLRYscript", "QLRYscriptPlaceholder", "QLRYquery", "QLRYsynopsis", "QLRYtitlePage"}));
        QVERIFY(!document->printTitlePage());
        QCOMPARE(document->wordsEnteredForProgressMeter(), 0u);
        QVERIFY(!document->isDocumentEdited());
    }

    void lookupsByNameAndKind()
    {
        auto document = std::make_shared<QLRYprojectDocument>();
        auto more = addView(*document, "More scenes", "QLRYscene");
        auto ball = scene("The Ball");
        auto secondBall = scene("the ball");
        appendItem(*document, "Scenes", scene("Opening"));
        more->insertObjectInObjectsAtIndex(Value(ball), 0);
        more->insertObjectInObjectsAtIndex(Value(secondBall), 1);
        // Names match without regard to case, and both balls match; the one at the lower index
        // wins. The search also has to get past the Scenes view, which holds only Opening.
        QCOMPARE(document->objectNamedOfType("THE BALL", "scenes"), ObjectRef(ball));
        QVERIFY(!document->objectNamedOfType("Nobody", "scenes"));
        QCOMPARE(document->scenes()->count(), 3);

        // Two plain views of chapters: "chapters" is the one named so, the aggregate both.
        auto drafts = addView(*document, "Drafts", "QLRYchapter");
        drafts->insertObjectInObjectsAtIndex(Value(chapter("Draft one")), 0);
        appendItem(*document, "Chapters", chapter("One"));
        QCOMPARE(document->chapters()->count(), 1);
        QCOMPARE(document->chapters()->at(0).as<QLRYchapter>()->name().toString(), QString("One"));
        QCOMPARE(document->objectsArrayForKey("CHAPTERS"), view(*document, "Chapters")->objects());
        QCOMPARE(document->aggregateArrayForKey("chapters")->count(), 2);
        QCOMPARE(document->objectsArrayForKey("drafts"), drafts->objects());
        // An unused kind gives an empty list from the aggregate but null from objectsArrayForKey,
        // so a caller must test the second before using it.
        QCOMPARE(document->aggregateArrayForKey("queries")->count(), 0);
        QVERIFY(!document->objectsArrayForKey("queries"));
        QCOMPARE(document->containerWithDisplayName("Drafts"), drafts);
        QVERIFY(!document->containerWithDisplayName("drafts"));
        // An unsupported key throws, unlike a known kind that has no view. Submissions has a blank
        // view and is still not accepted for the aggregate.
        QVERIFY_THROWS_EXCEPTION(ProgrammingError, document->aggregateArrayForKey("submissions"));
        QVERIFY_THROWS_EXCEPTION(ProgrammingError, document->objectsArrayForKey("nothing like it"));
        QCOMPARE(QLRYprojectDocument::objectClassNameForBuiltinType("Actors"), QString("QLRYactor"));
        QCOMPARE(QLRYprojectDocument::objectClassNameForBuiltinType("research"), QString());
    }

    void tagCatalogueCounts()
    {
        auto document = std::make_shared<QLRYprojectDocument>();
        for (const QString &t : {QStringLiteral("red"), QStringLiteral("red"), QStringLiteral("blue")}) {
            auto s = scene("s");
            s->insertObjectInTagsAtIndex(Value(RichProject::tag(t)), 0);
            appendItem(*document, "Scenes", s);
        }
        document->buildAllTags();
        QCOMPARE(document->countOfAllTags(), 2);
        QCOMPARE(document->objectInAllTagsAtIndex(0).toDictionary()->objectForKey("name").toString(), QString("red"));
        // A tag without a name is ignored; "Red" is another tag than "red".
        document->insertObjectInAllTagsAtIndex(Value(Dictionary::make()), 0);
        document->mutableArrayValueForKey("allTags").append(Value(RichProject::tag("Red")));
        QCOMPARE(document->countOfAllTags(), 3);
        // Removing takes away one use, not the entry. The tag red was counted twice, so the first
        // call leaves it with one use and the total stays 3; the second drops it, and blue moves
        // up to index 0.
        document->removeObjectFromAllTagsAtIndex(0);
        QCOMPARE(document->countOfAllTags(), 3);
        document->removeObjectFromAllTagsAtIndex(0);
        QCOMPARE(document->countOfAllTags(), 2);
        QCOMPARE(document->objectInAllTagsAtIndex(0).toDictionary()->objectForKey("name").toString(), QString("blue"));
    }

    void viewSettingsAreUndoable_data()
    {
        QTest::addColumn<QString>("key");
        QTest::newRow("displayName") << "displayName";
        QTest::newRow("smartViewType") << "smartViewType";
        QTest::newRow("sourceContainer") << "sourceContainer";
    }

    void viewSettingsAreUndoable()
    {
        QFETCH(QString, key);
        auto document = std::make_shared<QLRYprojectDocument>();
        auto smart = addView(*document, "Smart", "QLRYscene");
        smart->setIsFilterSet(true);
        smart->setSourceContainer(view(*document, "Scenes"));
        smart->setSmartViewType(allSmartViewType);
        UndoManager *undo = document->undoManager();
        // Drops whatever the setup registered, so that undo() can take back only the change under
        // test.
        undo->removeAllActions();
        const Value before = smart->valueForKey(key);
        // The new value has to differ from the setup: Smart becomes Renamed, all becomes any, and
        // Scenes becomes Chapters. A new key needs its own branch, or it gets a view.
        const Value after = key == "displayName"       ? Value("Renamed")
                            : key == "smartViewType"   ? Value(anySmartViewType)
                                                       : Value(view(*document, "Chapters"));
        smart->setValueForKey(after, key);
        // Undo steps are grouped by event, and no event loop runs between these calls, so the
        // group is closed by hand before undo() takes it back as one step.
        undo->closeEventGroup();
        QVERIFY(document->isDocumentEdited());
        QCOMPARE(undo->undoActionName(), QString("Edit"));
        undo->undo();
        QVERIFY(smart->valueForKey(key) == before);
        QVERIFY(!document->isDocumentEdited());
        undo->redo();
        QVERIFY(smart->valueForKey(key) == after);
    }

    void headerStringMarksTheDocumentChanged()
    {
        auto document = std::make_shared<QLRYprojectDocument>();
        document->setHeaderString(QByteArray("a"));
        QVERIFY(document->isDocumentEdited());
        document->updateChangeCount(DocumentChange::Cleared);
        // The same bytes again are no change. The edited mark has to be cleared first, or the one
        // left by the first call would still be there.
        document->setHeaderString(QByteArray("a"));
        QVERIFY(!document->isDocumentEdited());
    }

    void editorWindowQueries()
    {
        auto document = std::make_shared<QLRYprojectDocument>();
        auto one = chapter("One");
        auto two = chapter("Two");
        auto editor = std::make_shared<FakeEditor>(QLRYeditorWindowController::EditorKind::Chapter, one);
        // The two windows differ in kind as well as object, so a query must match both: chapter
        // two is open, but only in an item window.
        auto itemEditor = std::make_shared<FakeEditor>(QLRYeditorWindowController::EditorKind::Item, two);
        document->addWindowController(editor);
        document->addWindowController(itemEditor);
        QCOMPARE(editor->document(), document.get());
        QVERIFY(document->editorWindowIsOpenForChapter(one));
        QVERIFY(!document->editorWindowIsOpenForChapter(two));
        QVERIFY(document->editorWindowIsOpenForItem(two));
        QVERIFY(!document->editorWindowIsOpenForItem(one));
        document->bringWindowToFrontForChapter(one);
        document->bringWindowToFrontForItem(one);
        QCOMPARE(editor->shown, 1);
        QCOMPARE(itemEditor->shown, 0);
        document->close();
        QCOMPARE(editor->closed, 1);
        QVERIFY(!editor->document());
        QVERIFY(!document->editorWindowIsOpenForChapter(one));
    }

    void projectWindowComesFromTheFactory()
    {
        QLRYprojectDocument::setProjectWindowControllerFactory([](QLRYprojectDocument &) {
            return std::make_shared<FakeEditor>(QLRYeditorWindowController::EditorKind::Item, nullptr);
        });
        auto document = std::make_shared<QLRYprojectDocument>();
        document->makeWindowControllers();
        document->makeWindowControllers();
        QCOMPARE(document->windowControllers().size(), 1);
        QCOMPARE(document->wc(), document->windowControllers().first());
        // The factory is static and would otherwise serve later documents in this process, so it
        // is emptied again.
        QLRYprojectDocument::setProjectWindowControllerFactory({});
    }

    void autoSaveTimerFollowsTheDefaults()
    {
        auto document = std::make_shared<QLRYprojectDocument>();
        QVERIFY(!document->autoSaveTimer());
        // The document reacts to the changed default at once. The interval is in minutes: 5 x 60 x
        // 1000 gives the 300000 ms checked below.
        TestEnvironment::setDefault("autoSaveTimeInterval", 5);
        QVERIFY(document->autoSaveTimer());
        QCOMPARE(document->autoSaveTimer()->interval(), 300000);
        QVERIFY(document->autoSaveTimer()->isActive());
        QVERIFY(!document->autoSaveTimer()->isSingleShot());
        QTimer *first = document->autoSaveTimer();
        TestEnvironment::setDefault("autoSaveCharsInterval", 77);
        QVERIFY(document->autoSaveTimer());
        Q_UNUSED(first);
        TestEnvironment::setDefault("autoSaveTimeInterval", 0);
        QVERIFY(!document->autoSaveTimer());
        TestEnvironment::setDefault("autoSaveTimeInterval", 5);
        document->close();
        QVERIFY(!document->autoSaveTimer());
        // A closed document no longer follows the defaults: a new interval must not bring its
        // timer back.
        TestEnvironment::setDefault("autoSaveTimeInterval", 7);
        QVERIFY(!document->autoSaveTimer());
        TestEnvironment::setDefault("autoSaveTimeInterval", 0);
    }

    void autoSaveSavesTitledProjectsOnly()
    {
        auto untitled = std::make_shared<QLRYprojectDocument>();
        untitled->autoSave();
        // autoSave queues its work, so the event queue must be drained before the result can be
        // judged.
        QCoreApplication::processEvents();
        QVERIFY(untitled->isUntitled());

        auto titled = std::make_shared<QLRYprojectDocument>();
        const QString path = m_env->path("auto.quilloryproj");
        QVERIFY(titled->saveAs(path));
        // saveAs has just written the file; removing it makes any file found later the work of
        // autoSave.
        QFile::remove(path);
        titled->autoSave();
        QVERIFY(!QFile::exists(path)); // queued, not inside the call
        QCoreApplication::processEvents();
        QVERIFY(QFile::exists(path));
    }

    void currentDocumentReachesTheModel()
    {
        QLRYdocumentController controller;
        auto opened = controller.openUntitledDocumentOfType(QLRYprojectDocument::projectType, false);
        QVERIFY(opened);
        controller.setCurrentDocument(*opened);
        // The model sees the document through its services interface, hence the cast: with several
        // base classes, the address of that part may differ from the document's own.
        QCOMPARE(QLRYcurrentDocument::get(), dynamic_cast<QLRYdocumentServices *>(opened->get()));
        controller.closeDocument(opened->get());
        QVERIFY(!controller.currentDocument());
        QVERIFY(!QLRYcurrentDocument::get());
    }

    void closingReleasesTheItems()
    {
        // Weak pointers watch without keeping alive. The inner scope has to end before the check,
        // because the project object gives up its own hold on the items only then; anything still
        // alive after that is held by a leftover reference.
        std::weak_ptr<QLRYscene> weakScene;
        std::weak_ptr<QLRYchapter> weakChapter;
        {
            RichProject project;
            weakScene = project.scene;
            weakChapter = project.chapter;
            project.document->close();
            QCOMPARE(project.document->countOfCustomObjects(), 0);
        }
        QVERIFY(weakScene.expired());
        QVERIFY(weakChapter.expired());
    }

private:
    // Lives from initTestCase to cleanupTestCase, so a default set in one test is still in force
    // for the next.
    std::unique_ptr<TestEnvironment> m_env;
};

// A core application is enough, as the windows are fakes. The moc include follows because the
// Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(TestProjectDocument)
#include "tst_projectdocument.moc"
