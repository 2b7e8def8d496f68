/*
 * Prints a text edit's content on the view's own printer. printPages() lays out a copy of the text
 * in pages, so the document on the screen is not repaginated, and draws each page after its header
 * from drawPageBorderWithSize().
 */
#include "print/qlryprinttextview.h"

#include "model/print/qlrypageddocument.h"
#include "model/print/qlrypageheaders.h"
#include "model/print/qlryprintpagesetup.h"

#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>

#include <memory>

QLRYprintTextView::QLRYprintTextView(QWidget *parent) : QTextEdit(parent)
{
    QPageLayout layout = m_printInfo.pageLayout();
    // The unit comes first: setMargins() reads its numbers in the layout's current unit, and 72 is
    // one inch only in points.
    layout.setUnits(QPageLayout::Point);
    layout.setMode(QPageLayout::FullPageMode);
    layout.setMargins(QMarginsF(72, 72, 72, 72));
    m_printInfo.setPageLayout(layout);
}

void QLRYprintTextView::drawPageBorderWithSize(QPainter &painter, const QLRYpageGeometry &page, int pageNumber)
{
    m_pageNumber = pageNumber;
    const QString header
            = QLRYpageHeaders::borderHeader(m_title, pageNumber, QLRYprintHeaderSettings::fromDefaults());
    QTextCharFormat attributes;
    attributes.setFont(QLRYpageHeaders::headerFont());
    m_borderTextAttributes = attributes;
    QLRYpageHeaders::drawRightAlignedHeader(painter, page, header, m_borderTextAttributes.font());
}

void QLRYprintTextView::printPages(QPrinter &printer, QPainter &painter)
{
    // A copy of its own to lay out in pages (every change re-lays a paginated document).
    std::unique_ptr<QTextDocument> copy;
    if (printer.printRange() == QPrinter::Selection && textCursor().hasSelection()) {
        copy = std::make_unique<QTextDocument>();
        // A new document has a default font of its own; without the view's, selected text that
        // sets no font would print differently.
        copy->setDefaultFont(document()->defaultFont());
        QTextCursor(copy.get()).insertFragment(textCursor().selection());
    } else {
        copy.reset(document()->clone());
    }
    const QLRYpageGeometry page = QLRYpageGeometry::prepare(printer);
    const QLRYpagedDocument pages(copy.get(), &printer, page);
    const bool range = printer.printRange() == QPrinter::PageRange;
    // Pages count from 1, and 0 means no limit was set. With 5 pages, a range of 3 to 9 draws 3 to
    // 5, and one starting at 6 draws none.
    const int from = range && printer.fromPage() > 0 ? printer.fromPage() : 1;
    const int to = range && printer.toPage() > 0 ? std::min(printer.toPage(), pages.pageCount()) : pages.pageCount();
    for (int number = from; number <= to; ++number) {
        if (number > from)
            printer.newPage();
        drawPageBorderWithSize(painter, page, number);
        // The paged document counts its pages from 0.
        pages.drawPage(painter, number - 1);
    }
}
