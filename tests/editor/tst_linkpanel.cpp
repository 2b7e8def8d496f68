// The link panel on a shown chapter editor: opened by its shortcut on the focused pane, the
// address typed into it, OK with Return; undo and redo by their keys.

#include "annotationtestwindow.h"

#include "editor/annotations/qlrylinkpanelcontroller.h"

#include "model/defaults/qlrydefaults.h"

#include "platform/userdefaults.h"

#include <QDialog>
#include <QLineEdit>
#include <QTemporaryDir>

using namespace qlry;
using annotationtest::EditorWindow;
using annotationtest::makeChapter;
namespace AC = QLRYannotationCommands;

// Apart from addressForTypedText(), which asks urlForText() directly, each test shows an
// EditorWindow on a chapter of m_document, selects by keys, sends an address through
// linkWithPanel() and then reads the chapter's stored text, its annotation count or the undo
// manager.
class TestLinkPanel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void addressForTypedText_data();
    void addressForTypedText();
    void linkTheSelection();
    void emptyAddressUnlinksAndUndoPutsItBack_data();
    void emptyAddressUnlinksAndUndoPutsItBack();
    void nothingChangesForABadAddressOrSelection_data();
    void nothingChangesForABadAddressOrSelection();

private:
    // Opens the panel on the window's pane, types the address and presses Return.
    void linkWithPanel(EditorWindow &w, const QString &address)
    {
        // The panel and its field belong to one shared controller, so a test finds them as the
        // test before left them. The checks in this helper return from the helper only; the
        // calling test then goes on with its own.
        w.press(AC::OrderFrontLinkPanel);
        QDialog *panel = QLRYlinkPanelController::sharedInstance()->linkPanel();
        QVERIFY(panel->isVisible());
        QCOMPARE(panel->windowModality(), Qt::WindowModal);
        // Keys and focus are dependable only once the panel is the active window, so this wait
        // comes before the look at focusWidget().
        QVERIFY(QTest::qWaitForWindowActive(panel));
        QLineEdit *field = QLRYlinkPanelController::sharedInstance()->urlTextField();
        QCOMPARE(QApplication::focusWidget(), field);
        // The last address is selected, so typing replaces it.
        QTest::keyClick(field, Qt::Key_Backspace);
        // An empty address types nothing here, so after the Backspace the field is left empty,
        // which is how a test asks for unlinking.
        QTest::keyClicks(field, address);
        QTest::keyClick(field, Qt::Key_Return);
        QCoreApplication::processEvents();
        QVERIFY(!panel->isVisible());
        // The window the sheet was on is the active one again.
        QCoreApplication::processEvents();
        // Activation is up to the window system and may come late, so the next line polls for it.
        // The focus goes back to the pane for the keys that a test sends afterwards.
        w.window.activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), &w.window);
        w.view->setFocus();
    }

    QTemporaryDir m_dir;
    // New for each test function and each data row, so every one starts with an undo stack of its
    // own.
    Document *m_document = nullptr;
};

void TestLinkPanel::initTestCase()
{
    // The path is set before initialize(), so that the defaults are set up on a file in the
    // temporary directory.
    UserDefaults::setStandardPath(m_dir.path() + QStringLiteral("/defaults.json"));
    QLRYdefaults::initialize();
}

void TestLinkPanel::init()
{
    m_document = new Document;
}

void TestLinkPanel::cleanup()
{
    // The EditorWindow of a test is a local of the test function, so it is gone by the time its
    // document is deleted here.
    delete m_document;
    m_document = nullptr;
}

void TestLinkPanel::addressForTypedText_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("address");

    // A bare address gets the secure scheme.
    QTest::newRow("no scheme") << QStringLiteral("example.org/storms") << QStringLiteral("https://example.org/storms");
    QTest::newRow("spaces around") << QStringLiteral("  example.org ") << QStringLiteral("https://example.org");
    QTest::newRow("http kept") << QStringLiteral("http://example.org") << QStringLiteral("http://example.org");
    // There is no "//" here, but "mailto:" is a scheme, so nothing is put in front.
    QTest::newRow("mail address kept") << QStringLiteral("mailto:ed@example.org") << QStringLiteral("mailto:ed@example.org");
    // The space inside the text makes it no URL, unlike the spaces around the text two rows up,
    // which are trimmed.
    QTest::newRow("no URL") << QStringLiteral("exa mple.org") << QString();
    QTest::newRow("empty") << QString() << QString();
}

void TestLinkPanel::addressForTypedText()
{
    QFETCH(QString, typed);
    QFETCH(QString, address);

    const QUrl url = QLRYlinkPanelController::urlForText(typed);
    // An invalid URL is turned into an empty string, so the last two rows can expect QString().
    QCOMPARE(url.isValid() ? url.toString() : QString(), address);
}

void TestLinkPanel::linkTheSelection()
{
    EditorWindow w(makeChapter(QStringLiteral("One"), AttributedString(QStringLiteral("Read the storm report."))), m_document);
    // "Read the " takes up positions 0 to 8, so 9 and 5 select "storm".
    w.selectWithKeys(9, 5);
    linkWithPanel(w, QStringLiteral("example.org/storms"));
    const auto text = w.chapter->text();
    TextRange run;
    QCOMPARE(text->storedAttributeAtIndex(TextAttribute::Link, 9, &run).toUrl(), QUrl(QStringLiteral("https://example.org/storms")));
    // The run is the whole stretch that carries the link, so this shows that it did not spread
    // past the selected word.
    QCOMPARE(run, (TextRange{9, 5}));
    // A web link is stored in the text but does not count as an annotation.
    QCOMPARE(w.chapter->countOfAnnotations(), 0);

    w.pressUndo();
    QVERIFY(text->storedAttributeAtIndex(TextAttribute::Link, 9).isNothing());
    w.pressUndo(true);
    QCOMPARE(text->storedAttributeAtIndex(TextAttribute::Link, 9).toUrl(), QUrl(QStringLiteral("https://example.org/storms")));
}

void TestLinkPanel::emptyAddressUnlinksAndUndoPutsItBack_data()
{
    QTest::addColumn<bool>("annotation");

    QTest::newRow("a web link") << false;
    // The panel's unlinking of an annotation is undoable too, and the list follows both ways.
    QTest::newRow("an annotation") << true;
}

void TestLinkPanel::emptyAddressUnlinksAndUndoPutsItBack()
{
    QFETCH(bool, annotation);

    AttributedString content(QStringLiteral("Read the storm report."));
    // The web link is part of the content before the window exists, while the annotation has to be
    // made by its command in the shown window.
    if (!annotation)
        content.addAttribute(TextAttribute::Link, Value(QUrl(QStringLiteral("https://example.org/"))), TextRange{9, 5});
    EditorWindow w(makeChapter(QStringLiteral("One"), content), m_document);
    if (annotation) {
        w.selectWithKeys(9, 5);
        w.press(AC::LinkSelection);
        QCOMPARE(w.chapter->countOfAnnotations(), 1);
    }
    // Taken after the linking, so the single undo below has to bring back the linked text, and not
    // go on to the plain one.
    const AttributedString linked = w.chapter->text()->attributedString();
    w.selectWithKeys(9, 5);
    linkWithPanel(w, QString());
    // Position 10 is the "t" of "storm", inside the former link.
    QVERIFY(w.chapter->text()->storedAttributeAtIndex(TextAttribute::Link, 10).isNothing());
    QCOMPARE(w.chapter->countOfAnnotations(), 0);

    w.pressUndo();
    QCOMPARE(w.chapter->text()->attributedString(), linked);
    QCOMPARE(w.chapter->countOfAnnotations(), annotation ? 1 : 0);
}

void TestLinkPanel::nothingChangesForABadAddressOrSelection_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("address");

    // Each row has one thing wrong: here a good selection with a bad address, below a good address
    // with only a caret.
    QTest::newRow("no URL") << 5 << QStringLiteral("exa mple.org");
    QTest::newRow("empty selection") << 0 << QStringLiteral("example.org");
}

void TestLinkPanel::nothingChangesForABadAddressOrSelection()
{
    QFETCH(int, length);
    QFETCH(QString, address);

    EditorWindow w(makeChapter(QStringLiteral("One"), AttributedString(QStringLiteral("Read the storm report."))), m_document);
    const AttributedString before = w.chapter->text()->attributedString();
    w.selectWithKeys(9, length);
    // The helper also checks that the panel closes, so Return is expected to close it even when no
    // link is made.
    linkWithPanel(w, address);
    QCOMPARE(w.chapter->text()->attributedString(), before);
    // The document is new, so any undo step would come from the panel; a refused address must not
    // leave even an empty one.
    QVERIFY(!m_document->undoManager()->canUndo());
}

QTEST_MAIN(TestLinkPanel)
#include "tst_linkpanel.moc"
