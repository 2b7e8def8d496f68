#pragma once

#include "platform/richtext/attributedstring.h"

#include <QDateTime>
#include <QString>
#include <QVector>

namespace qlry {

// A note on a passage of a chapter. Its reference stands right after the passage, before the
// character at `position`; notes are numbered through the whole book, in text order.
struct ManuscriptNote
{
    int position = 0;
    AttributedString text;
};

struct ManuscriptChapter
{
    QString title;
    AttributedString text; // paragraphs end with a line break; a form feed breaks the page
    QVector<ManuscriptNote> notes; // in text order
};

// The words a book's writers add themselves; the model layer gives them translated.
struct ManuscriptLabels
{
    QString contents = QStringLiteral("Contents");
    QString notes = QStringLiteral("Notes");
    QString titlePage = QStringLiteral("Title Page");
};

// A book ready to be written in one of the manuscript formats: a title page from the title
// and author (unless left out), then each chapter on a new page, headed by its title.
struct Manuscript
{
    QString title;
    QString author; // may be empty
    QString language = QStringLiteral("en"); // a BCP 47 tag
    QString identifier; // a URN, "urn:uuid:…"
    QDateTime modified;
    QVector<ManuscriptChapter> chapters;
    ManuscriptLabels labels;
    // Without one, the title and author are only the book's metadata (an EPUB without chapters
    // keeps it: a book needs a page).
    bool titlePage = true;

    // The chapter's title, or its number when it has none (headings and tables of contents
    // need a text).
    QString chapterTitle(qsizetype index) const;
    // The number of the first note of a chapter.
    int firstNoteNumber(qsizetype chapterIndex) const;
};

} // namespace qlry
