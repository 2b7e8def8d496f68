#pragma once

#include "platform/manuscript/manuscript.h"

#include <QByteArray>

namespace qlry {

// A CommonMark text of a manuscript, in UTF-8: the title as the first heading, the author
// below it, each chapter under a second-level heading, paragraphs separated by blank lines,
// line breaks within a paragraph kept as hard breaks, bold as strong and italic as emphasis,
// web and mail links, and the characters Markdown would read as syntax escaped. Notes become
// footnotes ("[^1]" after the passage, "[^1]: …" after the chapter), the form the common
// Markdown readers take. Pictures, underline and colours have no Markdown form and are left
// out; so is the indentation of a paragraph's first line.
QByteArray markdownData(const Manuscript &manuscript);

} // namespace qlry
