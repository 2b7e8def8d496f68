/*
 * Assembles chapters into a book with title, author, language, identifier and notes, and encodes
 * it in one of six formats. The book is built first and does not depend on the format. EPUB,
 * OpenDocument and Markdown have writers that take the whole book, while RTF, Word and plain text
 * get it flattened to one attributed string and go through the chapter export's encoder. While the
 * book is built, annotations are taken out of the chapter texts and, if wanted, become notes tied
 * to a position in the text. Saving goes through the chapter export too, so both report write
 * errors alike.
 */
#include "model/export/manuscriptexport.h"

#include "model/export/chapterexport.h"
#include "model/items/notesdata.h"
#include "model/items/qlryannotation.h"
#include "model/items/qlrychapter.h"
#include "model/text/zwwordcountingtextstorage.h"

#include "platform/epub/epubwriter.h"
#include "platform/manuscript/manuscripttext.h"
#include "platform/markdown/markdownwriter.h"
#include "platform/odt/odtwriter.h"
#include "platform/richtext/attributes.h"
#include "platform/userdefaults.h"

#include <QCoreApplication>
#include <QLocale>
#include <QUuid>

namespace ManuscriptExport {

namespace {

// Book identifiers are name-based UUIDs in a namespace of our own.
const QUuid identifierNamespace(QStringLiteral("eeab7980-16ae-4fae-9a18-c8728b393457"));

// Free functions have no class to supply a translation context, so the context is named here; the
// translations must be filed under the same one.
QString tr(const char *text)
{
    return QCoreApplication::translate("Quillory", text);
}

QString systemLanguage()
{
    const QString tag = QLocale::system().bcp47Name();
    // An empty tag or the C locale names no language a book could be marked with, so English
    // stands in.
    return tag.isEmpty() || tag == QLatin1String("C") ? QStringLiteral("en") : tag;
}

// The note of an annotation: its name, then its notes as a paragraph of their own.
qlry::AttributedString noteText(const QLRYannotation &annotation)
{
    qlry::AttributedString text;
    const QString name = annotation.name().isString() ? annotation.name().toString().trimmed() : QString();
    if (!name.isEmpty())
        text.append(name, {});
    if (const std::optional<qlry::AttributedString> notes = QLRYnotesAttributedString(annotation.notes())) {
        if (!notes->string().trimmed().isEmpty()) {
            // The break is added only after a name, so a note without one does not begin with a
            // blank line. Name "Check date" with notes "Which year?" gives two paragraphs; if both
            // are blank the result is empty and the caller makes no note.
            if (!text.isEmpty())
                text.append(QStringLiteral("\n"), {});
            text.append(*notes);
        }
    }
    return text;
}

// Takes the annotations out of a chapter's text: each passage (the runs in a row that carry
// the same annotation) loses its link, and with notes on becomes a note at its end.
void takeAnnotations(qlry::ManuscriptChapter &chapter, bool asNotes)
{
    struct Passage
    {
        qlry::TextRange range;
        std::shared_ptr<QLRYannotation> annotation;
    };
    QVector<Passage> passages;
    // Passages are collected first and changed afterwards, because removing links during the walk
    // would alter the runs being enumerated.
    chapter.text.enumerateRuns([&passages](qlry::TextRange range, const qlry::Attributes &attributes) {
        // A link that is not an annotation, such as a web address, gives null here and so stays in
        // the text.
        auto annotation = attributes.value(qlry::TextAttribute::Link).as<QLRYannotation>();
        if (!annotation)
            return;
        // A change of style inside an annotated passage splits it into several runs. Runs of
        // length 4 at 10 and length 6 at 14 with the same annotation become one passage from 10 to
        // 20, with one note instead of two. If the annotation appears again further on, the ranges
        // do not touch and it becomes a passage of its own.
        if (!passages.isEmpty() && passages.last().annotation == annotation
            && passages.last().range.end() == range.location)
            passages.last().range.length += range.length;
        else
            passages.append(Passage{range, annotation});
    });
    for (const Passage &passage : passages) {
        // Removing an attribute does not move characters, so the ranges of the remaining passages
        // stay valid. The link goes even when notes are off, since it points to an object that
        // means nothing outside the program.
        chapter.text.removeAttribute(qlry::TextAttribute::Link, passage.range);
        if (!asNotes)
            continue;
        qlry::AttributedString text = noteText(*passage.annotation);
        // The note is placed at the index just after the passage's last character, 20 in a passage
        // from 10 to 20.
        if (!text.isEmpty())
            chapter.notes.append(qlry::ManuscriptNote{passage.range.end(), std::move(text)});
    }
}

} // namespace

QList<ManuscriptFormat> formats()
{
    // The lookups by title and by extension search this list, so a format left out of it cannot be
    // found by either.
    return {ManuscriptFormat::Epub, ManuscriptFormat::OpenDocument, ManuscriptFormat::Markdown,
            ManuscriptFormat::Rtf,  ManuscriptFormat::Word,         ManuscriptFormat::PlainText};
}

QString titleForFormat(ManuscriptFormat format)
{
    switch (format) {
    case ManuscriptFormat::Epub: return QStringLiteral("EPUB");
    case ManuscriptFormat::OpenDocument: return QStringLiteral("OpenDocument Text");
    case ManuscriptFormat::Markdown: return QStringLiteral("Markdown");
    // The three formats shared with the chapter export take their titles from there, so the two
    // cannot drift apart.
    case ManuscriptFormat::Rtf: return ChapterExport::RichTextFormatTitle;
    case ManuscriptFormat::Word: return ChapterExport::MicrosoftWordTitle;
    case ManuscriptFormat::PlainText: break;
    }
    return ChapterExport::PlainTextTitle;
}

std::optional<ManuscriptFormat> formatForTitle(const QString &title)
{
    // Differs from the chapter export's lookup: an empty title does not mean RTF but finds
    // nothing, and an unknown title is not logged.
    for (ManuscriptFormat format : formats())
        if (titleForFormat(format) == title)
            return format;
    return std::nullopt;
}

QString extensionForFormat(ManuscriptFormat format)
{
    switch (format) {
    case ManuscriptFormat::Epub: return QStringLiteral("epub");
    case ManuscriptFormat::OpenDocument: return QStringLiteral("odt");
    case ManuscriptFormat::Markdown: return QStringLiteral("md");
    case ManuscriptFormat::Rtf: return ChapterExport::extensionForFormat(ExportFormat::Rtf);
    case ManuscriptFormat::Word: return ChapterExport::extensionForFormat(ExportFormat::Word);
    case ManuscriptFormat::PlainText: break;
    }
    return ChapterExport::extensionForFormat(ExportFormat::PlainText);
}

std::optional<ManuscriptFormat> formatForExtension(const QString &extension)
{
    // The extension is expected without its dot: "EPUB" matches, ".epub" does not.
    for (ManuscriptFormat format : formats())
        if (extensionForFormat(format).compare(extension, Qt::CaseInsensitive) == 0)
            return format;
    return std::nullopt;
}

QString exportPath(const QString &path, ManuscriptFormat format)
{
    if (path.isEmpty())
        return path;
    // Only the last path component has an extension, and a name's leading dot is not one.
    const qsizetype nameStart = path.lastIndexOf(QLatin1Char('/')) + 1;
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // Unlike the chapter export, this replaces the extension for RTF as well. Only the last one
    // goes: "draft.v2.odt" has its last dot at 8, so the stem is "draft.v2" and EPUB gives
    // "draft.v2.epub".
    const QString stem = dot > nameStart ? path.left(dot) : path;
    return stem + QLatin1Char('.') + extensionForFormat(format);
}

QString authorName()
{
    const qlry::Value name =
            qlry::UserDefaultsController::shared()->values()->valueForKey(QStringLiteral("authorName"));
    // A stored value that is not a string counts as no name.
    return name.isString() ? name.toString().trimmed() : QString();
}

qlry::Manuscript manuscript(const Source &source, const Options &options)
{
    qlry::Manuscript book;
    // Besides trimming the ends, this turns line breaks and runs of spaces inside the title into
    // single spaces. The identifier below relies on that.
    book.title = source.title.simplified();
    if (book.title.isEmpty())
        book.title = tr("Untitled");
    book.author = source.author.simplified();
    book.titlePage = options.titlePage;
    book.language = options.language.isEmpty() ? systemLanguage() : options.language;
    book.identifier = options.identifier;
    // A version 5 UUID is computed from its input, so exporting the same title and author again
    // gives the same identifier, and changing either gives another. Neither part can contain a
    // line break after simplifying, so the one between them keeps different pairs from running
    // together into the same input.
    if (book.identifier.isEmpty())
        book.identifier = QStringLiteral("urn:uuid:")
                + QUuid::createUuidV5(identifierNamespace, book.title + QLatin1Char('\n') + book.author)
                          .toString(QUuid::WithoutBraces);
    // Passing a valid time keeps the current clock out of the book, so repeated exports can carry
    // the same date.
    book.modified = options.modified.isValid() ? options.modified : QDateTime::currentDateTimeUtc();
    book.labels.contents = tr("Contents");
    book.labels.notes = tr("Notes");
    book.labels.titlePage = tr("Title Page");

    for (const auto &chapter : source.chapters) {
        if (!chapter)
            continue;
        qlry::ManuscriptChapter entry;
        entry.text = chapter->text()->attributedString();
        if (entry.text.isEmpty())
            continue;
        entry.title = chapter->name().isString() ? chapter->name().toString().simplified() : QString();
        // The number counts the chapters already in the book, titled ones included, but not those
        // skipped as empty. An unnamed chapter that follows two accepted ones becomes "Chapter 3".
        if (entry.title.isEmpty())
            entry.title = tr("Chapter %1").arg(book.chapters.size() + 1);
        // Has to run before the entry is moved into the book, as it changes both the entry's text
        // and its notes.
        takeAnnotations(entry, options.annotationsAsNotes);
        book.chapters.append(std::move(entry));
    }
    return book;
}

qlry::Result<QByteArray> manuscriptData(const qlry::Manuscript &manuscript, ManuscriptFormat format)
{
    const auto exported = [](const qlry::AttributedString &text, ExportFormat flat) {
        return ChapterExport::exportData(text, flat);
    };
    switch (format) {
    case ManuscriptFormat::Epub: return qlry::epubData(manuscript);
    case ManuscriptFormat::OpenDocument: return qlry::odtData(manuscript);
    case ManuscriptFormat::Markdown: return qlry::markdownData(manuscript);
    case ManuscriptFormat::Rtf:
        // Rich text can show note marks as superscript. Plain text has no such attribute, so its
        // marks are set in brackets below.
        return exported(qlry::manuscriptText(manuscript, qlry::NoteMarks::Superscript), ExportFormat::Rtf);
    case ManuscriptFormat::Word:
        return exported(qlry::manuscriptText(manuscript, qlry::NoteMarks::Superscript), ExportFormat::Word);
    case ManuscriptFormat::PlainText: break;
    }
    return exported(qlry::manuscriptText(manuscript, qlry::NoteMarks::Bracketed), ExportFormat::PlainText);
}

qlry::Result<void> writeManuscript(const Source &source, ManuscriptFormat format, const QString &path,
                                   const Options &options)
{
    // The encoding result goes straight to writeData, so a book that cannot be encoded leaves the
    // file at the path untouched and returns an error naming it.
    return ChapterExport::writeData(manuscriptData(manuscript(source, options), format), path);
}

} // namespace ManuscriptExport
