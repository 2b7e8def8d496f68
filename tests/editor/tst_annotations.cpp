// Annotations in a shown chapter editor, used as a writer does: selections made with the
// keyboard in the focused pane, the commands by their shortcuts, clicks on the text.

#include "annotationtestwindow.h"

#include "controls/qlryclickableurlfield.h"

#include "model/defaults/qlrydefaults.h"
#include "model/items/notesdata.h"

#include "platform/programmingerror.h"
#include "platform/userdefaults.h"

#include <QLineEdit>
#include <QTemporaryDir>
#include <QTextEdit>

using namespace qlry;
using annotationtest::EditorWindow;
using annotationtest::makeChapter;
namespace AC = QLRYannotationCommands;

namespace {

// No annotation gives an empty name, so a comparison with the expected name fails with a message
// instead of crashing on a null pointer.
QString annotationName(const std::shared_ptr<QLRYannotation> &annotation)
{
    return annotation ? annotation->name().toString() : QString();
}

// Unlike annotationName(), this needs an annotation that exists; only its notes may be missing.
QString notesText(const std::shared_ptr<QLRYannotation> &annotation)
{
    const auto notes = QLRYnotesAttributedString(annotation->notes());
    return notes ? notes->string() : QString();
}

// Whether the pane shows the character at the index as a marked link.
bool shownMarked(const TextStorageMirror &mirror, int index)
{
    QTextCursor c(mirror.document());
    // QTextCursor::charFormat() answers the format of the character before the cursor, so the
    // cursor goes one place further: for index 7 it stands at 8.
    c.setPosition(index + 1);
    const QTextCharFormat f = c.charFormat();
    // Both signs are required, since text may be underlined or blue for reasons of its own. The
    // format is read from the pane's document and not from the chapter's stored attributes, as
    // hiding the marks changes only the former.
    return f.fontUnderline() && f.foreground().color() == QColor(Qt::blue);
}

} // namespace

// The tests drive a window through keys, shortcuts and clicks, then check the same change in
// several places: the chapter's text, its annotation list, the drawer, the bookmarks pop-up and
// the undo manager. The user defaults are shared by the tests, so a test that depends on one sets
// it before it makes its window.
class TestAnnotations : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs the slots in the order declared here, with init() and cleanup() around each
    // test and each data row.
    void initTestCase();
    void init();
    void cleanup();
    void annotateNamesAfterTheStart_data();
    void annotateNamesAfterTheStart();
    void whiteSpaceOnlyDoesNothing_data();
    void whiteSpaceOnlyDoesNothing();
    void undoAndRedoOfAnnotate();
    void removeAndItsUndo_data();
    void removeAndItsUndo();
    void commandsFollowTheSelection();
    void annotateWithoutAnObjectRaises();
    void hiddenMarksAndClicks();
    void clicksOpenOnlyWebAndMailLinks_data();
    void clicksOpenOnlyWebAndMailLinks();
    void bookmarksSortedAndJumpedTo_data();
    void bookmarksSortedAndJumpedTo();
    void drawerEditsAreUndoable();
    void drawerOnTheChosenEdge_data();
    void drawerOnTheChosenEdge();
    void undoAfterTheEditorClosed();

private:
    QTemporaryDir m_dir;
    // The addresses that clicks asked to open, in order. Emptied before each test, so a count or
    // comparison sees that test's clicks alone.
    QList<QUrl> m_opened;
    Document *m_document = nullptr;
};

void TestAnnotations::initTestCase()
{
    UserDefaults::setStandardPath(m_dir.path() + QStringLiteral("/defaults.json"));
    QLRYdefaults::initialize();
    // Replaces what opens links for the whole run: an address is recorded and reported as opened,
    // and no browser or mail program starts. The function captures this, so it may be called only
    // while the test object lives.
    QLRYclickableURLField::setUrlOpener([this](const QUrl &url) {
        m_opened.append(url);
        return true;
    });
}

void TestAnnotations::init()
{
    m_opened.clear();
    m_document = new Document;
}

void TestAnnotations::cleanup()
{
    delete m_document;
    m_document = nullptr;
}

void TestAnnotations::annotateNamesAfterTheStart_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("name");

    // The text has 46 characters. The first row selects 40 and expects 32, the longest name; the
    // second selects 31, one below that limit, and expects them unshortened. The first 32 end in
    // the space after "night;", which the name keeps.
    const QString forty = QStringLiteral("It was a dark and stormy night; the rain fell.");
    QTest::newRow("40 characters: the first 32") << forty << 0 << 40 << forty.left(32);
    QTest::newRow("31 characters: all of them") << forty << 3 << 31 << forty.mid(3, 31);
    // The selection 3 to 11 takes in two spaces, a line break, a space, "Then" and a space. The
    // name must keep them untrimmed.
    QTest::newRow("white space kept as it stands") << QStringLiteral("Go.  \n Then on") << 3 << 9
                                                   << QStringLiteral("  \n Then ");
}

void TestAnnotations::annotateNamesAfterTheStart()
{
    QFETCH(QString, text);
    QFETCH(int, start);
    QFETCH(int, length);
    QFETCH(QString, name);

    EditorWindow w(makeChapter(QStringLiteral("One"), AttributedString(text)), m_document);
    w.selectWithKeys(start, length);
    QVERIFY(w.enabled(AC::LinkSelection));
    w.press(AC::LinkSelection);

    const auto annotation = w.annotationAt(start);
    QVERIFY(annotation);
    QCOMPARE(annotationName(annotation), name);
    TextRange run;
    // The run tells how far the link reaches: exactly the selection, even where the name was cut
    // to 32 characters.
    w.chapter->text()->storedAttributeAtIndex(TextAttribute::Link, start, &run);
    QCOMPARE(run, (TextRange{start, length}));
    QCOMPARE(w.chapter->countOfAnnotations(), 1);
    // Identity, not equality: the list and the link in the text must hold the same object, or an
    // edit through one would be missed by the other.
    QVERIFY(w.chapter->objectInAnnotationsAtIndex(0).isIdenticalTo(Value(annotation)));
    // The drawer shows it and the writer types the note at once.
    QVERIFY(w.drawer->isOpen());
    QCOMPARE(w.drawer->annotation(), annotation);
    QCOMPARE(QApplication::focusWidget(), w.drawer->annotationTextView());
    // The keys go to whatever has the focus, with no click before, so this also proves that the
    // command alone leaves the writer in the note.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Rewrite"));
    QCOMPARE(notesText(annotation), QStringLiteral("Rewrite"));
    QCOMPARE(w.bookmarks->count(), 1);
    // The pop-up shows the name on one line: "  \n Then " appears as "Then", while the
    // annotation's own name keeps its white space.
    QCOMPARE(w.bookmarks->itemText(0), name.simplified());
}

void TestAnnotations::whiteSpaceOnlyDoesNothing_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");

    // Each range covers just the white space between the two words: 5 spaces, 3 breaks, or a tab,
    // space, break and tab.
    QTest::newRow("spaces") << QStringLiteral("one     two") << 3 << 5;
    QTest::newRow("line breaks") << QStringLiteral("one\n\n\ntwo") << 3 << 3;
    QTest::newRow("tabs, spaces and breaks") << QStringLiteral("one\t \n\ttwo") << 3 << 4;
}

void TestAnnotations::whiteSpaceOnlyDoesNothing()
{
    QFETCH(QString, text);
    QFETCH(int, start);
    QFETCH(int, length);

    EditorWindow w(makeChapter(QStringLiteral("One"), AttributedString(text)), m_document);
    // Taken before the command, so that the whole text can be compared afterwards, attributes
    // included.
    const AttributedString before = w.chapter->text()->attributedString();
    w.selectWithKeys(start, length);
    w.press(AC::LinkSelection);
    QCOMPARE(w.chapter->text()->attributedString(), before);
    QCOMPARE(w.chapter->countOfAnnotations(), 0);
    // Leaving the text alone is not enough: an empty undo step would make the writer press Undo
    // for nothing.
    QVERIFY(!m_document->undoManager()->canUndo());
    QVERIFY(!w.drawer->isOpen());
}

void TestAnnotations::undoAndRedoOfAnnotate()
{
    EditorWindow w(makeChapter(QStringLiteral("One"), AttributedString(QStringLiteral("The lighthouse keeper slept."))),
                   m_document);
    w.selectWithKeys(4, 10);
    w.press(AC::LinkSelection);
    const auto annotation = w.annotationAt(4);
    QVERIFY(annotation);
    QCOMPARE(m_document->undoManager()->undoMenuItemTitle(), QStringLiteral("Undo Insert Annotation"));
    // The document counts as edited after the command and, further down, as unedited after its
    // undo. Undo must therefore lead back to the starting state and not count as one more change.
    QVERIFY(m_document->isDocumentEdited());

    w.pressUndo();
    QVERIFY(w.chapter->text()->storedAttributeAtIndex(TextAttribute::Link, 4).isNothing());
    QCOMPARE(w.chapter->countOfAnnotations(), 0);
    // The drawer must let go of the annotation too, or the writer could go on typing into a note
    // that no passage refers to.
    QVERIFY(!w.drawer->annotation());
    QCOMPARE(m_document->undoManager()->redoMenuItemTitle(), QStringLiteral("Redo Insert Annotation"));
    QVERIFY(!m_document->isDocumentEdited());

    w.pressUndo(true);
    // Redo puts the first object back instead of making a new one, so a note typed into it would
    // not be lost.
    QCOMPARE(w.annotationAt(4), annotation);
    TextRange run;
    w.chapter->text()->storedAttributeAtIndex(TextAttribute::Link, 4, &run);
    QCOMPARE(run, (TextRange{4, 10}));
    QCOMPARE(w.chapter->countOfAnnotations(), 1);
    QVERIFY(w.chapter->objectInAnnotationsAtIndex(0).isIdenticalTo(Value(annotation)));

    // And back once more: redo registered its own undo.
    w.pressUndo();
    QCOMPARE(w.chapter->countOfAnnotations(), 0);
    QVERIFY(!w.annotationAt(4));
}

void TestAnnotations::removeAndItsUndo_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("listAfterRemove");

    // listAfterRemove is the length of the annotation list after the command. With the whole
    // passage gone nothing refers to the annotation, so it leaves the list.
    QTest::newRow("the whole passage") << 4 << 10 << 0;
    // Part of the passage: the rest keeps the annotation, which stays in the list.
    QTest::newRow("part of the passage") << 4 << 5 << 1;
}

void TestAnnotations::removeAndItsUndo()
{
    QFETCH(int, start);
    QFETCH(int, length);
    QFETCH(int, listAfterRemove);

    EditorWindow w(makeChapter(QStringLiteral("One"), AttributedString(QStringLiteral("The lighthouse keeper slept."))),
                   m_document);
    w.selectWithKeys(4, 10);
    w.press(AC::LinkSelection);
    const auto annotation = w.annotationAt(4);
    const AttributedString annotated = w.chapter->text()->attributedString();

    w.selectWithKeys(start, length);
    // On an annotated selection the two commands exclude each other: removing is offered and
    // annotating is not.
    QVERIFY(w.enabled(AC::RemoveAnnotation));
    QVERIFY(!w.enabled(AC::LinkSelection));
    w.press(AC::RemoveAnnotation);
    // Checked letter by letter, since a look at the first alone would miss a link left on the rest
    // of the range.
    for (int i = start; i < start + length; ++i)
        QVERIFY(!w.annotationAt(i));
    QCOMPARE(w.chapter->countOfAnnotations(), listAfterRemove);
    QCOMPARE(m_document->undoManager()->undoMenuItemTitle(), QStringLiteral("Undo Insert Annotation"));

    w.pressUndo();
    // A single undo restores text and attributes as they were. For the partial row this means the
    // link again runs over the 10 letters without a break at 9.
    QCOMPARE(w.chapter->text()->attributedString(), annotated);
    QCOMPARE(w.chapter->countOfAnnotations(), 1);
    QVERIFY(w.chapter->objectInAnnotationsAtIndex(0).isIdenticalTo(Value(annotation)));
    w.pressUndo(true);
    QCOMPARE(w.chapter->countOfAnnotations(), listAfterRemove);
    QVERIFY(!w.annotationAt(start));
}

void TestAnnotations::commandsFollowTheSelection()
{
    EditorWindow w(makeChapter(QStringLiteral("One"), AttributedString(QStringLiteral("abc def ghi"))), m_document);
    QAction *annotate = w.action(AC::LinkSelection);
    QAction *remove = w.action(AC::RemoveAnnotation);
    // A length of 0 is a bare caret. Neither command has anything to act on.
    w.selectWithKeys(4, 0);
    QVERIFY(!annotate->isEnabled());
    QVERIFY(!remove->isEnabled());
    w.selectWithKeys(4, 3);
    QVERIFY(annotate->isEnabled());
    QVERIFY(!remove->isEnabled());
    w.press(AC::LinkSelection);
    // The same word is selected again, because annotating moved the focus to the drawer's note.
    // What was offered for it before is now reversed.
    w.selectWithKeys(4, 3);
    QVERIFY(!annotate->isEnabled());
    QVERIFY(remove->isEnabled());
    // The marks' and the drawer's items say what they will do.
    QCOMPARE(CommandRouter::instance().validate(AC::ToggleAnnotations).title, QStringLiteral("Hide Annotation Marks"));
    // The drawer is open because annotating opened it, so the item offers to hide it; after the
    // toggle it offers the opposite.
    QCOMPARE(CommandRouter::instance().validate(AC::ToggleDrawer).title, QStringLiteral("Hide Notes Drawer"));
    w.press(AC::ToggleDrawer);
    QVERIFY(!w.drawer->isOpen());
    QCOMPARE(CommandRouter::instance().validate(AC::ToggleDrawer).title, QStringLiteral("Show Notes Drawer"));
}

void TestAnnotations::annotateWithoutAnObjectRaises()
{
    EditorWindow w(makeChapter(QStringLiteral("One"), AttributedString(QStringLiteral("abc def"))), m_document);
    const AttributedString before = w.chapter->text()->attributedString();
    try {
        // Called on the controller itself, as the menu command makes its own annotation and cannot
        // pass a null one.
        w.controller->annotateRangeWithObject(TextRange{0, 3}, nullptr);
        // Reached only if nothing was thrown. The check after the catch then makes sure that the
        // exception came before any change to the text.
        QFAIL("no exception");
    } catch (const ProgrammingError &error) {
        QCOMPARE(error.name(), ProgrammingError::InvalidArgument);
        QCOMPARE(error.reason(), QStringLiteral("annotateRangeWithObject: annotation object cannot be nil"));
    }
    QCOMPARE(w.chapter->text()->attributedString(), before);
}

void TestAnnotations::hiddenMarksAndClicks()
{
    AttributedString text(QStringLiteral("Storm over the harbour. Read more online today."));
    // The web link lies on "Read more", 24 to 32, and the annotation made below on "over", 6 to 9.
    // The checks use 7 and 8 for the annotation, 26 and 27 for the link, and 2 for text with
    // neither.
    text.addAttribute(TextAttribute::Link, Value(QUrl(QStringLiteral("https://example.org/storms"))), TextRange{24, 9});
    EditorWindow w(makeChapter(QStringLiteral("One"), text), m_document, true);
    w.selectWithKeys(6, 4);
    w.press(AC::LinkSelection);
    const auto annotation = w.annotationAt(6);
    QVERIFY(annotation);
    // Annotating opened the drawer. It is closed so that the click below can be seen to open it.
    w.press(AC::ToggleDrawer);
    QVERIFY(!w.drawer->isOpen());
    QVERIFY(shownMarked(w.mirror, 7));
    QVERIFY(shownMarked(w.secondMirror, 7));
    QVERIFY(shownMarked(w.mirror, 26));
    QVERIFY(!shownMarked(w.mirror, 2));

    // Shown marks: a click on the annotated word shows it, in either pane.
    EditorWindow::clickCharacter(w.second, 7);
    QVERIFY(w.drawer->isOpen());
    QCOMPARE(w.drawer->annotation(), annotation);
    QVERIFY(m_opened.isEmpty());
    w.press(AC::ToggleDrawer);
    // Emptied as well as closed, so that the later check for no annotation would notice a click on
    // hidden text that still set one.
    w.drawer->setAnnotation(nullptr);

    // Hidden marks: the annotated text looks like the rest in both panes, and a click on it
    // neither opens the drawer nor follows anything; a web link is still followed.
    w.view->setFocus();
    w.press(AC::ToggleAnnotations);
    QVERIFY(!w.controller->annotationsAreVisible());
    QCOMPARE(CommandRouter::instance().validate(AC::ToggleAnnotations).title, QStringLiteral("Show Annotation Marks"));
    QVERIFY(!shownMarked(w.mirror, 7));
    QVERIFY(!shownMarked(w.secondMirror, 7));
    // Hiding takes the marks off web links as well, although they can still be clicked.
    QVERIFY(!shownMarked(w.mirror, 26));
    // Both panes are clicked, since hiding must hold for each of them and not just for the one
    // with the focus.
    EditorWindow::clickCharacter(w.view, 7);
    EditorWindow::clickCharacter(w.second, 8);
    QVERIFY(!w.drawer->isOpen());
    QVERIFY(!w.drawer->annotation());
    QVERIFY(m_opened.isEmpty());
    EditorWindow::clickCharacter(w.view, 27);
    // The whole list is compared: the address was opened once, and the clicks before it added
    // nothing.
    QCOMPARE(m_opened, QList<QUrl>{QUrl(QStringLiteral("https://example.org/storms"))});

    // Text typed into a passage while marks are hidden stays unmarked; shown again, it is marked.
    w.selectWithKeys(8, 0);
    QTest::keyClicks(w.view, QStringLiteral("x"));
    QVERIFY(!shownMarked(w.mirror, 8));
    w.press(AC::ToggleAnnotations);
    QVERIFY(shownMarked(w.mirror, 8));
    QVERIFY(shownMarked(w.secondMirror, 8));
}

void TestAnnotations::clicksOpenOnlyWebAndMailLinks_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("opened");

    // Only http, https and mailto are followed. The other rows stand for addresses that would open
    // a local file, run a script or start another program.
    QTest::newRow("https") << QStringLiteral("https://example.org/") << true;
    QTest::newRow("http") << QStringLiteral("http://example.org/") << true;
    QTest::newRow("mailto") << QStringLiteral("mailto:editor@example.org") << true;
    QTest::newRow("file") << QStringLiteral("file:///etc/passwd") << false;
    QTest::newRow("javascript") << QStringLiteral("javascript:alert(1)") << false;
    QTest::newRow("a program's scheme") << QStringLiteral("ssh://example.org") << false;
}

void TestAnnotations::clicksOpenOnlyWebAndMailLinks()
{
    QFETCH(QString, address);
    QFETCH(bool, opened);

    // Links come from project files and pastes: a string value is an address too.
    AttributedString text(QStringLiteral("Open the link here."));
    // The same address is stored in both forms, as a QUrl on "Open" (0 to 3) and as a string on
    // "link" (9 to 12), so that neither form gets round the check of the scheme.
    text.addAttribute(TextAttribute::Link, Value(QUrl(address)), TextRange{0, 4});
    text.addAttribute(TextAttribute::Link, Value(address), TextRange{9, 4});
    EditorWindow w(makeChapter(QStringLiteral("One"), text), m_document);
    EditorWindow::clickCharacter(w.view, 1);
    EditorWindow::clickCharacter(w.view, 10);
    // One opening for each of the two clicks, or none at all.
    QCOMPARE(m_opened.size(), opened ? 2 : 0);
    // A link to an address is not an annotation, so clicking it leaves the drawer shut.
    QVERIFY(!w.drawer->isOpen());
}

void TestAnnotations::bookmarksSortedAndJumpedTo_data()
{
    QTest::addColumn<bool>("sorted");
    QTest::addColumn<QStringList>("names");

    QTest::newRow("sorted by name, case ignored") << true << QStringList{"Alpha", "beta", "gamma"};
    // The list's own order: each new annotation goes first.
    QTest::newRow("in list order") << false << QStringList{"Alpha", "gamma", "beta"};
}

void TestAnnotations::bookmarksSortedAndJumpedTo()
{
    QFETCH(bool, sorted);
    QFETCH(QStringList, names);

    UserDefaultsController::shared()->values()->setValueForKey(Value(sorted), QStringLiteral("sortBookmarks"));
    EditorWindow w(makeChapter(QStringLiteral("One"), AttributedString(QStringLiteral("beta gamma Alpha"))), m_document);
    // The ranges are the three words of the text. Alpha, at 11, comes last and so is the
    // annotation still shown in the drawer, the one renamed below.
    for (const auto &[start, length] : {std::pair{0, 4}, std::pair{5, 5}, std::pair{11, 5}}) {
        w.selectWithKeys(start, length);
        w.press(AC::LinkSelection);
    }
    QStringList shown;
    for (int i = 0; i < w.bookmarks->count(); ++i)
        shown << w.bookmarks->itemText(i);
    QCOMPARE(shown, names);

    // Renaming in the drawer re-sorts the pop-up.
    w.drawer->nameField()->setFocus();
    // With the old name selected, typing replaces it instead of adding to it.
    w.drawer->nameField()->selectAll();
    QTest::keyClicks(w.drawer->nameField(), QStringLiteral("zeta"));
    QCoreApplication::processEvents();
    // When sorted, "zeta" moves from the front to the end, behind beta and gamma. In list order a
    // new name moves nothing: zeta, gamma, beta, with beta still last.
    QCOMPARE(w.bookmarks->itemText(w.bookmarks->count() - 1), sorted ? QStringLiteral("zeta") : names.last());
    QCOMPARE(annotationName(w.annotationAt(11)), QStringLiteral("zeta"));

    // Choosing with the keyboard jumps to the passage and shows it.
    w.drawer->closeDrawer();
    w.selectWithKeys(0, 0);
    w.bookmarks->setFocus();
    // Home goes to the first entry and Down to the second, index 1, which is the one asked for
    // next.
    QTest::keyClick(w.bookmarks, Qt::Key_Home);
    QTest::keyClick(w.bookmarks, Qt::Key_Down);
    const auto chosen = w.bookmarks->annotationAt(1).as<QLRYannotation>();
    QVERIFY(chosen);
    QVERIFY(w.drawer->isOpen());
    QCOMPARE(w.drawer->annotation(), chosen);
    const int position = w.view->textCursor().position();
    QVERIFY(!w.view->textCursor().hasSelection());
    // The caret must stand right at the start of the passage: the character after it has the
    // annotation and the one before it has not. At position 0 there is none before, so that test
    // is skipped.
    QCOMPARE(w.annotationAt(position), chosen);
    QVERIFY(position == 0 || w.annotationAt(position - 1) != chosen);
}

void TestAnnotations::drawerEditsAreUndoable()
{
    EditorWindow w(makeChapter(QStringLiteral("One"), AttributedString(QStringLiteral("The harbour at dawn"))), m_document);
    w.selectWithKeys(4, 7);
    w.press(AC::LinkSelection);
    const auto annotation = w.annotationAt(4);
    // The keys land in the note, which has the focus after annotating; the chapter's text is not
    // touched.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Check the tides"));
    QCoreApplication::processEvents();
    QCOMPARE(notesText(annotation), QStringLiteral("Check the tides"));
    QCOMPARE(m_document->undoManager()->undoMenuItemTitle(), QStringLiteral("Undo Edit"));

    // One visit of the note is one step; the annotation stays.
    w.pressUndo();
    // One undo empties the note of its 15 characters, not just of the last one. The step below it
    // on the stack is the annotation itself, still in place.
    QCOMPARE(notesText(annotation), QString());
    QCOMPARE(w.chapter->countOfAnnotations(), 1);
    QCOMPARE(m_document->undoManager()->undoMenuItemTitle(), QStringLiteral("Undo Insert Annotation"));
    w.pressUndo(true);
    QCOMPARE(notesText(annotation), QStringLiteral("Check the tides"));
    // The view must follow the model: after redo the open drawer shows the note again without
    // being reloaded by hand.
    QCOMPARE(w.drawer->annotationTextView()->toPlainText(), QStringLiteral("Check the tides"));
}

void TestAnnotations::drawerOnTheChosenEdge_data()
{
    QTest::addColumn<QString>("edge");
    QTest::addColumn<int>("area");

    // The areas are stored as int to match the column's type, and the dock area is converted in
    // the same way for the comparison.
    QTest::newRow("Right") << QStringLiteral("Right") << int(Qt::RightDockWidgetArea);
    QTest::newRow("Bottom") << QStringLiteral("Bottom") << int(Qt::BottomDockWidgetArea);
    QTest::newRow("Top") << QStringLiteral("Top") << int(Qt::TopDockWidgetArea);
    QTest::newRow("Left") << QStringLiteral("Left") << int(Qt::LeftDockWidgetArea);
    // A value that names no edge falls back to the left.
    QTest::newRow("anything else") << QStringLiteral("Sideways") << int(Qt::LeftDockWidgetArea);
}

void TestAnnotations::drawerOnTheChosenEdge()
{
    QFETCH(QString, edge);
    QFETCH(int, area);

    // Set before the window is made, so that the drawer is placed by this value.
    UserDefaultsController::shared()->values()->setValueForKey(Value(edge), QStringLiteral("editorDrawerEdge"));
    EditorWindow w(makeChapter(QStringLiteral("One"), AttributedString(QStringLiteral("abc"))), m_document);
    w.press(AC::ToggleDrawer);
    QVERIFY(w.drawer->isOpen());
    QCOMPARE(int(w.window.dockWidgetArea(w.drawer)), area);
    // The defaults are shared with the tests that follow, so the left edge is put back.
    UserDefaultsController::shared()->values()->setValueForKey(Value(QStringLiteral("Left")), QStringLiteral("editorDrawerEdge"));
}

void TestAnnotations::undoAfterTheEditorClosed()
{
    // Held outside the block, so that the chapter outlives the window and can be examined after it
    // has closed.
    const auto chapter = makeChapter(QStringLiteral("One"), AttributedString(QStringLiteral("The harbour at dawn")));
    {
        // The window and its controller end with this block, while their undo step stays in the
        // document's undo manager. The step must therefore work on the chapter without needing the
        // closed editor.
        EditorWindow w(chapter, m_document);
        w.selectWithKeys(4, 7);
        w.press(AC::LinkSelection);
    }
    QCOMPARE(chapter->countOfAnnotations(), 1);
    // Called directly, because the window whose shortcuts would do it is gone.
    m_document->undoManager()->undo();
    QCOMPARE(chapter->countOfAnnotations(), 0);
    // Redo has to work without the editor too, which means that the undo registered its own
    // reverse on the chapter.
    m_document->undoManager()->redo();
    QCOMPARE(chapter->countOfAnnotations(), 1);
}

// Supplies main() with the application object that the widgets need and runs the slots of the
// class.
QTEST_MAIN(TestAnnotations)
#include "tst_annotations.moc"
