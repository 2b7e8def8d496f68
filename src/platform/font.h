#pragma once

#include <QString>

namespace qlry {

// A font as the text system and archives name it: a PostScript-style name and a point size.
// Bold and italic are carried by the name ("Helvetica-BoldOblique"), as the archive form does.
struct Font
{
    QString name;
    double pointSize = 12.0;

    bool isValid() const { return !name.isEmpty(); }
    bool operator==(const Font &other) const
    {
        return name == other.name && qFuzzyCompare(pointSize + 1.0, other.pointSize + 1.0);
    }
    bool operator!=(const Font &other) const { return !(*this == other); }
};

} // namespace qlry
