/*
 * Turns the stored settings into the numbers the layout needs, with a fallback wherever a stored
 * value is unusable. settings() reads everything once into a plain struct, so later changes of the
 * settings do not reach a struct already made. The other functions keep no state and work from
 * their arguments alone.
 */
#include "qlryfullscreenmetrics.h"

#include "platform/userdefaults.h"

#include <cmath>

namespace QLRYfullScreenMetrics {

double autoHorizontalMargin(double textViewWidth)
{
    // Grows with the square of the width: 2400 gives 2400 × 0.2 = 480.
    return textViewWidth * (textViewWidth / 12000.0);
}

double horizontalMargin(bool automatic, const qlry::Value &fraction, double contentWidth, double textViewWidth)
{
    if (!automatic && fraction.isNumber())
        return contentWidth * fraction.toDouble();
    return autoHorizontalMargin(textViewWidth);
}

int horizontalInset(double margin)
{
    if (!(margin > 0)) // negative, 0 and not a number
        return 10;
    // Capped before the cast, because a double too large for int has no defined result; infinity
    // ends at the cap too. A margin of 0.6 is cut to 0 and so gives 10.
    const double whole = std::trunc(std::min(margin, 1.0e6));
    return whole >= 1 ? int(whole) : 10;
}

int verticalInset(double zoom)
{
    return zoom > 0 ? int(std::trunc(10.0 / zoom)) : 10;
}

double zoom(const qlry::Value &value)
{
    // The combo box of the preferences stores its choice as text.
    double f = 0;
    // Text that is no number reads as 0, which the range check turns into 1.4. Values out of range
    // are not clamped: 5 gives 1.4, not 4.
    if (value.isNumber())
        f = value.toDouble();
    else if (value.isString())
        f = value.toString().toDouble();
    return f >= 0.25 && f <= 4.0 ? f : 1.4;
}

ScrollBar scrollBar(bool show, bool autohide)
{
    // With the bar off, autohide has no say.
    if (!show)
        return ScrollBar::Hidden;
    return autohide ? ScrollBar::AtRightEdge : ScrollBar::Always;
}

Settings settings(const std::shared_ptr<qlry::UserDefaultsValues> &values)
{
    auto flag = [&](const char *key) { return values->valueForKey(QString::fromLatin1(key)).toBool(); };
    Settings s;
    s.zoom = zoom(values->valueForKey(QStringLiteral("fullScreenZoom")));
    s.autoMargin = flag("autoFullscreenMargin");
    s.marginFraction = values->valueForKey(QStringLiteral("fullScreenHorizontalMargin"));
    s.scrollBar = scrollBar(flag("showFullscreenScrollbar"), flag("autohideFullscreenScrollbar"));
    s.hideAnnotations = flag("hideAnnotationsInFullscreen");
    s.typewriterScrolling = flag("fullScreenTypewriterScrolling");
    s.showStatusLine = flag("fullScreenShowStatusLine");
    return s;
}

} // namespace QLRYfullScreenMetrics
