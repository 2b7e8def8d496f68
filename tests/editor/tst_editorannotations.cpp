// Annotations in the chapter editor window itself: its panes, menu items, shortcuts, toolbar
// items and drawer, as the application installs them; copying annotated text from one chapter's
// window into another's.

#include "editortestsupport.h"

#include "editor/annotations/qlryannotationcommands.h"
#include "editor/annotations/qlryannotationcontroller.h"
#include "editor/annotations/qlryannotationdrawer.h"
#include "editor/annotations/qlryannotationsinstaller.h"
#include "editor/annotations/qlrybookmarkspopup.h"
#include "editor/qlrychaptertextview.h"
#include "editor/qlryeditchapterwc.h"

#include "controls/commandnames.h"
#include "controls/commandrouter.h"
#include "controls/qlryconfigurabletoolbar.h"

#include "document/qlryprojectdocument.h"

#include "model/defaults/qlrydefaults.h"
#include "model/items/qlryannotation.h"
#include "model/items/qlrychapter.h"
#include "model/items/qlrycustomobjectcontainer.h"
#include "model/text/zwwordcountingtextstorage.h"

#include "platform/undomanager.h"
#include "platform/userdefaults.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

using namespace qlry;
namespace AC = QLRYannotationCommands;

namespace {

using editortest::UndoTarget;

// The project with its chapters, each opened in its editor window.
struct Project
{
    // Comes before undoTarget, which is built from this document's undo manager.
    std::shared_ptr<QLRYprojectDocument> document = std::make_shared<QLRYprojectDocument>();
    UndoTarget undoTarget{document->undoManager()};
    // Keeps the editors alive for the references that open() hands out. When the vector grows it
    // moves the pointers and not the editors, so the first window's reference stays valid after a
    // second is opened.
    std::vector<std::shared_ptr<QLRYeditChapterWC>> editors;

    Project() { CommandRouter::instance().setFallbackTargets({&undoTarget}); }
    // Takes the pointer to undoTarget out of the shared router first, then closes the windows that
    // are still there, and the document after them.
    ~Project()
    {
        CommandRouter::instance().setFallbackTargets({});
        for (const auto &editor : editors)
            if (editor->window())
                editor->window()->close();
        document->close();
    }

    // Adds a chapter at the end of the project and opens it in a window of its own. It can be
    // called again for a second chapter of the same document, and both then share one undo
    // manager.
    QLRYeditChapterWC &open(const QString &name, const QString &text)
    {
        auto chapter = std::make_shared<QLRYchapter>();
        chapter->setValueForKey(Value(name), QStringLiteral("name"));
        chapter->setText(ZWWordCountingTextStorage::make(AttributedString(text)));
        auto chapters = document->containerWithDisplayName(QStringLiteral("Chapters"));
        chapters->insertObjectInObjectsAtIndex(Value(chapter), chapters->countOfObjects());
        // Empties the history of the whole document, so opening a second chapter also forgets the
        // steps made in the first. The paste test relies on it: its one Undo can meet nothing but
        // the paste.
        document->undoManager()->removeAllActions();
        auto editor = QLRYeditChapterWC::editorForChapter(*document, chapter);
        document->addWindowController(editor);
        // Undo and Redo follow the undo manager, as the application's do.
        QObject::connect(document->undoManager(), &UndoManager::changed, editor->window(),
                         [] { CommandRouter::instance().validateAllActions(); });
        editortest::bindCommandShortcuts(*editor->window(), {});
        editor->window()->resize(1000, 600);
        editor->showWindow();
        editors.push_back(editor);
        return *editor;
    }

    // press() sends keys to the application's focus widget, which belongs to the active window.
    // With two windows open the right one has to be active before its pane is given the focus, so
    // this waits for it.
    static void focus(QLRYeditChapterWC &editor, QTextEdit *pane)
    {
        editor.window()->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), editor.window());
        pane->setFocus();
    }
    // Selects as the writer does, with the arrow keys from the start of the text, so the editor
    // sees the same cursor changes. A length of 0 just places the caret. The keys go to the given
    // pane, wherever the focus is.
    static void select(QTextEdit *pane, int start, int length)
    {
        QTest::keyClick(pane, Qt::Key_Home, Qt::ControlModifier);
        for (int i = 0; i < start; ++i)
            QTest::keyClick(pane, Qt::Key_Right);
        for (int i = 0; i < length; ++i)
            QTest::keyClick(pane, Qt::Key_Right, Qt::ShiftModifier);
        QCoreApplication::processEvents();
    }
    // Ctrl+Alt is the default because the annotation shortcuts used here, A, M and I, share it.
    static void press(int key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier | Qt::AltModifier)
    {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), modifiers);
        QCoreApplication::processEvents();
    }
    static void press(QKeySequence::StandardKey key)
    {
        // A standard key may have several shortcuts on a platform; the first is used, so Undo,
        // Redo, Copy and Paste follow the platform the test runs on.
        const QKeyCombination combination = QKeySequence(key)[0];
        press(combination.key(), combination.keyboardModifiers());
    }
};

// An annotation is the value of the Link attribute on the characters it covers. Where there is
// none the result is null, which the tests use to see that Undo has removed it.
std::shared_ptr<QLRYannotation> annotationAt(QLRYeditChapterWC &editor, int index)
{
    return editor.textStorage()->storedAttributeAtIndex(TextAttribute::Link, index).as<QLRYannotation>();
}

} // namespace

class TestEditorAnnotations : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void annotateFromTheMenuAndToolbar();
    void bothPanesOfASplitEditor();
    void copyAndPasteBetweenTwoChapters_data();
    void copyAndPasteBetweenTwoChapters();

private:
    QTemporaryDir m_dir;
};

// One preference file serves all the tests here, so a test that changes a preference has to put it
// back. The annotations are installed before the first window opens, since the windows are
// expected to come with their items.
void TestEditorAnnotations::initTestCase()
{
    UserDefaults::setStandardPath(m_dir.path() + QStringLiteral("/defaults.json"));
    QLRYdefaults::initialize();
    QLRYannotationsInstaller::install();
}

void TestEditorAnnotations::cleanupTestCase()
{
    QLRYannotationsInstaller::uninstall();
}

void TestEditorAnnotations::annotateFromTheMenuAndToolbar()
{
    Project project;
    QLRYeditChapterWC &editor = project.open(QStringLiteral("One"), QStringLiteral("The lighthouse keeper slept."));
    QLRYconfigurableToolBar *bar = editor.toolBar();
    for (const char *id : {"toggleDrawerItem", "annotateItem", "removeAnnotationItem", "bookmarksItem"})
        QVERIFY2(bar->identifiers().contains(QString::fromLatin1(id)), id);
    QVERIFY(bar->actionForIdentifier(QStringLiteral("annotateItem")));
    auto *bookmarks = qobject_cast<QLRYbookmarksPopup *>(bar->widgetForIdentifier(QStringLiteral("bookmarksItem")));
    QVERIFY(bookmarks);
    // The list is extended and set again as a whole; the action can be fetched only after that,
    // once its item is in the bar.
    bar->setIdentifiers(bar->identifiers() << QStringLiteral("hideAnnotationsItem"), false);
    QAction *marksItem = bar->actionForIdentifier(QStringLiteral("hideAnnotationsItem"));
    QVERIFY(marksItem);

    Project::focus(editor, editor.mainTextView());
    // "The " is four characters long and "lighthouse" ten, so the selection is exactly that word,
    // which then becomes the annotation's name.
    Project::select(editor.mainTextView(), 4, 10);
    QVERIFY(bar->actionForIdentifier(QStringLiteral("annotateItem"))->isEnabled());
    Project::press(Qt::Key_A);
    const auto annotation = annotationAt(editor, 4);
    QVERIFY(annotation);
    QCOMPARE(annotation->name().toString(), QStringLiteral("lighthouse"));
    QCOMPARE(editor.representedChapter()->countOfAnnotations(), 1);
    QLRYannotationController *controller = QLRYannotationsInstaller::controllerForEditor(editor);
    QVERIFY(controller->drawer()->isOpen());
    // The writer can type the note at once: annotating has opened the drawer and moved the focus
    // into it. The next shortcut is therefore pressed from the drawer and not from the text.
    QCOMPARE(QApplication::focusWidget(), controller->drawer()->annotationTextView());
    QCOMPARE(bookmarks->count(), 1);
    QCOMPARE(bookmarks->itemText(0), QStringLiteral("lighthouse"));

    // From the drawer the menu's shortcuts still reach the annotations: marks off and on.
    Project::press(Qt::Key_M);
    QVERIFY(!controller->annotationsAreVisible());
    QCOMPARE(marksItem->text(), QStringLiteral("Show Notes"));
    QAction *marksMenuItem = editor.chapterMenu()->findChild<QAction *>(QStringLiteral("toggleAnnotationsMenuItem"));
    QVERIFY(marksMenuItem);
    // The menu is not opened in this test, so its item is validated by hand to bring its title up
    // to date.
    CommandRouter::instance().validateAction(marksMenuItem);
    QCOMPARE(marksMenuItem->text(), QStringLiteral("Show Annotation Marks"));
    Project::press(Qt::Key_M);
    QVERIFY(controller->annotationsAreVisible());

    // The window's Undo takes the annotation away; the drawer closes with the shortcut.
    Project::press(Qt::Key_I);
    QVERIFY(!controller->drawer()->isOpen());
    // Undo is meant for the chapter, so the focus goes back from the drawer to the text first.
    Project::focus(editor, editor.mainTextView());
    Project::press(QKeySequence::Undo);
    QVERIFY(!annotationAt(editor, 4));
    QCOMPARE(editor.representedChapter()->countOfAnnotations(), 0);
    Project::press(QKeySequence::Redo);
    // Redo has to bring back the same annotation object, not a new one with the same name.
    QCOMPARE(annotationAt(editor, 4), annotation);
}

void TestEditorAnnotations::bothPanesOfASplitEditor()
{
    Project project;
    QLRYeditChapterWC &editor = project.open(QStringLiteral("One"), QStringLiteral("The lighthouse keeper slept."));
    editor.split(true);
    QLRYchapterTextView *second = editor.auxTextView();
    QVERIFY(second);
    Project::focus(editor, second);
    // "The lighthouse " is 15 characters long, so this selects "keeper", positions 15 to 20. The
    // clicks at 17 and 18 below fall inside it.
    Project::select(second, 15, 6);
    Project::press(Qt::Key_A);
    QCOMPARE(annotationAt(editor, 15)->name().toString(), QStringLiteral("keeper"));

    // A click on the passage in the main pane shows it; with marks hidden it does not.
    QLRYannotationController *controller = QLRYannotationsInstaller::controllerForEditor(editor);
    // Annotating has opened the drawer. It is closed here so that finding it open after the click
    // can be put down to the click.
    controller->drawer()->closeDrawer();
    auto click = [](QTextEdit *pane, int index) { editortest::clickCharacter(pane, index); };
    click(editor.mainTextView(), 17);
    QVERIFY(controller->drawer()->isOpen());
    controller->drawer()->closeDrawer();
    Project::focus(editor, second);
    // Pressed in the second pane, but the marks are hidden in both: neither of the next two clicks
    // may open the drawer.
    Project::press(Qt::Key_M);
    click(editor.mainTextView(), 17);
    click(second, 18);
    QVERIFY(!controller->drawer()->isOpen());

    // Unsplit: the second pane goes; the main one keeps working.
    editor.unsplit();
    // The pointer to the second pane is not used from here on, because unsplitting has taken that
    // pane away. The new annotation on "The" joins the one made in it, which gives two.
    Project::focus(editor, editor.mainTextView());
    Project::select(editor.mainTextView(), 0, 3);
    Project::press(Qt::Key_A);
    QCOMPARE(editor.representedChapter()->countOfAnnotations(), 2);
}

void TestEditorAnnotations::copyAndPasteBetweenTwoChapters_data()
{
    QTest::addColumn<QString>("quoteHandling");
    QTest::addColumn<QString>("copied");
    QTest::addColumn<QString>("pasted");

    QTest::newRow("Plain") << QStringLiteral("Plain") << QStringLiteral("the \"lighthouse\" keeper")
                           << QStringLiteral("the \"lighthouse\" keeper");
    // Pasted straight quotes turn typographic, as typed ones do, and the annotation stays.
    QTest::newRow("Fancy") << QStringLiteral("Fancy") << QStringLiteral("the \"lighthouse\" keeper")
                           << QStringLiteral("the “lighthouse” keeper");
}

void TestEditorAnnotations::copyAndPasteBetweenTwoChapters()
{
    QFETCH(QString, quoteHandling);
    QFETCH(QString, copied);
    QFETCH(QString, pasted);

    // Straight quotes are set while the source chapter is made and copied, so both rows put the
    // same text on the clipboard; the row's own setting comes in before the paste.
    UserDefaultsController::shared()->values()->setValueForKey(Value(QStringLiteral("Plain")), QStringLiteral("quoteHandling"));
    Project project;
    QLRYeditChapterWC &from = project.open(QStringLiteral("One"), QStringLiteral("At night ") + copied + QStringLiteral(" slept."));
    Project::focus(from, from.mainTextView());
    // "At night " is nine characters long and "the " four more, so the selection starts at 13 with
    // the opening quote. Its 12 characters are the ten of the word and the two quotes.
    Project::select(from.mainTextView(), 13, 12);
    Project::press(Qt::Key_A);
    const auto original = annotationAt(from, 14);
    QVERIFY(original);
    Project::focus(from, from.mainTextView());
    Project::select(from.mainTextView(), 9, int(copied.size()));
    Project::press(QKeySequence::Copy);
    QCOMPARE(QGuiApplication::clipboard()->text(), copied);

    UserDefaultsController::shared()->values()->setValueForKey(Value(quoteHandling), QStringLiteral("quoteHandling"));
    QLRYeditChapterWC &into = project.open(QStringLiteral("Two"), QStringLiteral("Dawn. "));
    Project::focus(into, into.mainTextView());
    // Places the caret after the six characters of "Dawn. " without selecting anything, so the
    // paste replaces nothing.
    Project::select(into.mainTextView(), 6, 0);
    Project::press(QKeySequence::Paste);

    QCOMPARE(into.textStorage()->string(), QStringLiteral("Dawn. ") + pasted);
    const auto chapter = into.representedChapter();
    QCOMPARE(chapter->countOfAnnotations(), 1);
    const auto annotation = chapter->objectInAnnotationsAtIndex(0).as<QLRYannotation>();
    // The second chapter gets an annotation of its own with the same name. Sharing one object
    // would make an edit in one chapter show up in the other.
    QVERIFY(annotation && annotation != original);
    QCOMPARE(annotation->name().toString(), original->name().toString());
    TextRange run;
    // The pasted text starts at 6 and "the " takes four, so the annotation runs from 10 for 12
    // characters. Turning a straight quote into a curly one keeps it one character, so the range
    // is the same in both rows.
    QCOMPARE(into.textStorage()->storedAttributeAtIndex(TextAttribute::Link, 11, &run).as<QLRYannotation>(), annotation);
    QCOMPARE(run, (TextRange{10, 12}));
    auto *bookmarks = qobject_cast<QLRYbookmarksPopup *>(into.toolBar()->widgetForIdentifier(QStringLiteral("bookmarksItem")));
    // Polled, because the popup may fill only after the event loop has run.
    QTRY_COMPARE(bookmarks->count(), 1);

    // One step takes back the text, its annotation and, in the Fancy row, the changed quotes as
    // well.
    Project::press(QKeySequence::Undo);
    QCOMPARE(into.textStorage()->string(), QStringLiteral("Dawn. "));
    QCOMPARE(chapter->countOfAnnotations(), 0);
    UserDefaultsController::shared()->values()->setValueForKey(Value(QStringLiteral("Plain")), QStringLiteral("quoteHandling"));
}

// Runs the class with an application object, which windows, focus and clipboard need.
QTEST_MAIN(TestEditorAnnotations)
#include "tst_editorannotations.moc"
