#pragma once

#include "platform/richtext/attributes.h"

namespace qlry {
class TextStorage;
}

namespace QLRYtypingAttributes {

// What typing into an empty chapter starts with: the editor's default font and paragraph
// style (else a 28 pt first-line indent and 12 pt paragraph spacing).
qlry::Attributes editorDefaults();

// Gives every run of the text the typing attributes beneath its own, in one editing pass: the
// first text of an empty chapter takes the defaults, while what it brought along itself (a
// pasted font, say) stays.
void applyBeneathRuns(qlry::TextStorage &text, const qlry::Attributes &typing);

} // namespace QLRYtypingAttributes
