#pragma once

#include "platform/richtext/blockheighttree.h"

#include <QAbstractTextDocumentLayout>
#include <QHash>
#include <QList>
#include <QSizeF>
#include <QTextLayout>
#include <QTextObjectInterface>

#include <vector>

namespace qlry {

// A run of one character format in a paragraph.
struct TextDocumentLayoutRun
{
    int start = 0;
    int length = 0;
    int format = 0;
    bool operator==(const TextDocumentLayoutRun &) const = default;
};

// The layout of every text pane: a paragraph is laid out (by its QTextLayout) only when it is
// drawn, hit, asked for its rectangle or edited; the others have estimated heights until they
// are. Heights live in a BlockHeightTree, so an edit moves the paragraphs after it in
// O(log n) and finding the paragraph at a y is O(log n), however long the chapter. An edit
// inside one shown paragraph repaints only the lines whose look it changed.
//
// Works in a QTextEdit or QTextBrowser as Qt's own layout does (cursor keys, selection, hit
// testing, scrolling, cursorRect, ensureCursorVisible) and draws what it does: character
// formats, the formats a QSyntaxHighlighter adds to a paragraph's layout, block formats
// (alignment, margins, indents, line height, tab stops, background), images, selections and
// full-width selections. A document's own frames and tables are laid out as plain paragraphs.
//
// Paragraph spacing collapses as in Qt's layout: between two paragraphs the larger of the
// upper one's bottom and the lower one's top margin; the first paragraph's top margin is not
// applied.
//
// Pages: with a page size of finite height (QTextDocument::setPageSize) the whole document
// is laid out at once into pages of that height (the root frame's margins on each), lines
// never cut by a page end; QTextDocument::print then prints through this layout, and
// pageRect and pageStartPositions tell where pages are. That is for printing, not editing:
// every change lays out the whole document again.
class TextDocumentLayout : public QAbstractTextDocumentLayout, public QTextObjectInterface
{
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)

public:
    explicit TextDocumentLayout(QTextDocument *document);
    ~TextDocumentLayout() override;

    void draw(QPainter *painter, const PaintContext &context) override;
    int hitTest(const QPointF &point, Qt::HitTestAccuracy accuracy) const override;
    int pageCount() const override;
    QSizeF documentSize() const override;
    QRectF frameBoundingRect(QTextFrame *frame) const override;
    // Lays the paragraph out if it is not yet, with the paragraphs a screen above and below it
    // (see surroundingSpan); its top-left is the origin of the paragraph's QTextLayout lines.
    // A paragraph already laid out is answered alone: one on screen (clicked, say) was drawn,
    // and laying out what is above the screen would move the text under the writer's eyes.
    QRectF blockBoundingRect(const QTextBlock &block) const override;

    // The caret's rectangle at a position in document coordinates, laying out that paragraph
    // only (the same rectangle a QTextEdit's cursorRect gives, before scrolling).
    QRectF cursorRect(int position, qreal width = 1) const;
    // Where a paragraph's span begins (its spacing above included) and ends, without laying
    // anything out: estimated heights above count as they are.
    qreal blockTop(const QTextBlock &block) const;
    qreal blockBottom(const QTextBlock &block) const;
    // Whether the paragraph has been laid out at the current width (and not changed since).
    bool isBlockLaidOut(const QTextBlock &block) const;
    int laidOutBlockCount() const;
    // How many times a paragraph has been laid out so far.
    qint64 layoutCount() const { return m_layoutCount; }
    // The format of the character under a point, and the link there (its href): laying out
    // only that paragraph. Qt's anchorAt and formatAt (not virtual, so a text widget's
    // LinksAccessibleByMouse calls them) ask every paragraph from the first for its rectangle,
    // laying out all of them above the point once; panes that follow links under the mouse
    // should ask these instead.
    QTextCharFormat charFormatAtPoint(const QPointF &point) const;
    QString linkAt(const QPointF &point) const;
    // Lays out the paragraphs that reach into a span of y (a page of the view), so that heights
    // there are exact; the document size follows.
    void ensureLaidOut(qreal top, qreal bottom) const;
    // How far above and below a paragraph not yet laid out and asked for its place (the
    // caret's after Ctrl+End, a found word's) the paragraphs are laid out with it: the height of
    // the screens, which no view is taller than. A view scrolled to show it then draws only
    // measured paragraphs above it, so nothing it draws moves it from where the scroll put it.
    static qreal surroundingSpan();
    // Reports at once a document size that queries changed (otherwise reported on the next
    // turn of the event loop), for a view that scrolls by what it just asked.
    void reportPendingSize();

    // Pages of a paginated document (see above): page i spans pageRect(i) in document
    // coordinates; a page starts at the first character of its first line. Both empty when
    // the page size has no finite height. Give the layout its paint device (a printer) before
    // the page size: setting the page size is what makes it lay out anew.
    QRectF pageRect(int page) const;
    QList<int> pageStartPositions() const;

    // Images (QTextFormat::ImageObject) from the document's image resources.
    QSizeF intrinsicSize(QTextDocument *document, int position, const QTextFormat &format) override;
    void drawObject(QPainter *painter, const QRectF &rect, QTextDocument *document, int position,
                    const QTextFormat &format) override;

protected:
    void documentChanged(int from, int charsRemoved, int charsAdded) override;

private:
    struct Geometry
    {
        qreal left = 0;
        qreal top = 0;
        qreal right = 0;
        qreal bottom = 0;
        qreal pageWidth = -1;
        qreal pageHeight = -1;
        qreal scale = 1;
        bool operator==(const Geometry &) const = default;
    };
    struct Metrics
    {
        qreal lineHeight = 0;
        qreal charWidth = 0;
    };

    // Where a laid-out line is and what it shows (in document coordinates).
    struct LineBox
    {
        int start = 0;
        int length = 0;
        qreal x = 0;
        qreal top = 0;
        qreal width = 0;
        qreal bottom = 0;
    };

    Geometry currentGeometry() const;
    std::vector<LineBox> lineBoxes(const QTextBlock &block, qreal linesTop, qreal height) const;
    struct LinesBefore
    {
        int position = -1; // of the paragraph
        std::vector<LineBox> lines; // as laid out before the change
        QList<QTextLayout::FormatRange> formats; // the layout's own (a highlighter's), before it
        // The change announced, from the paragraph's start, and the paragraph it left.
        int editStart = 0;
        int oldEditEnd = 0;
        int newEditEnd = 0;
        QString text;
        std::vector<TextDocumentLayoutRun> runs;
        int blockFormat = -1;
    };
    void rememberLines(int from, int charsRemoved, int charsAdded);
    // The span of y covering the paragraph's lines that changed or moved since the lines
    // remembered (a null rectangle when none did).
    QRectF changedLines(const LinesBefore &before, const QTextBlock &block, qreal linesTop, qreal height) const;
    bool isPaginated() const { return m_geometry.pageHeight > 0; }
    void rebuild() const;
    BlockHeightTree::Entry estimate(const QTextBlock &block, const QTextBlock &previous) const;
    qreal gapAbove(const QTextBlock &block, const QTextBlock &previous) const;
    const Metrics &metrics(const QTextBlock &block) const;
    // Lays out one paragraph with its top at y (in document coordinates, used for page ends);
    // keepGlyphs keeps its shaped text with the layout for drawing.
    BlockHeightTree::Entry layoutBlock(const QTextBlock &block, qreal top, bool keepGlyphs = false) const;
    // Makes sure the paragraph at index is laid out; answers the y of its first line.
    qreal ensureBlock(const QTextBlock &block, int index, bool keepGlyphs = false) const;
    // Paragraphs [from, from + removed) became [from, from + added): the others that kept
    // their glyphs give them up (with their next layout).
    void releaseGlyphs(int from, int removed, int added) const;
    void ensurePaginated() const;
    void ensureSurroundingsLaidOut(const QTextBlock &block, int index) const;
    void drawBlock(QPainter *painter, const QTextBlock &block, const QPointF &origin,
                   const PaintContext &context) const;
    // The caret's paragraph keeps its shaped glyphs (Qt drops them after each draw): otherwise
    // the blinking caret shapes its line anew twice a second, and every keystroke twice.
    void keepGlyphsOfParagraphAt(int position);
    qreal contentBottom() const;
    void refreshGap(int index) const;
    void scheduleSizeReport() const;
    void reportSize();

    mutable BlockHeightTree m_tree;
    mutable QHash<int, Metrics> m_metrics; // by block format index
    mutable QList<int> m_pageStarts;
    mutable std::vector<int> m_glyphBlocks; // paragraphs laid out with their glyphs kept
    mutable qreal m_widest = 0;
    mutable qint64 m_layoutCount = 0;
    int m_glyphsKeptAt = -1; // the start of the paragraph whose glyphs are kept
    mutable bool m_paginationValid = false;
    mutable bool m_sizeReportPending = false;
    mutable bool m_heightsChanged = false;
    Geometry m_geometry;
    int m_generation = 0;
    QSizeF m_reportedSize;
    LinesBefore m_linesBefore; // of the paragraph being edited, as announced
};

} // namespace qlry
