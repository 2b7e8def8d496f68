#include "model/textutilities/qlrywordfrequency.h"

#include "platform/text/wordboundaries.h"

#include <QSemaphore>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <cstring>

using qlry::TextRange;

namespace {

// Words longer than this are folded into a buffer on the heap.
constexpr qsizetype ShortWord = 64;

// Writes the word in lower case, one code point for one (the simple case mapping, the same for
// every word), with typographic apostrophes straight; answers the number of units written
// (the word's own length).
qsizetype fold(QStringView word, char16_t *out)
{
    const char16_t *units = word.utf16();
    const qsizetype n = word.size();
    for (qsizetype i = 0; i < n; ++i) {
        char16_t u = units[i];
        if (u < 0x80) {
            if (u >= u'A' && u <= u'Z')
                u = char16_t(u + (u'a' - u'A'));
        } else if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(units[i + 1])) {
            const char32_t c = QChar::surrogateToUcs4(u, units[i + 1]);
            char32_t lower = QChar::toLower(c);
            if (!QChar::requiresSurrogates(lower))
                lower = c;
            out[i] = QChar::highSurrogate(lower);
            u = QChar::lowSurrogate(lower);
            ++i;
        } else if (u == 0x2019 || u == 0x02BC) {
            u = u'\'';
        } else {
            u = char16_t(QChar::toLower(char32_t(u)));
        }
        out[i] = u;
    }
    return n;
}

// A word of at most this many units is its own key in the table.
constexpr size_t InlineUnits = 8;
// The reference of a slot whose key is the word itself.
constexpr uint32_t InlineWord = 0xFFFFFFFFu;

uint64_t packedUnits(const char16_t *units, size_t length)
{
    uint64_t key = 0;
    for (size_t k = 0; k < length; ++k)
        key |= uint64_t(units[k]) << (16 * k);
    return key;
}

uint64_t hashOf(const char16_t *units, size_t length)
{
    uint64_t h = 0x9E3779B97F4A7C15ull ^ length;
    size_t i = 0;
    for (; i + 4 <= length; i += 4) {
        uint64_t chunk;
        std::memcpy(&chunk, units + i, sizeof chunk);
        h = (h ^ chunk) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 32;
    }
    h = (h ^ packedUnits(units + i, length - i)) * 0xC4CEB9FE1A85EC53ull;
    return h ^ (h >> 29);
}

bool sameUnits(const char16_t *a, const char16_t *b, size_t length)
{
    for (size_t i = 0; i < length; ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

// Below this many characters in all the texts are counted on the calling thread.
constexpr qsizetype ParallelThreshold = 256 * 1024;

} // namespace

QLRYwordFrequency::QLRYwordFrequency() : m_slots(size_t(1) << m_bits) {}

QString QLRYwordFrequency::foldedWord(QStringView word)
{
    QString folded(word.size(), Qt::Uninitialized);
    fold(word, reinterpret_cast<char16_t *>(folded.data()));
    return folded;
}

inline QLRYwordFrequency::Key QLRYwordFrequency::keyOf(const char16_t *word, size_t length)
{
    if (length > InlineUnits)
        return Key{hashOf(word, length), 0};
    const size_t low = std::min<size_t>(length, 4);
    return Key{packedUnits(word, low), packedUnits(word + low, length - low)};
}

inline size_t QLRYwordFrequency::placeOf(Key key) const
{
    return size_t(((key.lo ^ (key.hi * 0xC2B2AE3D27D4EB4Full)) * 0x9E3779B97F4A7C15ull) >> (64 - m_bits));
}

inline bool QLRYwordFrequency::asciiKey(QStringView text, TextRange word, Key &key)
{
    // The common case, a short word of plain letters and digits: its key is its units in
    // lower case, made four units at a time.
    if (word.length > int(InlineUnits) || word.end() + int(InlineUnits) > text.size())
        return false;
    uint64_t halves[2];
    std::memcpy(halves, text.utf16() + word.location, sizeof halves);
    if (word.length < 4) {
        halves[0] &= (uint64_t(1) << (16 * word.length)) - 1;
        halves[1] = 0;
    } else if (word.length < 8) {
        halves[1] &= (uint64_t(1) << (16 * (word.length - 4))) - 1;
    }
    // Typographic apostrophes count as straight ones ("don’t" is "don't").
    for (uint64_t &half : halves) {
        const uint64_t x = half ^ 0x2019201920192019ull;
        // Bit 15 of each unit that is U+2019, exactly: set where x has a zero unit.
        const uint64_t low = 0x7FFF7FFF7FFF7FFFull;
        const uint64_t apostrophes = ~(((x & low) + low) | x | low);
        const uint64_t units = (apostrophes >> 15) * 0xFFFF;
        half = (half & ~units) | (0x0027002700270027ull & units);
    }
    constexpr uint64_t NotAscii = 0xFF80FF80FF80FF80ull;
    if ((halves[0] | halves[1]) & NotAscii)
        return false;
    for (uint64_t &half : halves) {
        // Bit 7 of each unit from A to Z (no unit is above 0x7F, so nothing carries).
        const uint64_t upper = (half + 0x003F003F003F003Full) & ~(half + 0x0025002500250025ull) & 0x0080008000800080ull;
        half |= upper >> 2;
    }
    key = Key{halves[0], halves[1]};
    return true;
}

inline void QLRYwordFrequency::addKeyed(Key key, const char16_t *word, size_t length, uint32_t count)
{
    m_total += count;
    const bool inlined = length <= InlineUnits;
    const size_t mask = m_slots.size() - 1;
    for (size_t i = placeOf(key);; i = (i + 1) & mask) {
        Slot &slot = m_slots[i];
        if (slot.count == 0) {
            insert(slot, key, word, length, count);
            return;
        }
        if (slot.key != key || (slot.ref == InlineWord) != inlined)
            continue;
        if (!inlined) {
            uint32_t stored;
            std::memcpy(&stored, m_characters.data() + slot.ref, sizeof stored);
            if (stored != length || !sameUnits(m_characters.data() + slot.ref + 2, word, length))
                continue;
        }
        slot.count += count;
        return;
    }
}

void QLRYwordFrequency::insert(Slot &slot, Key key, const char16_t *word, size_t length, uint32_t count)
{
    slot = Slot{key, count, InlineWord};
    if (length > InlineUnits) {
        // The length in two units, then the word.
        slot.ref = uint32_t(m_characters.size());
        const uint32_t n = uint32_t(length);
        m_characters.push_back(char16_t(n & 0xFFFF));
        m_characters.push_back(char16_t(n >> 16));
        m_characters.insert(m_characters.end(), word, word + length);
    }
    if (size_t(++m_used) * 4 > m_slots.size() * 3)
        grow();
}

void QLRYwordFrequency::addText(QStringView text)
{
    m_ranges.clear();
    qlry::appendWordRanges(text, m_ranges);
    // Words go in by batches: the place of each in the table is fetched from memory while the
    // ones before it are counted.
    constexpr size_t Batch = 16;
    char16_t units[Batch][ShortWord];
    Key keys[Batch];
    size_t lengths[Batch];
    for (size_t first = 0; first < m_ranges.size(); first += Batch) {
        const size_t n = std::min(Batch, m_ranges.size() - first);
        for (size_t k = 0; k < n; ++k) {
            const TextRange r = m_ranges[first + k];
            const QStringView word = text.mid(r.location, r.length);
            lengths[k] = size_t(word.size());
            if (!asciiKey(text, r, keys[k])) {
                if (word.size() > ShortWord) {
                    m_folded.resize(size_t(word.size()));
                    add(m_folded.data(), size_t(fold(word, m_folded.data())), 1);
                    lengths[k] = 0;
                    continue;
                }
                fold(word, units[k]);
                keys[k] = keyOf(units[k], lengths[k]);
            }
            __builtin_prefetch(&m_slots[placeOf(keys[k])]);
        }
        for (size_t k = 0; k < n; ++k)
            if (lengths[k] > 0)
                addKeyed(keys[k], units[k], lengths[k], 1);
    }
}

void QLRYwordFrequency::addTexts(const QList<QStringView> &texts)
{
    qsizetype total = 0;
    for (QStringView text : texts)
        total += text.size();
    const int threads = std::min<int>(QThreadPool::globalInstance()->maxThreadCount(), int(texts.size()));
    if (total < ParallelThreshold || threads < 2) {
        for (QStringView text : texts)
            addText(text);
        return;
    }
    // Each share of the texts is counted on its own table, and the tables are added up.
    std::vector<QLRYwordFrequency> shares(static_cast<size_t>(threads));
    std::atomic<int> nextText{0};
    QSemaphore done;
    for (QLRYwordFrequency &share : shares) {
        QThreadPool::globalInstance()->start([&share, &texts, &nextText, &done] {
            for (int i = nextText++; i < texts.size(); i = nextText++)
                share.addText(texts.at(i));
            done.release();
        });
    }
    done.acquire(threads);
    for (const QLRYwordFrequency &share : shares)
        merge(share);
}

std::pair<const char16_t *, size_t> QLRYwordFrequency::unitsOf(const Slot &slot, char16_t *inlineBuffer) const
{
    if (slot.ref == InlineWord) {
        size_t length = 0;
        for (uint64_t half : {slot.key.lo, slot.key.hi})
            for (; half != 0; half >>= 16)
                inlineBuffer[length++] = char16_t(half & 0xFFFF);
        return {inlineBuffer, length};
    }
    uint32_t length;
    std::memcpy(&length, m_characters.data() + slot.ref, sizeof length);
    return {m_characters.data() + slot.ref + 2, length};
}

void QLRYwordFrequency::merge(const QLRYwordFrequency &other)
{
    // Room for all of them first: the other table's words come in the order of their places,
    // which would pile up in a smaller table.
    while (size_t(m_used + other.m_used) * 4 > m_slots.size() * 3)
        grow();
    char16_t buffer[InlineUnits];
    for (const Slot &slot : other.m_slots) {
        if (slot.count == 0)
            continue;
        const auto [units, length] = other.unitsOf(slot, buffer);
        add(units, length, slot.count);
    }
}

void QLRYwordFrequency::add(const char16_t *word, size_t length, uint32_t count)
{
    addKeyed(keyOf(word, length), word, length, count);
}

void QLRYwordFrequency::grow()
{
    std::vector<Slot> old(m_slots.size() * 2);
    old.swap(m_slots);
    ++m_bits;
    const size_t mask = m_slots.size() - 1;
    for (const Slot &slot : old) {
        if (slot.count == 0)
            continue;
        size_t i = placeOf(slot.key);
        while (m_slots[i].count != 0)
            i = (i + 1) & mask;
        m_slots[i] = slot;
    }
}

std::vector<QLRYwordFrequency::Entry> QLRYwordFrequency::entries() const
{
    struct Word
    {
        const char16_t *units;
        size_t length;
        uint32_t frequency;
    };
    std::vector<char16_t> inlined(size_t(m_used) * InlineUnits);
    std::vector<Word> words;
    words.reserve(size_t(m_used));
    for (const Slot &slot : m_slots) {
        if (slot.count == 0)
            continue;
        const auto [units, length] = unitsOf(slot, inlined.data() + words.size() * InlineUnits);
        words.push_back(Word{units, length, slot.count});
    }
    std::sort(words.begin(), words.end(), [](const Word &a, const Word &b) {
        if (a.frequency != b.frequency)
            return a.frequency > b.frequency;
        return std::lexicographical_compare(a.units, a.units + a.length, b.units, b.units + b.length);
    });
    std::vector<Entry> out;
    out.reserve(words.size());
    for (const Word &w : words)
        out.push_back(Entry{QString(reinterpret_cast<const QChar *>(w.units), qsizetype(w.length)), w.frequency});
    return out;
}

TextRange QLRYwordFrequency::findWord(QStringView text, const QString &word, int from)
{
    const QString folded = foldedWord(word);
    TextRange first{TextRange::NotFound, 0};
    std::vector<char16_t> buffer;
    std::vector<TextRange> words;
    qlry::appendWordRanges(text, words);
    for (const TextRange &r : words) {
        if (r.length != folded.size())
            continue;
        buffer.resize(size_t(r.length));
        fold(text.mid(r.location, r.length), buffer.data());
        if (!sameUnits(buffer.data(), reinterpret_cast<const char16_t *>(folded.utf16()), buffer.size()))
            continue;
        if (first.isNotFound())
            first = r;
        if (r.location >= from)
            return r;
    }
    return first;
}
