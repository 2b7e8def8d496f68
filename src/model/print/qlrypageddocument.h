#pragma once

#include "model/print/qlryprintpagesetup.h"

#include <QList>

class QPainter;
class QPaintDevice;
class QTextDocument;

namespace qlry {
class TextDocumentLayout;
}

// A text document laid out in the pages of a paged device by our own layout: the device as
// its paint device (fonts measured as they print), the paper as its page size and the page
// margins as the root frame's, so that no line is cut by a page end and none is lost or
// repeated. Every change re-lays the whole document: give it a document of its own, which
// must outlive this and the device.
//
// The document's lengths are in pixels of the screen, as a view shows it. The layout scales
// what it lays out vertically (paragraph spacing, line heights), images and tab stops to the
// device, but not the horizontal margins and first-line indents of paragraphs (as Qt's
// layout does not); this class scales those, so that a paragraph prints as it shows.
class QLRYpagedDocument
{
public:
    QLRYpagedDocument(QTextDocument *document, QPaintDevice *device, const QLRYpageGeometry &page);

    QTextDocument *document() const { return m_document; }
    const QLRYpageGeometry &page() const { return m_page; }
    int pageCount() const;
    // The first character of each page.
    QList<int> pageStartPositions() const;
    // Draws a page (from 0), the painter's origin at the paper's top-left corner. Text takes
    // its own colours, black where it has none; no selection is drawn.
    void drawPage(QPainter &painter, int page) const;

private:
    QTextDocument *m_document = nullptr;
    qlry::TextDocumentLayout *m_layout = nullptr;
    QLRYpageGeometry m_page;
};
