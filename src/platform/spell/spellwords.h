#pragma once

#include <QString>
#include <QStringView>

namespace qlry::spell {

// The words of a text worth checking: runs of letters and marks, joined by an apostrophe
// between letters ("didn't", "O'Brien"); hyphens, dashes and other punctuation separate them.
// Runs holding a digit ("3rd", "A4"), runs longer than MaxWordLength and everything in a
// stretch without white space that looks like an address (holding "@" or "://", or starting
// with "www.") are left out. Calls f(start, length) in text order, in UTF-16 code units.
constexpr int MaxWordLength = 64;

template<typename F>
void forEachWord(QStringView text, F f);

bool isWordCharacter(QChar c);
inline bool isApostrophe(QChar c)
{
    return c == u'\'' || c == QChar(0x2019);
}

// The form a word is looked up in: typographic apostrophes as straight ones.
QString lookupForm(QStringView word);
// The word without a trailing possessive "'s" (either apostrophe), else the word itself.
QStringView withoutPossessive(QStringView word);

template<typename F>
void forEachWord(QStringView text, F f)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        while (i < n && text[i].isSpace())
            ++i;
        const qsizetype chunkStart = i;
        while (i < n && !text[i].isSpace())
            ++i;
        const QStringView chunk = text.mid(chunkStart, i - chunkStart);
        if (chunk.isEmpty())
            continue;
        if (chunk.contains(u'@') || chunk.contains(u"://")
            || chunk.startsWith(u"www.", Qt::CaseInsensitive))
            continue;
        const qsizetype m = chunk.size();
        qsizetype j = 0;
        while (j < m) {
            while (j < m && !isWordCharacter(chunk[j]))
                ++j;
            const qsizetype start = j;
            bool digit = false;
            while (j < m) {
                const QChar c = chunk[j];
                if (isWordCharacter(c)) {
                    digit = digit || c.isDigit();
                    ++j;
                } else if (isApostrophe(c) && j > start && j + 1 < m && isWordCharacter(chunk[j + 1])
                           && !chunk[j + 1].isDigit()) {
                    ++j;
                } else {
                    break;
                }
            }
            const qsizetype length = j - start;
            if (length > 0 && !digit && length <= MaxWordLength)
                f(int(chunkStart + start), int(length));
        }
    }
}

} // namespace qlry::spell

#include <QSet>
#include <QStringList>

namespace qlry::spell {

// The words of names, lower-cased in their lookup form: what a project's own names add to
// the accepted words.
QSet<QString> wordsOfNames(const QStringList &names);

} // namespace qlry::spell
