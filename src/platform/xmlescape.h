#pragma once

#include <QString>
#include <QStringView>

namespace qlry {

// Text and attribute values for XML: the five specials escaped, characters XML cannot hold
// (controls other than tab, line feed and carriage return, unpaired surrogates, U+FFFE and
// U+FFFF) left out.
void appendXmlEscaped(QString &out, QStringView text);
QString xmlEscaped(QStringView text);
// An element of escaped text: the start tag as given ("<p class=\"author\">", white space
// before it allowed), the end tag made from its name.
void appendXmlElement(QString &out, QLatin1String startTag, QStringView text);

} // namespace qlry
