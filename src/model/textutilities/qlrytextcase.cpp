/*
 * Builds the converted text run by run as a new attributed string, then lets QLRYtextChange put it
 * in place of the range. Title case first looks up where words begin, in the context of the whole
 * paragraphs, and the runs share that table. convertedText stops at the string, while convertRange
 * goes on to edit the storage.
 */
#include "model/textutilities/qlrytextcase.h"

#include "model/textutilities/qlrytextchange.h"

#include "platform/localization.h"
#include "platform/richtext/attributedstring.h"
#include "platform/richtext/textstorage.h"
#include "platform/text/wordboundaries.h"

#include <vector>

using namespace qlry;

namespace QLRYtextCase {

namespace {

// Where the words that begin inside the range begin, relative to the range.
std::vector<bool> wordStarts(const TextStorage &storage, TextRange range)
{
    std::vector<bool> starts(size_t(range.length), false);
    int paragraphs = 0;
    const QString text = storage.textOfParagraphs(range, &paragraphs);
    // The word ranges count from the start of the paragraphs, the table from the start of the
    // range. With paragraphs at 100 and the range at 110, from is 10, and a word at 12 marks
    // starts[2].
    const int from = range.location - paragraphs;
    std::vector<TextRange> words;
    qlry::appendWordRanges(text, words);
    for (const TextRange &word : words)
        if (word.location >= from && word.location < from + range.length)
            starts[size_t(word.location - from)] = true;
    return starts;
}

QString convertedPiece(QStringView piece, Case mode, const std::vector<bool> &starts, int offset)
{
    // Upper and lower case must return before the loop, since starts is empty for them.
    if (mode == Case::Upper)
        return piece.toString().toUpper();
    if (mode == Case::Lower)
        return piece.toString().toLower();
    QString out;
    out.reserve(piece.size());
    int lowerFrom = 0;
    for (int i = 0; i < piece.size(); ++i) {
        // The offset turns a position in the run into one in the range, so a word split over two
        // runs gets its capital only in the first. For "hELLO wORLD" with starts at 0 and 6, H is
        // written, then "ello ", then W, and the tail gives "orld".
        if (!starts[size_t(offset + i)])
            continue;
        out += piece.mid(lowerFrom, i - lowerFrom).toString().toLower();
        char32_t c = piece[i].unicode();
        int units = 1;
        // A letter outside the basic plane takes two units; both are converted together and
        // skipped, so neither half is lower-cased alone.
        if (piece[i].isHighSurrogate() && i + 1 < piece.size() && piece[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(piece[i], piece[i + 1]);
            units = 2;
        }
        // Title case is not always upper case: the single character ǆ becomes ǅ, not Ǆ.
        const char32_t title = QChar::toTitleCase(c);
        out += QString::fromUcs4(&title, 1);
        lowerFrom = i + units;
        i += units - 1;
    }
    out += piece.mid(lowerFrom).toString().toLower();
    return out;
}

// The range's text and attributes, each run converted on its own.
AttributedString convertedString(const TextStorage &storage, TextRange range, Case mode)
{
    const AttributedString original = storage.attributedSubstring(range);
    const std::vector<bool> starts = mode == Case::Title ? wordStarts(storage, range) : std::vector<bool>();
    AttributedString out;
    original.enumerateRuns([&](TextRange run, const Attributes &attributes) {
        const QStringView piece = QStringView(original.string()).mid(run.location, run.length);
        out.append(convertedPiece(piece, mode, starts, run.location), attributes);
    });
    return out;
}

} // namespace

QString actionName(Case mode)
{
    switch (mode) {
    case Case::Upper: return localizedString(QStringLiteral("Make Upper Case"));
    case Case::Lower: return localizedString(QStringLiteral("Make Lower Case"));
    case Case::Title: return localizedString(QStringLiteral("Capitalize"));
    }
    return QString();
}

QString convertedText(const TextStorage &storage, TextRange range, Case mode)
{
    range = QLRYtextChange::clampedRange(storage, range);
    return convertedString(storage, range, mode).string();
}

bool convertRange(const std::shared_ptr<TextStorage> &storage, TextRange range, Case mode, UndoManager *undo)
{
    range = QLRYtextChange::clampedRange(*storage, range);
    if (range.length == 0)
        return false;
    const AttributedString converted = convertedString(*storage, range, mode);
    // Text already in the wanted case leaves no undo step behind.
    if (converted.string() == storage->substring(range))
        return false;
    QLRYtextChange::replace(storage, range, converted, undo, actionName(mode));
    return true;
}

} // namespace QLRYtextCase
