// The chapter editor used as a writer uses it: a shown window, keys typed into the focused pane,
// the window's shortcuts and menu items, Undo through the document's undo manager.

#include "editortestsupport.h"

#include "editor/qlrychaptertextview.h"
#include "editor/qlryeditchapterwc.h"

#include "controls/commandnames.h"
#include "controls/commandrouter.h"
#include "controls/qlryconfigurabletoolbar.h"
#include "controls/qlrystatusbarbutton.h"

#include "document/qlryprojectdocument.h"

#include "model/defaults/qlrydefaults.h"
#include "model/items/qlrychapter.h"
#include "model/items/qlrycustomobjectcontainer.h"
#include "model/text/zwwordcountingtextstorage.h"

#include "platform/alertpresenter.h"
#include "platform/richtext/textstoragemirror.h"
#include "platform/undomanager.h"
#include "platform/userdefaults.h"

#include <QAction>
#include <QComboBox>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

#include <cmath>

using namespace qlry;
using Cmd = QLRYeditChapterWC::Commands;

namespace {

using editortest::UndoTarget;

// Writes one preference through the shared controller. A value the window needs from the start is
// set before the Editor is built; fadeTogglesTheWindow also changes one under an open window and
// expects the next key press to use it.
void setDefault(const QString &key, const Value &value)
{
    UserDefaultsController::shared()->values()->setValueForKey(value, key);
}

// One document with one chapter in a shown editor window, alive as long as the object. The
// constructor leaves the window exposed and the undo history empty; the helpers send keys to the
// focused widget and read the result back from the chapter. Two Editors may exist at once, as in
// zoomInsets, but the command router they register with is shared by the whole process.
struct Editor
{
    // Declared first because undoTarget is built from its undo manager. Members are destroyed in
    // reverse order, so the target also goes before this pointer to the document is released.
    std::shared_ptr<QLRYprojectDocument> document = std::make_shared<QLRYprojectDocument>();
    std::shared_ptr<QLRYchapter> chapter;
    std::shared_ptr<QLRYeditChapterWC> editor;
    UndoTarget undoTarget{document->undoManager()};

    // Plain text takes the same path as attributed text, so both kinds of test start from the same
    // window.
    explicit Editor(const QString &text, const QString &name = QStringLiteral("One"))
        : Editor(AttributedString(text), name)
    {
    }
    // The order matters: the chapter gets its name and text and joins the document first, then the
    // undo history is emptied, and only then is the window made and shown. A test that passes a
    // different name gets a chapter whose stored selection has a key of its own.
    explicit Editor(const AttributedString &text, const QString &name = QStringLiteral("One"))
    {
        chapter = std::make_shared<QLRYchapter>();
        chapter->setValueForKey(Value(name), QStringLiteral("name"));
        chapter->setText(ZWWordCountingTextStorage::make(text));
        auto chapters = document->containerWithDisplayName(QStringLiteral("Chapters"));
        chapters->insertObjectInObjectsAtIndex(Value(chapter), chapters->countOfObjects());
        // Drops whatever the set-up above may have registered, so that the first Ctrl+Z of a test
        // meets the writer's own typing and not the insertion of the chapter.
        document->undoManager()->removeAllActions();
        // The router keeps a pointer to a member of this object, which is why the destructor has
        // to take it out again.
        CommandRouter::instance().setFallbackTargets({&undoTarget});
        editor = QLRYeditChapterWC::editorForChapter(*document, chapter);
        document->addWindowController(editor);
        // Undo and Redo as the window's Edit menu has them, following the undo manager as the
        // application's do.
        QObject::connect(document->undoManager(), &UndoManager::changed, editor->window(),
                         [] { CommandRouter::instance().validateAllActions(); });
        editortest::bindCommandShortcuts(*editor->window(), {});
        // Wrapping, scrolling and the size of a split pane depend on the window's width and
        // height, so the tests start from one fixed size.
        editor->window()->resize(1000, 700);
        editor->showWindow();
        // Key events need a focused widget and the layout checks need real paint events, and
        // neither can be relied on before the window is exposed.
        QVERIFY(QTest::qWaitForWindowExposed(editor->window()));
        QCoreApplication::processEvents();
    }
    // The router lets go of undoTarget before that member is destroyed. The window is asked for
    // again because some tests have closed it themselves, and the document is closed last, after
    // its window.
    ~Editor()
    {
        CommandRouter::instance().setFallbackTargets({});
        if (editor && editor->window())
            editor->window()->close();
        document->close();
    }
    // Looked up again for every key, because focus moves during a test: splitting puts it in the
    // new pane and Ctrl+F in the search field. Qt returns null when no widget has the focus.
    QWidget *focused() const { return QApplication::focusWidget(); }
    // Reads the chapter's own storage and not what a pane displays; tests that care about both
    // compare this with the pane's toPlainText().
    QString text() const { return chapter->text()->string(); }
    // The writer's key, then the event loop's turn (which closes the undo group).
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(focused(), key, modifiers);
        QCoreApplication::processEvents();
        // Closing the group here makes the next key begin a new one, whether or not the event loop
        // has done so already. It does not split words: typedQuoteUndoneAndRedone still takes back
        // a whole word with one Ctrl+Z.
        document->undoManager()->closeEventGroup();
    }
    // Sends one character at a time and closes the undo group after each, as if the writer paused
    // between keys. The event loop is run once, after the last character, so updates that wait for
    // it are seen by the caller but not between two letters.
    void type(const QString &keys)
    {
        for (QChar c : keys) {
            QTest::keyClicks(focused(), QString(c));
            document->undoManager()->closeEventGroup();
        }
        QCoreApplication::processEvents();
    }
    // Searches the menu and everything below it, so items in submenus are found too. A name that
    // is not there gives null, and the callers use the result without asking, so the names have to
    // match the menu's object names exactly.
    QAction *menuItem(const QString &objectName) const
    {
        return editor->chapterMenu()->findChild<QAction *>(objectName);
    }
    // Zoom items are found by the title the writer reads, such as "125%". The search covers the
    // submenus below the chapter menu, not the items directly in it, and returns the first match
    // or null.
    QAction *zoomItem(const QString &title) const
    {
        for (QMenu *menu : editor->chapterMenu()->findChildren<QMenu *>())
            for (QAction *action : menu->actions())
                if (action->text() == title)
                    return action;
        return nullptr;
    }
};

} // namespace

// Qt Test runs the private slots in the order they are declared; a slot ending in _data fills the
// table for the slot of the same name, which then runs once per row. init() runs before each of
// those rows as well, so rows do not share preferences.
class TestEditChapterWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void aNewPaneShowsTheCaretOfALongChapter();
    void splittingKeepsTheWritersPlace_data();
    void splittingKeepsTheWritersPlace();
    void splitAndUnsplitAreIdempotent_data();
    void splitAndUnsplitAreIdempotent();
    void zoomInsets_data();
    void zoomInsets();
    void typedQuoteUndoneAndRedone();
    void highlightsCaseInsensitiveInTheMainPaneAndCleared();
    void storedSelectionRestoredOnlyWhenItFits_data();
    void storedSelectionRestoredOnlyWhenItFits();
    void otherViewsShowEachKeystrokeAtOnce();
    void theOtherPaneRepaintsNothingItDoesNotShow();
    void savingKeepsTheUndoOfTyping();
    void statusBarCountsTheSelection();
    void toolbarConfigurationKeptPerIdentifier();
    void highlighterFollowsAndMarksTheSelection();
    void emptyChapterTypesInTheDefaultFontAndStyle();
    void fadeTogglesTheWindow();
    void oneEditorPerChapterAmongTheDocumentsWindows();

private:
    // Holds the settings folders, the numbered preference files and the project saved by
    // savingKeepsTheUndoOfTyping; QTemporaryDir removes it with the test object.
    QTemporaryDir m_dir;
    std::shared_ptr<RecordingAlertPresenter> m_alerts;
};

void TestEditChapterWindow::initTestCase()
{
    // On Linux QStandardPaths takes its folders from these two variables. They are set before the
    // first document exists, so that files looked up there belong to the test and not to the
    // person running it.
    qputenv("XDG_CONFIG_HOME", (m_dir.path() + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_DATA_HOME", (m_dir.path() + QStringLiteral("/data")).toUtf8());
    m_alerts = std::make_shared<RecordingAlertPresenter>();
    AlertPresenter::setInstance(m_alerts);
}

void TestEditChapterWindow::init()
{
    // The counter outlives the call, so the first run uses defaults1.json, the second
    // defaults2.json and so on. A zoom level, toolbar or selection kept by one run is therefore
    // not found by the next.
    static int run = 0;
    UserDefaults::setStandardPath(m_dir.path() + QStringLiteral("/defaults%1.json").arg(++run));
    // Comes after the new path is set, so that the initial preferences apply to this run's file;
    // the single preference below is then laid over them.
    QLRYdefaults::initialize();
    setDefault(QStringLiteral("autoSaveTimeInterval"), Value(0));
}

// A pane just split lays out nothing of a long chapter yet: its first Ctrl+End still ends with
// the last line on screen, though the paragraphs it passes are much longer or shorter than
// estimated, and spell checking goes through the chapter meanwhile.
void TestEditChapterWindow::aNewPaneShowsTheCaretOfALongChapter()
{
    // One font stands for every paragraph of a style in the estimates: here lines of wide
    // letters, empty lines, narrow letters and big words.
    const auto in = [](double size) {
        return qlry::Attributes{{qlry::TextAttribute::Font, Value(qlry::Font{QStringLiteral("DejaVu Serif"), size})}};
    };
    AttributedString text;
    // Paragraphs come in a cycle of four: 0 is wide letters, 1 stays empty, 2 is narrow letters
    // and 3 is big words. The last, number 1499, leaves 3 when divided by 4, so the chapter ends
    // in a 28 point line, which is taller than its neighbours.
    for (int p = 0; p < 1500; ++p) {
        if (p > 0)
            text.append(QStringLiteral("\n"), in(12));
        if (p % 4 == 0)
            text.append(QStringLiteral("WWM MOW mumm QWOM wham MMW ").repeated(4 + p % 3), in(12));
        else if (p % 4 == 2)
            text.append(QStringLiteral("ill fit lilt; if it ").repeated(1 + p % 5), in(12));
        else if (p % 4 == 3)
            text.append(QStringLiteral("Big words"), in(28));
    }
    Editor e(text);
    // The shortcut is read from the menu item and sent as keys, so the test follows the menu if
    // the keys change and also proves that they reach the window.
    QTest::keySequence(e.focused(), e.menuItem(QStringLiteral("splitAboveItem"))->shortcut());
    QCoreApplication::processEvents();
    QLRYchapterTextView *pane = e.editor->auxTextView();
    QCOMPARE(e.focused(), pane);
    // The first End jumps over text that the new pane has not laid out. Home and the second End
    // repeat the jump when some heights are already known, which may correct the scroll position
    // differently.
    for (Qt::Key key : {Qt::Key_End, Qt::Key_Home, Qt::Key_End}) {
        e.key(key, Qt::ControlModifier);
        // Painting can lay out more text and so move the caret's line. The repaint is forced and
        // the posted events are run before the caret is measured, so the check sees the settled
        // position.
        pane->viewport()->repaint();
        QCoreApplication::processEvents();
        QCOMPARE(pane->textCursor().atEnd(), key == Qt::Key_End);
        // Both rectangles are in viewport coordinates. The whole caret has to be inside, so a line
        // cut off at the bottom edge fails too.
        QVERIFY2(pane->viewport()->rect().contains(pane->cursorRect()),
                 qPrintable(QStringLiteral("caret at %1 of %2").arg(pane->cursorRect().top()).arg(pane->viewport()->height())));
    }
}

// A split narrows the pane the writer was in, and unsplitting widens it again: its text wraps
// anew, and what the writer looked at stays in view (the caret, or the top line when the caret
// was scrolled away).
void TestEditChapterWindow::splittingKeepsTheWritersPlace_data()
{
    QTest::addColumn<bool>("caretShown");
    QTest::newRow("typing at the end") << true;
    QTest::newRow("reading with the scroll bar") << false;
}

void TestEditChapterWindow::splittingKeepsTheWritersPlace()
{
    QFETCH(bool, caretShown);
    QString text;
    // The sentence is repeated one to six times: paragraph 5 has it six times and paragraph 6
    // once. Paragraphs of unequal length gain unequal numbers of lines when the pane narrows, so
    // keeping the old scroll value would not keep the place.
    for (int p = 0; p < 400; ++p)
        text += QStringLiteral("Paragraph %1 begins here, and it goes on for a while. ").arg(p).repeated(1 + p % 6)
                + QLatin1Char('\n');
    Editor e(text);
    QLRYchapterTextView *pane = e.editor->mainTextView();
    QCOMPARE(e.focused(), pane);
    e.key(Qt::Key_End, Qt::ControlModifier);
    if (!caretShown) {
        // The writer drags the bar back to a third of the chapter, away from the caret.
        QScrollBar *bar = pane->verticalScrollBar();
        // setSliderPosition raises the slider's move action as a dragged handle does, which
        // setValue does not. The caret stays at the end of the chapter, out of view.
        bar->setSliderPosition(bar->maximum() / 3);
        QCoreApplication::processEvents();
    }
    pane->viewport()->repaint();
    const int firstShown = pane->cursorForPosition(QPoint(0, 0)).position();
    // This cursor belongs to the pane's document and marks a character, not a height, so the same
    // line can be found again after the text has wrapped anew.
    QTextCursor line(pane->document());
    line.setPosition(firstShown);
    // The reference for both steps below. It may be a little above zero, that is negative, when
    // the top line is partly scrolled out.
    const int firstTop = pane->cursorRect(line).top();
    const auto where = [&] {
        return QStringLiteral("caret %1+%5 of %2, first shown %3, was %4")
            .arg(pane->cursorRect().top())
            .arg(pane->viewport()->height())
            .arg(pane->cursorForPosition(QPoint(0, 0)).position())
            .arg(firstShown)
            .arg(pane->cursorRect().height());
    };
    // Split and unsplit are both measured against the state before the split, so a small drift in
    // each cannot add up unnoticed. The second shortcut is sent from wherever the split has left
    // the focus.
    for (const char *item : {"splitSideBySideItem", "unsplitItem"}) {
        QTest::keySequence(e.focused(), e.menuItem(QString::fromLatin1(item))->shortcut());
        QCoreApplication::processEvents();
        pane->viewport()->repaint();
        QCoreApplication::processEvents();
        if (caretShown) {
            QVERIFY2(pane->viewport()->rect().contains(pane->cursorRect()), qPrintable(where()));
        } else {
            // The line that was at the top is still there.
            const QRect top = pane->cursorRect(line);
            // The line may shift by less than its own height: with a height of 20, a move of 19
            // passes and one of 20 fails. An exact match is not asked for.
            QVERIFY2(std::abs(top.top() - firstTop) < top.height(), qPrintable(where()));
        }
    }
}

void TestEditChapterWindow::splitAndUnsplitAreIdempotent_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("orientation");
    // QSplitter's orientation names the direction in which the panes are lined up, so Horizontal
    // means side by side, with an upright divider between them.
    QTest::newRow("side by side") << "splitSideBySideItem" << int(Qt::Horizontal);
    QTest::newRow("one above the other") << "splitAboveItem" << int(Qt::Vertical);
}

void TestEditChapterWindow::splitAndUnsplitAreIdempotent()
{
    QFETCH(QString, item);
    QFETCH(int, orientation);
    Editor e(QStringLiteral("The rain in Spain."));
    // Read once and kept, because the same keys are sent again after the split, when the menu item
    // is disabled.
    const QKeySequence shortcut = e.menuItem(item)->shortcut();
    QTest::keySequence(e.focused(), shortcut);
    QCoreApplication::processEvents();
    QVERIFY(e.editor->isSplit());
    QCOMPARE(int(e.editor->splitView()->orientation()), orientation);
    QCOMPARE(e.focused(), e.editor->auxTextView());
    // Kept to compare addresses later: the second request has to leave this very splitter in
    // place, not build an equal one.
    QSplitter *first = e.editor->splitView();
    // Asking again, by either split, changes nothing.
    QTest::keySequence(e.focused(), shortcut);
    // A disabled menu item stops its shortcut, so the command is also given to the editor
    // directly, once for either direction. This reaches the editor's own check.
    e.editor->performCommandWithArgument(Cmd::Split, QLRYeditChapterWC::QLRYsplitVertically);
    e.editor->performCommandWithArgument(Cmd::Split, 0);
    QCOMPARE(e.editor->splitView(), first);
    QCOMPARE(e.editor->window()->findChildren<QLRYchapterTextView *>().size(), 2);
    QVERIFY(!e.menuItem(item)->isEnabled());
    // Each pane wraps at its own width.
    QVERIFY(e.editor->auxTextView()->document() != e.editor->mainTextView()->document());

    const QKeySequence unsplit = e.menuItem(QStringLiteral("unsplitItem"))->shortcut();
    QTest::keySequence(e.focused(), unsplit);
    QCoreApplication::processEvents();
    QVERIFY(!e.editor->isSplit());
    // Counts the views that exist in the window, so the second pane has to be gone and not merely
    // hidden.
    QCOMPARE(e.editor->window()->findChildren<QLRYchapterTextView *>().size(), 1);
    QCOMPARE(e.focused(), e.editor->mainTextView());
    // Unsplitting an editor with one pane must not take that pane away, hence the check that it is
    // still visible.
    e.editor->performCommand(Cmd::Unsplit);
    QVERIFY(!e.editor->isSplit());
    QVERIFY(e.editor->mainTextView()->isVisible());
    // The main pane still edits the chapter.
    e.type(QStringLiteral("X"));
    // The starting text has no capital X, so finding one shows that the key reached the chapter;
    // where the caret stood after the unsplit is left open.
    QVERIFY(e.text().startsWith(QStringLiteral("X")) || e.text().contains(u'X'));
}

void TestEditChapterWindow::zoomInsets_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<double>("factor");
    QTest::addColumn<int>("inset");
    // The inset is 20 divided by the factor, with the fraction dropped: 20 / 1.5 = 13.33 gives 13
    // and 20 / 3 = 6.67 gives 6.
    QTest::newRow("50%") << "50%" << 0.5 << 40;
    QTest::newRow("100%") << "100%" << 1.0 << 20;
    QTest::newRow("125%") << "125%" << 1.25 << 16;
    QTest::newRow("150%") << "150%" << 1.5 << 13;
    QTest::newRow("200%") << "200%" << 2.0 << 10;
    QTest::newRow("300%") << "300%" << 3.0 << 6;
    QTest::newRow("400%") << "400%" << 4.0 << 5;
}

void TestEditChapterWindow::zoomInsets()
{
    QFETCH(QString, title);
    QFETCH(double, factor);
    QFETCH(int, inset);
    Editor e(QStringLiteral("Zoomed text."));
    // Split first, so that the zoom has to reach two panes and the loop below checks both.
    e.editor->split(true);
    e.zoomItem(title)->trigger();
    QCOMPARE(e.editor->zoomButton()->text(), title);
    for (QLRYchapterTextView *pane : e.editor->textViews()) {
        QCOMPARE(pane->zoomFactor(), factor);
        QCOMPARE(pane->textContainerInset(), inset);
        // The text is drawn larger as well, not only laid out wider.
        QCOMPARE(pane->mirror()->textScale(), factor);
        // The margin is worked out from the whole-number inset, so it is not 20 at every level: 13
        // * 1.5 = 19.5 at 150% and 6 * 3 = 18 at 300%.
        QCOMPARE(pane->document()->documentMargin(), inset * factor);
        // The page margins lie outside the viewport on the left and right, so they are added back
        // before dividing. With a viewport 400 wide and a margin of 20, the width at 200% is 440 /
        // 2 = 220.
        const QSize frame = pane->viewport()->size() + QSize(2 * pane->pageMargin(), 0);
        QCOMPARE(pane->boundsSize(), QSizeF(frame.width() / factor, frame.height() / factor));
    }
    // Kept for the next editor.
    e.editor->window()->close();
    QCOMPARE(UserDefaults::standard().objectForKey(QStringLiteral("editChapterWindowZoomLevel")).toString(), title);
    // A second document and chapter, opened while the first Editor object still exists. Its inset
    // can match only if the level was read from the preferences.
    Editor next(QStringLiteral("Next."), QStringLiteral("Two"));
    QCOMPARE(next.editor->mainTextView()->textContainerInset(), inset);
}

void TestEditChapterWindow::typedQuoteUndoneAndRedone()
{
    // Set before the window is built and the quotes are typed; the keys below send straight quotes
    // and the chapter has to receive curly ones.
    setDefault(QStringLiteral("quoteHandling"), Value(QStringLiteral("Fancy")));
    Editor e(QStringLiteral("He said "));
    e.key(Qt::Key_End, Qt::ControlModifier);
    e.type(QStringLiteral("\"no\" and left"));
    QCOMPARE(e.text(), QStringLiteral("He said “no” and left"));
    // Undo goes word by word: the first takes "left", the second "and " with its space. The third
    // then takes the quoted word, both quotes included, so replacing a quote adds no step of its
    // own.
    e.key(Qt::Key_Z, Qt::ControlModifier);
    e.key(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(e.text(), QStringLiteral("He said “no” "));
    e.key(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(e.text(), QStringLiteral("He said "));
    // Redo brings back the curly quotes, not the straight ones that were typed.
    e.key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(e.text(), QStringLiteral("He said “no” "));
    // Typing on after the undo puts the characters where the caret is, nothing lost.
    e.key(Qt::Key_End, Qt::ControlModifier);
    e.type(QStringLiteral("'yes'"));
    QCOMPARE(e.text(), QStringLiteral("He said “no” ‘yes’"));
    QCOMPARE(e.editor->mainTextView()->toPlainText(), e.text());
    setDefault(QStringLiteral("quoteHandling"), Value(QStringLiteral("Plain")));
}

void TestEditChapterWindow::highlightsCaseInsensitiveInTheMainPaneAndCleared()
{
    Editor e(QStringLiteral("Rain, rain and RAIN on the drain."));
    e.editor->split(false);
    e.key(Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(e.focused(), e.editor->searchField());
    e.type(QStringLiteral("rain"));
    // The search also matches inside words: Rain, rain, RAIN and the end of "drain" make four. The
    // selections come in text order, so index 2 is the one in capitals.
    QCOMPARE(e.editor->highlightCount(), 4);
    const auto selections = e.editor->mainTextView()->extraSelections();
    QCOMPARE(selections.first().cursor.selectedText(), QStringLiteral("Rain"));
    QCOMPARE(selections.at(2).cursor.selectedText(), QStringLiteral("RAIN"));
    QVERIFY(e.editor->auxTextView()->extraSelections().isEmpty());
    // Nothing of it is in the chapter.
    QVERIFY(e.chapter->text()->storedAttributesAtIndex(0).value(TextAttribute::BackgroundColor).isNothingOrNull());
    // The focus is still in the search field, so these two keys empty the field and leave the
    // chapter alone.
    e.key(Qt::Key_A, Qt::ControlModifier);
    e.key(Qt::Key_Backspace);
    QCOMPARE(e.editor->highlightCount(), 0);
    QVERIFY(e.editor->mainTextView()->extraSelections().isEmpty());
}

void TestEditChapterWindow::storedSelectionRestoredOnlyWhenItFits_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    // Ranges are written as {start, length} against a text of 300 characters. {290, 10} ends
    // exactly at 300 and is taken; {295, 10} would end at 305 and is dropped whole, not cut to
    // fit, leaving the caret at 0.
    QTest::newRow("beyond the text") << "{500, 10}" << 0 << 0;
    QTest::newRow("ends past the text") << "{295, 10}" << 0 << 0;
    QTest::newRow("inside") << "{120, 30}" << 120 << 150;
    QTest::newRow("up to the end") << "{290, 10}" << 290 << 300;
    QTest::newRow("not a range") << "{a, b}" << 0 << 0;
}

void TestEditChapterWindow::storedSelectionRestoredOnlyWhenItFits()
{
    QFETCH(QString, stored);
    QFETCH(int, start);
    QFETCH(int, end);
    // The key is the chapter's name followed by ".selection", and "One" is the name Editor gives
    // by default. It has to be stored before the window opens, which is when it is read.
    UserDefaults::standard().setObjectForKey(Value(stored), QStringLiteral("One.selection"));
    Editor e(QString(300, u'x'));
    const QTextCursor cursor = e.editor->mainTextView()->textCursor();
    QCOMPARE(cursor.selectionStart(), start);
    QCOMPARE(cursor.selectionEnd(), end);
    // Closing keeps the selection of the pane.
    e.key(Qt::Key_End, Qt::ControlModifier);
    // End puts the caret at 300 and Shift+Left moves it to 299, so the selection is made
    // backwards. It is still stored from its lower end: {299, 1}.
    e.key(Qt::Key_Left, Qt::ShiftModifier);
    e.editor->window()->close();
    QCOMPARE(UserDefaults::standard().objectForKey(QStringLiteral("One.selection")).toString(), QStringLiteral("{299, 1}"));
}

void TestEditChapterWindow::otherViewsShowEachKeystrokeAtOnce()
{
    Editor e(QStringLiteral("Chapter text."));
    // The list's preview of the same chapter.
    TextStorageMirror preview(e.chapter->text().get());
    e.editor->split(true);
    QCOMPARE(e.focused(), e.editor->auxTextView());
    e.key(Qt::Key_End, Qt::ControlModifier);
    // Sent without Editor::key(), which would run the event loop. The main pane has to show the
    // letter before any posted event is handled, while the preview is given that one turn.
    QTest::keyClick(e.focused(), Qt::Key_S);
    QCOMPARE(e.editor->mainTextView()->toPlainText(), QStringLiteral("Chapter text.s"));
    QCoreApplication::processEvents();
    QCOMPARE(preview.document()->toPlainText(), QStringLiteral("Chapter text.s"));
    QCOMPARE(e.text(), QStringLiteral("Chapter text.s"));
    // The status bar follows the pane typed in.
    auto *chars = e.editor->window()->findChild<QLRYstatusbarButton *>(QStringLiteral("charsButton"));
    // The 13 characters of "Chapter text." and the new letter make 14. The space after the number
    // keeps 140 from passing as well.
    QVERIFY(chars->text().startsWith(QStringLiteral("14 ")));
    preview.detach();
}

namespace {

// The regions a widget is asked to paint.
struct PaintRecorder : QObject
{
    QList<QRegion> regions;
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Only watches: the region is copied while the event is alive, and returning false lets
        // the widget paint as usual.
        if (event->type() == QEvent::Paint)
            regions.append(static_cast<QPaintEvent *>(event)->region());
        return false;
    }
};

} // namespace

// Keys typed at the top of a chapter while the other pane shows its end: that pane repaints
// nothing (the paragraph typed in is not there, and it keeps its height), while a key in a
// paragraph it shows repaints the lines of that paragraph.
void TestEditChapterWindow::theOtherPaneRepaintsNothingItDoesNotShow()
{
    QString text;
    // 120 times "word " and "end." with its line break make 605 characters a paragraph, so each
    // wraps over several lines and the chapter is 121000 characters long.
    for (int p = 0; p < 200; ++p) {
        for (int w = 0; w < 120; ++w)
            text += QStringLiteral("word ");
        text += QStringLiteral("end.\n");
    }
    Editor e(text);
    e.editor->split(true);
    QLRYchapterTextView *typed = e.editor->auxTextView();
    QLRYchapterTextView *other = e.editor->mainTextView();
    QCOMPARE(e.focused(), typed);
    // The other pane's caret where the writer left it, far down; its selection goes along.
    QTextCursor far(other->document());
    // The selection covers 100 characters near the end of the last full paragraph, which makes it
    // easy to tell later whether edits at the top have disturbed it.
    far.setPosition(other->document()->characterCount() - 200);
    far.setPosition(other->document()->characterCount() - 100, QTextCursor::KeepAnchor);
    other->setTextCursor(far);
    other->ensureCursorVisible();
    e.key(Qt::Key_Home, Qt::ControlModifier);
    // Lets paints and layout still pending from the split and the jumps finish before the recorder
    // is installed; otherwise they would count as caused by typing.
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    const int shownFrom = other->cursorForPosition(QPoint(0, 0)).position();
    // Position 10000 lies in the 17th paragraph, well below the first one, where the typing
    // happens.
    QVERIFY(shownFrom > 10000);
    PaintRecorder recorder;
    other->viewport()->installEventFilter(&recorder);
    // A letter and Backspace, as the writer corrects; the paragraph keeps its lines.
    for (int i = 0; i < 3; ++i) {
        e.type(QStringLiteral("x"));
        QCOMPARE(e.text().left(5), QStringLiteral("xword"));
        e.key(Qt::Key_Backspace);
    }
    // Takes the list before the checks that follow, so that a paint they might cause is not
    // counted. It is compared at the end, once the filter is removed.
    const QList<QRegion> painted = std::exchange(recorder.regions, {});
    QCOMPARE(other->cursorForPosition(QPoint(0, 0)).position(), shownFrom);
    QCOMPARE(other->textCursor().selectedText().size(), 100);
    // A key where it shows the text: the lines it shows are repainted, no more.
    QTextCursor there(typed->document());
    // Both panes show the same chapter, so a position found in one document is valid in the other.
    there.setPosition(shownFrom + 300);
    typed->setTextCursor(there);
    QCoreApplication::processEvents();
    // Moving the caret and scrolling the typing pane are not what is measured, so anything
    // recorded up to here is thrown away.
    recorder.regions.clear();
    e.type(QStringLiteral("x"));
    QCOMPARE(other->document()->characterAt(shownFrom + 300), QChar(u'x'));
    QVERIFY(!recorder.regions.isEmpty());
    for (const QRegion &region : std::as_const(recorder.regions))
        QVERIFY(region.boundingRect().height() < other->viewport()->height() / 2);
    other->viewport()->removeEventFilter(&recorder);
    QCOMPARE(painted, QList<QRegion>{});
}

void TestEditChapterWindow::savingKeepsTheUndoOfTyping()
{
    Editor e(QStringLiteral("Begin. "));
    e.key(Qt::Key_End, Qt::ControlModifier);
    e.type(QStringLiteral("More words"));
    QVERIFY(e.document->saveAs(m_dir.path() + QStringLiteral("/kept.quilloryproj")));
    QVERIFY(!e.document->isDocumentEdited());
    // Typed after the save, a step of its own: the word typed before is not joined to it.
    e.type(QStringLiteral("s"));
    // The first Undo takes the lone "s" typed after the save, the second "words" and the third
    // "More ". After the second the text differs from the saved one, so the document counts as
    // edited again.
    e.key(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(e.text(), QStringLiteral("Begin. More words"));
    e.key(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(e.text(), QStringLiteral("Begin. More "));
    QVERIFY(e.document->isDocumentEdited());
    e.key(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(e.text(), QStringLiteral("Begin. "));
}

void TestEditChapterWindow::statusBarCountsTheSelection()
{
    Editor e(QString(3000, u'a') + QStringLiteral(" two words"));
    auto button = [&](const char *name) {
        return e.editor->window()->findChild<QLRYstatusbarButton *>(QString::fromLatin1(name))->text();
    };
    // 3000 letters and the 10 characters of " two words" make 3010. The run of letters counts as
    // one word, so there are three.
    QCOMPARE(button("charsButton"), QStringLiteral("3010 Characters"));
    QCOMPARE(button("wordsButton"), QStringLiteral("3 Words"));
    QCOMPARE(button("pagesButton"), QStringLiteral("Page 1 of 3"));
    e.key(Qt::Key_End, Qt::ControlModifier);
    // "two words" is nine characters long, so nine steps back from the end select exactly both
    // words. The numbers in brackets are those of the selection.
    for (int i = 0; i < 9; ++i)
        QTest::keyClick(e.focused(), Qt::Key_Left, Qt::ShiftModifier);
    QCoreApplication::processEvents();
    QCOMPARE(button("charsButton"), QStringLiteral("3010 Characters (9)"));
    QCOMPARE(button("wordsButton"), QStringLiteral("3 Words (2)"));
    QCOMPARE(button("pagesButton"), QStringLiteral("Page 3 of 3 (1)"));
    // Keys that change the counts but not their widths repaint the titles alone: the status
    // bar is not laid out again.
    e.key(Qt::Key_End, Qt::ControlModifier);
    struct LayoutRequests : QObject
    {
        int count = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            // Qt posts a LayoutRequest to a widget when something in its layout has changed its
            // size hint; the filter counts these and lets them through.
            count += event->type() == QEvent::LayoutRequest ? 1 : 0;
            return false;
        }
    } requests;
    QStatusBar *bar = e.editor->window()->findChild<QStatusBar *>(QStringLiteral("statusbar"));
    QCoreApplication::processEvents(); // the titles without the selection's counts
    bar->installEventFilter(&requests);
    // 3013 and 3012 have as many digits as 3010, and "abc" lengthens the last word without adding
    // one, so the titles keep their length.
    e.type(QStringLiteral("abc"));
    QCOMPARE(button("charsButton"), QStringLiteral("3013 Characters"));
    e.key(Qt::Key_Backspace);
    QCOMPARE(button("charsButton"), QStringLiteral("3012 Characters"));
    bar->removeEventFilter(&requests);
    // type() and key() have both run the event loop by now, so a posted request would already have
    // been counted.
    QCOMPARE(requests.count, 0);
}

void TestEditChapterWindow::toolbarConfigurationKeptPerIdentifier()
{
    Editor e(QStringLiteral("Text."));
    QLRYconfigurableToolBar *bar = e.editor->toolBar();
    QVERIFY(bar->identifiers().contains(QStringLiteral("searchItem")));
    // Leaves out the highlighter, so the second window can show that it took over this
    // arrangement: it has a search field but no highlighter popup.
    bar->setIdentifiers({QStringLiteral("saveItem"), QLRYconfigurableToolBar::FlexibleSpace, QStringLiteral("searchItem")});
    Editor other(QStringLiteral("Other."), QStringLiteral("Two"));
    QCOMPARE(other.editor->toolBar()->identifiers(),
             (QStringList{QStringLiteral("saveItem"), QLRYconfigurableToolBar::FlexibleSpace, QStringLiteral("searchItem")}));
    QVERIFY(!other.editor->highlighterPopup());
    QVERIFY(other.editor->searchField());
}

void TestEditChapterWindow::highlighterFollowsAndMarksTheSelection()
{
    AttributedString content(QStringLiteral("plain marked plain"));
    // "plain " is six characters long, so the range {6, 6} covers exactly "marked".
    content.addAttribute(QLRYtextStatusAttribute, Value(QStringLiteral("Revised")), TextRange{6, 6});
    // Braces are needed: with round brackets, Editor e(QString()) would declare a function. The
    // marked text is set only after the window is open, so the editor also has to follow a change
    // of its whole content.
    Editor e{QString()};
    e.chapter->text()->setAttributedString(content);
    QComboBox *popup = e.editor->highlighterPopup();
    QVERIFY(popup);
    QVERIFY(!popup->isEnabled());
    // findData gives -1 for a missing entry and 0 for the first, so above 0 means the status is
    // listed and is not the first entry.
    QVERIFY(popup->findData(QStringLiteral("Revised")) > 0);
    QVERIFY(!popup->itemIcon(popup->findData(QStringLiteral("Revised"))).isNull());
    e.key(Qt::Key_Home, Qt::ControlModifier);
    // Seven steps reach position 7, inside "marked", and the Shift step selects one of its
    // letters. Later three letters from the start are selected, which carry no status.
    for (int i = 0; i < 7; ++i)
        QTest::keyClick(e.focused(), Qt::Key_Right);
    QTest::keyClick(e.focused(), Qt::Key_Right, Qt::ShiftModifier);
    QCoreApplication::processEvents();
    QVERIFY(popup->isEnabled());
    QCOMPARE(popup->currentData().toString(), QStringLiteral("Revised"));
    e.key(Qt::Key_Home, Qt::ControlModifier);
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(e.focused(), Qt::Key_Right, Qt::ShiftModifier);
    QCoreApplication::processEvents();
    QCOMPARE(popup->currentData().toString(), QStringLiteral("No Value"));
    // Choosing a status marks the selection, as one undo step.
    const int first = popup->findData(QStringLiteral("First Draft"));
    QVERIFY(first > 0);
    popup->setCurrentIndex(first);
    // Setting the index from code does not emit activated, which Qt keeps for a choice made by the
    // user, so the test emits it itself.
    emit popup->activated(first);
    QCOMPARE(e.chapter->text()->storedAttributeAtIndex(QLRYtextStatusAttribute, 1).toString(), QStringLiteral("First Draft"));
    e.key(Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(e.chapter->text()->storedAttributeAtIndex(QLRYtextStatusAttribute, 1).isNothingOrNull());
}

void TestEditChapterWindow::emptyChapterTypesInTheDefaultFontAndStyle()
{
    Editor e{QString()};
    // There is no text whose attributes the first letter could take over, so font and paragraph
    // style have to come from the defaults and be stored with it.
    e.type(QStringLiteral("First"));
    const Attributes stored = e.chapter->text()->storedAttributesAtIndex(0);
    QCOMPARE(stored.value(TextAttribute::ParagraphStyle).toParagraphStyle().firstLineHeadIndent, 28.0);
    QCOMPARE(stored.value(TextAttribute::ParagraphStyle).toParagraphStyle().paragraphSpacing, 12.0);
    QVERIFY(stored.value(TextAttribute::Font).kind() == Value::Kind::Font);
    QCOMPARE(e.text(), QStringLiteral("First"));
}

void TestEditChapterWindow::fadeTogglesTheWindow()
{
    setDefault(QStringLiteral("fadeTransparency"), Value(0.0));
    Editor e(QStringLiteral("Faded."));
    const QKeySequence fade(Qt::CTRL | Qt::ALT | Qt::Key_F);
    // Windows keep their opacity in 256 steps.
    auto opacity = [&] { return std::round(e.editor->window()->windowOpacity() * 100) / 100; };
    // With the preference at 0.0 the window fades to 0.5, not to nothing, and the same keys bring
    // it back to 1.0. Rounding is needed because 0.5 is kept as 127 / 255, about 0.498.
    QTest::keySequence(e.focused(), fade);
    QCOMPARE(opacity(), 0.5);
    QTest::keySequence(e.focused(), fade);
    QCOMPARE(opacity(), 1.0);
    // The window stays open while the preference changes; the next fade has to use 0.8, so the
    // value cannot be one remembered from opening.
    setDefault(QStringLiteral("fadeTransparency"), Value(0.8));
    QTest::keySequence(e.focused(), fade);
    QCOMPARE(opacity(), 0.8);
}

void TestEditChapterWindow::oneEditorPerChapterAmongTheDocumentsWindows()
{
    Editor e(QStringLiteral("Once."));
    QVERIFY(e.document->editorWindowIsOpenForChapter(e.chapter));
    // "[*]" is Qt's placeholder for the mark of unsaved changes; windowTitle() returns it as it
    // was set.
    QCOMPARE(e.editor->window()->windowTitle(), QStringLiteral("One - ") + e.document->displayName() + QStringLiteral("[*]"));
    e.chapter->setValueForKey(Value(QStringLiteral("Renamed")), QStringLiteral("name"));
    QVERIFY(e.editor->window()->windowTitle().startsWith(QStringLiteral("Renamed - ")));
    e.editor->window()->close();
    QCoreApplication::processEvents();
    // The test still holds the editor through e, so this asks whether the document has dropped it
    // from its windows, not whether the object is gone.
    QVERIFY(!e.document->editorWindowIsOpenForChapter(e.chapter));
}

// Supplies main() with an application object. The generated file is included below because the
// class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestEditChapterWindow)
#include "tst_editchapterwindow.moc"
