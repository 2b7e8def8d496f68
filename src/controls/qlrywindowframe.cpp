/*
 * Turns a window's rectangle into one line of text and back, validating only on the way back.
 */
#include "qlrywindowframe.h"

#include <QStringList>

namespace QLRYwindowFrame {

// Writes without checking: a null QRect gives "0 0 0 0", which fromString refuses.
QString toString(const QRect &frame)
{
    return QStringLiteral("%1 %2 %3 %4").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height());
}

std::optional<QRect> fromString(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() != 4)
        return std::nullopt;
    int numbers[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        numbers[i] = parts.at(i).toInt(&ok);
        if (!ok)
            return std::nullopt;
    }
    // Only the size must be positive: "-50 20 300 200" passes, "10 20 0 200" does not.
    if (numbers[2] <= 0 || numbers[3] <= 0)
        return std::nullopt;
    return QRect(numbers[0], numbers[1], numbers[2], numbers[3]);
}

} // namespace QLRYwindowFrame
