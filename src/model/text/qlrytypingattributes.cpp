#include "model/text/qlrytypingattributes.h"

#include "platform/richtext/textstorage.h"

#include <utility>
#include <vector>

namespace QLRYtypingAttributes {

void applyBeneathRuns(qlry::TextStorage &text, const qlry::Attributes &typing)
{
    // Gathered first: setting attributes while enumerating would change the runs being walked.
    std::vector<std::pair<qlry::TextRange, qlry::Attributes>> runs;
    text.enumerateRuns(qlry::TextRange{0, text.length()}, [&](qlry::TextRange range, const qlry::Attributes &own) {
        qlry::Attributes merged = typing;
        merged.insert(own);
        runs.emplace_back(range, std::move(merged));
    });
    text.beginEditing();
    for (const auto &[range, attributes] : runs)
        text.setAttributes(attributes, range);
    text.endEditing();
}

} // namespace QLRYtypingAttributes
