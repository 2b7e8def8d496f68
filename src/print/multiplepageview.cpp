/*
 * Stacks pages in one widget, paints the guides and gaps around them, and prints the child widgets
 * that lie on them. The page layout in m_printInfo and the page count drive the geometry: a page's
 * rectangle follows from its index, the text area from that rectangle, and painting and printing
 * both go by these. A new layout or count resizes the widget through updateFrame, but nothing here
 * moves the children: whoever places them must do so again.
 */
#include "print/multiplepageview.h"

#include "model/print/qlrypageheaders.h"
#include "model/print/qlryprintpagesetup.h"

#include "document/documentcontroller.h"
#include "document/document.h"

#include "platform/richtext/textformatconversion.h"
#include "platform/userdefaults.h"

#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QTextDocument>

#include <cmath>

MultiplePageView::MultiplePageView(QWidget *parent) : QWidget(parent)
{
    // Qt no longer clears the background before painting, so paintEvent has to fill the whole
    // exposed area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    QPageLayout layout = QLRYprintPageSetup::sharedPageLayout();
    m_printInfo.setPageLayout(layout);
}

void MultiplePageView::setPrintInfo(const QPageLayout &layout)
{
    QPageLayout copy = layout;
    // In full page mode a painter's origin is the corner of the paper, not of the margins, and the
    // margins can still be read from the layout.
    copy.setMode(QPageLayout::FullPageMode);
    m_printInfo.setPageLayout(copy);
    updateFrame();
    update();
}

QSizeF MultiplePageView::paperSize() const
{
    return m_printInfo.pageLayout().fullRect(QPageLayout::Point).size();
}

QMarginsF MultiplePageView::margins() const
{
    return m_printInfo.pageLayout().margins(QPageLayout::Point);
}

// A negative count is taken as 0. The frame is resized before the update, so that width and height
// below are the new ones.
void MultiplePageView::setNumberOfPages(int count)
{
    count = std::max(count, 0);
    if (count == m_numPages)
        return;
    const int old = m_numPages;
    m_numPages = count;
    updateFrame();
    // The old count is also the index of the first new page: growing from 2 pages to 3 on paper
    // 792 high repaints from 2 * (792 + 5) = 1594 down.
    if (count > old)
        update(QRect(0, int(pageRectForPageNumber(old).top()), width(), height()));
}

void MultiplePageView::setLineColor(const QColor &color)
{
    m_lineColor = color;
    update();
}

void MultiplePageView::setMarginColor(const QColor &color)
{
    m_marginColor = color;
    update();
}

qreal MultiplePageView::defaultTextPadding()
{
    return QTextDocument().documentMargin();
}

// Only the width is widened by the padding. Paper of 612 by 792 with margins of 72 and a padding
// of 4 gives 612 - 144 + 8 = 476 by 792 - 144 = 648.
QSizeF MultiplePageView::documentSizeInPage() const
{
    const QSizeF paper = paperSize();
    const QMarginsF m = margins();
    return QSizeF(paper.width() - (m.left() + m.right()) + 2 * defaultTextPadding(), paper.height() - (m.top() + m.bottom()));
}

QRectF MultiplePageView::pageRectForPageNumber(int page) const
{
    const QSizeF paper = paperSize();
    return QRectF(QPointF(0, page * (paper.height() + pageSeparatorHeight())), paper);
}

QRectF MultiplePageView::documentRectForPageNumber(int page) const
{
    const QMarginsF m = margins();
    QRectF rect = pageRectForPageNumber(page);
    // Moved left by the padding, so that the text inside, not the widget's edge, meets the margin:
    // with a margin of 72 and a padding of 4 the rectangle starts at 68 and the text at 72.
    rect.translate(m.left() - defaultTextPadding(), m.top());
    rect.setSize(documentSizeInPage());
    return rect;
}

// Either pointer may be null when the caller wants only the other end.
bool MultiplePageView::knowsPageRange(int *first, int *last) const
{
    if (first)
        *first = 1;
    if (last)
        *last = m_numPages;
    return true;
}

// The page number is the place of the focused widget among the direct children, so these must be
// in page order. Focus deeper inside a child is not found and gives 1.
int MultiplePageView::currentPage() const
{
    const QWidget *focus = QApplication::focusWidget();
    const QList<QWidget *> pages = findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    const qsizetype index = focus ? pages.indexOf(const_cast<QWidget *>(focus)) : -1;
    return index >= 0 ? int(index) + 1 : 1;
}

void MultiplePageView::updateFrame()
{
    const QSizeF paper = paperSize();
    // Three pages 792 high with two gaps come to 2376 + 10 = 2386; rounding up keeps a fraction of
    // a point from being cut off.
    qreal height = m_numPages * paper.height();
    if (m_numPages > 1)
        height += (m_numPages - 1) * pageSeparatorHeight();
    setFixedSize(int(std::ceil(paper.width())), int(std::ceil(height)));
}

qlry::AttributedString MultiplePageView::attributedStringForHeaderString(int pageNumber) const
{
    QString name;
    if (const std::shared_ptr<qlry::Document> current = qlry::DocumentController::shared().currentDocument())
        name = current->displayName();
    return QLRYpageHeaders::expandHeaderTemplate(m_headerString, pageNumber, m_numPages, name);
}

void MultiplePageView::drawPageBorderWithSize(QPainter &painter, const QLRYpageGeometry &page, int pageNumber)
{
    const qlry::AttributedString header = attributedStringForHeaderString(pageNumber);
    // Leaving here also guarantees a first character, whose attributes are read below; its font is
    // used for the whole line.
    if (header.isEmpty())
        return;
    QFont font = qlry::textformat::charFormat(header.attributesAtIndex(0)).font();
    if (!header.attributesAtIndex(0).contains(qlry::TextAttribute::Font))
        font = QLRYpageHeaders::headerFont();
    QLRYpageHeaders::drawRightAlignedHeader(painter, page, header.string(), font);
}

QString MultiplePageView::printJobTitle() const
{
    if (const std::shared_ptr<qlry::Document> current = qlry::DocumentController::shared().currentDocument())
        return current->displayName();
    return windowTitle();
}

void MultiplePageView::printPages(QPrinter &printer, QPainter &painter)
{
    const QLRYpageGeometry page = QLRYpageGeometry::prepare(printer);
    const bool range = printer.printRange() == QPrinter::PageRange;
    // A page number of 0 means not set. Pages 3 to 9 of 5 print as 3, 4 and 5; a first page past
    // the end prints no pages.
    const int from = range && printer.fromPage() > 0 ? printer.fromPage() : 1;
    const int to = range && printer.toPage() > 0 ? std::min(printer.toPage(), m_numPages) : m_numPages;
    const qreal scale = page.resolution / 72.0;
    for (int number = from; number <= to; ++number) {
        // The first page is already open when painting begins; a call for it too would put out a
        // blank sheet.
        if (number > from)
            printer.newPage();
        // Drawn before the scaling below, so the header is placed in the printer's units, not in
        // points.
        drawPageBorderWithSize(painter, page, number);
        const QRectF paper = pageRectForPageNumber(number - 1);
        painter.save();
        // Scaling comes first, so the shift that brings this page's corner to the origin is in
        // points. A resolution of 600 gives a scale of 600 / 72, about 8.33.
        painter.scale(scale, scale);
        painter.translate(-paper.topLeft());
        for (QWidget *child : findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
            // isVisibleTo ignores whether the view itself is on screen, so a view never shown
            // still prints its children.
            if (!child->isVisibleTo(this) || !paper.intersects(child->geometry()))
                continue;
            painter.save();
            // A child that reaches across two pages shows only the part that belongs to this one.
            painter.setClipRect(paper);
            child->render(&painter, child->pos(), QRegion(), QWidget::DrawChildren);
            painter.restore();
        }
        painter.restore();
    }
}

void MultiplePageView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const QRect area = event->rect();
    painter.fillRect(area, m_marginColor);
    const bool guides = qlry::UserDefaultsController::shared()->values()->valueForKey(
                                QStringLiteral("drawPageGuidesInScriptView")).toBool();
    const QWidget *viewport = parentWidget();
    const bool inScrollArea = viewport && qobject_cast<QScrollArea *>(viewport->parentWidget());
    for (int page = 0; page < m_numPages; ++page) {
        const QRectF paper = pageRectForPageNumber(page);
        // The gap below a page counts as part of it here, or an update touching only the gap would
        // leave it unpainted.
        if (!paper.adjusted(0, 0, 0, pageSeparatorHeight()).intersects(area))
            continue;
        if (guides) {
            // One unit outside the text area, where a child filling that area does not cover the
            // line.
            const QRectF guide = documentRectForPageNumber(page).toAlignedRect().adjusted(-1, -1, 1, 1);
            painter.setPen(QPen(m_lineColor, 1));
            painter.setBrush(Qt::NoBrush);
            // Half a unit inwards puts the pen on the middle of a pixel, so the line stays one
            // pixel wide.
            painter.drawRect(guide.adjusted(0.5, 0.5, -0.5, -0.5));
        }
        // In a scroll area the gaps take the colour behind the view, so the pages look separate;
        // elsewhere they keep the margin colour. There is no gap after the last page.
        if (inScrollArea && page < m_numPages - 1)
            painter.fillRect(QRectF(paper.left(), paper.bottom(), paper.width(), pageSeparatorHeight()),
                             viewport->palette().color(viewport->backgroundRole()));
    }
}
