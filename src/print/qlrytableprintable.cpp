/*
 * Prints the visible columns and rows of a table view as ruled lines of text, with headings,
 * header and footer on each page. printPages() fits the columns to the paper with columns(),
 * splits the rows with paginate() and then draws the requested pages. Measuring and drawing use
 * the same widths, fonts and padding, and must be changed together, or text no longer fits the
 * space reserved for it. Both read the model directly, so it must not change during a job.
 */
#include "print/qlrytableprintable.h"

#include "model/print/qlrypageheaders.h"
#include "model/print/qlryprintpagesetup.h"

#include <QDate>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLocale>
#include <QPainter>
#include <QPrinter>
#include <QTableView>

#include <algorithm>

namespace {

// Space around a cell's text, in points.
constexpr qreal cellPadding = 3;

QFont cellFont()
{
    return QLRYpageHeaders::headerFont();
}

QFont headingFont()
{
    QFont font = cellFont();
    font.setBold(true);
    return font;
}

qreal textHeight(QPagedPaintDevice &device, const QFont &font, qreal width, const QString &text)
{
    // Metrics for the device count in its pixels, the unit of the page geometry; screen metrics
    // would give the wrong heights.
    const QFontMetricsF metrics(font, &device);
    // An empty cell still counts as one line, so a row of empty cells keeps its height.
    if (text.isEmpty())
        return metrics.height();
    // The height of 1e9 is as good as unlimited, so the text wraps at the width and its full
    // height is measured.
    return metrics.boundingRect(QRectF(0, 0, width, 1e9), Qt::TextWordWrap, text).height();
}

} // namespace

QLRYtablePrintable::QLRYtablePrintable(QTableView *table, QString jobTitle) : m_table(table), m_jobTitle(std::move(jobTitle))
{
}

bool QLRYtablePrintable::hasSelection() const
{
    // selectedRows() lists rows selected across all columns, so a few selected cells do not count.
    // rows() tests its rows the same way.
    return m_table && m_table->selectionModel() && !m_table->selectionModel()->selectedRows().isEmpty();
}

QLRYtablePrintable::Columns QLRYtablePrintable::columns(const QLRYpageGeometry &page) const
{
    Columns c;
    if (!m_table || !m_table->model())
        return c;
    const QHeaderView *header = m_table->horizontalHeader();
    qreal total = 0;
    for (int visual = 0; visual < header->count(); ++visual) {
        // Going by visual position prints columns in the order the user moved them to; the logical
        // index is what the model is asked with.
        const int logical = header->logicalIndex(visual);
        if (header->isSectionHidden(logical))
            continue;
        // At least 20, so that a very narrow column still gets a share of the page.
        const qreal width = std::max(header->sectionSize(logical), 20);
        c.logical.append(logical);
        c.widths.append(width);
        total += width;
    }
    const qreal available = page.textRect().width();
    // Scales the columns to fill the text width in the proportions of the screen: widths of 100
    // and 300 on a text 2000 wide become 500 and 1500.
    for (qreal &width : c.widths)
        width = total > 0 ? width * available / total : 0;
    return c;
}

QList<int> QLRYtablePrintable::rows(bool selectionOnly) const
{
    QList<int> result;
    if (!m_table || !m_table->model())
        return result;
    const int count = m_table->model()->rowCount();
    for (int row = 0; row < count; ++row) {
        // Tested before the selection, so a hidden row is left out even when it is selected.
        if (m_table->isRowHidden(row))
            continue;
        if (selectionOnly && !m_table->selectionModel()->isRowSelected(row, QModelIndex()))
            continue;
        result.append(row);
    }
    return result;
}

QString QLRYtablePrintable::cellText(int row, int column) const
{
    const QModelIndex index = m_table->model()->index(row, column);
    const QVariant check = index.data(Qt::CheckStateRole);
    // The mark stands in only where a cell has no text; a cell with both prints its text.
    // Unchecked and partly checked cells without text stay empty.
    if (check.isValid() && index.data(Qt::DisplayRole).toString().isEmpty())
        return check.toInt() == Qt::Checked ? QStringLiteral("\u2713") : QString();
    return index.data(Qt::DisplayRole).toString();
}

qreal QLRYtablePrintable::rowHeight(QPagedPaintDevice &device, const Columns &columns, int row) const
{
    // Points to device pixels: at 1200 dpi, 3 * 1200 / 72 gives 50.
    const qreal padding = cellPadding * device.logicalDpiY() / 72.0;
    qreal height = 0;
    // The tallest cell sets the row's height. The text width, less the padding on both sides, must
    // match the cell drawn in printPages().
    for (int i = 0; i < columns.logical.size(); ++i)
        height = std::max(height, textHeight(device, cellFont(), columns.widths.at(i) - 2 * padding,
                                             cellText(row, columns.logical.at(i))));
    return height + 2 * padding;
}

qreal QLRYtablePrintable::headingHeight(QPagedPaintDevice &device, const Columns &columns) const
{
    const qreal padding = cellPadding * device.logicalDpiY() / 72.0;
    qreal height = 0;
    for (int i = 0; i < columns.logical.size(); ++i) {
        const QString title = m_table->model()->headerData(columns.logical.at(i), Qt::Horizontal).toString();
        height = std::max(height, textHeight(device, headingFont(), columns.widths.at(i) - 2 * padding, title));
    }
    return height + 2 * padding;
}

QList<QList<int>> QLRYtablePrintable::paginate(QPagedPaintDevice &device, const QLRYpageGeometry &page,
                                               const Columns &columns, bool selectionOnly) const
{
    // Starts with one empty page, so a table without rows still prints its headings.
    QList<QList<int>> pages{{}};
    // The headings are repeated on each page, so their height is taken off each page's room.
    const qreal available = page.textRect().height() - headingHeight(device, columns);
    qreal used = 0;
    for (int row : rows(selectionOnly)) {
        // A row taller than a page is cut at the page's end.
        const qreal height = std::min(rowHeight(device, columns, row), available);
        // With room for 100 and rows of 40, 40 and 30, the third would reach 110 and starts a new
        // page. The second test keeps a page from being closed while it has no rows.
        if (used + height > available && !pages.last().isEmpty()) {
            pages.append(QList<int>());
            used = 0;
        }
        pages.last().append(row);
        used += height;
    }
    return pages;
}

QList<QList<int>> QLRYtablePrintable::paginate(QPagedPaintDevice &device, bool selectionOnly) const
{
    // Takes the same steps as printPages(), so the rows are divided as they are when printing on
    // this device.
    const QLRYpageGeometry page = QLRYpageGeometry::prepare(device);
    return paginate(device, page, columns(page), selectionOnly);
}

void QLRYtablePrintable::printPages(QPrinter &printer, QPainter &painter)
{
    if (!m_table || !m_table->model())
        return;
    const QLRYpageGeometry page = QLRYpageGeometry::prepare(printer);
    const Columns cols = columns(page);
    const bool selectionOnly = printer.printRange() == QPrinter::Selection;
    const QList<QList<int>> pages = paginate(printer, page, cols, selectionOnly);
    const bool range = printer.printRange() == QPrinter::PageRange;
    const int from = range && printer.fromPage() > 0 ? printer.fromPage() : 1;
    // 0 means no limit was set. The loop stops at the last page: with 4 pages, a range of 2 to 10
    // draws 2, 3 and 4, and the footer gets those numbers.
    const int to = range && printer.toPage() > 0 ? printer.toPage() : int(pages.size());
    const qreal padding = page.pixelsForPoints(cellPadding);
    const qreal heading = headingHeight(printer, cols);
    const QRectF text = page.textRect();
    // Taken once, so a job that runs past midnight shows one date on its pages.
    const QString date = QLocale().toString(QDate::currentDate(), QLocale::ShortFormat);
    QPen rule(QColor(160, 160, 160));
    rule.setWidthF(page.pixelsForPoints(0.5));
    bool first = true;
    for (int number = from; number <= std::min(to, int(pages.size())); ++number) {
        if (!first)
            printer.newPage();
        first = false;
        QLRYpageHeaders::drawTabbedHeader(painter, page, m_jobTitle + QStringLiteral("\t\t") + date);
        QLRYpageHeaders::drawCentredFooter(painter, page, QLRYpageHeaders::defaultPageFooter(number));
        // Paired with the restore() at the page's end, so the fonts and pens set here do not reach
        // the next page's header.
        painter.save();
        painter.setPen(Qt::black);
        qreal x = text.left();
        painter.setFont(headingFont());
        for (int i = 0; i < cols.logical.size(); ++i) {
            const QString title = m_table->model()->headerData(cols.logical.at(i), Qt::Horizontal).toString();
            painter.drawText(QRectF(x + padding, text.top() + padding, cols.widths.at(i) - 2 * padding, heading),
                             Qt::TextWordWrap, title);
            x += cols.widths.at(i);
        }
        qreal y = text.top() + heading;
        painter.setPen(rule);
        painter.drawLine(QPointF(text.left(), y), QPointF(text.right(), y));
        painter.setFont(cellFont());
        for (int row : pages.at(number - 1)) {
            // Cuts a row that is taller than the page at the end of the text area, as paginate()
            // assumed when it limited the height.
            const qreal height = std::min(rowHeight(printer, cols, row), text.bottom() - y);
            x = text.left();
            painter.setPen(Qt::black);
            for (int i = 0; i < cols.logical.size(); ++i) {
                const QRectF cell(x + padding, y + padding, cols.widths.at(i) - 2 * padding, height - 2 * padding);
                painter.save();
                // Holds the text of a cut row inside its cell. The restore() lifts the clip again,
                // or the next cell and the rule below would not show.
                painter.setClipRect(cell);
                painter.drawText(cell, Qt::TextWordWrap, cellText(row, cols.logical.at(i)));
                painter.restore();
                x += cols.widths.at(i);
            }
            y += height;
            painter.setPen(rule);
            painter.drawLine(QPointF(text.left(), y), QPointF(text.right(), y));
        }
        painter.restore();
    }
}
