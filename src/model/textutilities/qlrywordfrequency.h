#pragma once

#include "platform/richtext/textrange.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <utility>
#include <vector>

// How often each word occurs in one or more texts, by the word rule of every word count (a
// word is what the chapter's running count counts, so the frequencies add up to the word
// count). Words are counted in lower case, with typographic apostrophes as straight ones:
// "The the THE." is "the" three times, "don’t" and "Don't" are "don't". Punctuation around a
// word is not part of it; an apostrophe or a full stop inside one is ("don't", "u.s.a").
class QLRYwordFrequency
{
public:
    struct Entry
    {
        QString word;
        quint32 frequency = 0;
        bool operator==(const Entry &) const = default;
    };

    QLRYwordFrequency();

    // Adds the words of a text to the counts.
    void addText(QStringView text);
    // Adds the words of all the texts; long ones are counted on the thread pool.
    void addTexts(const QList<QStringView> &texts);
    // Adds another table's counts to this one.
    void merge(const QLRYwordFrequency &other);

    // Most frequent first; words of the same frequency in the order of their characters.
    std::vector<Entry> entries() const;
    int distinctWordCount() const { return m_used; }
    quint64 totalWordCount() const { return m_total; }

    // A word as it is counted: each character in lower case, apostrophes straight.
    static QString foldedWord(QStringView word);
    // The first occurrence of the word (in any case) that begins at or after from, else the
    // first one before it; NotFound when the text does not hold the word.
    static qlry::TextRange findWord(QStringView text, const QString &word, int from);

private:
    // A word of up to eight units is its own key (the units packed, four to a half); a longer
    // one is keyed by its hash and kept in m_characters (its length in two units, then its
    // units) at ref.
    struct Key
    {
        uint64_t lo = 0;
        uint64_t hi = 0;
        bool operator==(const Key &) const = default;
    };
    struct Slot
    {
        Key key;
        uint32_t count = 0; // 0: empty
        uint32_t ref = 0;
    };

    static Key keyOf(const char16_t *word, size_t length);
    static bool asciiKey(QStringView text, qlry::TextRange word, Key &key);
    size_t placeOf(Key key) const;
    void add(const char16_t *word, size_t length, uint32_t count);
    void addKeyed(Key key, const char16_t *word, size_t length, uint32_t count);
    void insert(Slot &slot, Key key, const char16_t *word, size_t length, uint32_t count);
    std::pair<const char16_t *, size_t> unitsOf(const Slot &slot, char16_t *inlineBuffer) const;
    void grow();

    int m_bits = 10;
    std::vector<Slot> m_slots;
    std::vector<char16_t> m_characters; // the longer words, one after the other
    std::vector<char16_t> m_folded;     // a long word being counted
    std::vector<qlry::TextRange> m_ranges; // the words of the text being counted
    int m_used = 0;
    quint64 m_total = 0;
};
