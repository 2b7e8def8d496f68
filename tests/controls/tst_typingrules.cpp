// The typing rules of a view of a chapter's text, used as a writer does: keys typed into the
// focused view of a shown window, Undo and Redo through the undo manager the window's menu uses.

#include "controls/qlrytypingrules.h"

#include "model/defaults/qlrydefaults.h"
#include "model/text/zwwordcountingtextstorage.h"

#include "platform/notificationcenter.h"
#include "platform/richtext/attributes.h"
#include "platform/richtext/textstoragemirror.h"
#include "platform/undomanager.h"
#include "platform/userdefaults.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

using namespace qlry;

namespace {

// A shown window with two views of one chapter text, both with typing rules.
struct Window
{
    std::shared_ptr<ZWWordCountingTextStorage> text;
    TextStorageMirror mirror;
    TextStorageMirror otherMirror;
    UndoManager undo;
    // Declared after the text, the mirrors and the undo manager, and therefore destroyed before
    // them. The views are its children and go with it, while the documents they show still exist.
    QMainWindow window;
    QTextEdit *view = new QTextEdit;
    QTextEdit *other = new QTextEdit;

    // Each view shows the document of its own mirror, and both mirrors are attached to the same
    // text, so an edit in one view reaches the other through that text. The two sets of typing
    // rules share one undo manager, which gives both views a single undo history.
    explicit Window(const AttributedString &content = AttributedString())
    {
        text = ZWWordCountingTextStorage::make(content);
        mirror.attach(text.get());
        otherMirror.attach(text.get());
        view->setDocument(mirror.document());
        other->setDocument(otherMirror.document());
        auto *central = new QWidget;
        auto *layout = new QHBoxLayout(central);
        layout->addWidget(view);
        layout->addWidget(other);
        window.setCentralWidget(central);
        QLRYtypingRules::attach(view, &mirror, &undo);
        QLRYtypingRules::attach(other, &otherMirror, &undo);
        window.resize(700, 300);
        window.show();
        window.activateWindow();
        view->setFocus();
    }
    // Moves the caret with real keys: Ctrl+Home, then Right once for each character. A line break
    // takes one step as well, so a position in the string equals the number of steps.
    void caretAt(int position)
    {
        QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
        for (int i = 0; i < position; ++i)
            QTest::keyClick(view, Qt::Key_Right);
    }
    // Keys one by one, each event then handled as the loop would (its undo group closed).
    void type(const QString &keys)
    {
        // Because the group is closed after every key, several keys can end up in one undo step
        // only if the typing rules join them; grouping by event can't do it for them.
        for (QChar c : keys) {
            QTest::keyClicks(view, QString(c));
            undo.closeEventGroup();
        }
    }
    // Closes the group first, because some tests send their last key directly and not through
    // type(), which would leave it open.
    void undoOnce()
    {
        undo.closeEventGroup();
        undo.undo();
    }
};

void setQuoteHandling(const QString &mode)
{
    UserDefaultsController::shared()->values()->setValueForKey(Value(mode), QStringLiteral("quoteHandling"));
}

} // namespace

class TestTypingRules : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void typedQuotes_data();
    void typedQuotes();
    void pastedQuotesConvertedInPlace();
    void typedQuoteIsOneUndoStepWithItsWord();
    void typingUndoneWordByWord();
    void backspaceAndDeleteUndone();
    void otherViewShowsTheConvertedKeystroke();
    void editOfAnnotatedTextAnnounced();

private:
    QTemporaryDir m_dir;
};

void TestTypingRules::initTestCase()
{
    UserDefaults::setStandardPath(m_dir.path() + QStringLiteral("/defaults.json"));
    QLRYdefaults::initialize();
}

void TestTypingRules::cleanup()
{
    // The mode lives in the shared user defaults and would otherwise carry over to the next test.
    // cleanup() runs after a failed test too.
    setQuoteHandling(QStringLiteral("Plain"));
}

void TestTypingRules::typedQuotes_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");

    // A quote opens at the start of the text, after a space or line break and, in Fancy mode,
    // after an opening quote of the other kind. After other characters it closes.
    QTest::newRow("fancy double at start") << "Fancy" << "" << "\"" << "“";
    QTest::newRow("fancy double after space") << "Fancy" << "He said " << "\"" << "He said “";
    QTest::newRow("fancy double after letter") << "Fancy" << "no" << "\"" << "no”";
    QTest::newRow("fancy double after line break") << "Fancy" << "end.\n" << "\"" << "end.\n“";
    QTest::newRow("fancy single after double open") << "Fancy" << "" << "\"'" << "“‘";
    QTest::newRow("fancy double after single open") << "Fancy" << " " << "'\"" << " ‘“";
    // An apostrophe needs no rule of its own: after the letter "n" a single quote closes, and the
    // closing form is the apostrophe.
    QTest::newRow("fancy apostrophe") << "Fancy" << "don" << "'t" << "don’t";
    // Traced through: the first double quote is at the start and opens; the single one after "It"
    // closes; the one after the space opens and the one after "so" closes; the double one after
    // the comma closes.
    QTest::newRow("fancy whole quotation") << "Fancy" << "" << "\"It's 'so',\" he said"
                                           << "“It’s ‘so’,” he said";
    QTest::newRow("latex double after space") << "LaTeX" << "said " << "\"" << "said ``";
    QTest::newRow("latex double closing") << "LaTeX" << "``no" << "\"" << "``no''";
    QTest::newRow("latex single") << "LaTeX" << "a " << "'b'" << "a `b'";
    // The preceding character is one character: the two backquotes never equal it.
    QTest::newRow("latex single after double open") << "LaTeX" << "" << "\"'" << "``'";
    QTest::newRow("plain") << "Plain" << "x " << "\"y'" << "x \"y'";
    QTest::newRow("unknown mode is plain") << "Curly" << "" << "\"" << "\"";
}

void TestTypingRules::typedQuotes()
{
    QFETCH(QString, mode);
    QFETCH(QString, before);
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    setQuoteHandling(mode);
    // The braces are needed. With parentheses, C++ would read this line as the declaration of a
    // function w with a parameter called before.
    Window w{AttributedString(before)};
    w.caretAt(int(before.size()));
    w.type(typed);
    QCOMPARE(w.text->string(), expected);
    QCOMPARE(w.view->toPlainText(), expected);
    // One key can put in two characters, and the caret has to end up after both. For "said " and a
    // double quote in LaTeX mode that is position 7, not 6.
    QCOMPARE(w.view->textCursor().position(), int(expected.size()));
}

void TestTypingRules::pastedQuotesConvertedInPlace()
{
    setQuoteHandling(QStringLiteral("LaTeX"));
    Window w(AttributedString(QStringLiteral("Then: .")));
    // Position 6 is just before the full stop, so the paste has text on both sides.
    w.caretAt(6);
    QApplication::clipboard()->setText(QStringLiteral("say \"hi\" and \"bye\""));
    QTest::keyClick(w.view, Qt::Key_V, Qt::ControlModifier);
    const QString expected = QStringLiteral("Then: say ``hi'' and ``bye''.");
    QCOMPARE(w.text->string(), expected);
    // The 18 pasted characters become 22, as each of the four quotes grows by one. The caret
    // belongs right after them, at 6 + 22 = 28, where the full stop now is.
    QCOMPARE(w.view->textCursor().position(), expected.indexOf(u'.'));
    // One undo takes back the paste together with its conversion; the unconverted quotes never
    // appear as a state in between.
    w.undoOnce();
    QCOMPARE(w.text->string(), QStringLiteral("Then: ."));
}

void TestTypingRules::typedQuoteIsOneUndoStepWithItsWord()
{
    setQuoteHandling(QStringLiteral("Fancy"));
    Window w(AttributedString(QStringLiteral("He said ")));
    w.caretAt(8);
    w.type(QStringLiteral("\"no\""));
    QCOMPARE(w.text->string(), QStringLiteral("He said “no”"));
    // Typing after the undo must not eat the wrong characters.
    w.undoOnce();
    QCOMPARE(w.text->string(), QStringLiteral("He said "));
    QCOMPARE(w.view->toPlainText(), QStringLiteral("He said "));
    w.undo.redo();
    QCOMPARE(w.text->string(), QStringLiteral("He said “no”"));
    // Undone once more so that the next quote is typed after the space again, where it opens.
    w.undoOnce();
    w.type(QStringLiteral("'ok"));
    QCOMPARE(w.text->string(), QStringLiteral("He said ‘ok"));
    w.undoOnce();
    QCOMPARE(w.text->string(), QStringLiteral("He said "));
    // The second word was a single step too, and the first one, already undone, must not come back
    // as something to undo.
    QVERIFY(!w.undo.canUndo());
}

void TestTypingRules::typingUndoneWordByWord()
{
    Window w;
    w.type(QStringLiteral("one two  three"));
    // The steps are "one ", "two  " and "three": spaces belong to the word before them, however
    // many there are, and the next letter starts a new step.
    QCOMPARE(w.undo.undoCount(), 3);
    QCOMPARE(w.undo.undoActionName(), QStringLiteral("Typing"));
    w.undoOnce();
    QCOMPARE(w.text->string(), QStringLiteral("one two  "));
    w.undoOnce();
    QCOMPARE(w.text->string(), QStringLiteral("one "));
    w.undo.redo();
    QCOMPARE(w.text->string(), QStringLiteral("one two  "));
    // The caret moved away: a new step, even in the middle of a word.
    w.caretAt(2);
    w.type(QStringLiteral("x"));
    QCOMPARE(w.text->string(), QStringLiteral("onxe two  "));
    w.undoOnce();
    QCOMPARE(w.text->string(), QStringLiteral("one two  "));
}

void TestTypingRules::backspaceAndDeleteUndone()
{
    Window w(AttributedString(QStringLiteral("abcdef")));
    w.caretAt(4);
    // From "abcd|ef" the two Backspaces take "d" and "c", and Delete then takes "e" from the same
    // caret position, which leaves "abf".
    for (int i = 0; i < 2; ++i) {
        QTest::keyClick(w.view, Qt::Key_Backspace);
        w.undo.closeEventGroup();
    }
    QTest::keyClick(w.view, Qt::Key_Delete);
    QCOMPARE(w.text->string(), QStringLiteral("abf"));
    // Deleting on from the same place is the same step.
    w.undoOnce();
    QCOMPARE(w.text->string(), QStringLiteral("abcdef"));
    QVERIFY(!w.undo.canUndo());
    w.undo.redo();
    QCOMPARE(w.text->string(), QStringLiteral("abf"));
    // Brings back "abcdef", so that position 6 below is the end of the text.
    w.undoOnce();
    // Typing and correcting a typo is one step.
    w.caretAt(6);
    w.type(QStringLiteral("gx"));
    QTest::keyClick(w.view, Qt::Key_Backspace);
    w.type(QStringLiteral("h"));
    QCOMPARE(w.text->string(), QStringLiteral("abcdefgh"));
    w.undoOnce();
    QCOMPARE(w.text->string(), QStringLiteral("abcdef"));
}

void TestTypingRules::otherViewShowsTheConvertedKeystroke()
{
    setQuoteHandling(QStringLiteral("Fancy"));
    Window w(AttributedString(QStringLiteral("Yes")));
    w.caretAt(3);
    w.type(QStringLiteral("\""));
    QCOMPARE(w.other->toPlainText(), QStringLiteral("Yes”"));
    // Typing in the other view is a step of its own.
    w.other->setFocus();
    QTest::keyClick(w.other, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(w.other, QStringLiteral("!"));
    QCOMPARE(w.view->toPlainText(), QStringLiteral("Yes”!"));
    // Only the "!" goes. Had the two views' typing been joined into one step, the quote would have
    // gone with it.
    w.undoOnce();
    QCOMPARE(w.text->string(), QStringLiteral("Yes”"));
}

void TestTypingRules::editOfAnnotatedTextAnnounced()
{
    AttributedString content(QStringLiteral("a noted word here"));
    // The annotation starts at 2 and is 10 characters long, which covers "noted word".
    content.addAttribute(TextAttribute::Link, Value(QStringLiteral("note")), TextRange{2, 10});
    Window w(content);
    int posted = 0;
    NotificationToken token = NotificationCenter::defaultCenter().addObserver(
            QStringLiteral("QLRYannotationWasDeletedNotification"), nullptr, [&](const Notification &) {
                // After the change: the text already holds it.
                QCOMPARE(w.text->length(), 12);
                // A failed QCOMPARE returns from the lambda before this line, so a notification
                // sent too early also shows up as a missing count at the end. The expected length
                // is 17, plus the typed "s", minus the 6 deleted characters: 12.
                ++posted;
            });
    w.caretAt(17);
    w.type(QStringLiteral("s"));
    // The "s" is typed at the end of the text, well after the annotation, so it must not announce
    // anything.
    QCOMPARE(posted, 0);
    // Deleting the selection "ted wo" (inside the annotation) announces it once.
    w.caretAt(4);
    for (int i = 0; i < 6; ++i)
        QTest::keyClick(w.view, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(w.view, Qt::Key_Backspace);
    QCOMPARE(posted, 1);
}

QTEST_MAIN(TestTypingRules)
#include "tst_typingrules.moc"
