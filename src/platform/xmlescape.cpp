/*
 * Escapes text for XML content or quoted attributes and builds whole elements, appending to the
 * caller's string and silently dropping characters XML 1.0 forbids.
 */
#include "platform/xmlescape.h"

namespace qlry {

void appendXmlEscaped(QString &out, QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const char16_t u = c.unicode();
        if (c.isHighSurrogate()) {
            // A complete pair is copied and both halves consumed; a lone high surrogate is
            // dropped, and the next character is still examined.
            if (i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
                out += c;
                out += text[++i];
            }
            continue;
        }
        if (c.isLowSurrogate() || u == 0xFFFE || u == 0xFFFF || (u < 0x20 && u != '\t' && u != '\n' && u != '\r'))
            continue;
        switch (u) {
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '&': out += QLatin1String("&amp;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        case '\'': out += QLatin1String("&apos;"); break;
        default: out += c; break;
        }
    }
}

QString xmlEscaped(QStringView text)
{
    QString s;
    appendXmlEscaped(s, text);
    return s;
}

void appendXmlElement(QString &out, QLatin1String startTag, QStringView text)
{
    out += startTag;
    appendXmlEscaped(out, text);
    // The closing name is cut from the start tag, ending at a space or '>': <a href="x"> gives
    // </a>. The start tag itself is written unescaped.
    const qsizetype nameStart = startTag.indexOf(QLatin1Char('<')) + 1;
    qsizetype nameEnd = nameStart;
    while (nameEnd < startTag.size() && startTag[nameEnd] != QLatin1Char(' ') && startTag[nameEnd] != QLatin1Char('>'))
        ++nameEnd;
    out += QLatin1String("</") + startTag.mid(nameStart, nameEnd - nameStart) + QLatin1Char('>');
}

} // namespace qlry
