#pragma once

#include <QtGlobal>

#include <cmath>
#include <limits>

namespace qlry {

// A real as an integer the way number values convert: truncated toward zero, NaN as 0, and
// out-of-range values clamped instead of undefined.
inline qint64 saturatingInteger(double d)
{
    if (std::isnan(d))
        return 0;
    if (d >= 9.2e18)
        return std::numeric_limits<qint64>::max();
    if (d <= -9.2e18)
        return std::numeric_limits<qint64>::min();
    return qint64(d);
}

} // namespace qlry
