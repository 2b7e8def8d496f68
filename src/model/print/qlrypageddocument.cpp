/*
 * Fits a text document to the pages of a paint device and paints those pages one at a time. The
 * constructor does all the preparation, and its order matters: the layout is installed and given
 * the device, paragraph indents and page margins are converted, and the page size comes last. Page
 * count, page starts and drawing then just ask that layout. The document itself is changed on the
 * way, so preparing the same one twice would scale its indents twice.
 */
#include "model/print/qlrypageddocument.h"

#include "platform/richtext/textdocumentlayout.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QScreen>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>

namespace {

// What the layout counts a document's lengths in: pixels of the primary screen.
qreal screenDpi()
{
    // Without a primary screen there is no density to ask for, and 96 pixels per inch stands in.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        return screen->logicalDotsPerInchY();
    return 96.0;
}

// Multiplies the side margins and first-line indent of each paragraph by device density over
// screen density. For a 1200 dpi device and a 96 dpi screen the scale is 12.5, so an indent of 20
// becomes 250. The edit block groups the changes into one, so the layout is not told of each
// paragraph separately.
void scaleHorizontalBlockLengths(QTextDocument &document, qreal scale)
{
    if (scale == 1.0)
        return;
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next()) {
        QTextBlockFormat f = b.blockFormat();
        if (f.leftMargin() == 0 && f.rightMargin() == 0 && f.textIndent() == 0)
            continue;
        f.setLeftMargin(f.leftMargin() * scale);
        f.setRightMargin(f.rightMargin() * scale);
        f.setTextIndent(f.textIndent() * scale);
        cursor.setPosition(b.position());
        cursor.setBlockFormat(f);
    }
    cursor.endEditBlock();
}

} // namespace

QLRYpagedDocument::QLRYpagedDocument(QTextDocument *document, QPaintDevice *device, const QLRYpageGeometry &page)
    : m_document(document), m_page(page)
{
    m_layout = qobject_cast<qlry::TextDocumentLayout *>(m_document->documentLayout());
    if (!m_layout) {
        m_layout = new qlry::TextDocumentLayout(m_document);
        m_document->setDocumentLayout(m_layout);
    }
    // The paint device first: setting the page size is what lays the document out anew.
    m_layout->setPaintDevice(device);
    const qreal dpi = screenDpi();
    // The margins arrive in device pixels and are turned back into screen pixels here, because the
    // layout multiplies them up again. A margin of 1200 pixels at 1200 dpi becomes 96 on a 96 dpi
    // screen; without this step it would be scaled twice.
    scaleHorizontalBlockLengths(*m_document, device->logicalDpiY() / dpi);
    // The root frame's margins are screen pixels too (the layout scales them).
    const qreal toScreen = dpi / page.resolution;
    QTextFrameFormat frame = m_document->rootFrame()->frameFormat();
    frame.setLeftMargin(page.margins.left() * toScreen);
    frame.setTopMargin(page.margins.top() * toScreen);
    frame.setRightMargin(page.margins.right() * toScreen);
    frame.setBottomMargin(page.margins.bottom() * toScreen);
    frame.setPadding(0);
    frame.setBorder(0);
    m_document->rootFrame()->setFrameFormat(frame);
    m_document->setPageSize(page.paper);
}

int QLRYpagedDocument::pageCount() const
{
    return m_layout->pageCount();
}

QList<int> QLRYpagedDocument::pageStartPositions() const
{
    return m_layout->pageStartPositions();
}

// The layout stacks its pages in one tall column, so the painter is shifted up by the page's top
// to bring that page to the origin. The clip is set after the shift and is therefore in layout
// coordinates, like the context's clip; it keeps neighbouring pages out. A page with an empty
// rectangle draws nothing, and a cursor position of -1 means no text cursor.
void QLRYpagedDocument::drawPage(QPainter &painter, int page) const
{
    const QRectF rect = m_layout->pageRect(page);
    if (rect.isEmpty())
        return;
    painter.save();
    painter.translate(0, -rect.top());
    painter.setClipRect(rect);
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = rect;
    context.cursorPosition = -1;
    context.palette.setColor(QPalette::Text, Qt::black);
    m_layout->draw(&painter, context);
    painter.restore();
}
