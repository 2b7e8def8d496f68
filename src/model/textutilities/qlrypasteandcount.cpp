/*
 * Measures what a paste adds by reading the storage's own count before and after a single
 * replaceCharacters edit, so text the paste replaced is subtracted.
 */
#include "model/textutilities/qlrypasteandcount.h"

#include "model/text/zwwordcountingtextstorage.h"
#include "model/textutilities/qlrytextchange.h"

#include "platform/localization.h"

using namespace qlry;

namespace QLRYpasteAndCount {

QString actionName()
{
    return localizedString(QStringLiteral("Paste and Count"));
}

QString normalizedPastedText(QString text)
{
    // Pairs go first; the other way round each "\r\n" would end up as two line feeds.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

Result pasteAndCount(const std::shared_ptr<ZWWordCountingTextStorage> &storage, TextRange range, const QString &text,
                     const QString &goalUnits, UndoManager *undo)
{
    Result result;
    if (!storage || text.isEmpty() || goalUnits == QLatin1String("Minutes"))
        return result;
    // Any unit other than "Words" is measured in length: 4 characters pasted over 10 answer -6.
    const bool words = goalUnits == QLatin1String("Words");
    const qint64 before = words ? qint64(storage->wordCount()) : qint64(storage->length());
    result.range = QLRYtextChange::replaceCharacters(storage, range, text, undo, actionName());
    const qint64 after = words ? qint64(storage->wordCount()) : qint64(storage->length());
    result.pasted = true;
    result.amount = after - before;
    return result;
}

} // namespace QLRYpasteAndCount
