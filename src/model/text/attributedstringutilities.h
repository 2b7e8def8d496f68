#pragma once

#include "platform/richtext/attributedstring.h"

#include <QString>

// Word counting and attribute tests on plain attributed strings (a pasted text, an export),
// by the same rule as the chapter storage.
namespace AttributedStringUtilities {

// The words of the whole string.
quint32 QLRYwordCount(const qlry::AttributedString &text);
// True when at least one character of the range carries the attribute; false for an empty or
// not-found range.
bool attributeExistsInRange(const qlry::AttributedString &text, const QString &name, qlry::TextRange range);

} // namespace AttributedStringUtilities
