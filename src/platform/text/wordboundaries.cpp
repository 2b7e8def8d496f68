/*
 * Runs word queries on the calling thread's shared WordBreaker: breakerFor sets the text, then the
 * breaker's method does the work, so a call replaces whatever text that breaker held.
 */
#include "platform/text/wordboundaries.h"

namespace qlry {

namespace {

WordBreaker &breakerFor(QStringView text)
{
    WordBreaker &breaker = WordBreaker::forCurrentThread();
    breaker.setText(text);
    return breaker;
}

} // namespace

int nextWordBoundary(QStringView text, int index, bool forward)
{
    return breakerFor(text).nextWordBoundary(index, forward);
}

unsigned wordCountForRange(QStringView text, TextRange range)
{
    // Returning before breakerFor spares an empty range the ICU set-up.
    if (range.isNotFound() || range.length <= 0)
        return 0;
    return breakerFor(text).wordCountForRange(range);
}

TextRange wordRangeForCharRange(QStringView text, TextRange range)
{
    return breakerFor(text).wordRangeForCharRange(range);
}

TextRange recountRangeForEdit(QStringView text, TextRange range)
{
    return breakerFor(text).recountRangeForEdit(range);
}

bool isFixedWordBoundary(QStringView text, int index)
{
    // Static: it reads just the units at index and index - 1, so the thread's breaker keeps its
    // text.
    return WordBreaker::isFixedBoundary(text, index);
}

unsigned wordCount(QStringView text)
{
    return breakerFor(text).wordCount();
}

void appendWordRanges(QStringView text, std::vector<TextRange> &ranges)
{
    breakerFor(text).appendWordRanges(ranges);
}

} // namespace qlry
