#pragma once

#include "platform/richtext/textrange.h"

#include <QStringView>

#include <memory>
#include <vector>

namespace qlry {

// The word segmentation behind every word count: ICU's word break rules (root locale, with
// dictionary segmentation for Chinese, Japanese, Thai, ...). A word is a segment between two
// ICU boundaries that holds at least one letter, mark or digit (general categories L, M, N);
// other segments (spaces, punctuation, symbols) only separate words.
//
// Creating the ICU iterator is expensive, setting a text is cheap: keep one breaker and call
// setText() for each text, or use forCurrentThread(). The text is not copied and must stay
// alive and unchanged while the breaker works on it. Indexes count UTF-16 code units.
// Not thread-safe: one breaker per thread.
class WordBreaker
{
public:
    enum class Segmentation {
        Icu,
        AlphanumericRuns, // what is used when ICU has no word break iterator
    };

    explicit WordBreaker(Segmentation segmentation = Segmentation::Icu);
    ~WordBreaker();
    WordBreaker(const WordBreaker &) = delete;
    WordBreaker &operator=(const WordBreaker &) = delete;

    // The calling thread's breaker. The free functions of wordboundaries.h use it and set
    // their own text on it.
    static WordBreaker &forCurrentThread();

    void setText(QStringView text);
    QStringView text() const { return m_text; }

    // Forward from index: where the next word after index begins, or the text's length.
    // Backward from index: where the word at or before index begins, or 0.
    // Indexes outside the text are clamped to it.
    int nextWordBoundary(int index, bool forward);

    // Walks forward boundaries from range.location while inside the range and counts each
    // stretch that holds a letter, mark or digit: a word that begins inside the range counts
    // whole, also when it runs past the range's end. 0 for a NotFound location or an empty
    // range.
    unsigned wordCountForRange(TextRange range);

    // The range widened from the start of the word at or before its location to the start of
    // the word after its end.
    TextRange wordRangeForCharRange(TextRange range);

    // What a running count must recount when range is replaced: count this range before the
    // replacement and (location, length - range.length + replacement length) after it, and
    // the difference is exact. It reaches from the last white space (or ideographic full stop,
    // comma, ! or ?) before range to the first one after it, beyond which the segmentation
    // cannot change. The word range alone is not enough: replacing "1" in "1.b" by "a" makes
    // the following "b" part of the word "a.b", and a Chinese phrase may be re-segmented
    // further back than one word. The text is the one before the replacement.
    TextRange recountRangeForEdit(TextRange range);

    // The words of the whole text, as wordCountForRange over all of it, in one pass.
    unsigned wordCount();

    // Appends each word that wordCount() counts, in order, as the segment that holds it:
    // "don't" and "U.S.A" whole, without the punctuation or space around them.
    void appendWordRanges(std::vector<TextRange> &ranges);

    // See isFixedWordBoundary() in wordboundaries.h.
    static bool isFixedBoundary(QStringView text, int index);

    // False when ICU gave no word break iterator: words are then runs of letters, marks and
    // digits.
    bool usesIcu() const { return m_icu != nullptr; }

private:
    struct Icu;

    int forwardBoundary(int index);
    int backwardBoundary(int index);
    bool holdsWordCharacter(int start, int end) const;
    bool isWordCharacterAt(int index) const;
    bool splitsPair(int index) const;
    int followingBoundary(int index);
    int precedingBoundary(int index);
    unsigned icuWordCount(int start, int end);
    template<typename Sink>
    Sink walkWords(Sink sink);
    void icuAppendWordRanges(int start, int end, std::vector<TextRange> &ranges);

    std::unique_ptr<Icu> m_icu; // null when ICU could not make a word break iterator
    QStringView m_text;
};

} // namespace qlry
