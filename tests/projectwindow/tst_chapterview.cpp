/*
 * Tests the chapter list with its text preview, from the project window down to the stored text.
 * Each test builds a Window, adds chapters, calls show() to open the Chapters view with some rows
 * selected, and then types, changes the selection or runs commands. Results are read on both
 * sides, in the chapter's text storage and in the widgets, because edits have to travel both ways.
 * Settings, the export handler and the chapter editor factory are shared by the whole process, so
 * init() renews or clears them before each test.
 */
#include "projectwindowtestsupport.h"

#include "projectwindow/qlrychapterviewcontroller.h"
#include "projectwindow/qlryfilteringarraycontroller.h"
#include "projectwindow/qlryitemcolumns.h"
#include "projectwindow/qlryprojectcommands.h"
#include "projectwindow/qlryprojectwc.h"
#include "controls/qlrytextstatustitles.h"

#include "controls/qlrykeynavtableview.h"
#include "controls/qlrystatusbarbutton.h"

#include "model/defaults/colorforcolorname.h"
#include "model/items/modelconstants.h"

#include "platform/notificationcenter.h"

#include "document/qlryeditorwindowcontroller.h"

#include "model/defaults/settingarchive.h"
#include "model/items/qlrychapter.h"
#include "model/text/zwwordcountingtextstorage.h"

#include "platform/richtext/textstoragemirror.h"
#include "platform/undomanager.h"

#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

using qlry::Value;
namespace Cmd = QLRYprojectCommands;

namespace {

// A chapter editor that counts how often it was brought to the front.
class StubChapterEditor : public QLRYeditorWindowController
{
public:
    // Keeps the chapter it was made for, so a test can tell which selected chapter the factory was
    // asked to open.
    explicit StubChapterEditor(qlry::ObjectRef chapter) : m_chapter(std::move(chapter)) {}
    EditorKind editorKind() const override { return EditorKind::Chapter; }
    qlry::ObjectRef editedObject() const override { return m_chapter; }
    void setDocument(qlry::Document *document) override { m_document = document; }
    qlry::Document *document() const override { return m_document; }
    void showWindow() override { ++shown; }
    void closeWindow() override {}
    int shown = 0;

private:
    qlry::ObjectRef m_chapter;
    // Not owned; it is only handed back by document().
    qlry::Document *m_document = nullptr;
};

// A project with its window. The window controller is declared after the document and is therefore
// destroyed first, while the document it refers to still exists.
struct Window
{
    std::shared_ptr<QLRYprojectDocument> document = std::make_shared<QLRYprojectDocument>();
    std::unique_ptr<QLRYprojectWC> wc;

    Window() { QLRYcurrentDocument::set(document.get()); }
    // Appends a chapter to the project's Chapters view. With empty text no storage is set here,
    // which leaves the chapter in the state emptyChapterGetsTheTypingAttributes needs.
    std::shared_ptr<QLRYchapter> chapter(const QString &name, const QString &text = QString())
    {
        auto chapter = appendItem<QLRYchapter>(viewNamed(*document, QStringLiteral("Chapters")), name);
        if (!text.isEmpty())
            chapter->setText(ZWWordCountingTextStorage::make(qlry::AttributedString(text)));
        return chapter;
    }
    // Opens the Chapters view and selects the given rows; without an argument nothing is selected.
    // The window is made on the first call, so chapters and settings prepared earlier are in place
    // when it is built. A later call reuses it.
    QLRYchapterViewController *show(const QVector<int> &rows = {})
    {
        if (!wc)
            wc = std::make_unique<QLRYprojectWC>(*document);
        wc->switchToView(QStringLiteral("Chapters"));
        auto *list = qobject_cast<QLRYchapterViewController *>(wc->activeViewController());
        wc->activeArrayController()->setSelectionIndexes(rows);
        return list;
    }
};

void typeAtEnd(QTextEdit *view, const QString &text)
{
    // Keys are inserted at the cursor, which may stand elsewhere after a selection was restored,
    // so it is moved to the end first.
    view->moveCursor(QTextCursor::End);
    QTest::keyClicks(view, text);
}

// Reads the style kept in the storage itself, so a style that existed only in the view would not
// satisfy a test.
qlry::ParagraphStyle styleAt(const qlry::TextStorage &text, int index)
{
    return text.storedAttributesAtIndex(index).value(qlry::TextAttribute::ParagraphStyle).toParagraphStyle();
}

} // namespace

// Qt Test runs init() before every test function and every data row, so each row starts with a
// fresh environment.
class TestChapterView : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void previewEditsTheChaptersOwnText();
    void previewFollowsTheSelection();
    void emptyChapterGetsTheTypingAttributes_data();
    void emptyChapterGetsTheTypingAttributes();
    void previewSelectionIsKeptPerChapter_data();
    void previewSelectionIsKeptPerChapter();
    void statusTitles_data();
    void statusTitles();
    void statusBarFollowsEveryEdit();
    void statusMarksTakeNewColoursAtOnce();
    void chaptersOpenInChapterEditors();
    void wordCountAndExport();

private:
    std::unique_ptr<TestEnvironment> m_environment;
};

void TestChapterView::init()
{
    // The old environment has to go before the new one is made. Assigning directly would construct
    // the new one first, and the old one's destructor would then remove the alert presenter just
    // installed.
    m_environment.reset();
    m_environment = std::make_unique<TestEnvironment>();
    // Both hooks are static and outlive a test. The ones installed below capture local variables
    // by reference, so they must be cleared before the next test can call them.
    QLRYchapterViewController::setExportHandler(nullptr);
    QLRYgenericViewController::setChapterEditorFactory(nullptr);
}

void TestChapterView::previewEditsTheChaptersOwnText()
{
    Window w;
    auto night = w.chapter(QStringLiteral("Night"), QStringLiteral("It was night."));
    QLRYchapterViewController *list = w.show({0});
    QTextEdit *preview = list->textView();
    QCOMPARE(list->lastSelectedChapter(), night);
    QCOMPARE(preview->toPlainText(), QStringLiteral("It was night."));
    QVERIFY(!preview->isReadOnly());
    QCOMPARE(list->printView(), preview);

    // A chapter editor shows the same storage through a mirror of its own.
    qlry::TextStorageMirror editor(night->text().get());
    // Clears the edited state left by the setup, so that isDocumentEdited() below can only be
    // answered by the typing.
    w.document->updateChangeCount(qlry::DocumentChange::Cleared);
    // The bound lies one second in the past, which leaves room if the stored date is less precise
    // than the clock.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    // Three days before the bound, so the check further down passes only if typing has moved the
    // date.
    night->setLastModifiedDate(qlry::Value(before.addDays(-3)));
    // Drops what the setup registered, so canUndo() at the end speaks for the typing alone.
    w.document->undoManager()->removeAllActions();
    QLRYfilteringArrayController *rows = w.wc->activeArrayController();
    // The columns are looked up by key, so the test does not depend on their order.
    const int wordsColumn = int(rows->columnKeys().indexOf(QLRYitemColumns::wordCountKey));
    const int modifiedColumn = int(rows->columnKeys().indexOf(QStringLiteral("lastModifiedDate")));
    QCOMPARE(rows->headerData(wordsColumn, Qt::Horizontal).toString(), QStringLiteral("Words"));
    QCOMPARE(rows->index(0, wordsColumn).data().toString(), QStringLiteral("3"));
    // The word count is derived from the text, so its cell must not be editable.
    QVERIFY(!(rows->flags(rows->index(0, wordsColumn)) & Qt::ItemIsEditable));
    typeAtEnd(preview, QStringLiteral(" Rain"));
    QCOMPARE(night->text()->string(), QStringLiteral("It was night. Rain"));
    // The text typed in the preview passes through the storage to the second mirror, which was
    // never touched itself.
    QCOMPARE(editor.document()->toPlainText(), QStringLiteral("It was night. Rain"));
    // The three words of "It was night." and the added "Rain" make four.
    QCOMPARE(night->text()->wordCount(), 4u);
    // Typing in the text is a change of the project and of the chapter, shown in its row.
    QVERIFY(w.document->isDocumentEdited());
    QVERIFY(night->lastModifiedDate().toDate() >= before);
    QCOMPARE(rows->index(0, wordsColumn).data().toString(), QStringLiteral("4"));
    QCOMPARE(rows->index(0, modifiedColumn).data().toString(),
             QLRYitemColumns::displayText(night->lastModifiedDate()));
    // The text's edits are no undo steps of the project, and neither is the date.
    QVERIFY(!w.document->undoManager()->canUndo());

    // Now the other direction: an insertion at the start of the second mirror's document reaches
    // the storage and the preview.
    QTextCursor there(editor.document());
    there.insertText(QStringLiteral("Dark. "));
    QCOMPARE(night->text()->string(), QStringLiteral("Dark. It was night. Rain"));
    QCOMPARE(preview->toPlainText(), QStringLiteral("Dark. It was night. Rain"));
}

void TestChapterView::previewFollowsTheSelection()
{
    Window w;
    auto one = w.chapter(QStringLiteral("One"), QStringLiteral("First."));
    auto two = w.chapter(QStringLiteral("Two"), QStringLiteral("Second."));
    QLRYchapterViewController *list = w.show({0});
    // Row 0 was shown first, so this checks that the preview lets go of one chapter's storage
    // before typing goes to the next.
    w.wc->activeArrayController()->setSelectionIndexes({1});
    QCOMPARE(list->textView()->toPlainText(), QStringLiteral("Second."));
    typeAtEnd(list->textView(), QStringLiteral("!"));
    QCOMPARE(two->text()->string(), QStringLiteral("Second.!"));
    // The first chapter must not receive the "!" typed after the switch.
    QCOMPARE(one->text()->string(), QStringLiteral("First."));

    // With several selected the first one shows.
    w.wc->activeArrayController()->setSelectionIndexes({0, 1});
    QCOMPARE(list->textView()->toPlainText(), QStringLiteral("First."));

    // With none, nothing shows and nothing typed can go astray.
    w.wc->activeArrayController()->setSelectionIndexes({});
    QVERIFY(!list->lastSelectedChapter());
    QVERIFY(list->textView()->isReadOnly());
    QCOMPARE(list->textView()->toPlainText(), QString());
    // Emptying the preview must clear only the view; the chapter shown before keeps its text.
    QCOMPARE(one->text()->string(), QStringLiteral("First."));

    // A chapter given another text storage (a revert, say) shows the new one.
    w.wc->activeArrayController()->setSelectionIndexes({0});
    // This replaces the storage object and not just its characters, so the preview has to attach
    // itself to the new one while the chapter stays selected.
    one->setValueForKey(Value(ZWWordCountingTextStorage::make(qlry::AttributedString(QStringLiteral("Anew.")))),
                        QStringLiteral("text"));
    QCOMPARE(list->textView()->toPlainText(), QStringLiteral("Anew."));
    typeAtEnd(list->textView(), QStringLiteral("."));
    // The second full stop shows that typing reaches the new storage as well.
    QCOMPARE(one->text()->string(), QStringLiteral("Anew.."));
}

void TestChapterView::emptyChapterGetsTheTypingAttributes_data()
{
    QTest::addColumn<Value>("storedStyle"); // nothing: the registered default
    QTest::addColumn<double>("indent");
    QTest::addColumn<double>("spacing");

    // Both values differ from the registered 28 and 12, so the rows show which style was used.
    qlry::ParagraphStyle wide;
    wide.firstLineHeadIndent = 40.0;
    wide.paragraphSpacing = 6.0;
    QTest::newRow("registered default") << Value() << 28.0 << 12.0;
    QTest::newRow("stored style") << Value(archiveSettingValue(Value(wide))) << 40.0 << 6.0;
    // Bytes that cannot be unarchived count as no setting, and the registered style applies.
    QTest::newRow("unreadable style") << Value(QByteArray("not an archive")) << 28.0 << 12.0;
}

void TestChapterView::emptyChapterGetsTheTypingAttributes()
{
    QFETCH(Value, storedStyle);
    QFETCH(double, indent);
    QFETCH(double, spacing);
    // A row with no value leaves the setting alone, so the registered default stays in force.
    if (storedStyle.kind() != Value::Kind::Nothing)
        TestEnvironment::setDefault(QStringLiteral("editorDefaultParagraphStyle"), storedStyle);
    TestEnvironment::setDefault(QStringLiteral("editorDefaultFont"),
                                Value(archiveSettingValue(Value(qlry::Font{QStringLiteral("Palatino"), 14.0}))));
    Window w;
    auto empty = w.chapter(QStringLiteral("Empty"));
    w.chapter(QStringLiteral("Full"), QStringLiteral("Text."));
    QLRYchapterViewController *list = w.show({0});
    // With an empty chapter there is no text to carry attributes, so the view holds them ready for
    // the first insertion.
    const qlry::Attributes typing = list->typingAttributes();
    QCOMPARE(typing.value(qlry::TextAttribute::ParagraphStyle).toParagraphStyle().firstLineHeadIndent, indent);
    QCOMPARE(typing.value(qlry::TextAttribute::Font).toFont().name, QStringLiteral("Palatino"));

    // What is typed or pasted first carries them in the chapter itself, every paragraph of it.
    list->textView()->insertPlainText(QStringLiteral("Hi\nthere"));
    QCOMPARE(empty->text()->string(), QStringLiteral("Hi\nthere"));
    // In "Hi\nthere" index 1 lies in the first paragraph and index 4 in the second, so both
    // paragraphs are covered.
    QCOMPARE(styleAt(*empty->text(), 1).firstLineHeadIndent, indent);
    QCOMPARE(styleAt(*empty->text(), 0).paragraphSpacing, spacing);
    QCOMPARE(styleAt(*empty->text(), 4).firstLineHeadIndent, indent);
    // Only whether there is an indent is compared, not its size in the widget's own units.
    QCOMPARE(list->textView()->document()->lastBlock().blockFormat().textIndent() > 0, indent > 0);
    QCOMPARE(empty->text()->storedAttributesAtIndex(0).value(qlry::TextAttribute::Font).toFont().pointSize, 14.0);
    // Once the chapter has text, its stored attributes take over and none are held ready.
    QVERIFY(list->typingAttributes().isEmpty());

    // A chapter with text keeps its own.
    w.wc->activeArrayController()->setSelectionIndexes({1});
    QVERIFY(list->typingAttributes().isEmpty());
}

// The stored form is "{location, length}", so "{3, 4}" selects from 3 to 7. The text has 10
// characters: "{6, 4}" ends exactly at 10 and is accepted, while "{8, 5}" would end at 13 and
// leaves the cursor at 0.
void TestChapterView::previewSelectionIsKeptPerChapter_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::newRow("fits") << "{3, 4}" << 3 << 7;
    QTest::newRow("up to the end") << "{6, 4}" << 6 << 10;
    QTest::newRow("beyond the text") << "{8, 5}" << 0 << 0;
    QTest::newRow("not a range") << "three" << 0 << 0;
}

void TestChapterView::previewSelectionIsKeptPerChapter()
{
    QFETCH(QString, stored);
    QFETCH(int, start);
    QFETCH(int, end);
    // Stored before the window exists, because the preview reads the range when it first shows the
    // chapter.
    qlry::UserDefaults::standard().setObjectForKey(stored, QLRYchapterViewController::selectionKeyForChapterName(QStringLiteral("One")));
    Window w;
    w.chapter(QStringLiteral("One"), QStringLiteral("0123456789"));
    w.chapter(QStringLiteral("Two"), QStringLiteral("abcdef"));
    QLRYchapterViewController *list = w.show({0});
    QCOMPARE(QLRYchapterViewController::selectionKeyForChapterName(QStringLiteral("One")), QStringLiteral("One.selection"));
    QCOMPARE(list->textView()->textCursor().selectionStart(), start);
    QCOMPARE(list->textView()->textCursor().selectionEnd(), end);

    // Leaving the chapter keeps its selection; coming back selects it again.
    QTextCursor cursor = list->textView()->textCursor();
    // Anchor at 2 and cursor at 5 cover the characters "234", which is stored as location 2 and
    // length 3.
    cursor.setPosition(2);
    cursor.setPosition(5, QTextCursor::KeepAnchor);
    list->textView()->setTextCursor(cursor);
    // Selecting the other row is what makes the view write the range of the chapter it leaves.
    w.wc->activeArrayController()->setSelectionIndexes({1});
    QCOMPARE(qlry::UserDefaults::standard().objectForKey(QStringLiteral("One.selection")).toString(), QStringLiteral("{2, 3}"));
    w.wc->activeArrayController()->setSelectionIndexes({0});
    QCOMPARE(list->textView()->textCursor().selectedText(), QStringLiteral("234"));
    // So does switching to another view and back.
    cursor.setPosition(1);
    // Moving the cursor without KeepAnchor collapses the selection, so a bare position is stored
    // with length 0.
    list->textView()->setTextCursor(cursor);
    w.wc->switchToView(QStringLiteral("Tasks"));
    QCOMPARE(qlry::UserDefaults::standard().objectForKey(QStringLiteral("One.selection")).toString(), QStringLiteral("{1, 0}"));
    w.wc->switchToView(QStringLiteral("Chapters"));
    QCOMPARE(list->textView()->textCursor().position(), 1);
}

// A page holds 1500 characters and a new one starts as soon as the last is full: 1499 characters
// make one page, 1500 make two, and 4000 make 4000 / 1500 + 1 = 3 in whole numbers. A location is
// counted the same way, so 3000 lies on page 3. The figure in brackets covers the selection, where
// 3001 characters take three pages, and it is left out when nothing is selected. A location of
// NotFound counts as page 1.
void TestChapterView::statusTitles_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("location");
    QTest::addColumn<int>("selected");
    QTest::addColumn<QString>("characters");
    QTest::addColumn<QString>("pages");
    QTest::newRow("empty") << 0 << 0 << 0 << "0 Characters" << "Page 1 of 1";
    QTest::newRow("just under a page") << 1499 << 1499 << 0 << "1499 Characters" << "Page 1 of 1";
    QTest::newRow("exactly a page") << 1500 << 1500 << 0 << "1500 Characters" << "Page 2 of 2";
    QTest::newRow("selection of 3001") << 4000 << 10 << 3001 << "4000 Characters (3001)" << "Page 1 of 3 (3)";
    QTest::newRow("on page three") << 4000 << 3000 << 1 << "4000 Characters (1)" << "Page 3 of 3 (1)";
    QTest::newRow("not found") << 10 << qlry::TextRange::NotFound << 0 << "10 Characters" << "Page 1 of 1";
}

void TestChapterView::statusTitles()
{
    QFETCH(int, length);
    QFETCH(int, location);
    QFETCH(int, selected);
    QFETCH(QString, characters);
    QFETCH(QString, pages);
    // The titles come from static functions of plain numbers, so the limits can be checked without
    // a window.
    QCOMPARE(QLRYtextStatusTitles::charactersTitle(length, selected), characters);
    QCOMPARE(QLRYtextStatusTitles::pagesTitle(length, location, selected), pages);
}

void TestChapterView::statusBarFollowsEveryEdit()
{
    Window w;
    auto one = w.chapter(QStringLiteral("One"), QStringLiteral("one two three"));
    // No row is selected here, so the status bar must show its figures for no chapter.
    QLRYchapterViewController *list = w.show();
    QCOMPARE(list->wordsButton()->text(), QStringLiteral("---"));
    QCOMPARE(list->charsButton()->text(), QStringLiteral("0 Characters"));
    w.wc->activeArrayController()->setSelectionIndexes({0});
    // "one two three" has 13 characters, counting the two spaces.
    QCOMPARE(list->charsButton()->text(), QStringLiteral("13 Characters"));
    QCOMPARE(list->wordsButton()->text(), QStringLiteral("3 Words"));
    QCOMPARE(list->pagesButton()->text(), QStringLiteral("Page 1 of 1"));

    typeAtEnd(list->textView(), QStringLiteral(" four"));
    // " four" adds five characters, 13 + 5 = 18.
    QCOMPARE(list->charsButton()->text(), QStringLiteral("18 Characters"));
    QCOMPARE(list->wordsButton()->text(), QStringLiteral("4 Words"));

    // An edit made elsewhere (a chapter editor) counts too.
    one->text()->replaceCharactersInRange(qlry::TextRange{0, 0}, QString(1500, QLatin1Char('x')) + QLatin1Char(' '));
    // The insertion is 1500 letters and a space, so 1501 + 18 = 1519 characters. The unbroken run
    // of letters counts as a single word, which makes five.
    QCOMPARE(list->charsButton()->text(), QStringLiteral("1519 Characters"));
    QCOMPARE(list->wordsButton()->text(), QStringLiteral("5 Words"));
    // Only the total is compared, because the current page depends on where the edit leaves the
    // preview's cursor.
    QCOMPARE(list->pagesButton()->text().right(4), QStringLiteral("of 2"));

    // A selection adds its own figures.
    QTextCursor cursor(list->textView()->document());
    // The inserted text fills positions 0 to 1500, so 1501 to 1508 covers "one two": seven
    // characters and two words, starting on the second page.
    cursor.setPosition(1501);
    cursor.setPosition(1508, QTextCursor::KeepAnchor);
    list->textView()->setTextCursor(cursor);
    QCOMPARE(list->charsButton()->text(), QStringLiteral("1519 Characters (7)"));
    QCOMPARE(list->wordsButton()->text(), QStringLiteral("5 Words (2)"));
    QCOMPARE(list->pagesButton()->text(), QStringLiteral("Page 2 of 2 (1)"));
}

// A status recoloured in the preferences shows in the preview's marks at once.
void TestChapterView::statusMarksTakeNewColoursAtOnce()
{
    // Builds a status list with the single status "Draft" in the given colour, in the form the
    // setting has.
    auto statuses = [](const QString &color) {
        return qlry::List::make({Value(qlry::Dictionary::make({{QStringLiteral("name"), QStringLiteral("Draft")},
                                                               {QStringLiteral("color"), color}}))});
    };
    TestEnvironment::setDefault(QStringLiteral("statusList"), statuses(QStringLiteral("Red")));
    Window w;
    qlry::AttributedString marked(QStringLiteral("A marked passage."),
                                  {{qlry::TextAttribute::Font, Value(qlry::Font{QStringLiteral("Courier"), 12})}});
    // Location 2 and length 6 cover the word "marked".
    marked.addAttribute(QLRYtextStatusAttribute, QStringLiteral("Draft"), qlry::TextRange{2, 6});
    auto chapter = w.chapter(QStringLiteral("One"));
    // The helper takes only plain text, so the storage with the status mark is set separately.
    chapter->setText(ZWWordCountingTextStorage::make(marked));
    QLRYchapterViewController *list = w.show({0});
    auto backgroundAt = [list](int position) {
        QTextCursor cursor(list->textView()->document());
        // charFormat() describes the character before the cursor, so the cursor goes one past the
        // wanted position.
        cursor.setPosition(position + 1);
        return cursor.charFormat().background().color();
    };
    QCOMPARE(backgroundAt(3), ColorForColorName::colorForColorName(QStringLiteral("Red")));
    TestEnvironment::setDefault(QStringLiteral("statusList"), statuses(QStringLiteral("Blue")));
    // Posted after the setting is written, so a view that reads the list in response finds the new
    // colour.
    qlry::NotificationCenter::defaultCenter().postNotificationName(QLRYstatusListChangedNotification);
    QCOMPARE(backgroundAt(3), ColorForColorName::colorForColorName(QStringLiteral("Blue")));
}

void TestChapterView::chaptersOpenInChapterEditors()
{
    // Without a chapter editor, chapters are not offered a window to open in.
    {
        Window bare;
        bare.chapter(QStringLiteral("One"), QStringLiteral("a"));
        bare.show({0});
        for (const QString &command : {Cmd::editItems, Cmd::editChapters}) {
            qlry::CommandState state;
            // The return value says that the window knows the command; whether it can be used now
            // is told by state.enabled.
            QVERIFY(bare.wc->validateCommand(command, state));
            QVERIFY(!state.enabled);
        }
    }
    QList<std::shared_ptr<StubChapterEditor>> made;
    // The factory records each editor it makes, so the size of the list tells whether an editor
    // was made or an existing one reused.
    QLRYgenericViewController::setChapterEditorFactory(
            [&made](QLRYprojectDocument &, const qlry::ObjectRef &chapter) -> std::shared_ptr<qlry::DocumentWindowController> {
                made.append(std::make_shared<StubChapterEditor>(chapter));
                return made.last();
            });
    Window w;
    auto one = w.chapter(QStringLiteral("One"), QStringLiteral("a"));
    auto two = w.chapter(QStringLiteral("Two"), QStringLiteral("b"));
    // The view is shown after the factory is installed, with only the first chapter selected.
    QLRYchapterViewController *list = w.show({0});
    qlry::CommandState state;
    QVERIFY(w.wc->validateCommand(Cmd::editItems, state) && state.enabled);
    QVERIFY(w.wc->performCommand(Cmd::editItems));
    QCOMPARE(made.size(), 1);
    QCOMPARE(made.first()->editedObject(), qlry::ObjectRef(one));
    QCOMPARE(made.first()->shown, 1);

    // An open editor comes to the front; the other chapter gets a new one.
    w.wc->activeArrayController()->setSelectionIndexes({0, 1});
    QVERIFY(w.wc->performCommand(Cmd::editChapters));
    QCOMPARE(made.size(), 2);
    // The first editor was shown once before and is shown again, while the list has grown by just
    // one editor for the second chapter.
    QCOMPARE(made.first()->shown, 2);
    QCOMPARE(made.last()->editedObject(), qlry::ObjectRef(two));
    // A double click on a cell that is not edited in place does the same.
    emit list->mainTable()->doubleClicked(w.wc->activeArrayController()->index(0, 3));
    QCOMPARE(made.size(), 2);
    QCOMPARE(made.first()->shown, 3);
    QCOMPARE(made.last()->shown, 2);
}

void TestChapterView::wordCountAndExport()
{
    Window w;
    w.chapter(QStringLiteral("One"), QStringLiteral("a b"));
    w.chapter(QStringLiteral("Two"), QStringLiteral("c d e"));
    w.show({0, 1});
    qlry::CommandState state;
    QVERIFY(w.wc->validateCommand(Cmd::wordCount, state) && state.enabled);
    // "a b" has two words and "c d e" has three, so the message must give the sum of 5.
    QVERIFY(w.wc->performCommand(Cmd::wordCount));
    // The recording presenter keeps the alert instead of showing it, so the command returns
    // without waiting for a click.
    QCOMPARE(m_environment->alerts->alerts.size(), 1);
    QCOMPARE(m_environment->alerts->alerts.first().title, QStringLiteral("Word Count"));
    QCOMPARE(m_environment->alerts->alerts.first().message, QStringLiteral("The word count for the selected chapters is 5"));
    QCOMPARE(m_environment->alerts->alerts.first().button, QStringLiteral("OK"));
    // Tools not there yet are not offered.
    QVERIFY(w.wc->validateCommand(Cmd::wordFrequency, state) && !state.enabled);

    // Export is offered once the export layer is installed, and gets the selected chapters.
    state.enabled = true;
    // The flag was set to true just before, so a false here was written by validateCommand and not
    // left over from the previous check.
    QVERIFY(w.wc->validateCommand(Cmd::exportChapters, state) && !state.enabled);
    QStringList exported;
    QWidget *parent = nullptr;
    QString project;
    // The handler writes to local variables by reference; it stays installed after this test until
    // init() clears it.
    QLRYchapterViewController::setExportHandler(
            [&](QWidget *window, const QString &projectName, const QList<std::shared_ptr<QLRYchapter>> &chapters) {
                parent = window;
                project = projectName;
                for (const auto &chapter : chapters)
                    exported.append(chapter->name().toString());
            });
    QVERIFY(w.wc->validateCommand(Cmd::exportChapters, state) && state.enabled);
    QVERIFY(w.wc->performCommand(Cmd::exportChapters));
    // The chapters arrive in the order of their rows.
    QCOMPARE(exported, (QStringList{QStringLiteral("One"), QStringLiteral("Two")}));
    QCOMPARE(parent, w.wc->window());
    QCOMPARE(project, w.document->displayName());
}

// The test class is defined in a source file, so the moc output has to be included here for its
// Q_OBJECT code to be built.
QTEST_MAIN(TestChapterView)
#include "tst_chapterview.moc"
