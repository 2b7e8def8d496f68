#include "platform/text/wordbreaker.h"

#include "platform/log.h"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <array>
#include <vector>

namespace qlry {

namespace {

constexpr uint32_t WordCategories = U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK;

constexpr std::array<bool, 128> asciiWordCharacters = [] {
    std::array<bool, 128> table{};
    for (int c = '0'; c <= '9'; ++c)
        table[c] = true;
    for (int c = 'A'; c <= 'Z'; ++c)
        table[c] = table[c + ('a' - 'A')] = true;
    return table;
}();

// Characters before which a segment always ends and across which no segmentation rule
// looks: white space, line and paragraph breaks, and the ideographic full stop, comma and
// fullwidth ! and ?, which end a recount in Chinese and Japanese text before it reaches the
// whole paragraph. (The fullwidth comma and full stop join digits, so they are no such
// characters.) A run of them may be one segment; only its first is a fixed boundary.
constexpr bool isHardSeparator(char16_t u)
{
    switch (u) {
    case u' ': case u'\t': case u'\n': case u'\v': case u'\f': case u'\r':
    case 0x0085: case 0x2028: case 0x2029:
    case 0x3000: case 0x3001: case 0x3002: case 0xff01: case 0xff1f:
        return true;
    default:
        return false;
    }
}

bool isWordCodePoint(UChar32 c)
{
    return (U_GET_GC_MASK(c) & WordCategories) != 0;
}

// The fast whole-text count handles most of Latin prose itself. Between two white-space
// runs, text made only of these classes segments as: letters and digits join into runs; a
// MidNumLet ('.', apostrophes) joins two letter runs or two digit runs, a MidNum (',', ';')
// two digit runs; anything else stands alone and is no word. Everything else is Complex and
// left to ICU. The table is checked against ICU character by character in the tests.
enum class FastClass : uint8_t { Complex, Letter, Digit, MidNumLet, MidNum, Other, Separator };

constexpr FastClass fastClassOf(char16_t u)
{
    if (u < 0x80) {
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z'))
            return FastClass::Letter;
        if (u >= '0' && u <= '9')
            return FastClass::Digit;
        switch (u) {
        case u'.': case u'\'':
            return FastClass::MidNumLet;
        case u',': case u';':
            return FastClass::MidNum;
        case u'_': case u'@': case 0x7f: // '_' and '@' join words
            return FastClass::Complex;
        default:
            return u < 0x20 ? FastClass::Complex : FastClass::Other;
        }
    }
    if (u < 0x180) {
        switch (u) {
        case 0xaa: case 0xb5: case 0xba:
            return FastClass::Letter;
        case 0xd7: case 0xf7:
            return FastClass::Other;
        case 0xa9: case 0xae: // pictographs
        case 0xad: // soft hyphen
        case 0xb2: case 0xb3: case 0xb9: case 0xbc: case 0xbd: case 0xbe: // digits that are no Numeric
        case 0xb7: // middle dot joins letters
            return FastClass::Complex;
        default:
            if (u < 0xa0)
                return FastClass::Complex;
            return u < 0xc0 ? FastClass::Other : FastClass::Letter;
        }
    }
    if (u >= 0x2010 && u <= 0x203a) {
        switch (u) {
        case 0x2018: case 0x2019:
            return FastClass::MidNumLet;
        case 0x2024: case 0x2027: case 0x2028: case 0x2029: case 0x202a: case 0x202b:
        case 0x202c: case 0x202d: case 0x202e: case 0x202f:
            return FastClass::Complex;
        default:
            return FastClass::Other;
        }
    }
    return FastClass::Complex;
}

// What the whole-text walk looks up, one table read per character of Latin text: the class,
// or Separator for a hard separator.
constexpr std::array<FastClass, 0x180> latinWalkClasses = [] {
    std::array<FastClass, 0x180> table{};
    for (char16_t u = 0; u < table.size(); ++u)
        table[u] = isHardSeparator(u) ? FastClass::Separator : fastClassOf(u);
    return table;
}();

inline FastClass walkClass(char16_t u)
{
    if (u < latinWalkClasses.size())
        return latinWalkClasses[u];
    if (isHardSeparator(u))
        return FastClass::Separator;
    return u >= 0x2010 && u <= 0x203a ? fastClassOf(u) : FastClass::Complex;
}

constexpr bool joins(FastClass left, FastClass middle, FastClass right)
{
    if (left == FastClass::Letter && right == FastClass::Letter)
        return middle == FastClass::MidNumLet;
    if (left == FastClass::Digit && right == FastClass::Digit)
        return middle == FastClass::MidNumLet || middle == FastClass::MidNum;
    return false;
}

} // namespace

struct WordBreaker::Icu
{
    std::unique_ptr<icu::BreakIterator> iterator;
    UText text = UTEXT_INITIALIZER;

    ~Icu() { utext_close(&text); }
};

WordBreaker::WordBreaker(Segmentation segmentation)
{
    if (segmentation == Segmentation::AlphanumericRuns)
        return;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> iterator(icu::BreakIterator::createWordInstance(icu::Locale::getRoot(), status));
    if (U_SUCCESS(status) && iterator) {
        m_icu = std::make_unique<Icu>();
        m_icu->iterator = std::move(iterator);
        setText({});
    } else {
        systemLog(QStringLiteral("No ICU word break iterator (%1); words are counted as runs of letters and digits.")
                      .arg(QString::fromLatin1(u_errorName(status))));
    }
}

WordBreaker::~WordBreaker() = default;

WordBreaker &WordBreaker::forCurrentThread()
{
    thread_local WordBreaker breaker;
    return breaker;
}

void WordBreaker::setText(QStringView text)
{
    m_text = text;
    if (!m_icu)
        return;
    // Wraps the UTF-16 data in place; the iterator keeps a shallow clone of the UText.
    UErrorCode status = U_ZERO_ERROR;
    utext_openUChars(&m_icu->text, reinterpret_cast<const UChar *>(text.utf16()), text.size(), &status);
    m_icu->iterator->setText(&m_icu->text, status);
    if (U_FAILURE(status)) {
        systemLog(QStringLiteral("ICU word break iterator rejected a text (%1); words are counted as runs of letters and digits.")
                      .arg(QString::fromLatin1(u_errorName(status))));
        m_icu.reset();
    }
}

bool WordBreaker::holdsWordCharacter(int start, int end) const
{
    const char16_t *s = m_text.utf16();
    for (int i = start; i < end; ++i) {
        const char16_t u = s[i];
        if (u < 128) {
            if (asciiWordCharacters[u])
                return true;
            continue;
        }
        UChar32 c = u;
        if (U16_IS_LEAD(u) && i + 1 < end && U16_IS_TRAIL(s[i + 1]))
            c = U16_GET_SUPPLEMENTARY(u, s[++i]);
        if (isWordCodePoint(c))
            return true;
    }
    return false;
}

bool WordBreaker::isWordCharacterAt(int index) const
{
    UChar32 c;
    U16_GET(m_text.utf16(), 0, index, int(m_text.size()), c);
    return isWordCodePoint(c);
}

// The smallest segment boundary after index (index < length).
int WordBreaker::followingBoundary(int index)
{
    const int length = int(m_text.size());
    if (m_icu) {
        const int b = m_icu->iterator->following(index);
        return b == icu::BreakIterator::DONE ? length : b;
    }
    // Without ICU a boundary is where word characters and others meet.
    const bool word = isWordCharacterAt(index);
    int i = index + 1;
    while (i < length && (splitsPair(i) || isWordCharacterAt(i) == word))
        ++i;
    return i;
}

// The greatest segment boundary before index (index > 0).
int WordBreaker::precedingBoundary(int index)
{
    if (m_icu) {
        const int b = m_icu->iterator->preceding(index);
        return b == icu::BreakIterator::DONE ? 0 : b;
    }
    int i = index - 1;
    if (splitsPair(i))
        --i;
    const bool word = isWordCharacterAt(i);
    while (i > 0) {
        const int previous = splitsPair(i - 1) ? i - 2 : i - 1;
        if (isWordCharacterAt(previous) != word)
            break;
        i = previous;
    }
    return i;
}

bool WordBreaker::splitsPair(int index) const
{
    return index > 0 && index < m_text.size() && m_text[index].isLowSurrogate() && m_text[index - 1].isHighSurrogate();
}

int WordBreaker::forwardBoundary(int index)
{
    const int length = int(m_text.size());
    index = std::max(index, 0);
    if (index >= length)
        return length;
    int start = followingBoundary(index);
    while (start < length) {
        const int end = followingBoundary(start);
        if (holdsWordCharacter(start, end))
            return start;
        start = end;
    }
    return length;
}

int WordBreaker::backwardBoundary(int index)
{
    const int length = int(m_text.size());
    index = std::clamp(index, 0, length);
    if (length == 0)
        return 0;
    // The segment holding index, or the last one when index is the end.
    int start = precedingBoundary(std::min(index + 1, length));
    int end = followingBoundary(start);
    for (;;) {
        if (holdsWordCharacter(start, end) || start == 0)
            return start;
        end = start;
        start = precedingBoundary(start);
    }
}

int WordBreaker::nextWordBoundary(int index, bool forward)
{
    return forward ? forwardBoundary(index) : backwardBoundary(index);
}

unsigned WordBreaker::wordCountForRange(TextRange range)
{
    if (range.isNotFound() || range.length <= 0)
        return 0;
    const int length = int(m_text.size());
    const int end = int(std::min<qint64>(qint64(range.location) + range.length, length));
    unsigned count = 0;
    int i = std::max(range.location, 0);
    while (i < end) {
        const int j = forwardBoundary(i);
        if (j == i)
            break;
        if (holdsWordCharacter(i, j))
            ++count;
        i = j;
    }
    return count;
}

TextRange WordBreaker::wordRangeForCharRange(TextRange range)
{
    if (range.isNotFound())
        return {TextRange::NotFound, 0};
    const int length = int(m_text.size());
    const int location = std::clamp(range.location, 0, length);
    const int last = int(std::clamp<qint64>(qint64(location) + std::max(range.length, 0), 0, length));
    const int start = backwardBoundary(location);
    const int end = forwardBoundary(last);
    return {start, end - start};
}

bool WordBreaker::isFixedBoundary(QStringView text, int index)
{
    return index > 0 && index < text.size() && isHardSeparator(text[index].unicode())
           && !isHardSeparator(text[index - 1].unicode());
}

TextRange WordBreaker::recountRangeForEdit(TextRange range)
{
    if (range.isNotFound())
        return {TextRange::NotFound, 0};
    const int length = int(m_text.size());
    const int location = std::clamp(range.location, 0, length);
    const int last = int(std::clamp<qint64>(qint64(location) + std::max(range.length, 0), 0, length));
    // Both ends lie on unedited characters: the start before the range, the end after it.
    int start = location - 1;
    while (start > 0 && !isFixedBoundary(m_text, start))
        --start;
    start = std::max(start, 0);
    int end = last + 1;
    while (end < length && !isFixedBoundary(m_text, end))
        ++end;
    end = std::min(end, length);
    return {start, end - start};
}

// Words in the segments that start in [start, end); both are boundaries.
unsigned WordBreaker::icuWordCount(int start, int end)
{
    icu::BreakIterator &it = *m_icu->iterator;
    const int length = int(m_text.size());
    unsigned count = 0;
    int b = start == 0 ? it.first() : it.following(start - 1);
    while (b != icu::BreakIterator::DONE && b < end) {
        int next = it.next();
        if (next == icu::BreakIterator::DONE)
            next = length;
        count += holdsWordCharacter(b, next);
        b = next;
    }
    return count;
}

void WordBreaker::icuAppendWordRanges(int start, int end, std::vector<TextRange> &ranges)
{
    icu::BreakIterator &it = *m_icu->iterator;
    const int length = int(m_text.size());
    int b = start == 0 ? it.first() : it.following(start - 1);
    while (b != icu::BreakIterator::DONE && b < end) {
        int next = it.next();
        if (next == icu::BreakIterator::DONE)
            next = length;
        if (holdsWordCharacter(b, next))
            ranges.push_back(TextRange{b, next - b});
        b = next;
    }
}

// Token by token between white-space runs, whose starts are fixed boundaries: tokens made only
// of fast classes are walked here, and runs of other tokens go to ICU in one piece. The sink
// hears where each word of a fast token starts and each letter or digit that joins it; a fast
// token is done (after the pending ICU stretch before it, if any), an other one dropped.
template<typename Sink>
Sink WordBreaker::walkWords(Sink sink)
{
    const int length = int(m_text.size());
    const char16_t *s = m_text.utf16();
    int complexStart = -1; // start of the pending stretch for ICU
    int i = 0;
    while (i < length) {
        const int separatorStart = i;
        while (i < length && walkClass(s[i]) == FastClass::Separator)
            ++i;
        sink.beginToken();
        FastClass before = FastClass::Other, previous = FastClass::Other;
        bool fast = true;
        for (; i < length; ++i) {
            const FastClass current = walkClass(s[i]);
            if (current == FastClass::Separator)
                break;
            if (current == FastClass::Complex) {
                fast = false;
                break;
            }
            const bool alnum = current == FastClass::Letter || current == FastClass::Digit;
            const bool previousAlnum = previous == FastClass::Letter || previous == FastClass::Digit;
            if (alnum && !previousAlnum && !joins(before, previous, current))
                sink.wordStarts(i);
            if (alnum)
                sink.wordGoesOn(i);
            before = previous;
            previous = current;
        }
        if (fast) {
            sink.endFastToken(complexStart, separatorStart);
            complexStart = -1;
        } else {
            sink.dropToken();
            if (complexStart < 0)
                complexStart = separatorStart;
            while (i < length && !isHardSeparator(s[i]))
                ++i;
        }
    }
    if (complexStart >= 0)
        sink.complexStretch(complexStart, length);
    // By value: the sink's counters stay in registers.
    return sink;
}

void WordBreaker::appendWordRanges(std::vector<TextRange> &ranges)
{
    const int length = int(m_text.size());
    if (!m_icu) {
        for (int i = 0; i < length;) {
            const int j = followingBoundary(i);
            if (isWordCharacterAt(i))
                ranges.push_back(TextRange{i, j - i});
            i = j;
        }
        return;
    }
    // A word runs from the letter or digit that starts it to the last one that joins it.
    struct Sink
    {
        WordBreaker &breaker;
        std::vector<TextRange> &ranges;
        size_t tokenWords = 0;
        int wordEnd = -1;

        void beginToken()
        {
            tokenWords = ranges.size();
            wordEnd = -1;
        }
        void closeWord()
        {
            if (wordEnd >= 0)
                ranges.back().length = wordEnd - ranges.back().location;
        }
        void wordStarts(int i)
        {
            closeWord();
            ranges.push_back(TextRange{i, 0});
        }
        void wordGoesOn(int i) { wordEnd = i + 1; }
        void endFastToken(int complexStart, int separatorStart)
        {
            closeWord();
            if (complexStart < 0)
                return;
            // The pending stretch comes before this token's words.
            const size_t own = ranges.size();
            breaker.icuAppendWordRanges(complexStart, separatorStart, ranges);
            std::rotate(ranges.begin() + qsizetype(tokenWords), ranges.begin() + qsizetype(own), ranges.end());
        }
        void dropToken() { ranges.resize(tokenWords); }
        void complexStretch(int start, int end) { breaker.icuAppendWordRanges(start, end, ranges); }
    };
    walkWords(Sink{*this, ranges});
}

unsigned WordBreaker::wordCount()
{
    const int length = int(m_text.size());
    unsigned count = 0;
    if (!m_icu) {
        for (int i = 0; i < length; i = followingBoundary(i))
            count += isWordCharacterAt(i);
        return count;
    }
    struct Sink
    {
        WordBreaker &breaker;
        unsigned count = 0;
        unsigned words = 0;

        void beginToken() { words = 0; }
        void wordStarts(int) { ++words; }
        void wordGoesOn(int) {}
        void endFastToken(int complexStart, int separatorStart)
        {
            if (complexStart >= 0)
                count += breaker.icuWordCount(complexStart, separatorStart);
            count += words;
        }
        void dropToken() {}
        void complexStretch(int start, int end) { count += breaker.icuWordCount(start, end); }
    };
    return walkWords(Sink{*this}).count;
}

} // namespace qlry
