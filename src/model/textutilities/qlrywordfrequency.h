#pragma once

#include "platform/richtext/textrange.h"

#include <QString>
#include <QStringView>

#include <cstdint>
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
    struct Slot
    {
        uint32_t hash = 0;
        uint32_t offset = 0;
        uint32_t length = 0;
        uint32_t count = 0; // 0: empty
    };

    void addWord(QStringView word);
    void grow();

    std::vector<Slot> m_slots;
    std::vector<char16_t> m_characters; // the words, one after the other
    std::vector<char16_t> m_folded;     // the word being counted
    int m_used = 0;
    quint64 m_total = 0;
};
