#pragma once

#include "print/qlryprintable.h"

#include <QList>
#include <QPointer>
#include <QString>

class QPagedPaintDevice;
class QTableView;
struct QLRYpageGeometry;

// An item table as a print job: the columns the table shows, in their order, their widths in
// proportion fitted to the page width; the rows in the order shown (the selected ones alone
// when the dialog asks for the selection), a cell's text wrapped within its column; the column
// titles head every page. Pages carry the standard header (the job's title at the left, the
// date at the right) and footer (the page number).
class QLRYtablePrintable : public QLRYprintable
{
public:
    QLRYtablePrintable(QTableView *table, QString jobTitle);

    QString printJobTitle() const override { return m_jobTitle; }
    bool hasSelection() const override;
    void printPages(QPrinter &printer, QPainter &painter) override;

    // The rows of each page, for the device (all rows, or the selected ones).
    QList<QList<int>> paginate(QPagedPaintDevice &device, bool selectionOnly) const;

private:
    struct Columns
    {
        QList<int> logical;
        QList<qreal> widths; // device pixels
    };
    Columns columns(const QLRYpageGeometry &page) const;
    QList<int> rows(bool selectionOnly) const;
    QString cellText(int row, int column) const;
    qreal rowHeight(QPagedPaintDevice &device, const Columns &columns, int row) const;
    qreal headingHeight(QPagedPaintDevice &device, const Columns &columns) const;
    QList<QList<int>> paginate(QPagedPaintDevice &device, const QLRYpageGeometry &page, const Columns &columns,
                               bool selectionOnly) const;

    QPointer<QTableView> m_table;
    QString m_jobTitle;
};
