/*
 * Builds the attributes an empty chapter starts with, and merges such a set into the runs of a
 * text that has just received its first characters.
 */
#include "model/text/qlrytypingattributes.h"

#include "model/defaults/qlrydefaults.h"
#include "platform/paragraphstyle.h"
#include "platform/richtext/textstorage.h"

#include <utility>
#include <vector>

namespace QLRYtypingAttributes {

qlry::Attributes editorDefaults()
{
    qlry::Attributes attributes;
    const qlry::Value font = QLRYdefaults::editorDefaultFont();
    if (font.kind() == qlry::Value::Kind::Font)
        attributes.insert(qlry::TextAttribute::Font, font);
    const qlry::Value style = QLRYdefaults::editorDefaultParagraphStyle();
    // A default font of another kind is just left out, but a paragraph style is put in either way.
    if (style.kind() == qlry::Value::Kind::ParagraphStyle) {
        attributes.insert(qlry::TextAttribute::ParagraphStyle, style);
    } else {
        qlry::ParagraphStyle standard;
        standard.firstLineHeadIndent = 28.0;
        standard.paragraphSpacing = 12.0;
        attributes.insert(qlry::TextAttribute::ParagraphStyle, qlry::Value(standard));
    }
    return attributes;
}

void applyBeneathRuns(qlry::TextStorage &text, const qlry::Attributes &typing)
{
    // Gathered first: setting attributes while enumerating would change the runs being walked.
    std::vector<std::pair<qlry::TextRange, qlry::Attributes>> runs;
    text.enumerateRuns(qlry::TextRange{0, text.length()}, [&](qlry::TextRange range, const qlry::Attributes &own) {
        qlry::Attributes merged = typing;
        // The run's own attributes go in second, so they win: a pasted run with only a font keeps
        // that font and gains the paragraph style.
        merged.insert(own);
        runs.emplace_back(range, std::move(merged));
    });
    text.beginEditing();
    // Setting attributes moves no characters, so the ranges gathered above still fit.
    for (const auto &[range, attributes] : runs)
        text.setAttributes(attributes, range);
    text.endEditing();
}

} // namespace QLRYtypingAttributes
