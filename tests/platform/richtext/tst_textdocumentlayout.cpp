/*
 * Holds TextDocumentLayout to the results of Qt's layout, and checks how little it measures to get
 * them. A Pair shows one storage through two mirrors, one for each layout, and the tests compare
 * rectangles, hit tests, sizes and pixels between them. Paragraphs are measured when their place
 * is asked for, when they are painted or through ensureLaidOut; until then their heights are
 * estimates, so exact comparisons first measure what lies above. laidOutBlockCount tells how many
 * paragraphs are measured now, layoutCount how many layouts were made in all. BlockHeightTree is
 * tested by itself against a plain list.
 */
#include "layoutfixtures.h"

#include "platform/richtext/blockheighttree.h"
#include "platform/richtext/textdocumentlayout.h"
#include "platform/richtext/textdocumentsupport.h"
#include "platform/richtext/textstorage.h"

#include <QDir>
#include <QPdfWriter>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QSyntaxHighlighter>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>

// Lets an AttributedString be a column of test data, as the hit testing rows need. The macro has
// to stand outside any namespace, hence the qualified name.
Q_DECLARE_METATYPE(qlry::AttributedString)

using namespace qlry;
using namespace layoutfixtures;

namespace {

// Serves as text width and as image width, so a rendered image shows the whole column.
constexpr int Width = 480;

// Gives null for a mirror that useQtLayout has switched, since the cast fails there.
TextDocumentLayout *ourLayout(TextStorageMirror &m)
{
    return qobject_cast<TextDocumentLayout *>(m.document()->documentLayout());
}

// A storage shown twice at one width: through our layout and through Qt's.
struct Pair
{
    // Both mirrors get their text first, then one changes its layout, and the width comes last, so
    // that it reaches the layouts that will be compared.
    explicit Pair(const AttributedString &text) : storage(text)
    {
        ours.attach(&storage);
        qt.attach(&storage);
        useQtLayout(qt);
        ours.document()->setTextWidth(Width);
        qt.document()->setTextWidth(Width);
    }
    TextDocumentLayout *layout() { return ourLayout(ours); }
    // The storage's text as it is now, laid out afresh by Qt's layout.
    QRectF qtBlockRect(int block)
    {
        // A new mirror takes the text in one go, so the result cannot depend on the edits that the
        // pair's own mirrors have followed. It lives only for this call; the rectangle is returned
        // as a copy.
        TextStorageMirror fresh(&storage);
        useQtLayout(fresh);
        fresh.document()->setTextWidth(Width);
        return fresh.document()->documentLayout()->blockBoundingRect(fresh.document()->findBlockByNumber(block));
    }
    // Declared before the mirrors, so it exists when they attach and outlives them when the pair
    // is destroyed.
    TextStorage storage;
    TextStorageMirror ours;
    TextStorageMirror qt;
};

// Underlines every "harbour" and "river" with a red wave, as a spelling checker marks words.
class Marker : public QSyntaxHighlighter
{
public:
    using QSyntaxHighlighter::QSyntaxHighlighter;
    // Open to the tests, which replace the list to change what gets marked; the new words show
    // once a block is highlighted again.
    QStringList words{QStringLiteral("harbour"), QStringLiteral("river")};
    int calls = 0;

protected:
    void highlightBlock(const QString &text) override
    {
        ++calls;
        QTextCharFormat f;
        f.setUnderlineStyle(QTextCharFormat::WaveUnderline);
        f.setUnderlineColor(Qt::red);
        // The search goes on one character after each match, until indexOf gives -1. In "the quiet
        // river ran" it marks five characters from 10.
        for (const QString &w : words)
            for (qsizetype i = text.indexOf(w); i >= 0; i = text.indexOf(w, i + 1))
                setFormat(int(i), int(w.size()), f);
    }
};

// Keeps a copy of each edit the storage reports, so a test can tell changes to the text from mere
// formatting of the document. It must be added to a storage and removed again by its user.
struct EditCounter : TextStorageListener {
    QList<TextStorageEdit> edits;
    void textStorageDidProcessEditing(TextStorage &, const TextStorageEdit &e) override { edits << e; }
};

// In the working directory, not a temporary one, so the picture is still there after the run.
QString artifact(const QString &name)
{
    return QDir(QDir::currentPath()).filePath(name);
}

} // namespace

class TestTextDocumentLayout : public QObject
{
    Q_OBJECT

private slots:
    void heightTreeAgreesWithAList()
    {
        // The tree against a plain list under random replacements and height changes.
        QRandomGenerator random(17);
        // The fixed seed gives the same 3000 steps in each run. Heights are whole numbers, so
        // their sums are exact in a double and can be compared without a tolerance.
        BlockHeightTree tree;
        std::vector<double> list;
        auto entry = [](double h) {
            BlockHeightTree::Entry e;
            e.height = h;
            return e;
        };
        for (int step = 0; step < 3000; ++step) {
            const int n = int(list.size());
            const int op = random.bounded(3);
            // An empty list takes this branch whatever was drawn, because the others may need an
            // entry to work on.
            if (op == 0 || n == 0) {
                const int at = random.bounded(n + 1);
                // At most three, and no more than there are after the place: with 5 entries and
                // place 4 the bound is 2, so none or one is removed.
                const int removed = random.bounded(std::min(n - at, 3) + 1);
                std::vector<BlockHeightTree::Entry> added;
                // None to three new entries, each 1 to 40 high. Nothing removed and nothing added
                // is possible too, and must change nothing.
                for (int k = random.bounded(4); k > 0; --k)
                    added.push_back(entry(1 + random.bounded(40)));
                tree.replace(at, removed, added);
                list.erase(list.begin() + at, list.begin() + at + removed);
                for (size_t k = 0; k < added.size(); ++k)
                    list.insert(list.begin() + at + qsizetype(k), added[k].height);
            } else if (op == 1) {
                const int at = random.bounded(n);
                tree.set(at, entry(1 + random.bounded(40)));
                // The list takes the height back from the tree, so the two stay alike from here
                // on.
                list[size_t(at)] = tree.at(at).height;
            } else {
                // The place may be one past the last entry, where top must give the height of
                // everything.
                const int at = random.bounded(n + 1);
                double top = 0;
                for (int k = 0; k < at; ++k)
                    top += list[size_t(k)];
                QCOMPARE(tree.top(at), top);
                if (at < n) {
                    double found = -1;
                    // The point lies halfway down an entry, clear of both its borders. With
                    // heights 10 and 20, place 1 has top 10, so a point at 20 must give index 1
                    // and report 10 as its top.
                    QCOMPARE(tree.indexAt(top + list[size_t(at)] / 2, &found), at);
                    QCOMPARE(found, top);
                }
            }
            QCOMPARE(tree.count(), int(list.size()));
        }
        // Points outside are held to the ends: above gives the first entry, below gives the last.
        QCOMPARE(tree.indexAt(-5), 0);
        QCOMPARE(tree.indexAt(tree.totalHeight() + 5), tree.count() - 1);
    }

    void cursorRectsMatchQtLayout_data()
    {
        QTest::addColumn<QString>("text");
        // Counted from the first place where the text occurs in the chapter; an offset equal to
        // the text's length puts the caret right after it.
        QTest::addColumn<int>("offset");
        QTest::newRow("start") << QStringLiteral("Chapter One") << 0;
        QTest::newRow("centred heading") << QStringLiteral("One") << 1;
        QTest::newRow("first-line indent") << QStringLiteral("The morning") << 0;
        QTest::newRow("italic") << QStringLiteral("nobody") << 3;
        QTest::newRow("bold") << QStringLiteral("ship") << 4;
        QTest::newRow("second line") << QStringLiteral("marked passage") << 7;
        QTest::newRow("justified") << QStringLiteral("whole width") << 6;
        QTest::newRow("justified last line") << QStringLiteral("flush left") << 5;
        QTest::newRow("before image") << QStringLiteral("picture ") << 8;
        QTest::newRow("after image") << QStringLiteral(" stands") << 0;
        QTest::newRow("link") << QStringLiteral("a link") << 2;
        QTest::newRow("bigger size") << QStringLiteral("size.") << 2;
        QTest::newRow("right aligned") << QStringLiteral("Right aligned") << 5;
        // The text is 28 characters long, so this caret stands at the paragraph's end, at the edge
        // the tail indent sets.
        QTest::newRow("tail indent") << QStringLiteral("right edge by a tail indent.") << 28;
        QTest::newRow("hanging first line") << QStringLiteral("A hanging") << 2;
        QTest::newRow("hanging later line") << QStringLiteral("list of notes") << 4;
        QTest::newRow("left tab") << QStringLiteral("Place") << 0;
        // The caret after the last digit, which is the side a right tab holds in place.
        QTest::newRow("right tab") << QStringLiteral("1,204") << 5;
        QTest::newRow("centre tab") << QStringLiteral("yes") << 1;
        // The last position of the document, one past its final character.
        QTest::newRow("end") << QStringLiteral("The end.") << 8;
    }

    void cursorRectsMatchQtLayout()
    {
        QFETCH(QString, text);
        QFETCH(int, offset);
        Pair pair(mixedChapter());
        const int at = int(pair.storage.string().indexOf(text));
        QVERIFY(at >= 0);
        const int position = at + offset;
        // One position serves both documents, as both mirrors show the same storage.
        const QTextBlock ours = pair.ours.document()->findBlock(position);
        const QTextBlock qt = pair.qt.document()->findBlock(position);
        // Asking lays out the paragraph asked about (with a screen around it: see below).
        pair.layout()->cursorRect(position);
        QVERIFY(pair.layout()->isBlockLaidOut(ours));
        // Where everything above is measured too, it is where Qt's layout puts it.
        layOutAll(pair.ours.document());
        // Qt's answer is worked out once and held against two ways of asking our layout: through
        // block and line geometry as a widget does, and through its own cursorRect.
        const QRectF expected = widgetCursorRect(pair.qt.document(), position);
        QCOMPARE(widgetCursorRect(pair.ours.document(), position), expected);
        QCOMPARE(pair.layout()->cursorRect(position), expected);
        QCOMPARE(pair.ours.document()->documentLayout()->blockBoundingRect(ours),
                 pair.qt.document()->documentLayout()->blockBoundingRect(qt));
    }

    void hitTestingMatchesQtLayout_data()
    {
        QTest::addColumn<AttributedString>("text");
        QTest::newRow("mixed chapter") << mixedChapter();
        // A font but no paragraph style, so these rows rest on the default paragraph settings.
        const Attributes plain{{TextAttribute::Font, font(QStringLiteral("DejaVu Serif"), 12)}};
        QTest::newRow("empty") << AttributedString();
        QTest::newRow("one letter") << AttributedString(QStringLiteral("a"), plain);
        QTest::newRow("line breaks only") << AttributedString(QStringLiteral("\n\n\r\n"), plain);
        // The separator breaks the line without ending the paragraph: the first block has two
        // lines, and "end" is a block of its own.
        QTest::newRow("line separator") << AttributedString(QStringLiteral("one line\u2028and the next\nend"), plain);
        // 120 letters without a space do not fit in a width of 480, so the layout has to deal with
        // a word it cannot break at a space.
        QTest::newRow("word wider than the page") << AttributedString(QString(120, u'w') + QStringLiteral(" tail"), plain);
        QTest::newRow("right to left") << AttributedString(QStringLiteral("\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd and more\nplain"), plain);
    }

    void hitTestingMatchesQtLayout()
    {
        // Every point of a grid over the text and its margins, both accuracies.
        QFETCH(AttributedString, text);
        Pair pair(text);
        // Has to come before the comparisons, which would otherwise meet estimated heights.
        layOutAll(pair.ours.document());
        QAbstractTextDocumentLayout *ours = pair.ours.document()->documentLayout();
        QAbstractTextDocumentLayout *qt = pair.qt.document()->documentLayout();
        const QSizeF size = qt->documentSize();
        QCOMPARE(ours->documentSize(), size);
        // The two documents are walked in step. A wrong rectangle is reported here, before the
        // grid turns it into many wrong hits.
        for (QTextBlock a = pair.ours.document()->begin(), b = pair.qt.document()->begin(); b.isValid();
             a = a.next(), b = b.next())
            QCOMPARE(ours->blockBoundingRect(a), qt->blockBoundingRect(b));
        // Steps of 3 down and 11 across, starting above and left of the text and going on below
        // its end, so points that hit nothing are compared as well.
        for (qreal y = -6; y < size.height() + 10; y += 3) {
            for (qreal x = -4; x < Width + 6; x += 11) {
                const QPointF p(x, y);
                // Compared by hand instead of with QCOMPARE, so that a failure names the point and
                // all four positions.
                if (ours->hitTest(p, Qt::FuzzyHit) != qt->hitTest(p, Qt::FuzzyHit)
                    || ours->hitTest(p, Qt::ExactHit) != qt->hitTest(p, Qt::ExactHit))
                    QFAIL(qPrintable(QStringLiteral("at %1,%2: ours %3/%4, Qt's %5/%6")
                                             .arg(x)
                                             .arg(y)
                                             .arg(ours->hitTest(p, Qt::FuzzyHit))
                                             .arg(ours->hitTest(p, Qt::ExactHit))
                                             .arg(qt->hitTest(p, Qt::FuzzyHit))
                                             .arg(qt->hitTest(p, Qt::ExactHit))));
            }
        }
    }

    // Asked for a paragraph's place, the layout measures a screen above and below it, no
    // more: then whatever a view scrolled to show it draws, it stays where it was said to be.
    void askingForAPlaceMeasuresAScreenAroundIt_data()
    {
        QTest::addColumn<int>("paragraph");
        QTest::newRow("start") << 0;
        QTest::newRow("middle") << 1050;
        // The last of the 2100 paragraphs, counted from 0.
        QTest::newRow("end") << 2099;
    }

    void askingForAPlaceMeasuresAScreenAroundIt()
    {
        QFETCH(int, paragraph);
        Pair pair(variedChapter(2100));
        TextDocumentLayout *layout = pair.layout();
        QTextDocument *doc = pair.ours.document();
        const qreal span = TextDocumentLayout::surroundingSpan();
        const QTextBlock block = doc->findBlockByNumber(paragraph);
        // This one question does the measuring that the rest of the test examines. The answer is
        // kept, to be compared at the end.
        const QRectF place = layout->blockBoundingRect(block);
        QVERIFY(layout->isBlockLaidOut(block));
        // Fewer than a quarter of the paragraphs, so a layout that measured everything up to the
        // middle or the end would fail here.
        QVERIFY2(layout->laidOutBlockCount() < doc->blockCount() / 4, qPrintable(QString::number(layout->laidOutBlockCount())));
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
            // Neither call may measure anything, or the paragraphs expected to be unmeasured would
            // no longer be.
            const qreal top = layout->blockTop(b);
            const qreal bottom = layout->blockBottom(b);
            // Within one span a paragraph must be measured, beyond two it must not be, and between
            // them either will do. With a span of 100 and a place from 500 to 520, a paragraph
            // ending at 450 must be measured, one ending at 350 may be, one ending at 250 must
            // not.
            if (bottom > place.top() - span && top < place.bottom() + span)
                QVERIFY2(layout->isBlockLaidOut(b), qPrintable(QString::number(b.blockNumber())));
            else if (bottom < place.top() - 2 * span || top > place.bottom() + 2 * span)
                QVERIFY2(!layout->isBlockLaidOut(b), qPrintable(QString::number(b.blockNumber())));
        }
        // What a view showing it draws, from a screen above to a screen below, moves it not.
        layout->ensureLaidOut(place.top() - span, place.bottom() + span);
        QCOMPARE(layout->blockBoundingRect(block), place);
    }

    // New formats over a stretch of measured paragraphs (a spelling checker marking words
    // near the view) leave what follows where it was, though they are laid out again later.
    void newFormatsOverAStretchMoveNothing()
    {
        Pair pair(variedChapter(300));
        TextDocumentLayout *layout = pair.layout();
        QTextDocument *doc = pair.ours.document();
        // Measures the whole chapter, so that the top noted below is exact and any later movement
        // comes from the new formats.
        layout->ensureLaidOut(0, 1e9);
        const QTextBlock from = doc->findBlockByNumber(20);
        const QTextBlock to = doc->findBlockByNumber(80);
        const QTextBlock below = doc->findBlockByNumber(100);
        const qreal top = layout->blockTop(below);
        // Reports the text from paragraph 20 up to the start of 80 as changed although no
        // character is. The layouts in it are dropped, but the heights must go on counting, or
        // paragraph 100 would jump.
        doc->markContentsDirty(from.position(), to.position() - from.position());
        QVERIFY(!layout->isBlockLaidOut(doc->findBlockByNumber(50)));
        QCOMPARE(layout->blockTop(below), top);
        layout->ensureLaidOut(0, 1e9);
        QCOMPARE(layout->blockTop(below), top);
    }

    void linksAreFoundByPoint()
    {
        // A link far down a long chapter: found laying out only its paragraph (and the screen
        // around it its caret rectangle asks for).
        AttributedString text = longChapter(1000);
        // The newline comes first because longChapter leaves its last paragraph without one. The
        // link thus sits in a short paragraph of its own, the 1001st.
        text.append(QStringLiteral("\nsee "), {});
        text.append(QStringLiteral("the notes"), {{TextAttribute::Link, Value(QUrl(QStringLiteral("https://example.org/")))}});
        Pair pair(text);
        TextDocumentLayout *layout = pair.layout();
        // Two characters into the link, well away from its border.
        const int at = int(pair.storage.string().indexOf(QStringLiteral("the notes"))) + 2;
        // The caret rectangle is 1 wide and stands at the left edge of a character, so one step to
        // the right is inside that character.
        const QPointF onLink = layout->cursorRect(at).center() + QPointF(1, 0);
        QCOMPARE(layout->linkAt(onLink), QStringLiteral("https://example.org/"));
        // Four characters back is two before the link begins, in "see ".
        QCOMPARE(layout->linkAt(layout->cursorRect(at - 4).center()), QString());
        QCOMPARE(layout->linkAt(onLink + QPointF(400, 0)), QString()); // past the end of the line
        QVERIFY2(layout->laidOutBlockCount() < 100, qPrintable(QString::number(layout->laidOutBlockCount())));
        // Qt's own anchorAt agrees, once everything above is measured.
        layOutAll(pair.ours.document());
        // The place is asked for again, because measuring what lies above may have moved the
        // paragraph.
        QCOMPARE(layout->anchorAt(layout->cursorRect(at).center() + QPointF(1, 0)), QStringLiteral("https://example.org/"));
    }

    void looksLikeQtLayout()
    {
        Pair pair(mixedChapter());
        // Painted before a highlighter exists, to show later which pixels the marks changed.
        const QImage unmarked = render(pair.ours.document(), Width);
        // Highlighter formats (a spelling checker's waves) are drawn too.
        Marker ours(pair.ours.document());
        Marker qt(pair.qt.document());
        // A new highlighter leaves its first pass to the event loop; this runs it now, before the
        // images are made.
        ours.rehighlight();
        qt.rehighlight();
        const QImage a = render(pair.qt.document(), Width);
        const QImage b = render(pair.ours.document(), Width);
        // Saved ahead of the comparisons, so the picture is there to look at when one of them
        // fails. Qt's is on the left.
        sideBySide(a, b).save(artifact(QStringLiteral("textlayout-qt-and-ours.png")));
        QCOMPARE(b.size(), a.size());
        // Fewer than 2 pixels in 1000 may differ clearly; in an image of 480 by 1000 that is fewer
        // than 960.
        QVERIFY2(differingShare(a, b) < 0.002, qPrintable(QString::number(differingShare(a, b))));
        // The picture, the marked passage and a red wave under "harbour" are there at all.
        bool blue = false, yellow = false, wave = false;
        for (int y = 0; y < b.height(); ++y)
            for (int x = 0; x < b.width(); ++x) {
                const QColor c = b.pixelColor(x, y);
                // These two colours are the ones mixedChapter sets and must appear exactly. The
                // red of the wave may be blended at its edges, so it only has to be stronger than
                // green and blue by more than 80, in a pixel that was different without the marks.
                blue = blue || c == QColor(30, 120, 200);
                yellow = yellow || c == QColor(255, 230, 120);
                wave = wave || (c != unmarked.pixelColor(x, y) && c.red() - c.green() > 80 && c.red() - c.blue() > 80);
            }
        QVERIFY(blue && yellow && wave);
    }

    void editNearTheTopMovesWhatFollows()
    {
        Pair pair(longChapter(400));
        TextDocumentLayout *layout = pair.layout();
        QTextDocument *doc = pair.ours.document();
        // With everything measured, what moves afterwards moves because of the edit and not
        // because an estimate was put right.
        layout->ensureLaidOut(0, 1e9);
        const QTextBlock far = doc->findBlockByNumber(300);
        const qreal farTop = layout->blockTop(far);
        const qreal secondHeight = layout->blockBottom(doc->findBlockByNumber(1)) - layout->blockTop(doc->findBlockByNumber(1));
        // Typing a long sentence into the second paragraph makes it two lines longer.
        QTextCursor c(doc->findBlockByNumber(1));
        c.movePosition(QTextCursor::EndOfBlock);
        // A running total; the difference after the insertion tells how many paragraphs were laid
        // out for it.
        const qint64 layouts = layout->layoutCount();
        c.insertText(QStringLiteral(" And then she looked back after all, at the river, the bridges and the towers, "
                                    "which stood where they had always stood, grey and quiet in the rain."));
        const qreal grown = layout->blockBottom(doc->findBlockByNumber(1)) - layout->blockTop(doc->findBlockByNumber(1));
        QVERIFY(grown > secondHeight);
        QCOMPARE(layout->layoutCount(), layouts + 1);
        // What follows moves by just the growth: if the second paragraph went from 60 to 100,
        // paragraph 300 would be 40 lower.
        QCOMPARE(layout->blockTop(far), farTop + grown - secondHeight);
        // Nothing after the edit was laid out again, and all of it agrees with Qt's layout.
        QVERIFY(layout->isBlockLaidOut(far));
        QCOMPARE(layout->laidOutBlockCount(), doc->blockCount());
        // Compared with a fresh Qt layout of the text as it now is.
        QCOMPARE(layout->blockBoundingRect(far), pair.qtBlockRect(300));

        // A new paragraph: what follows moves by its height and the spacing.
        c.insertText(QStringLiteral("\nA new short paragraph."));
        // The new paragraph is number 2, and the one that was 300 is now 301. The block held in
        // far still means the same paragraph.
        const qreal newHeight = layout->blockBottom(doc->findBlockByNumber(2)) - layout->blockTop(doc->findBlockByNumber(2));
        QCOMPARE(layout->blockTop(doc->findBlockByNumber(301)), farTop + grown - secondHeight + newHeight);
        QCOMPARE(layout->blockBoundingRect(doc->findBlockByNumber(301)), pair.qtBlockRect(301));
        // Taking it all back puts everything where it was.
        c.setPosition(doc->findBlockByNumber(1).position() + doc->findBlockByNumber(1).length() - 1);
        // A block's length counts its closing separator, hence the - 1. The selection runs from
        // the end of paragraph 1 to the end of paragraph 2, so it takes the line break with the
        // new text and leaves paragraph 1 as it was.
        c.setPosition(doc->findBlockByNumber(2).position() + doc->findBlockByNumber(2).length() - 1, QTextCursor::KeepAnchor);
        c.removeSelectedText();
        QCOMPARE(layout->blockTop(far), farTop + grown - secondHeight);
        QCOMPARE(layout->blockBoundingRect(far), pair.qtBlockRect(300));
    }

    void estimatesAreCorrectedAsTheViewScrolls()
    {
        Pair pair(longChapter(600));
        TextDocumentLayout *layout = pair.layout();
        QTextDocument *doc = pair.ours.document();
        QAbstractTextDocumentLayout *qt = pair.qt.document()->documentLayout();
        // Showing the first screen lays out only what it shows.
        QImage screen(Width, 600, QImage::Format_RGB32);
        // Paints the screen that begins at height y. The translation brings that height to the top
        // of the image; the clip, in document coordinates, tells the layout which part is wanted
        // and so what it has to measure.
        auto paintAt = [&](qreal y) {
            QPainter p(&screen);
            p.translate(0, -y);
            QAbstractTextDocumentLayout::PaintContext ctx;
            ctx.clip = QRectF(0, y, Width, screen.height());
            layout->draw(&p, ctx);
        };
        paintAt(0);
        QVERIFY(layout->laidOutBlockCount() < 20);
        QVERIFY(layout->isBlockLaidOut(doc->firstBlock()));
        QVERIFY(!layout->isBlockLaidOut(doc->lastBlock()));
        const qreal estimated = doc->size().height();
        // Qt's layout finishes the whole document before it gives its size, so this one is no
        // estimate.
        const qreal exact = qt->documentSize().height();
        QVERIFY(std::abs(estimated - exact) < exact * 0.1); // close, but an estimate
        QSignalSpy sizes(layout, &QAbstractTextDocumentLayout::documentSizeChanged);
        // Page by page to the end, as a view scrolls: every paragraph passed is measured.
        for (qreal y = 0; y < doc->size().height(); y += screen.height())
            paintAt(y);
        // The loop above reads the document's height anew at each step, because it changes while
        // estimates give way to measured heights. A height read once could end the loop before the
        // last paragraph.
        QCOMPARE(layout->laidOutBlockCount(), doc->blockCount());
        QCOMPARE(doc->size(), pair.qt.document()->size());
        // The first paragraph, one on the way and the last of the 600.
        for (int i : {0, 150, 599})
            QCOMPARE(layout->blockBoundingRect(doc->findBlockByNumber(i)),
                     qt->blockBoundingRect(pair.qt.document()->findBlockByNumber(i)));
        // The view hears of the corrected size after painting, not during it.
        QCOMPARE(sizes.size(), 0);
        // Lets the event loop run until the signal arrives or the time is up.
        QTRY_VERIFY(!sizes.isEmpty());
        QCOMPARE(sizes.last().first().toSizeF(), doc->size());
        // A new width re-estimates without laying anything out.
        doc->setTextWidth(Width / 2);
        // No paragraph is measured at the new width, yet the document already gives a new size.
        QCOMPARE(layout->laidOutBlockCount(), 0);
        // Half the width needs about twice as many lines, but the spacing between paragraphs does
        // not grow, so the bound stays below double.
        QVERIFY(doc->size().height() > exact * 1.5);
    }

    void highlighterFormatsStayOutOfTheStorage()
    {
        Pair pair(longChapter(40));
        TextDocumentLayout *layout = pair.layout();
        QTextDocument *doc = pair.ours.document();
        // Taken before the marker exists, to be compared once the marks are in place.
        const AttributedString before = pair.storage.attributedString();
        EditCounter counter;
        pair.storage.addListener(&counter);
        Marker marker(doc);
        marker.rehighlight();
        // One call for each of the 40 paragraphs, or more if some are highlighted again.
        QVERIFY(marker.calls >= 40);
        // Paragraph 0 contains "river", so it must have a format. The formats live in the block's
        // own layout, which is why the storage hears nothing of them.
        QVERIFY(!doc->findBlockByNumber(0).layout()->formats().isEmpty());
        QCOMPARE(counter.edits.size(), 0);
        QCOMPARE(pair.storage.attributedString(), before);

        // Typing relayouts the paragraph typed in; a new mark lays out only its paragraph.
        layout->ensureLaidOut(0, 1e9);
        QTextCursor c(doc->findBlockByNumber(5));
        c.insertText(QStringLiteral("river "));
        // One report for the typing and none for the marks the highlighter then sets in the
        // paragraph.
        QCOMPARE(counter.edits.size(), 1);
        QCOMPARE(pair.storage.string(), textdocument::text(*doc, TextRange{0, textdocument::length(*doc)}));
        QCOMPARE(layout->laidOutBlockCount(), doc->blockCount());
        // Paragraph 7 has 27 words from a list of 12, so "towers" occurs in it and its marks
        // change.
        marker.words = {QStringLiteral("towers")};
        const qint64 layouts = layout->layoutCount();
        marker.rehighlightBlock(doc->findBlockByNumber(7));
        QCOMPARE(layout->layoutCount(), layouts + 1);
        QCOMPARE(layout->laidOutBlockCount(), doc->blockCount());
        QCOMPARE(counter.edits.size(), 1);
        // The six characters of "river " are the only difference in length.
        QCOMPARE(pair.storage.attributedString().length(), before.length() + 6);
        // The counter is declared after the pair and so is destroyed first; the storage must not
        // be left with a pointer to it.
        pair.storage.removeListener(&counter);
    }

    void pagesCutAtLineBoundaries()
    {
        Pair pair(longChapter(120));
        QTextDocument *doc = pair.ours.document();
        TextDocumentLayout *layout = pair.layout();
        const QSizeF page(Width, 320);
        doc->setPageSize(page);
        const int pages = doc->pageCount();
        QVERIFY(pages > 5);
        // The height is made of whole pages, the last one included even if the text does not fill
        // it: 6 pages would give 1920.
        QCOMPARE(doc->size().height(), pages * page.height());
        const QList<int> starts = layout->pageStartPositions();
        QCOMPARE(starts.size(), pages);
        QCOMPARE(starts.first(), 0);
        const qreal margin = doc->documentMargin();
        int lines = 0;
        // -1 means that no line has been seen on that page yet.
        QList<int> firstOfPage(pages, -1);
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
            const QRectF br = layout->blockBoundingRect(b);
            for (int i = 0; i < b.layout()->lineCount(); ++i) {
                const QTextLine line = b.layout()->lineAt(i);
                const qreal top = br.top() + line.y();
                // Dropping the fraction gives the page: a line at 700 has 700 / 320 = 2.19 and is
                // on page 2, which reaches from 640 to 960.
                const int p = int(top / page.height());
                // Wholly on one page, inside its margins: no line lost or drawn twice.
                QVERIFY(top >= p * page.height() + margin - 0.01);
                // The bottom of the line has to be inside the same page's margin as its top. The
                // 0.01 allows for rounding in the sums.
                QVERIFY(top + line.height() <= (p + 1) * page.height() - margin + 0.01);
                // Lines come in text order, so the first one met on a page is where that page
                // starts.
                if (firstOfPage[p] < 0)
                    firstOfPage[p] = b.position() + line.textStart();
                ++lines;
            }
        }
        QCOMPARE(firstOfPage, starts);
        // Makes sure the walk has really seen text: more than ten lines a page on average.
        QVERIFY(lines > pages * 10);
        for (int i = 0; i < pages; ++i)
            QCOMPARE(layout->pageRect(i), QRectF(0, i * page.height(), Width, page.height()));

        // QTextDocument::print paginates through this layout.
        QTemporaryDir dir;
        QPdfWriter pdf(dir.filePath(QStringLiteral("chapter.pdf")));
        // The document's own 480 by 320, taken as points, so the printed page has the same
        // proportions.
        pdf.setPageSize(QPageSize(QSizeF(Width, page.height()), QPageSize::Point));
        doc->print(&pdf);
        QFile file(dir.filePath(QStringLiteral("chapter.pdf")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Counts page objects by their text in the file. The newline in the pattern keeps the
        // "/Type /Pages" entry of the page tree from being counted.
        QCOMPARE(int(file.readAll().count("/Type /Page\n")), pages);
    }
};

// Laying out and painting text needs fonts, so the tests run with more than a core application.
QTEST_MAIN(TestTextDocumentLayout)
#include "tst_textdocumentlayout.moc"
