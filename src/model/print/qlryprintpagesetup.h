#pragma once

#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QRectF>
#include <QSizeF>

class QPagedPaintDevice;

// The page setup a print job starts from when the printed view brings none of its own: the
// text fitted to the page width and not centred, margins of 72 points on the left, right and
// top and 90 at the bottom, with the page header (and footer) on. Fitting and headers are what
// every print layout here does; the margins and the paper are kept in a QPageLayout.
namespace QLRYprintPageSetup {

// Left, top, right, bottom, in points.
inline const QMarginsF sharedMargins{72, 72, 72, 90};

// The paper of the locale: Letter where it measures in US units, A4 elsewhere.
QPageSize defaultPageSize();
QPageLayout sharedPageLayout(const QPageSize &paper = defaultPageSize());
// Gives a layout the shared margins; its paper and orientation stay.
void applySharedPageSetup(QPageLayout &layout);

} // namespace QLRYprintPageSetup

// Where a page's parts are on a paged device, in its pixels, with the painter's origin at the
// paper's top-left corner.
struct QLRYpageGeometry
{
    QSizeF paper;
    QMarginsF margins;
    qreal resolution = 72; // pixels per inch

    QRectF paperRect() const { return QRectF(QPointF(0, 0), paper); }
    QRectF textRect() const { return paperRect().marginsRemoved(margins); }
    qreal pixelsForPoints(qreal points) const { return points * resolution / 72.0; }

    // The geometry of the device's page layout. Switches the device to painting on the whole
    // paper (origin at its corner, margins kept as they are), so that headers and footers can
    // be drawn in the margins: call it before a painter begins on the device, or the first
    // page keeps the origin it had.
    static QLRYpageGeometry prepare(QPagedPaintDevice &device);
};
