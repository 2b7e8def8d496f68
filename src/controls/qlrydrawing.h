#pragma once

#include <QColor>
#include <QPainterPath>
#include <QRectF>

// Small drawing helpers of the custom controls.
namespace QLRYdrawing {

// A rectangle with rounded corners, the radius cut to half the shorter side (so a radius
// larger than that gives fully rounded ends).
QPainterPath roundedRect(const QRectF &rect, qreal radius);

// Two colours are equal when both convert to RGB and the converted colours are equal; a
// colour that does not convert (an invalid one) equals nothing.
bool isEqualToColor(const QColor &a, const QColor &b);

} // namespace QLRYdrawing
