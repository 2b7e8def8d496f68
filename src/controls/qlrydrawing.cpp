/*
 * Computes rounded outlines and compares colours, keeping no state.
 */
#include "controls/qlrydrawing.h"

namespace QLRYdrawing {

QPainterPath roundedRect(const QRectF &rect, qreal radius)
{
    // A 100 by 20 rectangle with radius 50 gets 10; a negative radius becomes 0.
    const qreal r = std::max<qreal>(0, std::min({radius, rect.width() / 2, rect.height() / 2}));
    QPainterPath path;
    path.addRoundedRect(rect, r, r);
    return path;
}

bool isEqualToColor(const QColor &a, const QColor &b)
{
    if (!a.isValid() || !b.isValid())
        return false;
    return a.toRgb() == b.toRgb();
}

} // namespace QLRYdrawing
