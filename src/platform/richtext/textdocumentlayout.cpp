#include "platform/richtext/textdocumentlayout.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <utility>
#include <limits>

namespace qlry {

namespace {

constexpr qreal Unbounded = 1e9;
// Paragraphs an edit may touch and still be laid out at once; more are estimated and laid
// out when shown.
constexpr int EagerBlocks = 16;

// Qt lays out in 26.6 fixed point, cutting off what is finer; doing the same keeps positions
// identical.
qreal fixed(qreal v)
{
    return std::trunc(v * 64.0) / 64.0;
}

qreal screenDpi()
{
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        return screen->logicalDotsPerInchY();
    return 96.0;
}

Qt::Alignment visualAlignment(Qt::LayoutDirection direction, Qt::Alignment alignment)
{
    if (!(alignment & Qt::AlignHorizontal_Mask))
        alignment |= Qt::AlignLeft;
    if (!(alignment & Qt::AlignAbsolute) && (alignment & (Qt::AlignLeft | Qt::AlignRight))) {
        if (direction == Qt::RightToLeft)
            alignment ^= (Qt::AlignLeft | Qt::AlignRight);
        alignment |= Qt::AlignAbsolute;
    }
    return alignment;
}

// How far line breaks advance and where a line sits in its box, as QTextBlockFormat's line
// height types say.
struct LineSpacing
{
    qreal advance = 0;    // to the next line
    qreal adjustment = 0; // the line is drawn this much higher than its box
    qreal breakHeight = 0; // what must fit on a page
};

LineSpacing lineSpacing(const QTextBlockFormat &format, const QTextLine &line, qreal scale)
{
    const qreal raw = std::ceil(line.ascent() + line.descent() + line.leading());
    LineSpacing s;
    s.advance = fixed(format.lineHeight(raw, scale));
    const int type = format.lineHeightType();
    if (type == QTextBlockFormat::FixedHeight || type == QTextBlockFormat::MinimumHeight) {
        s.breakHeight = s.advance;
        if (type == QTextBlockFormat::FixedHeight)
            s.adjustment = fixed(line.ascent() + std::max(line.leading(), qreal(0))) - fixed(s.advance * 4 / 5);
        else
            s.adjustment = fixed(line.height()) - s.advance;
    } else {
        s.breakHeight = fixed(line.height());
    }
    return s;
}

} // namespace

TextDocumentLayout::TextDocumentLayout(QTextDocument *document) : QAbstractTextDocumentLayout(document)
{
    registerHandler(QTextFormat::ImageObject, this);
    // Connected before any highlighter is: this comes first.
    connect(document, &QTextDocument::contentsChange, this,
            [this](int from, int charsRemoved, int charsAdded) { rememberLines(from, charsRemoved, charsAdded); });
    m_geometry = currentGeometry();
    rebuild();
}

TextDocumentLayout::~TextDocumentLayout() = default;

TextDocumentLayout::Geometry TextDocumentLayout::currentGeometry() const
{
    Geometry g;
    const QTextDocument *doc = document();
    if (paintDevice())
        g.scale = paintDevice()->logicalDpiY() / screenDpi();
    const QTextFrameFormat f = doc->rootFrame()->frameFormat();
    const qreal extra = f.border() + f.padding();
    g.left = fixed((f.leftMargin() + extra) * g.scale);
    g.top = fixed((f.topMargin() + extra) * g.scale);
    g.right = fixed((f.rightMargin() + extra) * g.scale);
    g.bottom = fixed((f.bottomMargin() + extra) * g.scale);
    const QSizeF page = doc->pageSize();
    g.pageWidth = page.width();
    g.pageHeight = page.height() > 0 && page.height() < std::numeric_limits<int>::max() ? page.height() : -1;
    return g;
}

// ---------------------------------------------------------------------------------------------
// Heights

const TextDocumentLayout::Metrics &TextDocumentLayout::metrics(const QTextBlock &block) const
{
    // Paragraphs of one style mostly share a font: the first paragraph of a style seen stands
    // for all of them (looking up each paragraph's first fragment would cost a search each).
    const int index = block.blockFormatIndex();
    auto found = m_metrics.constFind(index);
    if (found != m_metrics.constEnd())
        return *found;
    QTextBlock::iterator it = block.begin();
    const bool hasText = !it.atEnd();
    const QTextCharFormat format = hasText ? it.fragment().charFormat() : block.charFormat();
    const QFontMetricsF fm(format.font().resolve(document()->defaultFont()), paintDevice());
    static const QString sample = QStringLiteral("The quiet river ran under bridges and towers; she looked back. ");
    Metrics m;
    m.lineHeight = std::ceil(fm.ascent() + fm.descent() + fm.leading());
    m.charWidth = fm.horizontalAdvance(sample) / sample.size();
    return *m_metrics.insert(index, m);
}

qreal TextDocumentLayout::gapAbove(const QTextBlock &block, const QTextBlock &previous) const
{
    if (!previous.isValid())
        return 0;
    const qreal margin = std::max(block.blockFormat().topMargin(), previous.blockFormat().bottomMargin());
    return margin > 0 ? fixed(margin * m_geometry.scale) : 0;
}

BlockHeightTree::Entry TextDocumentLayout::estimate(const QTextBlock &block, const QTextBlock &previous) const
{
    BlockHeightTree::Entry e;
    e.gap = gapAbove(block, previous);
    const QTextBlockFormat bf = block.blockFormat();
    const Metrics &m = metrics(block);
    const qreal width = m_geometry.pageWidth - m_geometry.left - m_geometry.right - bf.leftMargin()
            - bf.rightMargin() - bf.indent() * document()->indentWidth();
    const int characters = std::max(block.length() - 1, 0);
    qreal lines = 1;
    if (m_geometry.pageWidth >= 0 && width > m.charWidth && !bf.nonBreakableLines())
        lines = std::max<qreal>(1, std::ceil((characters * m.charWidth + bf.textIndent()) / width));
    e.height = e.gap + lines * fixed(bf.lineHeight(m.lineHeight, m_geometry.scale));
    return e;
}

void TextDocumentLayout::rebuild() const
{
    m_metrics.clear();
    m_widest = 0;
    m_paginationValid = false;
    std::vector<BlockHeightTree::Entry> entries;
    entries.reserve(size_t(document()->blockCount()));
    QTextBlock previous;
    for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) {
        entries.push_back(estimate(b, previous));
        previous = b;
    }
    m_tree.reset(entries);
}

void TextDocumentLayout::refreshGap(int index) const
{
    if (index <= 0 || index >= m_tree.count())
        return;
    const QTextBlock block = document()->findBlockByNumber(index);
    BlockHeightTree::Entry e = m_tree.at(index);
    const qreal gap = gapAbove(block, block.previous());
    if (gap == e.gap)
        return;
    e.height += gap - e.gap;
    e.gap = gap;
    m_tree.set(index, e);
}

BlockHeightTree::Entry TextDocumentLayout::layoutBlock(const QTextBlock &block, qreal top, bool keepGlyphs) const
{
    const QTextDocument *doc = document();
    const Geometry &g = m_geometry;
    QTextLayout *tl = block.layout();
    const QTextBlockFormat bf = block.blockFormat();
    const Qt::LayoutDirection direction = block.textDirection();

    QTextOption option = doc->defaultTextOption();
    option.setTextDirection(direction);
    option.setTabs(bf.tabPositions());
    Qt::Alignment alignment = option.alignment();
    if (bf.hasProperty(QTextFormat::BlockAlignment))
        alignment = bf.alignment();
    option.setAlignment(visualAlignment(direction, alignment));
    const bool wraps = g.pageWidth >= 0;
    if (bf.nonBreakableLines() || !wraps)
        option.setWrapMode(QTextOption::ManualWrap);
    tl->setTextOption(option);

    BlockHeightTree::Entry e;
    e.gap = gapAbove(block, block.previous());
    e.generation = m_generation;
    const qreal indent = bf.indent() * doc->indentWidth();
    const qreal leftMargin = fixed(bf.leftMargin() + (direction == Qt::RightToLeft ? 0 : indent));
    const qreal rightMargin = fixed(bf.rightMargin() + (direction == Qt::RightToLeft ? indent : 0));
    const qreal l = leftMargin;
    const qreal r = wraps ? fixed(g.pageWidth - g.left - g.right) - rightMargin : Unbounded;
    const qreal textIndent = fixed(bf.textIndent());
    const qreal linesTop = top + e.gap;
    qreal y = 0; // from the first line's box

    // The caret's paragraph keeps its glyphs through a new layout too (a blink draws it).
    tl->setCacheEnabled(keepGlyphs || block.position() == m_glyphsKeptAt);
    tl->beginLayout();
    bool first = true;
    for (QTextLine line = tl->createLine(); line.isValid(); line = tl->createLine()) {
        line.setLeadingIncluded(true);
        qreal left = l;
        qreal right = r;
        if (first) {
            if (direction == Qt::LeftToRight)
                left += textIndent;
            else
                right -= textIndent;
            first = false;
        }
        line.setLineWidth(right - left);
        const LineSpacing s = lineSpacing(bf, line, g.scale);
        if (isPaginated()) {
            // A line that would cross the end of its page's text area starts the next page.
            const qreal absolute = linesTop + y;
            const int page = int(std::floor(absolute / g.pageHeight));
            const qreal pageTop = page * g.pageHeight + g.top;
            const qreal pageBottom = (page + 1) * g.pageHeight - g.bottom;
            if (absolute + s.breakHeight > pageBottom && absolute > pageTop + 0.5)
                y = (page + 1) * g.pageHeight + g.top - linesTop;
            else if (absolute < pageTop)
                y = pageTop - linesTop;
            const int startPage = int(std::floor((linesTop + y) / g.pageHeight));
            while (m_pageStarts.size() <= startPage)
                m_pageStarts.append(block.position() + line.textStart());
        }
        line.setPosition(QPointF(left, y - s.adjustment));
        y += s.advance;
        m_widest = std::max(m_widest, line.x() + line.naturalTextWidth() + rightMargin + g.left + g.right);
    }
    tl->endLayout();
    tl->setPosition(QPointF(g.left, linesTop));
    ++m_layoutCount;
    e.height = e.gap + y;
    return e;
}

qreal TextDocumentLayout::ensureBlock(const QTextBlock &block, int index, bool keepGlyphs) const
{
    if (isPaginated()) {
        ensurePaginated();
        return m_geometry.top + m_tree.top(index) + m_tree.at(index).gap;
    }
    const qreal top = m_geometry.top + m_tree.top(index);
    const BlockHeightTree::Entry &e = m_tree.at(index);
    QTextLayout *tl = block.layout();
    // A highlighter's new formats clear the lines of a layout; it is laid out again then.
    if (e.generation != m_generation || tl->lineCount() == 0) {
        const BlockHeightTree::Entry laid = layoutBlock(block, top, keepGlyphs);
        if (laid.height != e.height) {
            m_heightsChanged = true;
            scheduleSizeReport();
        }
        m_tree.set(index, laid);
        return top + laid.gap;
    }
    const qreal linesTop = top + e.gap;
    if (tl->position().y() != linesTop)
        tl->setPosition(QPointF(m_geometry.left, linesTop));
    return linesTop;
}

void TextDocumentLayout::releaseGlyphs(int from, int removed, int added) const
{
    for (int k : std::exchange(m_glyphBlocks, {})) {
        if (k >= from && k < from + removed)
            continue; // changed: laid out anew anyway
        if (k >= from + removed)
            k += added - removed;
        // They go with its next layout: laying it out again now would cost a layout each
        // time the writer moves to another paragraph.
        const QTextBlock block = document()->findBlockByNumber(k);
        if (block.isValid() && block.position() != m_glyphsKeptAt)
            block.layout()->setCacheEnabled(false);
    }
}

void TextDocumentLayout::ensurePaginated() const
{
    if (m_paginationValid)
        return;
    m_paginationValid = true;
    m_pageStarts.clear();
    m_widest = 0;
    qreal y = m_geometry.top;
    int index = 0;
    for (QTextBlock b = document()->begin(); b.isValid() && index < m_tree.count(); b = b.next(), ++index) {
        const BlockHeightTree::Entry e = layoutBlock(b, y);
        m_tree.set(index, e);
        y += e.height;
    }
    if (m_pageStarts.isEmpty())
        m_pageStarts.append(0);
    scheduleSizeReport();
}

void TextDocumentLayout::ensureLaidOut(qreal top, qreal bottom) const
{
    if (isPaginated()) {
        ensurePaginated();
        return;
    }
    int index = m_tree.indexAt(top - m_geometry.top);
    QTextBlock b = document()->findBlockByNumber(index);
    for (; b.isValid() && index < m_tree.count(); b = b.next(), ++index) {
        if (ensureBlock(b, index) > bottom)
            break;
    }
}

qreal TextDocumentLayout::surroundingSpan()
{
    qreal span = 0;
    for (const QScreen *screen : QGuiApplication::screens())
        span = std::max<qreal>(span, screen->virtualGeometry().height());
    return span > 0 ? span : 1600;
}

void TextDocumentLayout::ensureSurroundingsLaidOut(const QTextBlock &block, int index) const
{
    // Upwards, summing measured heights: what is laid out above changes nothing further up.
    // Their layouts keep no glyphs, so each costs one line breaking.
    const qreal span = surroundingSpan();
    ensureBlock(block, index);
    qreal above = 0;
    int k = index - 1;
    for (QTextBlock b = block.previous(); b.isValid() && k >= 0 && above < span; b = b.previous(), --k) {
        ensureBlock(b, k);
        above += m_tree.at(k).height;
    }
    // Below too: a view showing the paragraph at its top draws those, and at the chapter's end
    // their heights make the scroll range.
    qreal below = m_tree.at(index).height;
    k = index + 1;
    for (QTextBlock b = block.next(); b.isValid() && k < m_tree.count() && below < span; b = b.next(), ++k) {
        ensureBlock(b, k);
        below += m_tree.at(k).height;
    }
}

qreal TextDocumentLayout::contentBottom() const
{
    // As in Qt's layout, the last paragraph's bottom margin adds nothing.
    return m_geometry.top + m_tree.totalHeight() + m_geometry.bottom;
}

qreal TextDocumentLayout::blockTop(const QTextBlock &block) const
{
    if (!block.isValid())
        return 0;
    return m_geometry.top + m_tree.top(block.blockNumber());
}

qreal TextDocumentLayout::blockBottom(const QTextBlock &block) const
{
    if (!block.isValid())
        return 0;
    return m_geometry.top + m_tree.top(block.blockNumber() + 1);
}

bool TextDocumentLayout::isBlockLaidOut(const QTextBlock &block) const
{
    return block.isValid() && m_tree.at(block.blockNumber()).generation == m_generation
            && block.layout()->lineCount() > 0;
}

int TextDocumentLayout::laidOutBlockCount() const
{
    int n = 0;
    for (int i = 0; i < m_tree.count(); ++i)
        n += m_tree.at(i).generation == m_generation ? 1 : 0;
    return n;
}

// ---------------------------------------------------------------------------------------------
// Changes

void TextDocumentLayout::documentChanged(int from, int charsRemoved, int charsAdded)
{
    QTextDocument *doc = document();
    // The lines of the paragraph being edited, as they were (see rememberLines).
    LinesBefore before = std::exchange(m_linesBefore, {});
    const int blocks = doc->blockCount();
    // An edit made while the document announced another (a mirror following its storage)
    // reports both; the announcing edit then comes again with no start.
    if (from < 0 && blocks == m_tree.count())
        return;
    const Geometry geometry = currentGeometry();
    // A new page size, default font or margin comes as a change of everything.
    const bool relayout = from == 0 && charsRemoved == 0 && charsAdded == doc->characterCount();
    m_paginationValid = false;
    if (geometry != m_geometry || (relayout && blocks != m_tree.count())) {
        // A new width: every paragraph is estimated anew (no layout), the shown ones are laid
        // out when drawn.
        m_geometry = geometry;
        ++m_generation;
        m_glyphBlocks.clear(); // given up when laid out anew
        rebuild();
        emit update();
        reportSize();
        return;
    }
    const int count = m_tree.count();
    const QTextBlock first = doc->findBlock(from);
    // The paragraphs holding the change and the one after it, whose start may have moved. A
    // change that ends where a paragraph begins, with no paragraph come or gone, leaves that
    // one as it was: a change of formats alone, or an edit merged with the new formats of its
    // paragraph (Qt reports those over the line break).
    int lastChanged = from + charsAdded;
    if (charsAdded > 0 && blocks == m_tree.count()
        && (charsRemoved == charsAdded || doc->findBlock(lastChanged).position() == lastChanged))
        --lastChanged;
    const QTextBlock last = doc->findBlock(std::min(lastChanged, doc->characterCount() - 1));
    const int i = first.isValid() ? first.blockNumber() : -1;
    const int j = last.isValid() ? last.blockNumber() : -1;
    const int newCount = j - i + 1;
    const int oldCount = newCount + count - blocks;
    if (relayout || i < 0 || j < i || oldCount < 0 || i + oldCount > count) {
        // What was laid out keeps its height as an estimate until it is shown again.
        m_glyphBlocks.clear(); // given up when laid out anew
        if (relayout) {
            ++m_generation;
            m_widest = 0;
            m_metrics.clear();
        } else {
            rebuild();
        }
        emit update();
        reportSize();
        return;
    }

    bool measured = newCount <= EagerBlocks && oldCount > 0;
    for (int k = i; measured && k < i + oldCount; ++k)
        measured = m_tree.at(k).generation == m_generation;
    const qreal oldTop = m_tree.top(i);
    const qreal oldHeight = m_tree.top(i + oldCount) - oldTop;
    // An edit inside one paragraph: the lines it had, to repaint only those that changed.
    if (!(measured && newCount == 1 && oldCount == 1 && !isPaginated() && before.position == first.position()))
        before = {};
    std::vector<BlockHeightTree::Entry> entries;
    entries.reserve(size_t(newCount));
    QTextBlock previous = first.previous();
    QTextBlock b = first;
    for (int k = 0; k < newCount && b.isValid(); ++k, b = b.next()) {
        BlockHeightTree::Entry e = estimate(b, previous);
        // Paragraphs that stay as many (new formats, spelling marks) keep the height they
        // measured as their estimate: nearer than one from their length, and the text a view
        // shows below them stays where it was.
        if (newCount == oldCount) {
            const BlockHeightTree::Entry &old = m_tree.at(i + k);
            if (old.generation == m_generation)
                e.height = old.height - old.gap + e.gap;
        }
        entries.push_back(e);
        previous = b;
    }
    m_tree.replace(i, oldCount, entries);
    refreshGap(j + 1);
    releaseGlyphs(i, oldCount, newCount);
    if (measured && !isPaginated()) {
        // The paragraph being typed in is on screen: lay it out now, so that what follows
        // moves by its true height and nothing below it needs a repaint when it did not grow.
        // Its glyphs stay with its layout until another paragraph is typed in: drawing it
        // and its caret, right after, then shapes nothing again.
        const bool movedBefore = m_heightsChanged;
        b = first;
        for (int k = i; k <= j && b.isValid(); ++k, b = b.next()) {
            ensureBlock(b, k, true);
            m_glyphBlocks.push_back(k);
        }
        m_heightsChanged = movedBefore; // the update below covers what this moved
    }
    const qreal newHeight = m_tree.top(j + 1) - oldTop;
    qreal y = m_geometry.top + oldTop;
    // Nothing below moves when the paragraphs kept their height, measured or estimated (a
    // paragraph another view shows, typed in from a view far from it): only they repaint.
    qreal bottom = newHeight == oldHeight ? y + newHeight : Unbounded;
    if (!before.lines.empty()) {
        const QRectF changed = changedLines(before, first, m_geometry.top + oldTop + m_tree.at(i).gap,
                                            newHeight - m_tree.at(i).gap);
        if (changed.isNull() && bottom != Unbounded) {
            reportSize();
            return;
        }
        if (!changed.isNull()) {
            y = std::max(y, changed.top());
            if (bottom != Unbounded)
                bottom = std::min(bottom, changed.bottom());
        }
    }
    emit update(QRectF(0, y, Unbounded, bottom == Unbounded ? Unbounded : bottom - y));
    reportSize();
}

std::vector<TextDocumentLayout::LineBox> TextDocumentLayout::lineBoxes(const QTextBlock &block, qreal linesTop,
                                                                       qreal height) const
{
    std::vector<LineBox> boxes;
    const QTextLayout *tl = block.layout();
    const int count = tl->lineCount();
    boxes.reserve(size_t(count));
    for (int k = 0; k < count; ++k) {
        const QTextLine line = tl->lineAt(k);
        boxes.push_back({line.textStart(), line.textLength(), line.x(), linesTop + line.y(), line.naturalTextWidth(),
                         linesTop + line.y() + line.height()});
    }
    // A line's box reaches down to the next one (the line height's extra space, where a
    // selection is drawn), the last one to the paragraph's end.
    for (int k = 0; k + 1 < count; ++k)
        boxes[size_t(k)].bottom = std::max(boxes[size_t(k)].bottom, boxes[size_t(k) + 1].top);
    if (count > 0)
        boxes.back().bottom = std::max(boxes.back().bottom, linesTop + height);
    return boxes;
}

namespace {

// The runs of character formats of a paragraph, from its start.
std::vector<TextDocumentLayoutRun> formatRuns(const QTextBlock &block)
{
    std::vector<TextDocumentLayoutRun> runs;
    const int start = block.position();
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment f = it.fragment();
        // Pieces are split where text went in; what matters is where the format changes.
        if (!runs.empty() && runs.back().format == f.charFormatIndex())
            runs.back().length += f.length();
        else
            runs.push_back({f.position() - start, f.length(), f.charFormatIndex()});
    }
    return runs;
}

// Those over [start, start + length), from the start.
std::vector<TextDocumentLayoutRun> runsIn(const std::vector<TextDocumentLayoutRun> &runs, int start, int length)
{
    std::vector<TextDocumentLayoutRun> in;
    for (const TextDocumentLayoutRun &r : runs) {
        const int from = std::max(r.start, start);
        const int to = std::min(r.start + r.length, start + length);
        if (to > from)
            in.push_back({from - start, to - from, r.format});
    }
    return in;
}

// The formats a layout adds (a highlighter's) over [start, start + length), from the start.
QList<QTextLayout::FormatRange> formatsIn(const QList<QTextLayout::FormatRange> &formats, int start, int length)
{
    QList<QTextLayout::FormatRange> in;
    for (const QTextLayout::FormatRange &f : formats) {
        const int from = std::max(f.start, start);
        const int to = std::min(f.start + f.length, start + length);
        if (to > from)
            in.append({from - start, to - from, f.format});
    }
    std::sort(in.begin(), in.end(), [](const QTextLayout::FormatRange &a, const QTextLayout::FormatRange &b) {
        return a.start != b.start ? a.start < b.start : a.length < b.length;
    });
    return in;
}

} // namespace

void TextDocumentLayout::rememberLines(int from, int charsRemoved, int charsAdded)
{
    // Qt announces a change before it tells the layout, and while it announces it listeners
    // change more (a mirror its display formats, a highlighter the paragraph's formats, which
    // also clears its lines). Taken now: the lines as they were laid out before the change,
    // and the paragraph as the announced change left it.
    m_linesBefore = {};
    if (isPaginated() || from < 0)
        return;
    const QTextBlock block = document()->findBlock(from);
    if (!block.isValid() || from + charsAdded >= block.position() + block.length())
        return;
    const int index = block.blockNumber();
    if (index >= m_tree.count() || m_tree.at(index).generation != m_generation || block.layout()->lineCount() == 0)
        return;
    const BlockHeightTree::Entry &e = m_tree.at(index);
    LinesBefore &b = m_linesBefore;
    b.position = block.position();
    b.lines = lineBoxes(block, m_geometry.top + m_tree.top(index) + e.gap, e.height - e.gap);
    b.formats = block.layout()->formats();
    b.editStart = from - b.position;
    b.oldEditEnd = b.editStart + charsRemoved;
    b.newEditEnd = b.editStart + charsAdded;
    b.text = block.text();
    b.runs = formatRuns(block);
    b.blockFormat = block.blockFormatIndex();
    // The lines must be those of the text before the change.
    if (b.lines.back().start + b.lines.back().length != int(b.text.size()) - charsAdded + charsRemoved)
        m_linesBefore = {};
}

QRectF TextDocumentLayout::changedLines(const LinesBefore &old, const QTextBlock &block, qreal linesTop,
                                        qreal height) const
{
    const std::vector<LineBox> &before = old.lines;
    const std::vector<LineBox> after = lineBoxes(block, linesTop, height);
    const QString text = block.text();
    const QList<QTextLayout::FormatRange> formats = block.layout()->formats();
    const std::vector<TextDocumentLayoutRun> runs = formatRuns(block);
    const QRectF all(0, linesTop, Unbounded, height);
    if (after.empty() || block.blockFormatIndex() != old.blockFormat)
        return all;
    // What changed after the announcement (a display format, a typed quote made typographic).
    const int n1 = int(old.text.size());
    const int n2 = int(text.size());
    int head = 0;
    while (head < n1 && head < n2 && old.text[head] == text[head])
        ++head;
    int tail = 0;
    while (tail < n1 - head && tail < n2 - head && old.text[n1 - 1 - tail] == text[n2 - 1 - tail])
        ++tail;
    // Where an old line's characters are now, when neither change touched them (by one
    // character at least: shaping joins neighbours); -1 if one did.
    auto moved = [&](int start, int length) {
        if (start + length < old.editStart) {
        } else if (start > old.oldEditEnd) {
            start += old.newEditEnd - old.oldEditEnd;
        } else {
            return -1;
        }
        const int announced = start;
        if ((head == n1 && n1 == n2) || start + length < head) {
        } else if (start > n1 - tail) {
            start += n2 - n1;
        } else {
            return -1;
        }
        return runsIn(old.runs, announced, length) == runsIn(runs, start, length) ? start : -1;
    };
    qreal top = Unbounded;
    qreal bottom = -Unbounded;
    auto mark = [&](const LineBox &box) {
        top = std::min(top, box.top);
        bottom = std::max(bottom, box.bottom);
    };
    for (size_t k = 0; k < std::max(before.size(), after.size()); ++k) {
        if (k >= before.size() || k >= after.size()) {
            mark(k < before.size() ? before[k] : after[k]);
            continue;
        }
        const LineBox &o = before[k];
        const LineBox &n = after[k];
        const bool same = o.x == n.x && o.top == n.top && o.bottom == n.bottom && o.width == n.width
                && o.length == n.length && moved(o.start, o.length) == n.start
                && formatsIn(old.formats, o.start, o.length) == formatsIn(formats, n.start, n.length);
        if (!same) {
            mark(o);
            mark(n);
        }
    }
    return top < bottom ? QRectF(0, top, Unbounded, bottom - top) : QRectF();
}

void TextDocumentLayout::scheduleSizeReport() const
{
    // Heights found while painting or answering a query are reported after it: the view
    // must not change its scroll range in the middle of a paint.
    if (m_sizeReportPending)
        return;
    m_sizeReportPending = true;
    QTimer::singleShot(0, const_cast<TextDocumentLayout *>(this), &TextDocumentLayout::reportSize);
}

void TextDocumentLayout::reportPendingSize()
{
    if (m_sizeReportPending)
        reportSize();
}

void TextDocumentLayout::reportSize()
{
    m_sizeReportPending = false;
    // A paragraph measured outside painting (the caret moving into it, say) moves what
    // follows it, which may be on screen.
    if (std::exchange(m_heightsChanged, false))
        emit update();
    const QSizeF size = documentSize();
    if (size == m_reportedSize)
        return;
    m_reportedSize = size;
    emit documentSizeChanged(size);
}

// ---------------------------------------------------------------------------------------------
// Geometry queries

QSizeF TextDocumentLayout::documentSize() const
{
    if (isPaginated()) {
        ensurePaginated();
        return QSizeF(std::max(m_geometry.pageWidth, m_widest), pageCount() * m_geometry.pageHeight);
    }
    const qreal width = m_geometry.pageWidth >= 0 ? std::max(m_geometry.pageWidth, m_widest) : m_widest;
    return QSizeF(width, contentBottom());
}

int TextDocumentLayout::pageCount() const
{
    if (!isPaginated())
        return 1;
    ensurePaginated();
    const qreal bottom = m_geometry.top + m_tree.totalHeight();
    return std::max(1, int(std::ceil(bottom / m_geometry.pageHeight - 1e-6)));
}

QRectF TextDocumentLayout::pageRect(int page) const
{
    if (!isPaginated() || page < 0 || page >= pageCount())
        return {};
    return QRectF(0, page * m_geometry.pageHeight, std::max(m_geometry.pageWidth, m_widest), m_geometry.pageHeight);
}

QList<int> TextDocumentLayout::pageStartPositions() const
{
    if (!isPaginated())
        return {};
    ensurePaginated();
    return m_pageStarts;
}

QRectF TextDocumentLayout::frameBoundingRect(QTextFrame *frame) const
{
    if (frame != document()->rootFrame())
        return {};
    return QRectF(QPointF(0, 0), documentSize());
}

QRectF TextDocumentLayout::blockBoundingRect(const QTextBlock &block) const
{
    if (!block.isValid() || block.document() != document())
        return {};
    const int index = block.blockNumber();
    if (index >= m_tree.count())
        return {};
    if (!isPaginated() && !isBlockLaidOut(block))
        ensureSurroundingsLaidOut(block, index);
    const qreal top = ensureBlock(block, index);
    return QRectF(QPointF(m_geometry.left, top), block.layout()->boundingRect().size());
}

QRectF TextDocumentLayout::cursorRect(int position, qreal width) const
{
    const QTextBlock block = document()->findBlock(position);
    if (!block.isValid())
        return {};
    const QPointF origin = blockBoundingRect(block).topLeft();
    const QTextLine line = block.layout()->lineForTextPosition(position - block.position());
    if (!line.isValid())
        return QRectF(origin, QSizeF(width, 10));
    return QRectF(origin.x() + line.cursorToX(position - block.position()), origin.y() + line.y(), width,
                  line.height());
}

int TextDocumentLayout::hitTest(const QPointF &point, Qt::HitTestAccuracy accuracy) const
{
    const QTextDocument *doc = document();
    const int end = doc->characterCount() - 1;
    if (m_tree.count() == 0)
        return accuracy == Qt::ExactHit ? -1 : 0;
    if (isPaginated())
        ensurePaginated();
    int index = m_tree.indexAt(point.y() - m_geometry.top);
    QTextBlock block = doc->findBlockByNumber(index);
    if (!block.isValid())
        return accuracy == Qt::ExactHit ? -1 : end;
    qreal linesTop = ensureBlock(block, index);
    // Laying a paragraph out changes its height: the point may now lie in a later one.
    while (point.y() >= m_geometry.top + m_tree.top(index + 1) && index + 1 < m_tree.count()) {
        block = block.next();
        ++index;
        linesTop = ensureBlock(block, index);
    }
    // The spacing above a paragraph begins at the bottom of the previous one's line boxes,
    // which may reach below the previous span's end: a point there (or on the very border)
    // hits that last line.
    if (point.y() <= linesTop && index > 0) {
        const QTextBlock previous = block.previous();
        const qreal previousTop = ensureBlock(previous, index - 1);
        if (point.y() <= previousTop + previous.layout()->boundingRect().bottom()) {
            block = previous;
            linesTop = previousTop;
        }
    }
    const QTextLayout *tl = block.layout();
    const QPointF pos = point - QPointF(m_geometry.left, linesTop);
    bool exact = false;
    int offset = 0;
    if (tl->lineCount() > 0 && pos.y() > tl->boundingRect().bottom()) {
        // Below the lines (in the spacing after them): the start of the next paragraph.
        offset = block.length();
    } else {
        for (int i = 0; i < tl->lineCount(); ++i) {
            const QTextLine line = tl->lineAt(i);
            const QRectF r = line.naturalTextRect();
            if (r.top() > pos.y()) {
                offset = std::min(offset, line.textStart());
            } else if (r.bottom() <= pos.y()) {
                offset = std::max(offset, line.textStart() + line.textLength());
            } else {
                exact = r.left() <= pos.x() && r.right() >= pos.x();
                offset = line.xToCursor(pos.x(), accuracy == Qt::ExactHit ? QTextLine::CursorOnCharacter
                                                                          : QTextLine::CursorBetweenCharacters);
                break;
            }
        }
    }
    if (accuracy == Qt::ExactHit && !exact)
        return -1;
    return std::clamp(block.position() + offset, 0, end);
}

QTextCharFormat TextDocumentLayout::charFormatAtPoint(const QPointF &point) const
{
    const int position = hitTest(point, Qt::ExactHit);
    if (position < 0)
        return {};
    const QTextBlock block = document()->findBlock(position);
    int start = block.position();
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment f = it.fragment();
        if (position < start + f.length())
            return f.charFormat();
        start += f.length();
    }
    return {};
}

QString TextDocumentLayout::linkAt(const QPointF &point) const
{
    return charFormatAtPoint(point).anchorHref();
}

// ---------------------------------------------------------------------------------------------
// Drawing

void TextDocumentLayout::draw(QPainter *painter, const PaintContext &context)
{
    const QTextDocument *doc = document();
    if (isPaginated())
        ensurePaginated();
    const QRectF clip = context.clip;
    const qreal top = clip.isValid() ? clip.top() : -Unbounded;
    const qreal bottom = clip.isValid() ? clip.bottom() : Unbounded;
    const QBrush background = doc->rootFrame()->frameFormat().background();
    if (background != Qt::NoBrush) {
        const QRectF frame(QPointF(0, 0), documentSize());
        painter->fillRect(clip.isValid() ? frame & clip : frame, background);
    }
    // A caret blinked off is drawn with no position: its paragraph stays the one kept.
    if (context.cursorPosition >= 0)
        keepGlyphsOfParagraphAt(context.cursorPosition);
    int index = m_tree.indexAt(top - m_geometry.top);
    for (QTextBlock b = doc->findBlockByNumber(index); b.isValid() && index < m_tree.count(); b = b.next(), ++index) {
        const qreal linesTop = ensureBlock(b, index);
        if (linesTop > bottom)
            break;
        if (m_geometry.top + m_tree.top(index + 1) < top)
            continue;
        drawBlock(painter, b, QPointF(m_geometry.left, linesTop), context);
    }
}

void TextDocumentLayout::keepGlyphsOfParagraphAt(int position)
{
    const QTextDocument *doc = document();
    const QTextBlock block = doc->findBlock(position);
    if (!block.isValid() || block.position() == m_glyphsKeptAt)
        return;
    // Found anew by position, never through a block that may have gone with an edit.
    if (m_glyphsKeptAt >= 0) {
        const QTextBlock kept = doc->findBlock(m_glyphsKeptAt);
        if (kept.isValid() && kept.position() == m_glyphsKeptAt && kept.layout())
            kept.layout()->setCacheEnabled(false);
    }
    if (QTextLayout *layout = block.layout())
        layout->setCacheEnabled(true);
    m_glyphsKeptAt = block.position();
}

void TextDocumentLayout::drawBlock(QPainter *painter, const QTextBlock &block, const QPointF &origin,
                                   const PaintContext &context) const
{
    QTextLayout *tl = block.layout();
    const QBrush background = block.blockFormat().background();
    if (background != Qt::NoBrush) {
        QRectF r = tl->boundingRect();
        r.translate(origin);
        if (m_geometry.pageWidth <= 0)
            r.setRight(documentSize().width() - m_geometry.right);
        painter->fillRect(r, background);
    }

    const int position = block.position();
    const int length = block.length();
    QList<QTextLayout::FormatRange> selections;
    for (const Selection &range : context.selections) {
        const int start = range.cursor.selectionStart() - position;
        const int end = range.cursor.selectionEnd() - position;
        if (start < length && end > 0 && end > start) {
            selections.append({start, end - start, range.format});
        } else if (!range.cursor.hasSelection() && range.format.hasProperty(QTextFormat::FullWidthSelection)
                   && block.contains(range.cursor.position())) {
            // A full-width selection needs no selected text, only a line to mark.
            const QTextLine line = tl->lineForTextPosition(range.cursor.position() - position);
            QTextLayout::FormatRange o{line.textStart(), line.textLength(), range.format};
            if (o.start + o.length == length - 1)
                ++o.length;
            selections.append(o);
        }
    }

    const QPen pen = painter->pen();
    painter->setPen(context.palette.color(QPalette::Text));
    // The layout draws at its own position plus the offset.
    tl->draw(painter, origin - tl->position(), selections, context.clip.isValid() ? context.clip : QRectF());
    int cursor = context.cursorPosition;
    if ((cursor >= position && cursor < position + length) || (cursor < -1 && !tl->preeditAreaText().isEmpty())) {
        cursor = cursor < -1 ? tl->preeditAreaPosition() - (cursor + 2) : cursor - position;
        bool ok = false;
        int width = property("cursorWidth").toInt(&ok);
        if (!ok)
            width = 1;
        tl->drawCursor(painter, origin - tl->position(), cursor, width);
    }
    painter->setPen(pen);
}

// ---------------------------------------------------------------------------------------------
// Images

namespace {

QImage imageOf(QTextDocument *document, const QTextImageFormat &format)
{
    const QVariant v = document->resource(QTextDocument::ImageResource, QUrl(format.name()));
    if (v.userType() == QMetaType::QImage)
        return v.value<QImage>();
    if (v.userType() == QMetaType::QPixmap)
        return v.value<QPixmap>().toImage();
    if (v.userType() == QMetaType::QByteArray)
        return QImage::fromData(v.toByteArray());
    return {};
}

} // namespace

QSizeF TextDocumentLayout::intrinsicSize(QTextDocument *document, int position, const QTextFormat &format)
{
    Q_UNUSED(position);
    const QTextImageFormat f = format.toImageFormat();
    QSizeF size(f.width(), f.height());
    const bool hasWidth = f.hasProperty(QTextFormat::ImageWidth);
    const bool hasHeight = f.hasProperty(QTextFormat::ImageHeight);
    if (!hasWidth || !hasHeight) {
        const QImage image = imageOf(document, f);
        if (image.isNull())
            return QSizeF(16, 16); // a placeholder keeps the character clickable
        const QSizeF natural = image.deviceIndependentSize();
        if (hasWidth && natural.width() > 0)
            size = QSizeF(f.width(), natural.height() * f.width() / natural.width());
        else if (hasHeight && natural.height() > 0)
            size = QSizeF(natural.width() * f.height() / natural.height(), f.height());
        else
            size = natural;
    }
    return size * m_geometry.scale;
}

void TextDocumentLayout::drawObject(QPainter *painter, const QRectF &rect, QTextDocument *document, int position,
                                    const QTextFormat &format)
{
    Q_UNUSED(position);
    const QImage image = imageOf(document, format.toImageFormat());
    if (image.isNull()) {
        painter->drawRect(rect.adjusted(0.5, 0.5, -0.5, -0.5));
        return;
    }
    painter->drawImage(rect, image, image.rect());
}

} // namespace qlry
