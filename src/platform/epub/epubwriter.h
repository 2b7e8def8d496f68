#pragma once

#include "platform/manuscript/manuscript.h"
#include "platform/result.h"

#include <QByteArray>

namespace qlry {

// An EPUB 3 book of a manuscript: the "mimetype" entry first and stored, the container, a
// package document with title, author, language, identifier and modification date, a
// navigation document with one entry per chapter, a title page, one XHTML file per chapter
// with the text's bold, italic, underline, strikethrough, alignment, indents, spacing,
// colours and sizes as CSS classes, the pictures of its attachments, web and mail links, and
// its notes as endnotes at the end of the chapter.
Result<QByteArray> epubData(const Manuscript &manuscript);

} // namespace qlry
