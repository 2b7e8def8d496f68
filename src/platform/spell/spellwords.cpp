/*
 * Brings words into the one form they are compared in: forEachWord cuts text with isWordCharacter,
 * and wordsOfNames stores each piece through lookupForm, lower-cased.
 */
#include "platform/spell/spellwords.h"

namespace qlry::spell {

bool isWordCharacter(QChar c)
{
    // Surrogates: the letters beyond the basic plane come as pairs.
    return c.isLetterOrNumber() || c.isMark() || c.isSurrogate();
}

QString lookupForm(QStringView word)
{
    QString form = word.toString();
    form.replace(QChar(0x2019), u'\'');
    return form;
}

QStringView withoutPossessive(QStringView word)
{
    // The size check keeps a bare "'s" whole, so stripping never leaves an empty word; "dog's"
    // gives "dog", still a view into the caller's text.
    if (word.size() > 2 && (word.endsWith(u's') || word.endsWith(u'S')) && isApostrophe(word[word.size() - 2]))
        return word.left(word.size() - 2);
    return word;
}

} // namespace qlry::spell

namespace qlry::spell {

QSet<QString> wordsOfNames(const QStringList &names)
{
    QSet<QString> words;
    for (const QString &name : names)
        forEachWord(name, [&](int start, int length) {
            words.insert(lookupForm(QStringView(name).mid(start, length)).toLower());
        });
    return words;
}

} // namespace qlry::spell
