/*
 * Changes the status attributes on a copy of the range and hands it to QLRYtextChange only if it
 * differs, so no characters are replaced.
 */
#include "model/textutilities/qlrytextstatusmarks.h"

#include "model/text/zwwordcountingtextstorage.h"
#include "model/textutilities/qlrytextchange.h"

#include "platform/localization.h"
#include "platform/richtext/attributedstring.h"

using namespace qlry;

namespace QLRYtextStatusMarks {

QString actionName()
{
    return localizedString(QStringLiteral("Highlight"));
}

bool clearsMark(const QString &status)
{
    // The comparison is with the localised names, so it follows the language in use.
    return status.isEmpty() || status == localizedString(QStringLiteral("No Value"))
           || status == localizedString(QStringLiteral("None"));
}

bool setTextStatusForRange(const std::shared_ptr<TextStorage> &storage, const QString &status, TextRange range,
                           UndoManager *undo)
{
    // A bad range is refused here, not clamped. The sum is made in 64 bits because location plus
    // length could overflow an int.
    if (range.isNotFound() || range.location < 0 || range.length <= 0
        || qint64(range.location) + range.length > storage->length())
        return false;
    const AttributedString before = storage->attributedSubstring(range);
    AttributedString marked = before;
    if (clearsMark(status)) {
        marked.removeAttribute(QLRYtextStatusAttribute, TextRange{0, marked.length()});
        marked.removeAttribute(TextAttribute::BackgroundColor, TextRange{0, marked.length()});
    } else {
        marked.addAttribute(QLRYtextStatusAttribute, Value(status), TextRange{0, marked.length()});
    }
    // Marking again with the same status, or clearing an unmarked passage, ends here without an
    // undo step.
    if (marked == before)
        return false;
    QLRYtextChange::replace(storage, range, marked, undo, actionName());
    return true;
}

} // namespace QLRYtextStatusMarks
