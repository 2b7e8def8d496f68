// Commands without a receiver: they reach the focus widget's and the active window's targets
// first, then the active document, the delegate and the document controller; a disabled
// command does nothing; an exception inside a command is logged and the application goes on;
// Undo and Redo in the Edit menu follow the active document's undo manager.

#include "apptestsupport.h"

#include "mainwindowcontroller.h"
#include "projectwindow/qlryprojectwc.h"
#include "projectwindow/qlryviewslistmodel.h"
#include "qlrymanagetemplateswc.h"

#include "controls/commandnames.h"
#include "controls/commandrouter.h"

#include "model/items/qlrychapter.h"

#include "platform/log.h"
#include "platform/programmingerror.h"
#include "platform/undomanager.h"

#include <QAction>
#include <QClipboard>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTableWidget>
#include <QTextEdit>
#include <QVBoxLayout>

#include <stdexcept>

using qlry::CommandRouter;
namespace Commands = qlry::Commands;

namespace {
// Takes the commands it is told to, records what it carries out, and breaks on request.
class RecordingTarget : public qlry::CommandTarget
{
public:
    // Ids this target claims during validation; for others it returns false and the search goes on
    // down the chain.
    QStringList takes;
    // An id counts here only if it is also in takes: the target then claims the command but
    // reports it disabled, which ends the search.
    QStringList disabled;
    QStringList performed;
    QVariantList arguments;
    QString throwInPerform;
    QString throwInValidate;
    // When set, a command is still recorded but reported as not carried out, so the router offers
    // it to the next target.
    bool passOn = false;

    bool validateCommand(const QString &id, qlry::CommandState &state) override
    {
        // Checked before takes, so an id can break validation without being claimed.
        if (id == throwInValidate)
            throw std::runtime_error("validation broke");
        if (!takes.contains(id))
            return false;
        state.enabled = !disabled.contains(id);
        return true;
    }
    // Goes through the variant with an argument, using an invalid QVariant, so performed and
    // arguments stay the same length.
    bool performCommand(const QString &id) override { return performCommandWithArgument(id, QVariant()); }
    bool performCommandWithArgument(const QString &id, const QVariant &argument) override
    {
        // Throws before recording, so a command that broke never appears in performed.
        if (id == throwInPerform)
            throw qlry::ProgrammingError(qlry::ProgrammingError::InvalidArgument, QStringLiteral("the command broke"));
        performed << id;
        arguments << argument;
        return !passOn;
    }
};

// A window with a table and a text field, the window run by one target and the table by another.
struct TestWindow
{
    QMainWindow window;
    // The table and both text widgets get their parent through the layout and the central widget,
    // so the window deletes them.
    QTableWidget *table = new QTableWidget(3, 1);
    QLineEdit *field = new QLineEdit;
    QTextEdit *text = new QTextEdit;
    RecordingTarget windowTarget;
    RecordingTarget tableTarget;

    TestWindow()
    {
        auto *central = new QWidget;
        auto *layout = new QVBoxLayout(central);
        layout->addWidget(table);
        layout->addWidget(field);
        layout->addWidget(text);
        window.setCentralWidget(central);
        // The line edit and the text edit get no target of their own here, so what they do not
        // handle themselves climbs to windowTarget.
        qlry::CommandTarget::setTargetForWidget(&window, &windowTarget);
        qlry::CommandTarget::setTargetForWidget(table, &tableTarget);
    }
    bool activate()
    {
        window.show();
        window.activateWindow();
        // Focus, and with it the start of the target chain, depends on the window being active.
        // The result is false if that does not happen in time, so callers verify it.
        return QTest::qWaitForWindowActive(&window);
    }
};
} // namespace

// Each test builds its own surroundings. AppTestEnvironment is declared before the delegate, so
// the home folder and defaults file already point into the temporary folder when the delegate is
// built, and stay in place until it has been destroyed.
class TestCommandRouting : public QObject
{
    Q_OBJECT

private slots:
    void focusWidgetThenWindowThenFallbacks();
    void focusedTextFieldTakesTheEditCommands();
    void disabledCommandDoesNothing();
    void editCommandsFollowTheTextWithoutPolling_data();
    void editCommandsFollowTheTextWithoutPolling();
    void shortcutRevalidatesBeforeItFires();
    void fallsBackToTheDelegate();
    void exceptionsAreLoggedAndTheApplicationGoesOn();
    void editMenuUndoesTheActiveDocument();
    void documentWindowsCarryTheApplicationMenus();
};

void TestCommandRouting::focusWidgetThenWindowThenFallbacks()
{
    AppTestEnvironment env;
    QLRYappDelegate delegate;
    TestWindow w;
    // Both targets take Copy, so the order of the chain decides who gets it; only the window takes
    // insertItem.
    w.windowTarget.takes = {Commands::Copy, QStringLiteral("insertItem")};
    w.tableTarget.takes = {Commands::Copy};
    QVERIFY(w.activate());
    w.table->setFocus();
    QCOMPARE(QApplication::focusWidget(), w.table);

    const QList<qlry::CommandTarget *> chain = CommandRouter::instance().targetChain();
    // The nearest target comes first: the focused table, then the window around it. The fallbacks
    // follow, and the chain ends with the last of them.
    QCOMPARE(chain.mid(0, 2), (QList<qlry::CommandTarget *>{&w.tableTarget, &w.windowTarget}));
    QCOMPARE(chain.last(), CommandRouter::instance().fallbackTargets().last());
    QVERIFY(chain.contains(&delegate));

    QVERIFY(CommandRouter::instance().send(Commands::Copy));
    QCOMPARE(w.tableTarget.performed, QStringList{"copy"});
    QVERIFY(w.windowTarget.performed.isEmpty());

    // What the table does not take goes to its window; a target that declines passes it on.
    QVERIFY(CommandRouter::instance().send(QStringLiteral("insertItem"), 7));
    QCOMPARE(w.windowTarget.performed, QStringList{"insertItem"});
    QCOMPARE(w.windowTarget.arguments, QVariantList{7});
    // The table now records Copy but declines it, so one send shows up in both lists: a second
    // "copy" for the table, the first for the window.
    w.tableTarget.passOn = true;
    QVERIFY(CommandRouter::instance().send(Commands::Copy));
    QCOMPARE(w.tableTarget.performed, (QStringList{"copy", "copy"}));
    QCOMPARE(w.windowTarget.performed, (QStringList{"insertItem", "copy"}));

    // Nobody takes it: not carried out, and its action is disabled.
    QVERIFY(!CommandRouter::instance().send(QStringLiteral("noSuchCommand")));
    QAction action(QStringLiteral("Nothing"));
    CommandRouter::instance().bindAction(&action, QStringLiteral("noSuchCommand"));
    // Validation finds no target that claims the id, which disables the action just as a target's
    // own refusal would.
    CommandRouter::instance().validateAction(&action);
    QVERIFY(!action.isEnabled());
}

void TestCommandRouting::focusedTextFieldTakesTheEditCommands()
{
    AppTestEnvironment env;
    QLRYappDelegate delegate;
    TestWindow w;
    // The window claims Copy as well, so its empty record below shows that the focused field was
    // served first.
    w.windowTarget.takes = {Commands::Copy, Commands::Undo};
    QVERIFY(w.activate());
    w.field->setFocus();
    w.field->setText(QStringLiteral("a quiet road"));
    // Five characters from index 2 of "a quiet road" are "quiet", the text expected on the
    // clipboard.
    w.field->setSelection(2, 5);

    QGuiApplication::clipboard()->clear();
    QVERIFY(CommandRouter::instance().send(Commands::Copy));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("quiet"));
    QVERIFY(w.windowTarget.performed.isEmpty());

    // A field with nothing of its own to undo leaves Undo to the window.
    QVERIFY(!w.field->isUndoAvailable());
    QVERIFY(CommandRouter::instance().send(Commands::Undo));
    QCOMPARE(w.windowTarget.performed, QStringList{"undo"});
}

void TestCommandRouting::disabledCommandDoesNothing()
{
    AppTestEnvironment env;
    QLRYappDelegate delegate;
    TestWindow w;
    // The delegate answers this command too, as fallsBackToTheDelegate shows, so a router that
    // went past the disabled window would open the templates window.
    w.windowTarget.takes = {Commands::ManageTemplates};
    w.windowTarget.disabled = {Commands::ManageTemplates};
    QVERIFY(w.activate());
    QVERIFY(!CommandRouter::instance().send(Commands::ManageTemplates));
    QVERIFY(w.windowTarget.performed.isEmpty());
    // The window decided: the delegate, further down, was not asked.
    QVERIFY(!delegate.templatesWC());
    // validate() reports the same decision without trying to carry anything out.
    QVERIFY(!CommandRouter::instance().validate(Commands::ManageTemplates).enabled);
}

void TestCommandRouting::editCommandsFollowTheTextWithoutPolling_data()
{
    // The test below runs once per row, first with the QLineEdit and then with the QTextEdit,
    // since each widget reports selection and undo through its own signals.
    QTest::addColumn<bool>("textView");
    QTest::newRow("text field") << false;
    QTest::newRow("text view") << true;
}

// Paste, Cut and Undo of the Edit menu follow the clipboard, the selection and the typing at the
// next turn of the event loop, without a menu being opened and without a timer.
void TestCommandRouting::editCommandsFollowTheTextWithoutPolling()
{
    QFETCH(bool, textView);
    AppTestEnvironment env;
    QLRYappDelegate delegate;
    TestWindow w;
    QWidget *edit = textView ? static_cast<QWidget *>(w.text) : w.field;
    QVERIFY(focusInShownWindow(edit));
    QLRYmainWindowController &main = *delegate.mainWindowController();
    QAction *paste = main.actionForCommand(Commands::Paste);
    QAction *cut = main.actionForCommand(Commands::Cut);
    QAction *undo = main.actionForCommand(Commands::Undo);
    // Delivers posted events and nothing else. Timers do not fire here, so an update that relied
    // on one would fail the checks.
    const auto oneTurn = [] { QCoreApplication::sendPostedEvents(); };

    // The clipboard is shared with other tests and the desktop, so it is emptied to get a known
    // start.
    QGuiApplication::clipboard()->clear();
    oneTurn();
    QVERIFY(!paste->isEnabled());
    QVERIFY(!cut->isEnabled());
    QVERIFY(!undo->isEnabled());

    QGuiApplication::clipboard()->setText(QStringLiteral("harbour"));
    oneTurn();
    QVERIFY(paste->isEnabled());

    // Typing gives Undo its title but leaves only a caret, no selection, so Cut has to stay
    // disabled.
    typeIntoFocus(QStringLiteral("storm"));
    oneTurn();
    QVERIFY(undo->isEnabled());
    QCOMPARE(undo->text(), QStringLiteral("Undo Typing"));
    QVERIFY(!cut->isEnabled());

    // Shift+Left from the end of "storm" selects the "m", which enables Cut; Right without Shift
    // then drops the selection and disables it again.
    pressOnFocus(Qt::Key_Left, Qt::ShiftModifier);
    oneTurn();
    QVERIFY(cut->isEnabled());
    pressOnFocus(Qt::Key_Right);
    oneTurn();
    QVERIFY(!cut->isEnabled());

    // Paste has to follow the clipboard in both directions, so emptying it is checked as well as
    // filling it.
    QGuiApplication::clipboard()->clear();
    oneTurn();
    QVERIFY(!paste->isEnabled());
}

// A shortcut whose action was disabled when last validated still fires once its command is
// enabled again, and one whose command became disabled does nothing.
void TestCommandRouting::shortcutRevalidatesBeforeItFires()
{
    AppTestEnvironment env;
    QLRYappDelegate delegate;
    TestWindow w;
    w.windowTarget.takes = {QStringLiteral("insertItem")};
    // The command is claimed but disabled, so the action starts out disabled once the window is
    // shown.
    w.windowTarget.disabled = {QStringLiteral("insertItem")};
    QAction action(QStringLiteral("Insert"));
    action.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
    // A shortcut is only matched for an action that belongs to a widget; adding it to the window
    // makes Ctrl+K work while the table has focus.
    w.window.addAction(&action);
    CommandRouter::instance().bindAction(&action, QStringLiteral("insertItem"));
    QVERIFY(focusInShownWindow(w.table));
    QVERIFY(!action.isEnabled());

    // Only the target changes here and the action is not told. Qt ignores the shortcut of a
    // disabled action, so the key press itself has to lead to a fresh validation.
    w.windowTarget.disabled.clear();
    pressOnFocus(Qt::Key_K, Qt::ControlModifier);
    QCOMPARE(w.windowTarget.performed, QStringList{"insertItem"});
    QVERIFY(action.isEnabled());

    // The opposite case: the action is still enabled from the last press while its command no
    // longer is. The record stays at one entry, and the press leaves the action disabled.
    w.windowTarget.disabled = {QStringLiteral("insertItem")};
    pressOnFocus(Qt::Key_K, Qt::ControlModifier);
    QCOMPARE(w.windowTarget.performed, QStringList{"insertItem"});
    QVERIFY(!action.isEnabled());
}

void TestCommandRouting::fallsBackToTheDelegate()
{
    AppTestEnvironment env;
    QLRYappDelegate delegate;
    TestWindow w;
    QVERIFY(w.activate());
    // Neither target in this window claims anything, so the command passes both and reaches the
    // delegate.
    delegate.mainWindowController()->actionForCommand(Commands::ManageTemplates)->trigger();
    QVERIFY(delegate.templatesWC());
    QVERIFY(delegate.templatesWC()->window()->isVisible());
    // The document controller comes last: New makes a project.
    QVERIFY(CommandRouter::instance().send(Commands::NewDocument));
    // Nothing was open before, so a count of one shows that the command ran exactly once.
    QCOMPARE(delegate.documentController()->documents().size(), 1);
}

void TestCommandRouting::exceptionsAreLoggedAndTheApplicationGoesOn()
{
    AppTestEnvironment env;
    QLRYappDelegate delegate;
    TestWindow w;
    // "explode" has to be claimed, so that it passes validation and breaks only while being
    // carried out. "brokenCheck" is left out, because it throws before takes is consulted.
    w.windowTarget.takes = {QStringLiteral("explode"), QStringLiteral("fine")};
    w.windowTarget.throwInPerform = QStringLiteral("explode");
    w.windowTarget.throwInValidate = QStringLiteral("brokenCheck");
    QVERIFY(w.activate());

    // Has to exist before the first failing command, as the number of captured lines is checked.
    qlry::LogCapture log;
    QAction explode(QStringLiteral("Explode"));
    CommandRouter::instance().bindAction(&explode, QStringLiteral("explode"));
    explode.trigger(); // through Qt's signal, as a menu click would
    // The exception does not reach the caller: send() returns false, as for a command nobody took.
    QVERIFY(!CommandRouter::instance().send(QStringLiteral("explode")));
    // One line for the triggered action and one for the direct send, so neither path swallows the
    // error or logs it twice.
    QCOMPARE(log.lines().size(), 2);
    QVERIFY2(log.lines().first().contains(QLatin1String("explode")) &&
                 log.lines().first().contains(QLatin1String("the command broke")),
             qPrintable(log.lines().first()));

    QAction check(QStringLiteral("Check"));
    CommandRouter::instance().bindAction(&check, QStringLiteral("brokenCheck"));
    CommandRouter::instance().validateAction(&check);
    // A check that throws counts as a refusal, so the action ends up disabled.
    QVERIFY(!check.isEnabled());
    QVERIFY(log.lines().last().contains(QLatin1String("validation broke")));

    // Still running: the next command goes through.
    QVERIFY(CommandRouter::instance().send(QStringLiteral("fine")));
    // "explode" was tried twice but threw before being recorded, so "fine" stands alone.
    QCOMPARE(w.windowTarget.performed, QStringList{"fine"});
}

void TestCommandRouting::editMenuUndoesTheActiveDocument()
{
    AppTestEnvironment env;
    QLRYappDelegate delegate;
    auto opened = delegate.documentController()->openUntitledDocumentOfType(QLRYprojectDocument::projectType, true);
    QVERIFY(opened);
    auto *project = qobject_cast<QLRYprojectDocument *>(opened->get());
    auto *wc = dynamic_cast<QLRYprojectWC *>(project->wc().get());
    QVERIFY(wc);
    QVERIFY(QTest::qWaitForWindowActive(wc->window()));
    // The Edit menu follows the active document, so the test first makes sure that this project is
    // the current one.
    QCOMPARE(delegate.documentController()->currentDocument().get(), project);

    QLRYmainWindowController &main = *delegate.mainWindowController();
    QMenu *editMenu = main.menuNamed(QStringLiteral("editMenu"));
    QAction *undoAction = main.actionForCommand(Commands::Undo);
    QAction *redoAction = main.actionForCommand(Commands::Redo);
    // Emitting the signal stands in for opening the menu, which brings the titles and enabled
    // states up to date. It is repeated after each change, before the actions are read.
    emit editMenu->aboutToShow();
    QCOMPARE(undoAction->text(), QStringLiteral("Undo"));
    QVERIFY(!undoAction->isEnabled());

    auto chapters = project->containerWithDisplayName(QStringLiteral("Chapters"));
    chapters->insertObjectInObjectsAtIndex(qlry::Value(std::make_shared<QLRYchapter>()), 0);
    // Ends the group that holds the insertion, so it stands as a finished step before the menu
    // asks for it.
    project->undoManager()->closeEventGroup();
    emit editMenu->aboutToShow();
    QCOMPARE(undoAction->text(), QStringLiteral("Undo Insert Chapters"));
    QVERIFY(undoAction->isEnabled());
    QVERIFY(!redoAction->isEnabled());

    // Takes back the only step. The chapter count returns to 0, the step's name moves over to
    // Redo, and Undo falls back to its plain, disabled form.
    undoAction->trigger();
    QCOMPARE(chapters->countOfObjects(), 0);
    emit editMenu->aboutToShow();
    QCOMPARE(redoAction->text(), QStringLiteral("Redo Insert Chapters"));
    QVERIFY(redoAction->isEnabled());
    QVERIFY(!undoAction->isEnabled());
    QCOMPARE(undoAction->text(), QStringLiteral("Undo"));

    redoAction->trigger();
    // Redo puts the chapter back, so the count goes from 0 to 1 again.
    QCOMPARE(chapters->countOfObjects(), 1);
}

void TestCommandRouting::documentWindowsCarryTheApplicationMenus()
{
    AppTestEnvironment env;
    // Both defaults are set before the delegate is built and launched, so they are in place for
    // whatever reads them during startup.
    env.setDefault(QStringLiteral("tutorialHasRun"), true);
    env.setDefault(QStringLiteral("lastDocAtStartup"), false);
    QLRYappDelegate delegate;
    delegate.applicationDidFinishLaunching();
    auto opened = delegate.documentController()->openUntitledDocumentOfType(QLRYprojectDocument::projectType, true);
    QVERIFY(opened);
    auto *wc = dynamic_cast<QLRYprojectWC *>(qobject_cast<QLRYprojectDocument *>(opened->get())->wc().get());
    QStringList menus;
    for (QAction *action : wc->window()->menuBar()->actions())
        menus << action->text();
    // The texts are compared with their ampersands, which mark the mnemonic letters, so moving a
    // mnemonic breaks this check as well as renaming or reordering a menu.
    QCOMPARE(menus, (QStringList{"&File", "&Edit", "&Project", "F&ormat", "&Help"}));
    // A new untitled project starts with seven views, and the model has a row for each.
    QCOMPARE(wc->viewsController()->rowCount(), 7);

    // Export and word count act on the chapter list only; the view commands on any list.
    QVERIFY(QTest::qWaitForWindowActive(wc->window()));
    QLRYmainWindowController &main = *delegate.mainWindowController();
    // An action's enabled state is only as fresh as its last validation, so everything is
    // validated again before the state is read.
    auto enabled = [&](const QString &command) {
        CommandRouter::instance().validateAllActions();
        return main.actionForCommand(command)->isEnabled();
    };
    wc->switchToView(QStringLiteral("Chapters"));
    QVERIFY(enabled(QStringLiteral("exportChapters")));
    QVERIFY(enabled(QStringLiteral("wordCount")));
    QVERIFY(enabled(QStringLiteral("addView")));
    // The same window with another list selected: the chapter commands go off while insertItem
    // stays available, so the answer depends on the selected view and not just on the window.
    wc->switchToView(QStringLiteral("Characters"));
    QVERIFY(!enabled(QStringLiteral("exportChapters")));
    QVERIFY(!enabled(QStringLiteral("wordCount")));
    QVERIFY(enabled(QStringLiteral("insertItem")));

    // Close in the File menu closes the active project's window and with it the project.
    QVERIFY(QTest::qWaitForWindowActive(wc->window()));
    // A QPointer turns null when its object is deleted, which lets the test see the window's end
    // without touching a dangling pointer.
    QPointer<QMainWindow> closed = wc->window();
    delegate.mainWindowController()->actionForCommand(Commands::PerformClose)->trigger();
    // The project opened above was the only document, so closing its window has to leave the list
    // empty, while the main window stays visible.
    QVERIFY(delegate.documentController()->documents().isEmpty());
    QVERIFY(delegate.mainWindowController()->window()->isVisible());
    // The closed window's menu bar went with it; the menus themselves stay for the next one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!closed);
    QMenu *fileMenu = delegate.mainWindowController()->menuNamed(QStringLiteral("fileMenu"));
    QVERIFY(fileMenu);
    // Finding the menu is not enough: it must also have kept its actions after the window that
    // showed it was deleted.
    QVERIFY(fileMenu->actions().size() > 10);
    QVERIFY(CommandRouter::instance().send(Commands::NewDocument));
    auto *next = dynamic_cast<QLRYprojectWC *>(
        qobject_cast<QLRYprojectDocument *>(delegate.documentController()->documents().constFirst().get())->wc().get());
    QCOMPARE(next->window()->menuBar()->actions().size(), 5);
    // Compares pointers: the new window shows the very same QMenu object as the closed one did,
    // not a rebuilt copy.
    QCOMPARE(next->window()->menuBar()->actions().constFirst()->menu(), fileMenu);
}

// Supplies main() with a QApplication, which the widgets need, and runs the private slots in the
// order they are declared. The moc file is included below because the Q_OBJECT class is defined in
// this source file rather than in a header.
QTEST_MAIN(TestCommandRouting)
#include "tst_commandrouting.moc"
