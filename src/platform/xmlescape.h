#pragma once

#include <QString>
#include <QStringView>

namespace qlry {

// Text and attribute values for XML: the five specials escaped, characters XML cannot hold
// (controls other than tab, line feed and carriage return, unpaired surrogates, U+FFFE and
// U+FFFF) left out.
void appendXmlEscaped(QString &out, QStringView text);
QString xmlEscaped(QStringView text);

} // namespace qlry
