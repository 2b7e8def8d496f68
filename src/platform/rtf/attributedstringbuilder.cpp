/*
 * Keeps merged text in levels whose piece counts fall from front to back, until take() joins them
 * in order and empties the builder.
 */
#include "platform/rtf/attributedstringbuilder.h"

namespace qlry {

void AttributedStringBuilder::append(const QString &text, const Attributes &attributes)
{
    if (text.isEmpty())
        return;
    Level piece{AttributedString(text, attributes), 1};
    // With levels of 2 and 1 pieces, a fourth piece folds everything into one level of 4.
    while (!m_levels.empty() && m_levels.back().pieces <= piece.pieces) {
        Level &last = m_levels.back();
        last.text.append(piece.text);
        last.pieces += piece.pieces;
        piece = std::move(last);
        m_levels.pop_back();
    }
    m_levels.push_back(std::move(piece));
}

AttributedString AttributedStringBuilder::take()
{
    AttributedString out;
    for (Level &level : m_levels)
        out.append(level.text);
    m_levels.clear();
    return out;
}

} // namespace qlry
