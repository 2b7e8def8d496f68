// The annotated-text clipboard between shown chapter editors: copied with the keyboard from one
// chapter's pane and pasted into another's, into the same chapter, and into plain text.

#include "annotationtestwindow.h"

#include "editor/annotations/qlryannotatedtextpasteboard.h"

#include "model/defaults/qlrydefaults.h"
#include "model/items/notesdata.h"

#include "platform/archive/keyedarchiver.h"
#include "platform/log.h"
#include "platform/userdefaults.h"

#include <QClipboard>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTemporaryDir>

using namespace qlry;
using annotationtest::EditorWindow;
using annotationtest::makeChapter;
namespace AC = QLRYannotationCommands;

namespace {

// The annotation is dereferenced unchecked, so callers must pass one that exists. An annotation
// without notes gives a null QString, which compares equal to an empty one.
QString notesText(const std::shared_ptr<QLRYannotation> &annotation)
{
    const auto notes = QLRYnotesAttributedString(annotation->notes());
    return notes ? notes->string() : QString();
}

// The const_cast lets the tests read the list of a chapter they hold as const. The index must be
// below countOfAnnotations(), so the tests compare the count first.
std::shared_ptr<QLRYannotation> listed(const QLRYchapter &chapter, int index)
{
    return const_cast<QLRYchapter &>(chapter).objectInAnnotationsAtIndex(index).as<QLRYannotation>();
}

void pressOn(QWidget *widget, QKeySequence::StandardKey key)
{
    // The standard key gives the platform's first binding for the action, and [0] takes its first
    // key combination, so the test presses what a writer on that platform would press.
    const QKeyCombination combination = QKeySequence(key)[0];
    QTest::keyClick(widget, combination.key(), combination.keyboardModifiers());
    QCoreApplication::processEvents();
}

} // namespace

// The tests here work on state that outlives a single window: the document's undo manager and the
// application's clipboard. The windows are locals of each test, so they are gone before cleanup()
// deletes the document.
class TestAnnotatedTextClipboard : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls initTestCase() once before the tests, and init() and cleanup() around each
    // test and each data row. A slot ending in _data fills the rows of the test whose name it
    // extends.
    void initTestCase();
    void init();
    void cleanup();
    void pasteIntoAnotherChapterMakesNewAnnotations();
    void pasteTwiceInOneChapter();
    void plainTargetsGetTheCharacters();
    void unreadableDataPastesTheCharacters_data();
    void unreadableDataPastesTheCharacters();
    void foreignLinkValuesAreLeftOut();

private:
    // Annotates "lighthouse" (4, 10) of the window's chapter and types its note.
    static std::shared_ptr<QLRYannotation> annotateLighthouse(EditorWindow &w)
    {
        // The chapter must begin "The lighthouse", or the range covers other words. The order
        // matters: the command acts on the selection, then leaves the focus in the drawer's note,
        // which is where the typed keys go.
        w.selectWithKeys(4, 10);
        w.press(AC::LinkSelection);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Paint it red"));
        QCoreApplication::processEvents();
        return w.annotationAt(4);
    }

    QTemporaryDir m_dir;
    // Owned by the fixture: made in init(), deleted in cleanup(), and handed to each window as a
    // plain pointer.
    Document *m_document = nullptr;
};

void TestAnnotatedTextClipboard::initTestCase()
{
    // The path is set before the defaults are initialized, so that the test works on a file in its
    // temporary directory and not on the user's own settings.
    UserDefaults::setStandardPath(m_dir.path() + QStringLiteral("/defaults.json"));
    QLRYdefaults::initialize();
}

void TestAnnotatedTextClipboard::init()
{
    m_document = new Document;
}

void TestAnnotatedTextClipboard::cleanup()
{
    delete m_document;
    m_document = nullptr;
    // The clipboard outlives the test, so what one test copied would otherwise still be there for
    // the next.
    QGuiApplication::clipboard()->clear();
}

void TestAnnotatedTextClipboard::pasteIntoAnotherChapterMakesNewAnnotations()
{
    EditorWindow from(makeChapter(QStringLiteral("One"), AttributedString(QStringLiteral("The lighthouse keeper slept."))),
                      m_document);
    const auto copied = annotateLighthouse(from);
    // 21 characters are "The lighthouse keeper" (3 + 1 + 10 + 1 + 6), so the annotated passage at
    // 4 to 13 is copied whole with plain text on both sides.
    EditorWindow::selectWithKeys(from.view, 0, 21);
    pressOn(from.view, QKeySequence::Copy);
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    // The copy must offer two forms at once: the annotated one for chapter panes and plain text
    // for other targets.
    QVERIFY(QLRYannotatedTextPasteboard::offersAnnotatedText(data));
    QCOMPARE(data->text(), QStringLiteral("The lighthouse keeper"));

    EditorWindow into(makeChapter(QStringLiteral("Two"), AttributedString(QStringLiteral("Morning. "))), m_document);
    // The first window is still open and was active until now; the second is brought forward
    // before keys are sent to its pane.
    into.window.activateWindow();
    // "Morning. " has 9 characters, so this is a caret at the end of the text.
    EditorWindow::selectWithKeys(into.view, 9, 0);
    pressOn(into.view, QKeySequence::Paste);

    const auto text = into.chapter->text();
    QCOMPARE(text->string(), QStringLiteral("Morning. The lighthouse keeper"));
    QCOMPARE(into.chapter->countOfAnnotations(), 1);
    const auto pasted = listed(*into.chapter, 0);
    QVERIFY(pasted);
    // The paste must build a new annotation: the name and the note are equal, but the object and
    // the uid differ. Were the object shared, an edit in one chapter would change the other.
    QVERIFY(pasted != copied);
    QCOMPARE(pasted->name().toString(), QStringLiteral("lighthouse"));
    QCOMPARE(notesText(pasted), QStringLiteral("Paint it red"));
    QVERIFY(pasted->uid().toString() != copied->uid().toString());
    TextRange run;
    // The passage began at 4 in the copied text and was pasted at 9, so it now begins at 13. The
    // run shows that the link covers just the 10 letters.
    QCOMPARE(text->storedAttributeAtIndex(TextAttribute::Link, 13, &run).as<QLRYannotation>(), pasted);
    QCOMPARE(run, (TextRange{13, 10}));
    // The copied chapter is as it was; the caret stands after the pasted text.
    QCOMPARE(from.chapter->countOfAnnotations(), 1);
    QCOMPARE(listed(*from.chapter, 0), copied);
    // 9 characters stood before the caret and 21 were pasted, which puts it at 30.
    QCOMPARE(into.view->textCursor().position(), 30);

    // One undo step takes the pasted text and its annotation away; redo brings both back.
    QCOMPARE(m_document->undoManager()->undoMenuItemTitle(), QStringLiteral("Undo Paste"));
    into.pressUndo();
    QCOMPARE(text->string(), QStringLiteral("Morning. "));
    QCOMPARE(into.chapter->countOfAnnotations(), 0);
    into.pressUndo(true);
    QCOMPARE(text->string(), QStringLiteral("Morning. The lighthouse keeper"));
    QCOMPARE(into.chapter->countOfAnnotations(), 1);
    // Redo must bring back the same object that was first pasted, not make another copy from the
    // clipboard.
    QCOMPARE(listed(*into.chapter, 0), pasted);
}

void TestAnnotatedTextClipboard::pasteTwiceInOneChapter()
{
    EditorWindow w(makeChapter(QStringLiteral("One"), AttributedString(QStringLiteral("The lighthouse keeper slept."))),
                   m_document);
    const auto original = annotateLighthouse(w);
    w.selectWithKeys(4, 10);
    pressOn(w.view, QKeySequence::Copy);
    // The sentence is 28 characters long, so the first paste fills 28 to 37 and leaves the caret
    // at 38, where the second one goes.
    w.selectWithKeys(28, 0);
    pressOn(w.view, QKeySequence::Paste);
    pressOn(w.view, QKeySequence::Paste);

    QCOMPARE(w.chapter->text()->string(), QStringLiteral("The lighthouse keeper slept.lighthouselighthouse"));
    QCOMPARE(w.chapter->countOfAnnotations(), 3);
    // Sets drop duplicates, so a size of 3 after three insertions proves that no uid and no object
    // occurs twice.
    QSet<QString> uids;
    QSet<const QLRYannotation *> objects;
    for (int i = 0; i < 3; ++i) {
        const auto annotation = listed(*w.chapter, i);
        QCOMPARE(annotation->name().toString(), QStringLiteral("lighthouse"));
        QCOMPARE(notesText(annotation), QStringLiteral("Paint it red"));
        uids.insert(annotation->uid().toString());
        objects.insert(annotation.get());
    }
    QCOMPARE(uids.size(), 3);
    QCOMPARE(objects.size(), 3);
    QVERIFY(objects.contains(original.get()));
    // The two pasted passages touch, at 28 to 37 and 38 to 47. They must not merge under one
    // annotation.
    QVERIFY(w.annotationAt(28) != w.annotationAt(38));
}

void TestAnnotatedTextClipboard::plainTargetsGetTheCharacters()
{
    AttributedString text(QStringLiteral("The lighthouse keeper slept."));
    // An ordinary attribute beside the annotation, so that the copy holds formatting which a plain
    // target must drop as well.
    text.addAttribute(TextAttribute::Underline, Value(1), TextRange{0, 3});
    EditorWindow w(makeChapter(QStringLiteral("One"), text), m_document);
    annotateLighthouse(w);
    w.selectWithKeys(0, 21);
    pressOn(w.view, QKeySequence::Copy);

    // A stock Qt widget that knows nothing of annotations; it can only take the plain text of the
    // clipboard.
    QPlainTextEdit plain;
    plain.show();
    plain.activateWindow();
    plain.setFocus();
    pressOn(&plain, QKeySequence::Paste);
    QCOMPARE(plain.toPlainText(), QStringLiteral("The lighthouse keeper"));

    // The drawer's note is rich text of its own: it takes the characters, no annotation.
    w.window.activateWindow();
    w.drawer->annotationTextView()->setFocus();
    // Ctrl+End puts the caret behind "Paint it red", so the pasted words are added to the note and
    // replace nothing.
    QTest::keyClick(w.drawer->annotationTextView(), Qt::Key_End, Qt::ControlModifier);
    pressOn(w.drawer->annotationTextView(), QKeySequence::Paste);
    QCOMPARE(notesText(w.drawer->annotation()), QStringLiteral("Paint it redThe lighthouse keeper"));
    QCOMPARE(w.chapter->countOfAnnotations(), 1);
}

void TestAnnotatedTextClipboard::unreadableDataPastesTheCharacters_data()
{
    // Each row is the content of the annotated format, while the plain text beside it stays good.
    // The rows fail in different ways: bytes that only begin like an archive, a real archive with
    // a list as its root, and no bytes.
    QTest::addColumn<QByteArray>("data");

    QTest::newRow("not an archive") << QByteArray("bplist00 this is not one");
    QTest::newRow("an archive of something else")
            << KeyedArchiver::archivedDataWithRootObject(Value(List::make()));
    QTest::newRow("empty") << QByteArray();
}

void TestAnnotatedTextClipboard::unreadableDataPastesTheCharacters()
{
    QFETCH(QByteArray, data);

    EditorWindow w(makeChapter(QStringLiteral("One"), AttributedString(QStringLiteral("Begin: "))), m_document);
    auto *mime = new QMimeData;
    mime->setData(QLRYannotatedTextPasteboard::mimeType, data);
    mime->setText(QStringLiteral("plain words"));
    // The clipboard takes ownership of the mime data, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(mime);
    // Made before the paste, so that the message the paste writes is caught. Just one line is
    // expected for one failed paste.
    LogCapture log;
    w.selectWithKeys(7, 0);
    pressOn(w.view, QKeySequence::Paste);
    QCOMPARE(w.chapter->text()->string(), QStringLiteral("Begin: plain words"));
    QCOMPARE(w.chapter->countOfAnnotations(), 0);
    QCOMPARE(log.lines().size(), 1);
    QVERIFY(log.lines().first().startsWith(QStringLiteral("Could not paste annotated text")));
}

void TestAnnotatedTextClipboard::foreignLinkValuesAreLeftOut()
{
    // A link may hold only an annotation or an address: another item in a link (a chapter of the
    // project, say) would be a second owner of it.
    AttributedString text(QStringLiteral("chapter web note"));
    // The three links lie on the three words: "chapter" at 0 to 6, "web" at 8 to 10 and "note" at
    // 12 to 15. The checks below read an index inside each word.
    text.addAttribute(TextAttribute::Link, Value(std::make_shared<QLRYchapter>()), TextRange{0, 7});
    text.addAttribute(TextAttribute::Link, Value(QUrl(QStringLiteral("https://example.org"))), TextRange{8, 3});
    auto annotation = std::make_shared<QLRYannotation>();
    annotation->setName(Value(QStringLiteral("note")));
    text.addAttribute(TextAttribute::Link, Value(annotation), TextRange{12, 4});

    // The round trip goes straight through the pasteboard's two functions, without editor or
    // clipboard. The text must survive in full even where a link is dropped.
    const Result<AttributedString> back = QLRYannotatedTextPasteboard::textFromData(QLRYannotatedTextPasteboard::dataForText(text));
    QVERIFY(back);
    QCOMPARE(back->string(), text.string());
    QVERIFY(back->attributeAtIndex(TextAttribute::Link, 2).isNothing());
    QCOMPARE(back->attributeAtIndex(TextAttribute::Link, 9).toUrl(), QUrl(QStringLiteral("https://example.org")));
    const auto pasted = back->attributeAtIndex(TextAttribute::Link, 13).as<QLRYannotation>();
    QVERIFY(pasted && pasted != annotation);
    QCOMPARE(pasted->name().toString(), QStringLiteral("note"));

    // One byte above the limit must be refused with a failed result.
    const QByteArray huge(QLRYannotatedTextPasteboard::maximumDataSize + 1, 'x');
    QVERIFY(!QLRYannotatedTextPasteboard::textFromData(huge));
}

// Supplies main() with an application object, which the widgets and the clipboard need. The moc
// file is included below because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestAnnotatedTextClipboard)
#include "tst_annotatedtextclipboard.moc"
