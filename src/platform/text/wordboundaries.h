#pragma once

#include "platform/richtext/textrange.h"
#include "platform/text/wordbreaker.h"

#include <QStringView>

#include <vector>

namespace qlry {

// The one rule of what counts as a word, for every word count of the application (see
// WordBreaker for the segmentation). These use the calling thread's WordBreaker; indexes are
// UTF-16 code units.

// Forward from index: where the next word after index begins, or text.size().
// Backward from index: where the word at or before index begins, or 0.
int nextWordBoundary(QStringView text, int index, bool forward);

// Walks forward boundaries from range.location while inside the range and counts each
// stretch holding a letter, mark or digit; a word that begins inside the range counts whole.
// 0 for a NotFound location or an empty range.
unsigned wordCountForRange(QStringView text, TextRange range);

// (backward boundary from range.location, forward boundary from range.end()).
TextRange wordRangeForCharRange(QStringView text, TextRange range);

// What a running count must recount around a replacement of range, on the text before it:
// count this range before and (location, length - range.length + replacement length) after
// the replacement. Exact where the plain word range is not (see WordBreaker).
TextRange recountRangeForEdit(QStringView text, TextRange range);

// True when a segment starts at index whatever follows it, and the segmentation before index
// does not depend on the text after it: the first of a run of white space, line breaks or
// ideographic full stops, commas, ! and ?. A stretch between two such indexes can be
// segmented, and counted, on its own. False at 0 and at or past the end.
bool isFixedWordBoundary(QStringView text, int index);

// The words of the whole text, by the same rule as wordCountForRange over all of it.
unsigned wordCount(QStringView text);

// Appends the range of each word of the text that wordCount counts, in order: the word
// itself, without the punctuation and space around it.
void appendWordRanges(QStringView text, std::vector<TextRange> &ranges);

} // namespace qlry
