#pragma once

#include "print/qlryprintable.h"

#include "platform/richtext/attributedstring.h"

#include <QColor>
#include <QPageLayout>
#include <QPrinter>
#include <QWidget>

struct QLRYpageGeometry;

// Pages one below another, for a paged display of text: each page the paper's size (in points,
// one unit of the view a point), 5 points apart, the text area of a page inset by the page's
// margins less the text padding. The pages are the child widgets it is given (one per page,
// at its page's document rectangle); printing prints them, each with the header template
// expanded ("%p" the page, "%c" the number of pages, "%t" the current document's name)
// right-aligned at the top. Pages are numbered from 0 in the geometry, from 1 for printing.
//
// Its print settings are a copy of its own: setting them changes no one else's.
class MultiplePageView : public QWidget, public QLRYprintable
{
    Q_OBJECT
public:
    explicit MultiplePageView(QWidget *parent = nullptr);

    // The paper and margins (a copy is kept); the frame follows.
    QPageLayout pageLayout() const { return m_printInfo.pageLayout(); }
    void setPrintInfo(const QPageLayout &layout);
    qlry::AttributedString headerString() const { return m_headerString; }
    void setHeaderString(const qlry::AttributedString &header) { m_headerString = header; }
    int numberOfPages() const { return m_numPages; }
    void setNumberOfPages(int count);
    QColor lineColor() const { return m_lineColor; }
    void setLineColor(const QColor &color);
    QColor marginColor() const { return m_marginColor; }
    void setMarginColor(const QColor &color);

    static qreal pageSeparatorHeight() { return 5.0; }
    // The padding a text document keeps around its text (its default document margin).
    static qreal defaultTextPadding();
    // The text area of a page: the paper less the margins, widened by the padding on each side.
    QSizeF documentSizeInPage() const;
    QRectF pageRectForPageNumber(int page) const;
    QRectF documentRectForPageNumber(int page) const;
    // By page number from 1.
    QRectF rectForPage(int page) const { return documentRectForPageNumber(page - 1); }
    // The pages it prints: from 1 to the number of pages.
    bool knowsPageRange(int *first, int *last) const;
    // The page (from 1) whose widget holds the keyboard focus; 1 when none does.
    int currentPage() const;
    // The size of all pages with the separators between them.
    void updateFrame();

    // The header template for a page being printed, its tokens replaced.
    qlry::AttributedString attributedStringForHeaderString(int pageNumber) const;
    void drawPageBorderWithSize(QPainter &painter, const QLRYpageGeometry &page, int pageNumber);

    QString printJobTitle() const override;
    QPrinter *printInfo() override { return &m_printInfo; }
    void printPages(QPrinter &printer, QPainter &painter) override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QSizeF paperSize() const;
    QMarginsF margins() const;

    QPrinter m_printInfo{QPrinter::HighResolution};
    QColor m_lineColor{Qt::lightGray};
    QColor m_marginColor{Qt::white};
    int m_numPages = 0;
    qlry::AttributedString m_headerString;
};
