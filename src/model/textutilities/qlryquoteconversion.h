#pragma once

#include "platform/richtext/textrange.h"

#include <QString>

#include <memory>

namespace qlry {
class TextStorage;
class UndoManager;
} // namespace qlry

// Converting the quotes of a range of a text: straight quotes to typographic ones by the rule
// quotes follow when typed, and typographic ones back to straight. Each conversion changes
// only the quote characters, keeps every attribute and is one undo step that gives back
// exactly the text before it.
namespace QLRYquoteConversion {

inline constexpr char16_t SingleOpen = 0x2018;
inline constexpr char16_t SingleClose = 0x2019;
inline constexpr char16_t DoubleOpen = 0x201C;
inline constexpr char16_t DoubleClose = 0x201D;

// The undo action names ("Undo Convert to Smart Quotes").
QString smartQuotesActionName();
QString straightQuotesActionName();

// The text with each straight quote turned into an opening or closing one. A quote closes
// when the character before it is there and is not white space or a line break, except a
// single quote after a double opening quote and a double quote after a single opening one,
// which open. The character before the first one is previous (a null QChar for none); later
// ones see the characters before them as converted, so nested quotes open.
QString smartQuotes(const QString &text, QChar previous);
// The text with the four typographic quotes made straight.
QString straightQuotes(const QString &text);

// The conversions on a range of a storage. Answer whether anything changed; nothing is
// registered for undo when nothing did.
bool convertRangeToSmartQuotes(const std::shared_ptr<qlry::TextStorage> &storage, qlry::TextRange range,
                               qlry::UndoManager *undo);
bool convertRangeToStraightQuotes(const std::shared_ptr<qlry::TextStorage> &storage, qlry::TextRange range,
                                  qlry::UndoManager *undo);

} // namespace QLRYquoteConversion
