#pragma once

#include "platform/manuscript/manuscript.h"

namespace qlry {

// How a note's number shows after its passage in a flat text.
enum class NoteMarks {
    Superscript, // "1", raised, for the rich-text formats
    Bracketed, // "[1]", for plain text
};

// The book as one text, for the formats without chapters of their own (RTF, Word, plain
// text): the title page (the title, then the author, centred), and each chapter after a page
// break (a form feed), headed by its title in the body font, bold and larger. Notes are
// numbered after their passages and listed under a "Notes" heading at the end of their
// chapter.
AttributedString manuscriptText(const Manuscript &manuscript, NoteMarks marks);

} // namespace qlry
