#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QString>
#include <QStringList>

// The status colours: the seven colour names, the colour of a status from the user's status
// list, and the swatches menus show.
namespace ColorForColorName {

// "Red", "Orange", "Yellow", "Green", "Blue", "Purple", "Gray", the order the preferences offer.
QStringList colorNames();

// The colour of one of the seven names (exact case); the clear colour for anything else.
QColor colorForColorName(const QString &colorName);

// The "color" of the first entry of the "statusList" default whose "name" equals the status
// exactly; a null string when there is none, the entry has no colour, or status is null.
QString colorNameForStatus(const QString &status);

// The colour a status is shown in, for the text storage's status marks: the colour of its
// colour name, or an invalid colour when the status shows none.
QColor statusColorLookup(const QString &status);

// A swatch of the rectangle's size: a fully rounded rectangle filled with the name's colour and,
// for a non-empty name, outlined in that colour darkened by a quarter.
QImage imageForColorName(const QString &colorName, const QRectF &rect);
// The same at 20 by 14.
QImage imageForColorName(const QString &colorName);

// The colour blended towards black by the level (0 to 1), alpha kept.
QColor shadowWithLevel(const QColor &color, double level);

} // namespace ColorForColorName
