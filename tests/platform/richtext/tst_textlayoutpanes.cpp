// Our document layout in plain Qt text widgets, used with keys and the mouse, against the
// same widgets on Qt's own layout.
#include "layoutfixtures.h"

#include "platform/richtext/textstorage.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextEdit>

using namespace qlry;
using namespace layoutfixtures;

namespace {

// Two panes side by side over one storage: ours on the left, Qt's layout on the right.
struct Panes
{
    explicit Panes(const AttributedString &text, QSize size = QSize(1000, 420)) : storage(text)
    {
        ourMirror.attach(&storage);
        qtMirror.attach(&storage);
        useQtLayout(qtMirror);
        window.resize(size);
        auto *row = new QHBoxLayout(&window);
        ours = new QTextEdit(&window);
        qt = new QTextEdit(&window);
        for (QTextEdit *pane : {ours, qt})
            row->addWidget(pane);
        ours->setDocument(ourMirror.document());
        qt->setDocument(qtMirror.document());
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            qFatal("window not shown");
    }
    ~Panes()
    {
        delete ours;
        delete qt;
    }
    TextDocumentLayout *layout() const { return qobject_cast<TextDocumentLayout *>(ourMirror.document()->documentLayout()); }

    TextStorage storage;
    TextStorageMirror ourMirror;
    TextStorageMirror qtMirror;
    QWidget window;
    QTextEdit *ours = nullptr;
    QTextEdit *qt = nullptr;
};

struct Key
{
    Qt::Key key;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    int times = 1;
};

} // namespace

Q_DECLARE_METATYPE(QList<Key>)

class TestTextLayoutPanes : public QObject
{
    Q_OBJECT

private slots:
    void keysMoveAsOnQtLayout_data()
    {
        QTest::addColumn<QList<Key>>("keys");
        QTest::newRow("down through wrapped lines") << QList<Key>{{Qt::Key_Down, {}, 9}};
        QTest::newRow("down then up") << QList<Key>{{Qt::Key_Down, {}, 7}, {Qt::Key_Up, {}, 4}};
        QTest::newRow("end and home of a line") << QList<Key>{{Qt::Key_Down, {}, 3}, {Qt::Key_End}, {Qt::Key_Left}, {Qt::Key_Home}};
        QTest::newRow("right across paragraphs") << QList<Key>{{Qt::Key_Right, {}, 260}};
        QTest::newRow("word by word") << QList<Key>{{Qt::Key_Right, Qt::ControlModifier, 30}};
        QTest::newRow("page down and up") << QList<Key>{{Qt::Key_PageDown, {}, 3}, {Qt::Key_PageUp}};
        QTest::newRow("select lines") << QList<Key>{{Qt::Key_Down}, {Qt::Key_Down, Qt::ShiftModifier, 4}};
        QTest::newRow("select to the end") << QList<Key>{{Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier}};
        QTest::newRow("type and delete")
                << QList<Key>{{Qt::Key_Down, {}, 2}, {Qt::Key_A, {}, 3}, {Qt::Key_Return}, {Qt::Key_Backspace, {}, 2}, {Qt::Key_Down}};
    }

    void keysMoveAsOnQtLayout()
    {
        QFETCH(QList<Key>, keys);
        Panes panes(longChapter(80));
        for (QTextEdit *pane : {panes.ours, panes.qt}) {
            QTextCursor c(pane->document()->findBlockByNumber(2));
            c.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, 5);
            pane->setTextCursor(c);
        }
        for (const Key &k : keys) {
            for (int i = 0; i < k.times; ++i) {
                // Typing in one pane reaches the other through the storage: type once, move in both.
                const bool edits = k.key == Qt::Key_A || k.key == Qt::Key_Return || k.key == Qt::Key_Backspace;
                QTest::keyClick(panes.ours, k.key, k.modifiers);
                if (edits) {
                    QTextCursor c = panes.qt->textCursor();
                    c.setPosition(panes.ours->textCursor().position());
                    panes.qt->setTextCursor(c);
                } else {
                    QTest::keyClick(panes.qt, k.key, k.modifiers);
                }
                QCOMPARE(panes.ours->textCursor().position(), panes.qt->textCursor().position());
                QCOMPARE(panes.ours->textCursor().anchor(), panes.qt->textCursor().anchor());
            }
        }
        QCOMPARE(panes.ours->toPlainText(), panes.qt->toPlainText());
    }

    void clicksHitAsOnQtLayout()
    {
        Panes panes(mixedChapter());
        layOutAll(panes.ours->document());
        for (const QPoint p : {QPoint(10, 10), QPoint(150, 40), QPoint(300, 75), QPoint(480, 120), QPoint(60, 200),
                               QPoint(250, 330), QPoint(20, 400)}) {
            QTest::mouseClick(panes.ours->viewport(), Qt::LeftButton, {}, p);
            QTest::mouseClick(panes.qt->viewport(), Qt::LeftButton, {}, p);
            QCOMPARE(panes.ours->textCursor().position(), panes.qt->textCursor().position());
            QCOMPARE(panes.ours->cursorRect(), panes.qt->cursorRect());
        }
        // Dragging selects the same text.
        QTest::mousePress(panes.ours->viewport(), Qt::LeftButton, {}, QPoint(40, 30));
        QTest::mouseMove(panes.ours->viewport(), QPoint(200, 140));
        QTest::mouseRelease(panes.ours->viewport(), Qt::LeftButton, {}, QPoint(200, 140));
        QTest::mousePress(panes.qt->viewport(), Qt::LeftButton, {}, QPoint(40, 30));
        QTest::mouseMove(panes.qt->viewport(), QPoint(200, 140));
        QTest::mouseRelease(panes.qt->viewport(), Qt::LeftButton, {}, QPoint(200, 140));
        QVERIFY(panes.ours->textCursor().hasSelection());
        QCOMPARE(panes.ours->textCursor().selectedText(), panes.qt->textCursor().selectedText());
    }

    void scrollsALongChapterLayingOutOnlyWhatItShows()
    {
        Panes panes(longChapter(3000));
        QTextEdit *pane = panes.ours;
        TextDocumentLayout *layout = panes.layout();
        QVERIFY(layout->laidOutBlockCount() < 40);
        pane->setFocus();
        QTest::keyClick(pane, Qt::Key_End, Qt::ControlModifier);
        QApplication::processEvents();
        QScrollBar *bar = pane->verticalScrollBar();
        // The caret at the end is shown, and the scroll range follows the measured heights.
        QVERIFY(pane->viewport()->rect().contains(pane->cursorRect()));
        QVERIFY(bar->maximum() - bar->value() < 30);
        QVERIFY(layout->isBlockLaidOut(pane->document()->lastBlock()));
        QVERIFY(layout->laidOutBlockCount() < 80);
        // Dragging the bar to the middle shows the paragraphs there.
        bar->setValue(bar->maximum() / 2);
        pane->viewport()->repaint();
        const QTextCursor middle = pane->cursorForPosition(QPoint(20, pane->viewport()->height() / 2));
        QVERIFY(layout->isBlockLaidOut(middle.block()));
        QVERIFY(std::abs(middle.blockNumber() - 1500) < 150);
        QVERIFY(layout->laidOutBlockCount() < 120);
        // Back to the top and typing there.
        QTest::keyClick(pane, Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClick(panes.qt, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(panes.qt, Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(bar->value(), panes.qt->verticalScrollBar()->value());
        QTest::keyClicks(pane, QStringLiteral("Once "));
        QVERIFY(panes.storage.string().startsWith(QStringLiteral("Once the quiet")));
        QVERIFY(pane->viewport()->rect().contains(pane->cursorRect()));
    }

    // Where estimates are wrong, a key that jumps lands where it goes the first time: the
    // caret is shown once the paragraphs it passes are painted (and so measured), and only a
    // few screens of them are laid out on the way.
    void jumpsLandOnTheCaretWhereEstimatesAreWrong()
    {
        Panes panes(variedChapter(2100));
        QTextEdit *pane = panes.ours;
        TextDocumentLayout *layout = panes.layout();
        QScrollBar *bar = pane->verticalScrollBar();
        // The fixture's point: what is estimated is off by many screens.
        const qreal estimated = layout->documentSize().height();
        const qreal exact = panes.qt->document()->size().height();
        QVERIFY2(std::abs(estimated - exact) > 10 * pane->viewport()->height(),
                 qPrintable(QStringLiteral("%1 against %2").arg(estimated).arg(exact)));

        const auto shown = [&] {
            // What the writer sees: the view painted, and the size it reports taken in.
            pane->viewport()->repaint();
            QApplication::processEvents();
            pane->viewport()->repaint();
            const QRect caret = pane->cursorRect();
            return pane->viewport()->rect().contains(caret) ? QString()
                                                            : QStringLiteral("caret at %1..%2 of %3, bar %4 of %5")
                                                                      .arg(caret.top())
                                                                      .arg(caret.bottom())
                                                                      .arg(pane->viewport()->height())
                                                                      .arg(bar->value())
                                                                      .arg(bar->maximum());
        };
        pane->setFocus();
        QVERIFY(QTest::qWaitForWindowActive(&panes.window));
        QTest::keyClick(pane, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(pane->textCursor().position(), pane->document()->characterCount() - 1);
        QCOMPARE(shown(), QString());
        // The last line is the one at the bottom: nothing more to scroll to (but the document's
        // own bottom margin).
        QVERIFY2(bar->maximum() - bar->value() < 10, qPrintable(QString::number(bar->maximum() - bar->value())));
        QVERIFY(pane->cursorRect().bottom() > pane->viewport()->height() - 40);
        QVERIFY2(layout->laidOutBlockCount() < 300, qPrintable(QString::number(layout->laidOutBlockCount())));

        // At the top, where Qt's layout puts it (the document's top margin scrolled away too).
        QTest::keyClick(pane, Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(pane->textCursor().position(), 0);
        QCOMPARE(shown(), QString());
        QTest::keyClick(panes.qt, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(panes.qt, Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(bar->value(), panes.qt->verticalScrollBar()->value());

        // Page by page from the top: the caret stays on screen, and a page moves the view by
        // about its height.
        for (int i = 0; i < 4; ++i) {
            const int before = bar->value();
            QTest::keyClick(pane, Qt::Key_PageDown);
            QCOMPARE(shown(), QString());
            QVERIFY2(bar->value() > before + pane->viewport()->height() / 2, qPrintable(QString::number(bar->value())));
        }

        // Into the middle with the bar, then a click: the caret goes where the pointer is.
        bar->setValue(bar->maximum() / 2);
        pane->viewport()->repaint();
        QApplication::processEvents();
        const QPoint point(120, pane->viewport()->height() / 2);
        QTest::mouseClick(pane->viewport(), Qt::LeftButton, {}, point);
        QCOMPARE(shown(), QString());
        const QRect caret = pane->cursorRect();
        QVERIFY2(caret.top() - 4 <= point.y() && point.y() <= caret.bottom() + 4,
                 qPrintable(QStringLiteral("clicked at %1, caret %2..%3").arg(point.y()).arg(caret.top()).arg(caret.bottom())));

        // A jump to the end from the middle, then back up a page: again where the caret is.
        QTest::keyClick(pane, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(shown(), QString());
        QVERIFY(bar->maximum() - bar->value() < 10);
        QTest::keyClick(pane, Qt::Key_PageUp);
        QCOMPARE(shown(), QString());
        QVERIFY2(layout->laidOutBlockCount() < 600, qPrintable(QString::number(layout->laidOutBlockCount())));
    }

    void panesLookAsOnQtLayout()
    {
        Panes panes(mixedChapter(), QSize(1100, 600));
        for (QTextEdit *pane : {panes.ours, panes.qt}) {
            QTextCursor c(pane->document());
            c.setPosition(60);
            c.setPosition(140, QTextCursor::KeepAnchor);
            pane->setTextCursor(c);
            // A full-width line mark, as a current-line highlight draws it.
            QTextEdit::ExtraSelection line;
            line.cursor = QTextCursor(pane->document()->findBlockByNumber(4));
            line.format.setBackground(QColor(220, 240, 255));
            line.format.setProperty(QTextFormat::FullWidthSelection, true);
            pane->setExtraSelections({line});
        }
        layOutAll(panes.ours->document());
        QApplication::processEvents();
        const QImage a = panes.qt->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage b = panes.ours->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const double share = differingShare(a, b);
        // Kept to look at only when they differ, beside the other test output, never in the
        // directory the tests were started from.
        if (share >= 0.002) {
            const QString path = QDir::temp().filePath(QStringLiteral("textlayout-panes-qt-and-ours.png"));
            sideBySide(a, b).save(path);
            qWarning("Both panes side by side: %s", qPrintable(path));
        }
        QVERIFY2(share < 0.002, qPrintable(QString::number(share)));
    }

    // A key repaints only the lines it changed: what each pane shows after it (as painted,
    // in the window's backing store) is what the pane draws afresh, in the pane typed in and
    // in the other one; their lines break as a new layout of the same text breaks them. A
    // mark the layout carries over a later word (as spell checking sets them, anew for each
    // edit) moves with its word.
    void keysRepaintWhatChanged_data()
    {
        QTest::addColumn<int>("offset"); // in the long paragraph
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("backspaces");
        QTest::addColumn<bool>("oneLine"); // the other pane repaints a line only for the last key
        QTest::newRow("a letter at the top") << 0 << QStringLiteral("x") << 0 << false;
        QTest::newRow("a letter taken back") << 0 << QStringLiteral("x") << 1 << true;
        QTest::newRow("a long word moving the breaks") << 3 << QStringLiteral(" extraordinarily") << 0 << false;
        QTest::newRow("letters in the middle") << 300 << QStringLiteral("abc") << 1 << true;
        QTest::newRow("the marked word edited") << 520 << QStringLiteral("q") << 0 << false;
    }

    void keysRepaintWhatChanged()
    {
        QFETCH(int, offset);
        QFETCH(QString, typed);
        QFETCH(int, backspaces);
        QFETCH(bool, oneLine);
        QApplication::setCursorFlashTime(0); // the caret drawn always, not as a blink falls
        QString paragraph;
        for (int i = 0; i < 14; ++i)
            paragraph += QStringLiteral("The quiet river ran under bridges and towers; she didn't look back. ");
        AttributedString text(QStringLiteral("A heading\n") + paragraph + QStringLiteral("\nThe end."),
                              {{TextAttribute::Font, font(QStringLiteral("DejaVu Serif"), 12)}});
        Panes panes(text, QSize(1000, 500));
        // The right pane ours too, narrower, with a marked word far into the paragraph.
        panes.qt->setDocument(nullptr);
        TextStorageMirror other(&panes.storage);
        panes.qt->setDocument(other.document());
        panes.qt->setFixedWidth(380);
        QTextCharFormat markFormat;
        markFormat.setBackground(QColor(255, 200, 200));
        const int marked = paragraph.indexOf(QStringLiteral("towers"), 500);
        for (TextStorageMirror *m : {&panes.ourMirror, &other}) {
            QTextDocument *doc = m->document();
            auto mark = [doc, markFormat] {
                QTextBlock b = doc->findBlockByNumber(1);
                const int at = b.text().indexOf(QStringLiteral("towers"), 500);
                QTextLayout::FormatRange r{at, 6, markFormat};
                if (at >= 0 && b.layout()->formats() != QList<QTextLayout::FormatRange>{r})
                    b.layout()->setFormats({r});
            };
            mark();
            QObject::connect(doc, &QTextDocument::contentsChange, doc, mark);
        }
        QVERIFY(marked > 0);
        QApplication::processEvents();
        QTextCursor c(panes.ours->document()->findBlockByNumber(1));
        c.setPosition(c.position() + offset);
        panes.ours->setTextCursor(c);
        panes.ours->setFocus();
        QApplication::processEvents();
        QVERIFY(panes.ours->hasFocus());

        QSignalSpy updates(other.document()->documentLayout(), &QAbstractTextDocumentLayout::update);
        QTest::keyClicks(panes.ours, typed);
        for (int i = 0; i < backspaces; ++i)
            QTest::keyClick(panes.ours, Qt::Key_Backspace);
        QApplication::processEvents();
        QString expected = paragraph;
        expected.insert(offset, typed.left(typed.size() - backspaces));
        QCOMPARE(panes.storage.string().mid(10, expected.size()), expected);

        const qreal lineHeight = other.document()->findBlockByNumber(1).layout()->lineAt(0).height();
        const QRectF last = updates.isEmpty() ? QRectF() : updates.last().at(0).toRectF();
        if (oneLine)
            QVERIFY2(last.height() <= lineHeight + 1, qPrintable(QString::number(last.height())));

        for (QTextEdit *pane : {panes.ours, panes.qt}) {
            QTextDocument *doc = pane->document();
            // Lines as a new layout of the same text at the same width makes them.
            TextStorageMirror fresh(&panes.storage);
            fresh.document()->setTextWidth(doc->textWidth());
            const QTextBlock shown = doc->findBlockByNumber(1);
            const QTextBlock made = fresh.document()->findBlockByNumber(1);
            fresh.document()->documentLayout()->blockBoundingRect(made);
            QCOMPARE(shown.layout()->lineCount(), made.layout()->lineCount());
            for (int i = 0; i < made.layout()->lineCount(); ++i)
                QCOMPARE(shown.layout()->lineAt(i).textStart(), made.layout()->lineAt(i).textStart());
            // What was painted, key by key, against a painting of the whole pane.
            QWidget *viewport = pane->viewport();
            const QPoint at = viewport->mapTo(&panes.window, QPoint(0, 0));
            const QImage painted = panes.window.screen()
                                           ->grabWindow(panes.window.winId(), at.x(), at.y(), viewport->width(),
                                                        viewport->height())
                                           .toImage()
                                           .convertToFormat(QImage::Format_RGB32);
            const QImage afresh = viewport->grab().toImage().convertToFormat(QImage::Format_RGB32);
            QCOMPARE(painted.size(), afresh.size());
            QVERIFY2(painted == afresh, pane == panes.ours ? "the pane typed in" : "the other pane");
        }
    }

    void browserFollowsLinks()
    {
        TextStorage storage(mixedChapter());
        TextStorageMirror mirror(&storage);
        QTextBrowser browser;
        browser.setOpenLinks(false);
        browser.setDocument(mirror.document());
        browser.resize(500, 500);
        browser.show();
        QVERIFY(QTest::qWaitForWindowExposed(&browser));
        QSignalSpy clicked(&browser, &QTextBrowser::anchorClicked);
        const int at = int(storage.string().indexOf(QStringLiteral("a link"))) + 2;
        QTextCursor c(mirror.document());
        c.setPosition(at);
        const QPoint p = browser.cursorRect(c).center() + QPoint(2, 0);
        QTest::mouseClick(browser.viewport(), Qt::LeftButton, {}, p);
        QCOMPARE(clicked.size(), 1);
        QCOMPARE(clicked.first().first().toUrl(), QUrl(QStringLiteral("https://example.org/")));
        browser.setDocument(nullptr);
    }
};

QTEST_MAIN(TestTextLayoutPanes)
#include "tst_textlayoutpanes.moc"
