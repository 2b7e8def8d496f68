#pragma once

#include "platform/richtext/attributedstring.h"

#include <vector>

namespace qlry {

// Builds an attributed string from many appended pieces without the quadratic cost of
// appending each piece to the whole: pieces are merged pairwise like a binary counter.
class AttributedStringBuilder
{
public:
    void append(const QString &text, const Attributes &attributes);
    AttributedString take();

private:
    struct Level {
        AttributedString text;
        int pieces = 1;
    };
    std::vector<Level> m_levels;
};

} // namespace qlry
