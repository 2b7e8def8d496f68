// The text tools in the application: the chapter list's preview takes the Format menu's
// commands, the Highlight menu's statuses and Undo from the Edit menu or its key; the Project
// menu's Word Frequency opens its window over the selected chapters, and a word found there is
// selected in the preview, in the chapter that holds it.

#include "apptestsupport.h"

#include "mainwindowcontroller.h"

#include "editor/textutilities/qlrytextutilitiescontroller.h"
#include "editor/textutilities/qlrywordfrequencycontroller.h"
#include "projectwindow/qlrychapterviewcontroller.h"
#include "projectwindow/qlryfilteringarraycontroller.h"
#include "projectwindow/qlryprojectwc.h"

#include "controls/commandnames.h"
#include "controls/commandrouter.h"
#include "controls/qlrykeynavtableview.h"

#include "model/items/qlrychapter.h"
#include "model/text/zwwordcountingtextstorage.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QTableView>
#include <QTextEdit>

using qlry::CommandRouter;
namespace Commands = qlry::Commands;

namespace {

// Runs the text commands against a whole application: a delegate, an untitled project with two
// chapters and its window showing the chapter list. Every test makes its own Project, selects
// chapters by index, waits until the window is active and then chooses commands through choose().
// Window activation and focus matter throughout, because the focused view decides which commands
// are enabled and what they act on. Results are read from the chapter's text, from the preview or
// from the word frequency window.
struct Project
{
    // Declared before the delegate, so it is set up first and destroyed last, and the delegate
    // never outlives its environment.
    AppTestEnvironment env;
    std::unique_ptr<QLRYappDelegate> delegate;
    // These plain pointers own nothing. They are valid only as long as the delegate's objects
    // live.
    QLRYprojectDocument *document = nullptr;
    QLRYprojectWC *wc = nullptr;
    QLRYchapterViewController *list = nullptr;
    // Shared with the project, so a test can read a chapter's text directly, whatever the preview
    // shows.
    std::shared_ptr<QLRYchapter> first, second;

    Project()
    {
        // Both defaults are set before the delegate exists, so that the launch already finds them.
        env.setDefault(QStringLiteral("tutorialHasRun"), true);
        env.setDefault(QStringLiteral("lastDocAtStartup"), false);
        delegate = std::make_unique<QLRYappDelegate>();
        delegate->applicationDidFinishLaunching();
        auto opened = delegate->documentController()->openUntitledDocumentOfType(QLRYprojectDocument::projectType, true);
        document = qobject_cast<QLRYprojectDocument *>(opened->get());
        wc = dynamic_cast<QLRYprojectWC *>(document->wc().get());
        // The order matters: One becomes row 0 and Two row 1, and the tests select them by these
        // indexes.
        first = chapter(QStringLiteral("One"), QStringLiteral("He said \"stop\" at the end of the day.\nThe dog slept."));
        second = chapter(QStringLiteral("Two"), QStringLiteral("A lighthouse stood there."));
        // The list controller can be fetched only after the switch, since activeViewController
        // gives the one for the view now shown.
        wc->switchToView(QStringLiteral("Chapters"));
        list = qobject_cast<QLRYchapterViewController *>(wc->activeViewController());
    }

    std::shared_ptr<QLRYchapter> chapter(const QString &name, const QString &text)
    {
        auto chapters = document->containerWithDisplayName(QStringLiteral("Chapters"));
        auto item = std::make_shared<QLRYchapter>();
        item->setValueForKey(name, QStringLiteral("name"));
        // Chapter text carries its font (a run without one shows the default font alone).
        const qlry::Attributes font{{qlry::TextAttribute::Font, qlry::Value(qlry::Font{QStringLiteral("Serif"), 12.0})}};
        item->setText(ZWWordCountingTextStorage::make(qlry::AttributedString(text, font)));
        // Inserting at the current count appends, which keeps the chapters in the order of the
        // calls.
        chapters->insertObjectInObjectsAtIndex(qlry::Value(item), chapters->countOfObjects());
        return item;
    }

    QAction *action(const QString &command) const { return delegate->mainWindowController()->actionForCommand(command); }
    // Finds a status by the item's data. The result is null when no item has that title, and
    // choose() needs a real action, so the title must be in the menu.
    QAction *highlight(const QString &title) const
    {
        for (QAction *a : delegate->mainWindowController()->menuNamed(QStringLiteral("highlighterMenu"))->actions())
            if (a->data().toString() == title)
                return a;
        return nullptr;
    }
    // A menu item chosen as the writer does: validated when its menu opens, then triggered.
    void choose(QAction *chosen) const
    {
        // The enabled state is brought up to date only by validating, so a check without this call
        // could see the state from before a change of focus or selection.
        CommandRouter::instance().validateAllActions();
        // On failure this leaves choose() only; the calling test goes on with the action not
        // triggered.
        QVERIFY(chosen->isEnabled());
        chosen->trigger();
        QCoreApplication::processEvents();
    }
    // The preview clicked into, then the first line selected with the keyboard.
    void selectFirstLineOfThePreview() const
    {
        QTextEdit *preview = list->textView();
        // The click goes to the viewport, because that is the widget in a QTextEdit that receives
        // the mouse.
        QTest::mouseClick(preview->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        QTest::keyClick(preview, Qt::Key_Home, Qt::ControlModifier);
        // Shift+End stops at the end of the line as laid out. The preview must be wide enough for
        // the first paragraph not to wrap; the selection then runs from 0 to 37.
        QTest::keyClick(preview, Qt::Key_End, Qt::ShiftModifier);
        QCoreApplication::processEvents();
    }
};

} // namespace

class TestTextTools : public QObject
{
    Q_OBJECT

private slots:
    void formatMenuAndUndoOnThePreview();
    void highlightMenuMarksThePreview();
    void wordFrequencyFindsInTheChapters();
};

void TestTextTools::formatMenuAndUndoOnThePreview()
{
    Project p;
    p.list->arrayController()->setSelectionIndexes({0});
    // Without an active window no widget gets the keyboard focus, and the checks below depend on
    // it.
    QVERIFY(QTest::qWaitForWindowActive(p.wc->window()));
    // Nothing for the text commands while the list has the focus.
    p.list->mainTable()->setFocus();
    CommandRouter::instance().validateAllActions();
    QVERIFY(!p.action(Commands::ConvertToSmartQuotes)->isEnabled());
    QVERIFY(!p.action(Commands::FindCliches)->isEnabled());

    p.selectFirstLineOfThePreview();
    QVERIFY(p.list->textView()->hasFocus());
    p.choose(p.action(Commands::ConvertToSmartQuotes));
    QCOMPARE(p.first->text()->string(), QStringLiteral("He said “stop” at the end of the day.\nThe dog slept."));
    CommandRouter::instance().validateAllActions();
    QCOMPARE(p.action(Commands::Undo)->text(), QStringLiteral("Undo Convert to Smart Quotes"));

    // Nothing is selected anew, so this works on the selection that the quotes command left. The
    // second paragraph stays as it was, which shows that only the selection is changed.
    p.choose(p.action(Commands::ConvertToUppercase));
    QCOMPARE(p.first->text()->string(), QStringLiteral("HE SAID “STOP” AT THE END OF THE DAY.\nThe dog slept."));
    // Undo by its key, twice: the text as it was.
    QTest::keyClick(p.list->textView(), Qt::Key_Z, Qt::ControlModifier);
    // Lets the first undo finish before the next key. The first takes back the capitals, the
    // second the quotes.
    QCoreApplication::processEvents();
    QTest::keyClick(p.list->textView(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(p.first->text()->string(), QStringLiteral("He said \"stop\" at the end of the day.\nThe dog slept."));

    p.choose(p.action(Commands::FindCliches));
    CommandRouter::instance().validateAllActions();
    QVERIFY(p.action(Commands::FindCliches)->isChecked());
    // The mark is an extra selection, which QTextEdit only draws, so the chapter's text is not
    // touched. It covers positions 15 to 36.
    QCOMPARE(p.list->textView()->extraSelections().size(), 1);
    QCOMPARE(p.list->textView()->extraSelections().first().cursor.selectedText(), QStringLiteral("at the end of the day"));
    // Another chapter in the preview is not highlighted.
    p.list->arrayController()->setSelectionIndexes({1});
    // The item's check mark belongs to the focused view, so the focus is put into the preview
    // before validating.
    p.list->textView()->setFocus();
    CommandRouter::instance().validateAllActions();
    QVERIFY(!p.action(Commands::FindCliches)->isChecked());
}

void TestTextTools::highlightMenuMarksThePreview()
{
    Project p;
    p.list->arrayController()->setSelectionIndexes({0});
    QVERIFY(QTest::qWaitForWindowActive(p.wc->window()));
    p.selectFirstLineOfThePreview();
    p.choose(p.highlight(QStringLiteral("Revised")));
    const auto text = p.first->text();
    // Position 3 is the "s" of "said", inside the selected line. Position 40 lies in the second
    // paragraph and must stay without a status.
    QCOMPARE(text->storedAttributeAtIndex(QLRYtextStatusAttribute, 3).toString(), QStringLiteral("Revised"));
    QVERIFY(!text->storedAttributeAtIndex(QLRYtextStatusAttribute, 40).isSomething());
    // Shown in the status's colour, never stored as one.
    QVERIFY(text->attributesAtIndex(3).contains(qlry::TextAttribute::BackgroundColor));
    // attributesAtIndex adds the colour when it is read, while the stored attributes hold just the
    // status.
    QVERIFY(!text->storedAttributesAtIndex(3).contains(qlry::TextAttribute::BackgroundColor));

    // "None" removes the attribute; it is not stored as a status of that name. Undo then has to
    // bring "Revised" back.
    p.choose(p.highlight(QStringLiteral("None")));
    QVERIFY(!text->storedAttributeAtIndex(QLRYtextStatusAttribute, 3).isSomething());
    p.choose(p.action(Commands::Undo));
    QCOMPARE(text->storedAttributeAtIndex(QLRYtextStatusAttribute, 3).toString(), QStringLiteral("Revised"));
}

void TestTextTools::wordFrequencyFindsInTheChapters()
{
    Project p;
    p.list->arrayController()->setSelectionIndexes({0, 1});
    QVERIFY(QTest::qWaitForWindowActive(p.wc->window()));
    p.choose(p.action(QStringLiteral("wordFrequency")));
    QLRYwordFrequencyController *window = QLRYwordFrequencyController::shownForWindow(p.wc->window());
    QVERIFY(window);
    QCOMPARE(window->window()->windowTitle(), QStringLiteral("Word Frequency — 2 Chapters"));
    // "the" occurs three times when "The" is counted with it, and every other word once, so it
    // takes the first row.
    QCOMPARE(window->model()->wordAtRow(0), QStringLiteral("the"));
    QVERIFY(QTest::qWaitForWindowActive(window->window()));

    // "the" in the chapter shown, one after the other; "lighthouse" only in the second chapter.
    for (int at : {18, 29, 38, 18}) {
        // Each Return finds the next place of the word in the chosen row. The starts are 18 and 29
        // in the first paragraph and 38 for "The" after the line break; the fourth press wraps
        // round to 18.
        QTest::keyClick(window->table(), Qt::Key_Return);
        QCOMPARE(p.list->textView()->textCursor().selectionStart(), at);
        QCOMPARE(p.list->lastSelectedChapter(), p.first);
    }
    window->filterField()->setText(QStringLiteral("lighthouse"));
    QTest::keyClick(window->table(), Qt::Key_Return);
    // The first chapter does not contain the word, so the search has to change the chapter shown
    // as well as the selection.
    QCOMPARE(p.list->lastSelectedChapter(), p.second);
    QCOMPARE(p.list->textView()->textCursor().selectedText(), QStringLiteral("lighthouse"));

    // Without a selection, every chapter of the list.
    window->window()->close();
    QCoreApplication::processEvents();
    p.list->arrayController()->setSelectionIndexes({});
    // The command goes to the active window, so the project window has to be in front again before
    // the item is chosen.
    p.wc->window()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(p.wc->window()));
    p.choose(p.action(QStringLiteral("wordFrequency")));
    // Asked for anew, because the earlier pointer belongs to the window that was closed.
    window = QLRYwordFrequencyController::shownForWindow(p.wc->window());
    QCOMPARE(window->window()->windowTitle(), QStringLiteral("Word Frequency — All Chapters"));
}

QTEST_MAIN(TestTextTools)
#include "tst_texttools.moc"
