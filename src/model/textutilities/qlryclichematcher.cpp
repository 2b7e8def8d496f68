/*
 * Finds clichés with an Aho-Corasick automaton. build() folds the phrases, grows a trie over their
 * own small alphabet and completes it into a transition table; findAll() then walks the text with
 * one table step per symbol. Phrases and text go through the same foldUnit(), so variants of case,
 * quotes, hyphens and spaces match, while the ranges returned refer to the unfolded text. build()
 * appends to its members and so needs a fresh object, as both constructors give it.
 */
#include "model/textutilities/qlryclichematcher.h"

#include <QFile>

#include <algorithm>
#include <deque>

using qlry::TextRange;

namespace {

// What a line break folds to: no cliché reaches across one.
constexpr char16_t Barrier = 0xFFFF;
constexpr uint16_t BarrierSymbol = 0xFFFF;

// One unit folds to exactly one unit, which keeps text positions usable. Surrogate halves pass
// unchanged, so characters beyond 16 bits match only in their own case.
char16_t foldUnit(char16_t u)
{
    switch (u) {
    case u'\n': case u'\r': case u'\v': case u'\f': case 0x0085: case 0x2028: case 0x2029:
        return Barrier;
    case u'\t': case 0x00A0: case 0x1680: case 0x202F: case 0x205F: case 0x3000:
        return u' ';
    case 0x2018: case 0x2019: case 0x201B: case 0x02BC: case 0x2032:
        return u'\'';
    case 0x201C: case 0x201D: case 0x201F: case 0x2033:
        return u'"';
    case 0x2010: case 0x2011:
        return u'-';
    default:
        if (u >= 0x2000 && u <= 0x200A)
            return u' ';
        return char16_t(QChar::toCaseFolded(char32_t(u)));
    }
}

bool isWordCodePoint(char32_t c)
{
    return QChar::isLetterOrNumber(c) || QChar::isMark(c);
}

// Whether the character that ends just before index is a letter, digit or mark.
bool wordCharacterBefore(QStringView text, qsizetype index)
{
    if (index <= 0)
        return false;
    char32_t c = text[index - 1].unicode();
    // Half of a surrogate pair is no letter by itself, so the pair is joined before the test.
    if (text[index - 1].isLowSurrogate() && index >= 2 && text[index - 2].isHighSurrogate())
        c = QChar::surrogateToUcs4(text[index - 2], text[index - 1]);
    return isWordCodePoint(c);
}

// Whether the character that starts at index is a letter, digit or mark.
bool wordCharacterAt(QStringView text, qsizetype index)
{
    if (index >= text.size())
        return false;
    char32_t c = text[index].unicode();
    if (text[index].isHighSurrogate() && index + 1 < text.size() && text[index + 1].isLowSurrogate())
        c = QChar::surrogateToUcs4(text[index], text[index + 1]);
    return isWordCodePoint(c);
}

} // namespace

QLRYclicheMatcher::QLRYclicheMatcher()
{
    build({});
}

QLRYclicheMatcher::QLRYclicheMatcher(const QStringList &cliches)
{
    build(cliches);
}

QString QLRYclicheMatcher::shippedListPath()
{
    return QStringLiteral(":/model/cliches.txt");
}

const QLRYclicheMatcher &QLRYclicheMatcher::shipped()
{
    // Built on first use and then shared. A list that cannot be opened gives a matcher without
    // clichés.
    static const QLRYclicheMatcher matcher = [] {
        QFile file(shippedListPath());
        if (!file.open(QIODevice::ReadOnly))
            return QLRYclicheMatcher();
        return QLRYclicheMatcher(parseList(file.readAll()));
    }();
    return matcher;
}

QStringList QLRYclicheMatcher::parseList(const QByteArray &utf8)
{
    QStringList cliches;
    for (const QString &line : QString::fromUtf8(utf8).split(QLatin1Char('\n'))) {
        // Trimming also takes off the carriage return of a CRLF line ending.
        const QString cliche = line.trimmed();
        if (!cliche.isEmpty())
            cliches.append(cliche);
    }
    return cliches;
}

// Shrinks white space to single spaces with none at the ends, since findAll() feeds a run of
// spaces as one symbol: " At  the\tEnd " becomes "at the end". Line breaks are dropped, as no
// match could cross them.
QString QLRYclicheMatcher::foldedPattern(const QString &cliche) const
{
    QString folded;
    folded.reserve(cliche.size());
    for (QChar c : cliche) {
        const char16_t f = foldUnit(c.unicode());
        if (f == Barrier || (f == u' ' && (folded.isEmpty() || folded.back() == QLatin1Char(' '))))
            continue;
        folded.append(QChar(f));
    }
    while (folded.endsWith(QLatin1Char(' ')))
        folded.chop(1);
    return folded;
}

// Appends a state with no transitions (-1), no cliché (-1) and an output link to the root (0).
int QLRYclicheMatcher::addState()
{
    const int state = int(m_pattern.size());
    m_next.insert(m_next.end(), size_t(m_symbolCount), -1);
    m_pattern.push_back(-1);
    m_outputLink.push_back(0);
    return state;
}

void QLRYclicheMatcher::build(const QStringList &cliches)
{
    QStringList folded;
    for (const QString &cliche : cliches) {
        const QString f = foldedPattern(cliche);
        if (!f.isEmpty())
            folded.append(f);
    }
    // The alphabet: every unit the clichés hold, each a symbol; anything else is symbol 0.
    std::vector<uint16_t> symbolOfFolded(0x10000, 0);
    for (const QString &f : folded)
        for (QChar c : f)
            if (symbolOfFolded[c.unicode()] == 0)
                symbolOfFolded[c.unicode()] = uint16_t(m_symbolCount++);
    // Folding is worked out here for all 65536 units, so findAll() needs one lookup per unit; "A"
    // and "a" share a symbol.
    m_symbolOf.assign(0x10000, 0);
    for (uint32_t u = 0; u < 0x10000; ++u) {
        const char16_t f = foldUnit(char16_t(u));
        m_symbolOf[u] = f == Barrier ? BarrierSymbol : symbolOfFolded[f];
    }

    // The root, state 0. The alphabet must be complete by now, because m_symbolCount is the width
    // of every row.
    addState();
    for (const QString &f : folded) {
        int state = 0;
        for (QChar c : f) {
            const size_t slot = size_t(state) * size_t(m_symbolCount) + symbolOfFolded[c.unicode()];
            if (m_next[slot] < 0) {
                // addState() can move the storage of m_next, so the slot is kept as an index and
                // written afterwards.
                const int child = addState();
                m_next[slot] = child;
            }
            state = m_next[slot];
        }
        if (m_pattern[size_t(state)] >= 0)
            continue; // the same cliché twice
        m_pattern[size_t(state)] = int(m_patterns.size());
        // Only an edge that is a letter, digit or mark has to lie on a word boundary later; a
        // quote or dash at the edge does not.
        m_patterns.push_back(Pattern{int(f.size()), isWordCodePoint(f.front().unicode()), isWordCodePoint(f.back().unicode())});
        m_maxLength = std::max(m_maxLength, int(f.size()));
    }
    m_patternCount = int(m_patterns.size());

    // Failure links, breadth first, folded into a complete transition table.
    const size_t symbols = size_t(m_symbolCount);
    std::vector<int32_t> fail(m_pattern.size(), 0);
    std::deque<int> queue;
    for (size_t s = 0; s < symbols; ++s) {
        int32_t &next = m_next[s];
        if (next < 0) {
            // At the root a symbol that starts no cliché stays at the root.
            next = 0;
        } else {
            fail[size_t(next)] = 0;
            queue.push_back(next);
        }
    }
    // A failure state is shallower than its state, so breadth-first order ensures its row is
    // already complete when it is copied from.
    while (!queue.empty()) {
        const int state = queue.front();
        queue.pop_front();
        const size_t row = size_t(state) * symbols;
        const size_t failRow = size_t(fail[size_t(state)]) * symbols;
        for (size_t s = 0; s < symbols; ++s) {
            const int32_t child = m_next[row + s];
            if (child < 0) {
                m_next[row + s] = m_next[failRow + s];
                continue;
            }
            const int32_t f = m_next[failRow + s];
            fail[size_t(child)] = f;
            // Links to the longest proper suffix that is itself a cliché: with "she" and "he", the
            // end of "she" links to "he", so both are reported. A link of 0 ends the chain.
            m_outputLink[size_t(child)] = m_pattern[size_t(f)] >= 0 ? f : m_outputLink[size_t(f)];
            queue.push_back(child);
        }
    }
}

// Matches come in order of their end, longer ones first at the same end, and may overlap.
std::vector<TextRange> QLRYclicheMatcher::findAll(QStringView text) const
{
    std::vector<TextRange> found;
    if (isEmpty())
        return found;
    // Where each of the last symbols fed came from, to find a match's start in the text.
    size_t ringSize = 1;
    // A power of two lets a mask replace the modulo and still holds the longest cliché: 10 symbols
    // give 16 slots and mask 15.
    while (ringSize < size_t(m_maxLength))
        ringSize <<= 1;
    const size_t mask = ringSize - 1;
    std::vector<int> positions(ringSize, 0);

    const size_t symbols = size_t(m_symbolCount);
    const uint16_t space = m_symbolOf[u' '];
    const char16_t *units = text.utf16();
    const qsizetype length = text.size();
    size_t fed = 0;
    int state = 0;
    bool afterSpace = false;
    for (qsizetype i = 0; i < length; ++i) {
        const uint16_t symbol = m_symbolOf[units[i]];
        if (symbol == BarrierSymbol) {
            // Back to the root, so that no match begun before the line break can go on after it.
            state = 0;
            afterSpace = false;
            continue;
        }
        // Only the first space of a run is fed. If no cliché holds a space, its symbol is 0 and it
        // counts as any unknown character.
        if (symbol == space && space != 0) {
            if (afterSpace)
                continue;
            afterSpace = true;
        } else {
            afterSpace = false;
        }
        positions[fed & mask] = int(i);
        ++fed;
        state = m_next[size_t(state) * symbols + symbol];
        for (int s = m_pattern[size_t(state)] >= 0 ? state : m_outputLink[size_t(state)]; s > 0;
             s = m_outputLink[size_t(s)]) {
            const Pattern &pattern = m_patterns[size_t(m_pattern[size_t(s)])];
            // For "at the end" (10 symbols) in "at  the end" with two spaces, fed is 10 at the
            // last letter, so slot 0 gives start 0; end is 11 and the range covers both spaces.
            const int start = positions[(fed - size_t(pattern.length)) & mask];
            const int end = int(i) + 1;
            // "art" is not reported inside "start". The loop still goes on to shorter clichés
            // ending here.
            if (pattern.wordAtStart && wordCharacterBefore(text, start))
                continue;
            if (pattern.wordAtEnd && wordCharacterAt(text, end))
                continue;
            found.push_back(TextRange{start, end - start});
        }
    }
    return found;
}

std::vector<TextRange> QLRYclicheMatcher::highlightRanges(QStringView text) const
{
    std::vector<TextRange> found = findAll(text);
    std::sort(found.begin(), found.end(), [](TextRange a, TextRange b) {
        return a.location < b.location || (a.location == b.location && a.length > b.length);
    });
    std::vector<TextRange> joined;
    for (const TextRange &r : found) {
        // After sorting, only the last joined range can overlap the next one. Location 0, length 5
        // and location 3, length 6 become location 0, length 9; ranges that merely touch stay
        // separate.
        if (!joined.empty() && r.location < joined.back().end()) {
            joined.back().length = std::max(joined.back().end(), r.end()) - joined.back().location;
            continue;
        }
        joined.push_back(r);
    }
    return joined;
}
