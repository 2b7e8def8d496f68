#pragma once

#include <QRect>
#include <QString>

#include <optional>

// A window frame as the defaults keep it: "x y width height".
namespace QLRYwindowFrame {

QString toString(const QRect &frame);
// Nothing for text that is not four whole numbers with a positive size.
std::optional<QRect> fromString(const QString &text);

} // namespace QLRYwindowFrame
