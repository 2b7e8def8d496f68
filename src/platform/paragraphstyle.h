/*
 * Plain value types for the layout of a paragraph. They compare field by field, so two styles are
 * equal only when their settings match and their tab stops match in the same order.
 */
#pragma once

#include <QVector>

namespace qlry {

enum class TextAlignment { Left = 0, Right = 1, Center = 2, Justified = 3, Natural = 4 };

struct TextTab
{
    TextAlignment alignment = TextAlignment::Left;
    double location = 0.0;

    bool operator==(const TextTab &o) const { return alignment == o.alignment && location == o.location; }
};

// A paragraph's layout settings. Lengths are in points.
struct ParagraphStyle
{
    TextAlignment alignment = TextAlignment::Natural;
    double firstLineHeadIndent = 0.0;
    double headIndent = 0.0;
    double tailIndent = 0.0;
    double lineSpacing = 0.0;
    double paragraphSpacing = 0.0;
    double paragraphSpacingBefore = 0.0;
    double minimumLineHeight = 0.0;
    double maximumLineHeight = 0.0;
    double lineHeightMultiple = 0.0;
    double defaultTabInterval = 0.0;
    QVector<TextTab> tabStops;

    // Lengths compare exactly, without tolerance: 12.0 and 12.0001 make the styles differ.
    bool operator==(const ParagraphStyle &o) const = default;
};

} // namespace qlry
