// The text commands of a view of a chapter's text, used as a writer does: the selection made
// with the keyboard in a shown window, the commands sent by their shortcuts, Undo and Redo by
// theirs.

#include "editortestsupport.h"

#include "editor/textutilities/qlrytextutilitiescontroller.h"

#include "controls/commandnames.h"
#include "controls/commandrouter.h"

#include "model/defaults/qlrydefaults.h"
#include "model/text/zwwordcountingtextstorage.h"

#include "platform/notificationcenter.h"
#include "platform/richtext/textstoragemirror.h"
#include "platform/undomanager.h"
#include "platform/userdefaults.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

using namespace qlry;
using qlry::CommandRouter;
namespace Commands = qlry::Commands;

namespace {

using editortest::UndoTarget;

// Given to the later part of a test's text, so that the text has two runs of attributes and a lost
// attribute shows up in the comparisons.
const Attributes italic{{TextAttribute::Obliqueness, Value(0.2)}};

// A shown window with two views of one chapter text, the first with its text tools; each
// command has a shortcut, Ctrl and F1 to F8, in the order of commands().
struct Window
{
    // The order of the members matters, because they are destroyed from the last to the first. The
    // window goes first and takes both views with it, then the undo target and its manager, then
    // the mirrors whose documents the views showed, and the text they are attached to at the end.
    std::shared_ptr<ZWWordCountingTextStorage> text;
    TextStorageMirror mirror;
    TextStorageMirror otherMirror;
    UndoManager undo;
    UndoTarget undoTarget{&undo};
    QMainWindow window;
    // Neither view has a parent yet; the layout and the central widget in the constructor hand
    // both over to the window, which deletes them.
    QTextEdit *view = new QTextEdit;
    QTextEdit *other = new QTextEdit;
    QLRYtextUtilitiesController *controller = nullptr;
    QList<QAction *> actions;

    // The position in this list decides the key: ConvertToUppercase is at index 2 and so gets
    // Ctrl+F3. press() works out the same key from the same list, so a new command needs only its
    // entry here, as long as there are function keys left.
    static QStringList commands()
    {
        return {Commands::ConvertToSmartQuotes, Commands::ConvertToStraightQuotes, Commands::ConvertToUppercase,
                Commands::ConvertToLowercase,   Commands::ConvertToTitlecase,      Commands::FindCliches,
                Commands::PasteAndCountInSessionProgress, Commands::SetTextStatus};
    }

    explicit Window(const AttributedString &content)
    {
        text = ZWWordCountingTextStorage::make(content);
        // Both mirrors are attached to the same storage and each has a document of its own, so an
        // edit made through one view reaches the other by way of the storage.
        mirror.attach(text.get());
        otherMirror.attach(text.get());
        view->setDocument(mirror.document());
        other->setDocument(otherMirror.document());
        auto *central = new QWidget;
        auto *layout = new QHBoxLayout(central);
        layout->addWidget(view);
        layout->addWidget(other);
        window.setCentralWidget(central);
        // Only the first view gets the text tools; the other is there to show what must follow the
        // text and what must not.
        controller = QLRYtextUtilitiesController::attach(view, &mirror, &undo);
        // Undo and Redo are answered for the whole window by undoTarget, which works on the same
        // manager that the controller was given.
        CommandTarget::setTargetForWidget(&window, &undoTarget);
        actions = editortest::bindCommandShortcuts(window, commands());
        window.resize(700, 300);
        window.show();
        window.activateWindow();
        // The commands and their shortcuts depend on an active window and a focused view.
        // Activation may take a while, so the tests also wait for it before they press a key.
        view->setFocus();
    }
    // This body runs while all the members are still there, so the window lets go of undoTarget
    // before either of them is destroyed.
    ~Window() { CommandTarget::setTargetForWidget(&window, nullptr); }

    // The focused view's selection made with the keyboard: from the start of the text, right to
    // the start, then right with Shift.
    void selectWithKeys(int start, int length)
    {
        // Ctrl+Home also drops an earlier selection, so this can be called again in the same
        // window. With a length of 0 only the caret is placed; 5 and 8 in the text some "quoted"
        // words select the quoted word together with its quotes.
        QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
        for (int i = 0; i < start; ++i)
            QTest::keyClick(view, Qt::Key_Right);
        for (int i = 0; i < length; ++i)
            QTest::keyClick(view, Qt::Key_Right, Qt::ShiftModifier);
        // The writer's next key comes after the loop has turned.
        QCoreApplication::processEvents();
    }
    // The command by its shortcut, with an argument as a menu item carries one.
    void press(const QString &command, const QVariant &argument = QVariant())
    {
        // The command must be one of commands(): for another one indexOf() gives -1, which is no
        // valid index for the actions.
        QAction *action = actions.at(commands().indexOf(command));
        // Set on every press, also when there is no argument, so that the argument of an earlier
        // press is not sent again.
        action->setData(argument);
        QTest::keyClick(view, Qt::Key(Qt::Key_F1 + commands().indexOf(command)), Qt::ControlModifier);
        QCoreApplication::processEvents();
    }
    void pressUndo(bool redo = false)
    {
        QTest::keyClick(view, Qt::Key_Z, redo ? Qt::ControlModifier | Qt::ShiftModifier : Qt::ControlModifier);
        QCoreApplication::processEvents();
    }
    // Asks the router for the state of the command without sending it, so a test can compare what
    // is offered with what a press does.
    bool enabled(const QString &command) { return CommandRouter::instance().validate(command).enabled; }
};

} // namespace

// Each test builds its own Window, waits until it is active, and works on it by keys. The results
// are read in the storage, the views, the undo manager and the router's answers, so a command is
// followed from its shortcut to the text and back again through Undo.
class TestTextUtilitiesController : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void commandsOnTheSelection_data();
    void commandsOnTheSelection();
    void disabledWithoutASelection_data();
    void disabledWithoutASelection();
    void clichesHighlightedInThisViewOnly();
    void pasteAndCountPerUnit_data();
    void pasteAndCountPerUnit();
    void theViewKeepsItsEditCommands();

private:
    QTemporaryDir m_dir;
};

void TestTextUtilitiesController::initTestCase()
{
    // The path comes before initialize(), so that the defaults are set up on a file in the
    // temporary directory.
    UserDefaults::setStandardPath(m_dir.path() + QStringLiteral("/defaults.json"));
    QLRYdefaults::initialize();
}

void TestTextUtilitiesController::commandsOnTheSelection_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("actionName");

    // The selection from 3 up to 23 takes in both pairs of quotes. In each row the result is as
    // long as the text it replaces, and the check of the selection relies on that: it looks for
    // the converted words at the same start and length.
    QTest::newRow("smart quotes") << Commands::ConvertToSmartQuotes << QString()
                                  << QStringLiteral("He said \"no\" and 'yes' then.") << 3 << 20
                                  << QStringLiteral("He said “no” and ‘yes’ then.") << QStringLiteral("Convert to Smart Quotes");
    // All 17 characters are selected, and the apostrophe in "don’t" has to become straight along
    // with the quotes.
    QTest::newRow("straight quotes") << Commands::ConvertToStraightQuotes << QString()
                                     << QStringLiteral("“A” and ‘b’ don’t") << 0 << 17
                                     << QStringLiteral("\"A\" and 'b' don't") << QStringLiteral("Convert to Straight Quotes");
    QTest::newRow("upper case") << Commands::ConvertToUppercase << QString() << QStringLiteral("make it loud") << 8 << 4
                                << QStringLiteral("make it LOUD") << QStringLiteral("Make Upper Case");
    QTest::newRow("lower case") << Commands::ConvertToLowercase << QString() << QStringLiteral("QUIET PLEASE") << 0 << 12
                                << QStringLiteral("quiet please") << QStringLiteral("Make Lower Case");
    // Every word gets its capital, the small words "and" and "the" too, and the rest of a word
    // goes to lower case: "OLD" becomes "Old".
    QTest::newRow("title case") << Commands::ConvertToTitlecase << QString()
                                << QStringLiteral("the OLD man and the sea") << 0 << 23
                                << QStringLiteral("The Old Man And The Sea") << QStringLiteral("Capitalize");
    // The only row with an argument. The characters stay as they are and the change is in the
    // attributes alone, so the test looks up the status separately.
    QTest::newRow("text status") << Commands::SetTextStatus << QStringLiteral("Revised") << QStringLiteral("mark this part")
                                 << 5 << 4 << QStringLiteral("mark this part") << QStringLiteral("Highlight");
}

void TestTextUtilitiesController::commandsOnTheSelection()
{
    QFETCH(QString, command);
    QFETCH(QString, argument);
    QFETCH(QString, text);
    QFETCH(int, start);
    QFETCH(int, length);
    QFETCH(QString, expected);
    QFETCH(QString, actionName);
    // The first six characters are plain and the rest italic. Most selections cross that border,
    // such as 3 to 23 in the first row, while "loud" at 8 lies wholly in the italic part.
    AttributedString content(text.left(6));
    content.append(text.mid(6), italic);
    Window w(content);
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    const AttributedString before = w.text->attributedString();

    w.selectWithKeys(start, length);
    w.press(command, argument);
    QCOMPARE(w.text->string(), expected);
    // The other view follows; the converted text stays selected.
    QCOMPARE(w.other->toPlainText(), expected);
    QCOMPARE(w.view->textCursor().selectedText(), expected.mid(start, length));
    QCOMPARE(w.undo.undoActionName(), actionName);
    // One position past the start is still inside the selected word: 6 for the selection of
    // "this", which starts at 5.
    if (!argument.isEmpty())
        QCOMPARE(w.text->storedAttributeAtIndex(QLRYtextStatusAttribute, start + 1).toString(), argument);
    const AttributedString after = w.text->attributedString();
    // A command that did nothing would pass the undo check below, so the change itself is made
    // certain first.
    QVERIFY(after != before);

    // Undo and Redo by their keys in the view, exactly.
    w.pressUndo();
    // The attributed strings are compared, not just the characters, so Undo has to restore the
    // italic part and take away the status as well.
    QCOMPARE(w.text->attributedString(), before);
    w.pressUndo(true);
    QCOMPARE(w.text->attributedString(), after);
}

void TestTextUtilitiesController::disabledWithoutASelection_data()
{
    QTest::addColumn<QString>("command");
    // FindCliches and PasteAndCountInSessionProgress are left out because they work with a caret
    // alone, as their own tests below show.
    for (const QString &command : {Commands::ConvertToSmartQuotes, Commands::ConvertToStraightQuotes,
                                   Commands::ConvertToUppercase, Commands::ConvertToLowercase,
                                   Commands::ConvertToTitlecase, Commands::SetTextStatus})
        QTest::newRow(qPrintable(command)) << command;
}

void TestTextUtilitiesController::disabledWithoutASelection()
{
    QFETCH(QString, command);
    Window w(AttributedString(QStringLiteral("some \"quoted\" words")));
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    w.selectWithKeys(5, 0);
    QVERIFY(!w.enabled(command));
    // Pressed anyway, it changes nothing.
    w.press(command, QStringLiteral("Revised"));
    QCOMPARE(w.text->string(), QStringLiteral("some \"quoted\" words"));
    // The press must not leave an empty step on the undo stack either.
    QCOMPARE(w.undo.undoCount(), 0);

    w.selectWithKeys(5, 8);
    QVERIFY(w.enabled(command));
    // The selection is still there, so it is the read-only state alone that turns the command off.
    w.view->setReadOnly(true);
    QVERIFY(!w.enabled(command));
}

void TestTextUtilitiesController::clichesHighlightedInThisViewOnly()
{
    const QString text = QStringLiteral("At the end of the day, we went on.\nOver and over and over, time flies.");
    Window w{AttributedString(text)};
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    // A highlight of someone else's (a search result, say) stays.
    QTextEdit::ExtraSelection search;
    search.cursor = QTextCursor(w.view->document());
    // Positions 23 to 25 are the word "we", just past the first cliché, which ends at 21, so the
    // two highlights do not overlap.
    search.cursor.setPosition(23);
    search.cursor.setPosition(25, QTextCursor::KeepAnchor);
    search.format.setBackground(Qt::yellow);
    w.view->setExtraSelections({search});
    QVERIFY(!CommandRouter::instance().validate(Commands::FindCliches).checked);

    w.press(Commands::FindCliches);
    QStringList highlighted;
    // The view keeps all its highlights in one list, so the controller's own are told from the
    // yellow one by their colour.
    for (const QTextEdit::ExtraSelection &selection : w.view->extraSelections())
        if (selection.format.background().color() == QLRYtextUtilitiesController::highlightColor())
            highlighted.append(selection.cursor.selectedText());
    // The phrases come in the order of the text and with its capitals. The repeated "over" is a
    // single highlight, and the second line is searched like the first.
    QCOMPARE(highlighted, (QStringList{QStringLiteral("At the end of the day"), QStringLiteral("Over and over and over"),
                                       QStringLiteral("time flies")}));
    // Three clichés and the search result.
    QCOMPARE(w.view->extraSelections().size(), 4);
    QVERIFY(CommandRouter::instance().validate(Commands::FindCliches).checked);
    // Extra selections belong to a view and not to its document, so nothing reaches the other view
    // through the shared text.
    QVERIFY(w.other->extraSelections().isEmpty());
    // Shown, not stored.
    QCOMPARE(w.text->attributedString(), AttributedString(text));

    // The same command switches the highlights off again and takes away only its own three of the
    // four.
    w.press(Commands::FindCliches);
    QCOMPARE(w.view->extraSelections().size(), 1);
    QCOMPARE(w.view->extraSelections().first().cursor.selectedText(), QStringLiteral("we"));
    QVERIFY(!CommandRouter::instance().validate(Commands::FindCliches).checked);
}

void TestTextUtilitiesController::pasteAndCountPerUnit_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<bool>("pastes");
    QTest::addColumn<qint64>("counted"); // by the statistics notification, in words

    QTest::newRow("words") << QStringLiteral("Words") << true << qint64(10);
    // With pages as the goal the paste still counts in words, ten as in the row above; with
    // minutes the command is not offered at all.
    QTest::newRow("pages") << QStringLiteral("Pages") << true << qint64(10);
    QTest::newRow("minutes") << QStringLiteral("Minutes") << false << qint64(0);
}

void TestTextUtilitiesController::pasteAndCountPerUnit()
{
    QFETCH(QString, unit);
    QFETCH(bool, pastes);
    QFETCH(qint64, counted);
    // The value comes first in this call and the key second. It is set before the window is made,
    // so the view starts with the unit of the row.
    UserDefaultsController::shared()->values()->setValueForKey(unit, QStringLiteral("progressMeterGoalUnits"));
    const QString ten = QStringLiteral("one two three four five six seven eight nine ten");
    QGuiApplication::clipboard()->setText(ten);
    // There are two spaces between the words. The caret at 6 stands between them, so the pasted
    // words do not run into "Start" or "end".
    Window w(AttributedString(QStringLiteral("Start  end.")));
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    int notifications = 0;
    qint64 words = 0;
    // Observed from here on and for this text only, so the two words it starts with are not
    // counted.
    const NotificationToken token = NotificationCenter::defaultCenter().addObserver(
            ZWTextStorageStatisticsDidChangeNotification, w.text.get(), [&](const Notification &) {
                ++notifications;
                // Each notification adds its own difference: the paste takes the text from 2 words
                // to 12, which gives 10.
                words += qint64(w.text->wordCount()) - qint64(w.text->previousWordCount());
            });

    w.selectWithKeys(6, 0);
    QCOMPARE(w.enabled(Commands::PasteAndCountInSessionProgress), pastes);
    w.press(Commands::PasteAndCountInSessionProgress);
    if (!pastes) {
        QCOMPARE(w.text->string(), QStringLiteral("Start  end."));
        QCOMPARE(notifications, 0);
        return;
    }
    QCOMPARE(w.text->string(), QStringLiteral("Start ") + ten + QStringLiteral(" end."));
    // One edit: the meter hears of it once.
    QCOMPARE(notifications, 1);
    QCOMPARE(words, counted);
    // The ten words are 48 characters long, so the caret ends at 54, right behind them.
    QCOMPARE(w.view->textCursor().position(), 6 + int(ten.size()));
    // One step back removes the whole paste, not just its last word.
    w.pressUndo();
    QCOMPARE(w.text->string(), QStringLiteral("Start  end."));
}

void TestTextUtilitiesController::theViewKeepsItsEditCommands()
{
    Window w(AttributedString(QStringLiteral("copy these words")));
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    // Emptied first, so the text found below can only come from this copy and not from the paste
    // test before.
    QGuiApplication::clipboard()->clear();
    w.selectWithKeys(5, 5);
    // Copy has no shortcut in commands(), so it goes straight to the router. The controller
    // attached to the view must not keep it from the view's own copying.
    QVERIFY(CommandRouter::instance().send(Commands::Copy));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("these"));
}

QTEST_MAIN(TestTextUtilitiesController)
#include "tst_textutilitiescontroller.moc"
