/*
 * Supplies the default paper and margins of a print job and turns a device's page layout into
 * pixel measurements. Both halves rely on full-page mode, where the origin is the paper's corner
 * and the margins are merely numbers for the text layout and headers to respect.
 */
#include "model/print/qlryprintpagesetup.h"

#include <QLocale>
#include <QPagedPaintDevice>

namespace QLRYprintPageSetup {

QPageSize defaultPageSize()
{
    return QPageSize(QLocale::system().measurementSystem() == QLocale::ImperialUSSystem ? QPageSize::Letter
                                                                                          : QPageSize::A4);
}

QPageLayout sharedPageLayout(const QPageSize &paper)
{
    QPageLayout layout(paper, QPageLayout::Portrait, QMarginsF(), QPageLayout::Point);
    applySharedPageSetup(layout);
    return layout;
}

void applySharedPageSetup(QPageLayout &layout)
{
    // Units come before the margins, because setMargins reads its numbers in the layout's current
    // units.
    layout.setUnits(QPageLayout::Point);
    // Our layouts paint on the whole paper and keep the margins themselves (see
    // QLRYpageGeometry), so a printer's minimum margins never refuse them.
    layout.setMode(QPageLayout::FullPageMode);
    layout.setMargins(sharedMargins);
}

} // namespace QLRYprintPageSetup

QLRYpageGeometry QLRYpageGeometry::prepare(QPagedPaintDevice &device)
{
    QPageLayout layout = device.pageLayout();
    if (layout.mode() != QPageLayout::FullPageMode) {
        layout.setMode(QPageLayout::FullPageMode);
        device.setPageLayout(layout);
        // The layout is read back so that the geometry describes what the device actually took.
        layout = device.pageLayout();
    }
    QLRYpageGeometry g;
    g.resolution = device.logicalDpiY();
    // Paper and margins are converted at the same whole-number density. At 1200 dpi a margin of 72
    // points becomes 1200 pixels and one of 90 becomes 1500.
    const int dpi = int(g.resolution);
    g.paper = layout.fullRectPixels(dpi).size();
    g.margins = layout.marginsPixels(dpi);
    return g;
}
