/*
 * Computes the converted text as a plain string first, then carries it over to the attributed text
 * and hands that to QLRYtextChange as one undoable edit. Both range functions clamp the range,
 * read its characters and pass the result to convertRange, which needs a string of the same
 * length. The pure string functions touch no storage.
 */
#include "model/textutilities/qlryquoteconversion.h"

#include "model/textutilities/qlrytextchange.h"

#include "platform/localization.h"
#include "platform/richtext/textstorage.h"

using namespace qlry;

namespace QLRYquoteConversion {

namespace {

bool isSpaceOrLineBreak(QChar c)
{
    return c.isSpace() || c == QChar::ParagraphSeparator || c == QChar::LineSeparator;
}

// The range's text with its characters changed one for one, every attribute kept.
bool convertRange(const std::shared_ptr<TextStorage> &storage, TextRange range, UndoManager *undo,
                  const QString &converted, const QString &actionName)
{
    AttributedString replacement = storage->attributedSubstring(range);
    if (converted == replacement.string())
        return false;
    // Positions match one to one because a quote is one UTF-16 unit before and after. Replacing
    // single characters leaves the runs of attributes around them as they were.
    for (int i = 0; i < converted.size(); ++i)
        if (converted[i] != replacement.string()[i])
            replacement.replaceCharacters(TextRange{i, 1}, QString(converted[i]));
    QLRYtextChange::replace(storage, range, replacement, undo, actionName);
    return true;
}

} // namespace

QString smartQuotesActionName()
{
    return localizedString(QStringLiteral("Convert to Smart Quotes"));
}

QString straightQuotesActionName()
{
    return localizedString(QStringLiteral("Convert to Straight Quotes"));
}

QString smartQuotes(const QString &text, QChar previous)
{
    QString out = text;
    for (int i = 0; i < out.size(); ++i) {
        const QChar c = out[i];
        const bool single = c == QLatin1Char('\'');
        if (!single && c != QLatin1Char('"'))
            continue;
        // Reading from out, not text, lets a quote see its converted neighbour. With no previous
        // character, "'Hi' and a double quote at each end open double, then single after
        // DoubleOpen; after the i the single closes, and the last double closes after SingleClose.
        // The apostrophe in don't closes too.
        const QChar p = i > 0 ? out[i - 1] : previous;
        const bool closes = !p.isNull() && !isSpaceOrLineBreak(p) && !(single && p == QChar(DoubleOpen))
                            && !(!single && p == QChar(SingleOpen));
        out[i] = QChar(single ? (closes ? SingleClose : SingleOpen) : (closes ? DoubleClose : DoubleOpen));
    }
    return out;
}

QString straightQuotes(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        if (c == QChar(SingleOpen) || c == QChar(SingleClose))
            c = QLatin1Char('\'');
        else if (c == QChar(DoubleOpen) || c == QChar(DoubleClose))
            c = QLatin1Char('"');
    }
    return out;
}

bool convertRangeToSmartQuotes(const std::shared_ptr<TextStorage> &storage, TextRange range, UndoManager *undo)
{
    range = QLRYtextChange::clampedRange(*storage, range);
    if (range.length == 0)
        return false;
    // The character before the range decides its first quote: a range starting right after a
    // letter begins with a closing quote, one at the start of the text with an opening one.
    const QChar previous = range.location > 0 ? storage->characterAtIndex(range.location - 1) : QChar();
    return convertRange(storage, range, undo, smartQuotes(storage->substring(range), previous),
                        smartQuotesActionName());
}

bool convertRangeToStraightQuotes(const std::shared_ptr<TextStorage> &storage, TextRange range, UndoManager *undo)
{
    range = QLRYtextChange::clampedRange(*storage, range);
    if (range.length == 0)
        return false;
    return convertRange(storage, range, undo, straightQuotes(storage->substring(range)), straightQuotesActionName());
}

} // namespace QLRYquoteConversion
