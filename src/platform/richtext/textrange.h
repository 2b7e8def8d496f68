#pragma once

#include <algorithm>
#include <limits>

namespace qlry {

// A range of UTF-16 code units, as every index into text is counted.
struct TextRange
{
    static constexpr int NotFound = std::numeric_limits<int>::max();

    int location = 0;
    int length = 0;

    constexpr int end() const { return location + length; }
    constexpr bool isNotFound() const { return location == NotFound; }
    constexpr bool contains(int index) const { return index >= location && index < end(); }
    constexpr TextRange intersected(TextRange other) const
    {
        const int s = std::max(location, other.location);
        const int e = std::min(end(), other.end());
        return e > s ? TextRange{s, e - s} : TextRange{s, 0};
    }
    constexpr bool operator==(const TextRange &) const = default;
};

} // namespace qlry
