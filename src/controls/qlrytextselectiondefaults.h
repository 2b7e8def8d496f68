#pragma once

#include "platform/richtext/textrange.h"

#include <QString>

#include <optional>

class QTextEdit;

// A text view's selection kept in the user defaults, in the text form of a range
// ("{location, length}") that the lists and the editors share.
namespace QLRYtextSelectionDefaults {

QString stringFromRange(qlry::TextRange range);
// Nothing for a text that is not a range, or whose numbers do not fit.
std::optional<qlry::TextRange> rangeFromString(const QString &text);

// Stores the view's selection under the key.
void storeSelection(const QTextEdit &view, const QString &key);
// Selects the range stored under the key and scrolls it into view, when it lies within the
// first textLength characters (a range of an older version of the text is ignored). Answers
// whether it did.
bool restoreSelection(QTextEdit &view, const QString &key, int textLength);

} // namespace QLRYtextSelectionDefaults
