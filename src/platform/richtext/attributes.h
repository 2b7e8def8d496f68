#pragma once

#include "platform/object.h"

#include <QMap>
#include <QString>

namespace qlry {

// An attribute run's dictionary: attribute name to value.
using Attributes = QMap<QString, Value>;

// Attribute names as they are stored in project files and archives.
namespace TextAttribute {
inline const QString Font = QStringLiteral("NSFont");
inline const QString ForegroundColor = QStringLiteral("NSColor");
inline const QString BackgroundColor = QStringLiteral("NSBackgroundColor");
inline const QString Underline = QStringLiteral("NSUnderline");          // integer style, 0 none, 1 single
inline const QString Strikethrough = QStringLiteral("NSStrikethrough");  // integer style
inline const QString ParagraphStyle = QStringLiteral("NSParagraphStyle");
inline const QString Link = QStringLiteral("NSLink");                    // any value: URL, string, item
inline const QString Attachment = QStringLiteral("NSAttachment");        // a TextAttachment object
inline const QString Superscript = QStringLiteral("NSSuperScript");
inline const QString Kern = QStringLiteral("NSKern");
inline const QString BaselineOffset = QStringLiteral("NSBaselineOffset");
inline const QString Obliqueness = QStringLiteral("NSObliqueness");
inline const QString Expansion = QStringLiteral("NSExpansion");
} // namespace TextAttribute

// U+FFFC: the character that stands for an attachment in the text.
inline constexpr char16_t AttachmentCharacter = 0xFFFC;

// Two attribute dictionaries are the same run when every entry is equal (objects by isEqual).
bool attributesEqual(const Attributes &a, const Attributes &b);

} // namespace qlry
