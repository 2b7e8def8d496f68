#pragma once

#include "platform/manuscript/manuscript.h"
#include "platform/result.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QLRYchapter;

// The formats a whole manuscript is exported in.
enum class ManuscriptFormat { Epub, OpenDocument, Markdown, Rtf, Word, PlainText };

// Export of a manuscript: chapters in a given order as one book, with a title page from the
// project's name and the author name, each chapter on a new page under its name, and
// annotations left out or written as notes. Free of widgets, so that quillory-cli and the
// windows share it; the document layer gives the project's chapters and name
// (QLRYmanuscriptSource, src/document).
namespace ManuscriptExport {

// What goes into the book.
struct Source
{
    QString title; // the project's name
    QString author; // the defaults' "authorName"
    QList<std::shared_ptr<QLRYchapter>> chapters; // in the book's order
};

struct Options
{
    // Annotations as notes (EPUB endnotes, OpenDocument footnotes, Markdown footnotes,
    // numbered notes at the end of the chapter in RTF, Word and plain text); otherwise the
    // annotated text stays and the annotations are left out.
    bool annotationsAsNotes = false;
    // A first page of the title and the author.
    bool titlePage = true;
    QString language; // BCP 47; empty: the system's
    QString identifier; // empty: made from the title and author, the same for every export
    QDateTime modified; // invalid: the time of the export
};

// The format titles the export window offers, in this order, and the extensions written.
QList<ManuscriptFormat> formats();
QString titleForFormat(ManuscriptFormat format);
std::optional<ManuscriptFormat> formatForTitle(const QString &title);
// "epub", "odt", "md", "rtf", "docx", "txt".
QString extensionForFormat(ManuscriptFormat format);
std::optional<ManuscriptFormat> formatForExtension(const QString &extension);
// The path with its extension replaced by (or, without one, given) the format's.
QString exportPath(const QString &path, ManuscriptFormat format);

// The defaults' "authorName".
QString authorName();

// The book: chapters without text are left out (as in chapter export); a chapter without a
// name is "Chapter <n>". Annotated passages lose their annotation link, and with
// annotationsAsNotes each passage gets a note of the annotation's name and notes.
qlry::Manuscript manuscript(const Source &source, const Options &options = {});

qlry::Result<QByteArray> manuscriptData(const qlry::Manuscript &manuscript, ManuscriptFormat format);

// The one call the export window and quillory-cli make: builds the book and writes it to the
// path atomically. On failure a file already at the path is left as it was and the error
// (domain "Quillory export") names the file and the reason.
qlry::Result<void> writeManuscript(const Source &source, ManuscriptFormat format, const QString &path,
                                   const Options &options = {});

} // namespace ManuscriptExport
