/*
 * Splits a font name at its last dash into a family and a style, and rebuilds names from the two.
 * traits() does the split that the others rely on: withTraits() compares its flags with the wanted
 * ones before making a new style, and familyName() takes only the family and spaces it out for
 * display.
 */
#include "platform/rtf/postscriptfontname.h"

namespace qlry::PostScriptFontName {

namespace {

bool slantsOblique(const QString &family, const QString &style)
{
    return style.contains(QLatin1String("Oblique")) || family == QLatin1String("Helvetica")
            || family == QLatin1String("Courier");
}

} // namespace

Traits traits(const QString &name)
{
    Traits t;
    const qsizetype dash = name.lastIndexOf(QLatin1Char('-'));
    // A dash at position 0 does not count: such a name is all family, with no style.
    const QString style = dash > 0 ? name.mid(dash + 1) : QString();
    t.family = dash > 0 ? name.left(dash) : name;
    t.bold = style.contains(QLatin1String("Bold"), Qt::CaseInsensitive);
    t.italic = style.contains(QLatin1String("Italic"), Qt::CaseInsensitive)
            || style.contains(QLatin1String("Oblique"), Qt::CaseInsensitive);
    return t;
}

QString withTraits(const QString &name, bool bold, bool italic)
{
    const Traits t = traits(name);
    // Returning early keeps other style words: "Foo-Light" stays as it is when neither trait is
    // wanted, but asking for bold gives "Foo-Bold", and dropping bold again gives plain "Foo".
    if (t.bold == bold && t.italic == italic)
        return name;
    // PostScript names have no spaces; a family name from a foreign font table may.
    QString family = t.family;
    family.remove(QLatin1Char(' '));
    const qsizetype dash = name.lastIndexOf(QLatin1Char('-'));
    const QString oldStyle = dash > 0 ? name.mid(dash + 1) : QString();

    QString style;
    if (bold)
        style += QLatin1String("Bold");
    if (italic)
        style += slantsOblique(family, oldStyle) ? QLatin1String("Oblique") : QLatin1String("Italic");
    if (style.isEmpty())
        return family == QLatin1String("Times") ? QStringLiteral("Times-Roman") : family;
    return family + QLatin1Char('-') + style;
}

QString familyName(const QString &name)
{
    QString family = traits(name).family;
    if (family.startsWith(QLatin1Char('.'))) // the system font's private name
        return QStringLiteral("Helvetica");
    if (family.contains(QLatin1Char(' ')))
        return family;
    // Longest suffix first: were "MT" tried before "PSMT", "TimesNewRomanPSMT" would keep its
    // "PS". Only one suffix comes off, and the size test keeps the family from ending up empty.
    for (const char *suffix : {"PSMT", "MT", "PS"}) {
        const QLatin1String s(suffix);
        if (family.size() > s.size() && family.endsWith(s)) {
            family.chop(s.size());
            break;
        }
    }
    // Split the camel-cased words: "ComicSansMS" → "Comic Sans MS", "PTSerif" → "PT Serif".
    QString out;
    out.reserve(family.size() + 4);
    for (qsizetype i = 0; i < family.size(); ++i) {
        const QChar c = family.at(i);
        if (i > 0 && c.isUpper()) {
            const QChar prev = family.at(i - 1);
            const bool nextLower = i + 1 < family.size() && family.at(i + 1).isLower();
            if (prev.isLower() || prev.isDigit() || (prev.isUpper() && nextLower))
                out += QLatin1Char(' ');
        }
        out += c;
    }
    return out;
}

} // namespace qlry::PostScriptFontName
