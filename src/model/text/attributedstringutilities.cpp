#include "model/text/attributedstringutilities.h"

#include "platform/text/wordboundaries.h"

#include <algorithm>

namespace AttributedStringUtilities {

quint32 QLRYwordCount(const qlry::AttributedString &text)
{
    return qlry::wordCount(text.string());
}

bool attributeExistsInRange(const qlry::AttributedString &text, const QString &name, qlry::TextRange range)
{
    if (range.isNotFound() || range.length <= 0 || range.location < 0)
        return false;
    const int end = int(std::min<qint64>(qint64(range.location) + range.length, text.length()));
    // From the start of the range on; a whole run answers for all of its characters.
    for (int i = range.location; i < end;) {
        qlry::TextRange run;
        if (text.attributesAtIndex(i, &run).contains(name))
            return true;
        i = std::max(run.end(), i + 1);
    }
    return false;
}

} // namespace AttributedStringUtilities
