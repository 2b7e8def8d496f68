#pragma once

#include <QString>

namespace qlry {

// Fonts are named by PostScript names in which the style is part of the name
// ("Helvetica-BoldOblique", "Times-Roman"). These helpers read and change that style part.
namespace PostScriptFontName {

struct Traits {
    QString family; // the name before the style suffix: "Times" for "Times-Bold"
    bool bold = false;
    bool italic = false;
};

Traits traits(const QString &name);

// The name of the same family with the given weight and slant; the name itself when it
// already has them. Helvetica and Courier slant as "Oblique", Times' regular face is "Roman".
QString withTraits(const QString &name, bool bold, bool italic);

// A family name as word processors list fonts: "TimesNewRomanPSMT" → "Times New Roman",
// "ComicSansMS-Bold" → "Comic Sans MS".
QString familyName(const QString &name);

} // namespace PostScriptFontName
} // namespace qlry
