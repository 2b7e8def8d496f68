#include "model/textutilities/qlrywordfrequency.h"

#include "platform/text/wordboundaries.h"

#include <algorithm>
#include <cstring>

using qlry::TextRange;

namespace {

// Appends the word in lower case, one code point for one (the simple case mapping, the same
// for every word), with typographic apostrophes straight, and answers its hash.
uint32_t appendFolded(QStringView word, std::vector<char16_t> &out)
{
    uint32_t hash = 2166136261u;
    const char16_t *units = word.utf16();
    const qsizetype n = word.size();
    for (qsizetype i = 0; i < n; ++i) {
        char16_t u = units[i];
        if (u < 0x80) {
            if (u >= u'A' && u <= u'Z')
                u = char16_t(u + (u'a' - u'A'));
        } else if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(units[i + 1])) {
            const char32_t lower = QChar::toLower(QChar::surrogateToUcs4(u, units[i + 1]));
            const char16_t high = QChar::highSurrogate(lower);
            out.push_back(high);
            hash = (hash ^ high) * 16777619u;
            u = QChar::lowSurrogate(lower);
            ++i;
        } else if (u == 0x2019 || u == 0x02BC) {
            u = u'\'';
        } else {
            u = char16_t(QChar::toLower(char32_t(u)));
        }
        out.push_back(u);
        hash = (hash ^ u) * 16777619u;
    }
    return hash;
}

} // namespace

QLRYwordFrequency::QLRYwordFrequency() : m_slots(1024) {}

QString QLRYwordFrequency::foldedWord(QStringView word)
{
    std::vector<char16_t> folded;
    appendFolded(word, folded);
    return QString(reinterpret_cast<const QChar *>(folded.data()), qsizetype(folded.size()));
}

void QLRYwordFrequency::addText(QStringView text)
{
    qlry::enumerateWords(text, [this, text](int start, int end) { addWord(text.mid(start, end - start)); });
}

void QLRYwordFrequency::addWord(QStringView word)
{
    m_folded.clear();
    const uint32_t hash = appendFolded(word, m_folded);
    const size_t length = m_folded.size();
    const size_t mask = m_slots.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        Slot &slot = m_slots[i];
        if (slot.count == 0) {
            slot = Slot{hash, uint32_t(m_characters.size()), uint32_t(length), 1};
            m_characters.insert(m_characters.end(), m_folded.begin(), m_folded.end());
            ++m_total;
            if (size_t(++m_used) * 2 > m_slots.size())
                grow();
            return;
        }
        if (slot.hash == hash && slot.length == length
            && std::memcmp(m_characters.data() + slot.offset, m_folded.data(), length * sizeof(char16_t)) == 0) {
            ++slot.count;
            ++m_total;
            return;
        }
    }
}

void QLRYwordFrequency::grow()
{
    std::vector<Slot> old(m_slots.size() * 2);
    old.swap(m_slots);
    const size_t mask = m_slots.size() - 1;
    for (const Slot &slot : old) {
        if (slot.count == 0)
            continue;
        size_t i = slot.hash & mask;
        while (m_slots[i].count != 0)
            i = (i + 1) & mask;
        m_slots[i] = slot;
    }
}

std::vector<QLRYwordFrequency::Entry> QLRYwordFrequency::entries() const
{
    std::vector<Entry> out;
    out.reserve(size_t(m_used));
    for (const Slot &slot : m_slots)
        if (slot.count != 0)
            out.push_back(Entry{QString(reinterpret_cast<const QChar *>(m_characters.data() + slot.offset),
                                        qsizetype(slot.length)),
                                slot.count});
    std::sort(out.begin(), out.end(), [](const Entry &a, const Entry &b) {
        return a.frequency != b.frequency ? a.frequency > b.frequency : a.word < b.word;
    });
    return out;
}

TextRange QLRYwordFrequency::findWord(QStringView text, const QString &word, int from)
{
    const QString folded = foldedWord(word);
    TextRange first{TextRange::NotFound, 0};
    TextRange after{TextRange::NotFound, 0};
    std::vector<char16_t> buffer;
    qlry::enumerateWords(text, [&](int start, int end) {
        if (!after.isNotFound())
            return;
        buffer.clear();
        appendFolded(text.mid(start, end - start), buffer);
        if (qsizetype(buffer.size()) != folded.size()
            || std::memcmp(buffer.data(), folded.utf16(), buffer.size() * sizeof(char16_t)) != 0)
            return;
        if (first.isNotFound())
            first = TextRange{start, end - start};
        if (start >= from)
            after = TextRange{start, end - start};
    });
    return after.isNotFound() ? first : after;
}
