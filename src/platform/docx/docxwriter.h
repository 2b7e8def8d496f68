#pragma once

#include "platform/result.h"
#include "platform/richtext/attributedstring.h"

#include <QByteArray>
#include <QString>

namespace qlry {

// Word documents (WordprocessingML in a zip): the characters with their fonts, sizes, weight,
// slant, underline, strikethrough, colours, background, paragraph indents, spacing,
// alignment and tab stops. A form feed becomes a page break, a tab a tab, "\n" a new
// paragraph; URL links become hyperlinks. Attachments are left out.
Result<QByteArray> docxData(const AttributedString &text);

// Writes the document atomically: on failure an existing file at the path is left as it was.
Result<void> writeDocx(const AttributedString &text, const QString &path);

} // namespace qlry
