#pragma once

#include "platform/paragraphstyle.h"
#include "platform/richtext/attributes.h"

#include <QFont>
#include <QTextBlockFormat>
#include <QTextCharFormat>

namespace qlry::textformat {

// How a view's QTextDocument shows attributes. Lengths in the attributes are points; Qt lays
// out in pixels of the paint device, so every length is multiplied by pixelsPerPoint.
inline constexpr double ScreenPixelsPerPoint = 96.0 / 72.0;

// Extra properties of a shown character or block.
enum Property : int {
    LinkValueProperty = QTextFormat::UserProperty + 0x5180, // the link attribute's Value
    ParagraphStyleProperty,                                 // the exact ParagraphStyle (as a Value)
};

// A font named as the archive names it ("Helvetica-BoldOblique"): family, weight and slant.
QFont qfontForFont(const Font &font);
// The archive's name for a font chosen in Qt: the family, and "-Bold", "-Italic" or
// "-BoldItalic" (a family with a dash of its own gets "-Regular"), so qfontForFont reads it back.
Font fontForQFont(const QFont &font);

// The character format for a run. An attachment is not handled here (see TextStorageMirror).
QTextCharFormat charFormat(const Attributes &attributes, double pixelsPerPoint = ScreenPixelsPerPoint);

QTextBlockFormat blockFormat(const ParagraphStyle &style, double pixelsPerPoint = ScreenPixelsPerPoint);

// The link href a view shows for a link value: the URL or string; objects get an opaque
// "x-qlry-object:" href, their value is in LinkValueProperty.
QString linkHref(const Value &link);

} // namespace qlry::textformat
