#pragma once

#include "platform/manuscript/manuscript.h"
#include "platform/result.h"

#include <QByteArray>

namespace qlry {

// An OpenDocument text of a manuscript: the "mimetype" entry first and stored, the manifest,
// meta data (title, author, language, date), styles for the default paragraph, the title
// page, the chapter headings (a page break before each) and notes, and the content: the
// text's fonts, sizes, bold, italic, underline, strikethrough, colours, alignment, indents
// and spacing as automatic styles, pictures of attachments, web and mail links, and the
// notes as footnotes.
Result<QByteArray> odtData(const Manuscript &manuscript);

} // namespace qlry
