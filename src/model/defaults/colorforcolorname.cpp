/*
 * Turns colour names into RGB values, statuses into colour names, and colour names into small
 * rounded swatch images. A status colour takes two steps: the status is looked up in a table built
 * from the "statusList" default, and the resulting name in the fixed table here. The status table
 * is cached and rebuilt once the defaults' revision has changed. A name that isn't found comes out
 * as transparent, which the status lookup then turns into an invalid colour.
 */
#include "model/defaults/colorforcolorname.h"

#include "model/defaults/cacheddefault.h"

#include "platform/dictionary.h"
#include "platform/list.h"
#include "platform/userdefaults.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace ColorForColorName {

namespace {

struct NamedColor {
    const char *name;
    float red, green, blue;
};

constexpr NamedColor Table[] = {
        {"Red", 1.0f, 0.439f, 0.38f},      {"Orange", 1.0f, 0.765f, 0.259f}, {"Yellow", 0.91f, 0.957f, 0.278f},
        {"Green", 0.612f, 0.949f, 0.302f}, {"Blue", 0.365f, 0.616f, 1.0f},   {"Purple", 0.89f, 0.537f, 0.882f},
        {"Gray", 0.71f, 0.71f, 0.71f},
};

// Half the shorter side cuts it down, so the ends are fully rounded.
constexpr double MaximumCornerRadius = 180.0;
constexpr double OutlineShadowLevel = 0.25;

} // namespace

QStringList colorNames()
{
    QStringList names;
    for (const NamedColor &c : Table)
        names << QString::fromLatin1(c.name);
    return names;
}

// The match is exact and case-sensitive, so "red" is not found. The fallback is a valid colour
// with alpha 0, which callers can test for.
QColor colorForColorName(const QString &colorName)
{
    for (const NamedColor &c : Table) {
        if (colorName == QLatin1String(c.name))
            return QColor::fromRgbF(c.red, c.green, c.blue, 1.0f);
    }
    return QColor(Qt::transparent);
}

QString colorNameForStatus(const QString &status)
{
    if (status.isNull())
        return QString();
    // The status list as a table from name to colour name, the first entry of a name winning.
    static CachedDefault<QHash<QString, QString>> table([] {
        QHash<QString, QString> colors;
        const qlry::Value list
                = qlry::UserDefaultsController::shared()->values()->valueForKey(QStringLiteral("statusList"));
        if (const qlry::ListRef entries = list.toList()) {
            for (const qlry::Value &entry : *entries) {
                const qlry::DictionaryRef d = entry.toDictionary();
                const qlry::Value name = d ? d->objectForKey(QStringLiteral("name")) : qlry::Value();
                if (!name.isString() || colors.contains(name.toString()))
                    continue;
                const qlry::Value color = d->objectForKey(QStringLiteral("color"));
                // An entry without a string colour is still inserted, with a null name, so it also
                // blocks later entries of the same name.
                colors.insert(name.toString(), color.isString() ? color.toString() : QString());
            }
        }
        return colors;
    });
    return table.value().value(status);
}

QColor statusColorLookup(const QString &status)
{
    const QColor color = colorForColorName(colorNameForStatus(status));
    // Table colours are opaque, so alpha 0 can only mean that no colour was found.
    return color.alpha() == 0 ? QColor() : color;
}

QColor shadowWithLevel(const QColor &color, double level)
{
    const QColor rgb = color.toRgb();
    // Level 0 keeps the colour and 1 gives black; at 0.25, a red of 1.0 becomes 0.75. Alpha is
    // left alone.
    const float keep = float(1.0 - std::clamp(level, 0.0, 1.0));
    return QColor::fromRgbF(rgb.redF() * keep, rgb.greenF() * keep, rgb.blueF() * keep, rgb.alphaF());
}

QImage imageForColorName(const QString &colorName, const QRectF &rect)
{
    // Written as a negated comparison so that a NaN size is refused along with zero and negative
    // ones.
    if (!(rect.width() > 0 && rect.height() > 0))
        return QImage();
    // Rounds up so that fractional sizes fit: 20.5 by 14 makes an image of 21 by 14. The
    // rectangle's origin plays no part.
    QImage image(QSize(int(std::ceil(rect.width())), int(std::ceil(rect.height()))),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);

    const QColor color = colorName.isEmpty() ? QColor(Qt::transparent) : colorForColorName(colorName);
    const QRectF bounds(QPointF(0, 0), rect.size());
    // For 20 by 14 this is min(180, 7) = 7, half the height.
    const double radius = std::min(MaximumCornerRadius, std::min(bounds.width(), bounds.height()) / 2.0);
    QPainterPath outline;
    outline.addRoundedRect(bounds, radius, radius);

    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(outline, color);
    // An empty name leaves the image fully transparent. An unknown name does too, because the
    // darkened outline keeps alpha 0.
    if (!colorName.isEmpty()) {
        painter.setPen(QPen(shadowWithLevel(color, OutlineShadowLevel), 1.0));
        painter.drawPath(outline);
    }
    // Painting has to end before the image is returned, as the painter is still alive at that
    // point.
    painter.end();
    return image;
}

QImage imageForColorName(const QString &colorName)
{
    return imageForColorName(colorName, QRectF(0, 0, 20, 14));
}

} // namespace ColorForColorName
