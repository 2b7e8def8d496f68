/*
 * Builds an EPUB 3 archive in memory from a manuscript. One EpubWriter serves one book: book()
 * renders the title page and chapters first, since rendering text is what registers the style
 * classes and pictures that the style sheet and the package document list afterwards. Text runs
 * from chapter() through writeParagraphs() to writeSpans(), which calls back into the overrides
 * here; they append to the shared buffer m_xml. Links hold together because pages, navigation and
 * manifest take file names from chapterFileName() and note numbers count up from the chapter's
 * first number. A failure surfaces when the zip archive is finished and comes back as an error
 * result.
 */
#include "platform/epub/epubwriter.h"

#include "platform/manuscript/manuscriptlayout.h"
#include "platform/richtext/attributes.h"
#include "platform/xmlescape.h"
#include "platform/zip/zipwriter.h"

#include <QUuid>

namespace qlry {

namespace {

using namespace ManuscriptLayout;

// XML allows the declaration only at the very start of a document, so each user of this constant
// puts it before any other output.
const char *const kXmlDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

Error epubError(const QString &why)
{
    return Error{QStringLiteral("Quillory EPUB"), 1, QStringLiteral("The EPUB book could not be written: %1").arg(why)};
}

// Takes the zero-based chapter index and gives a one-based name padded to four digits: index 0
// becomes chapter-0001.xhtml, index 11 chapter-0012.xhtml. Four is a minimum width, so index 9999
// gives chapter-10000.xhtml and names stay unique. The archive entry, the manifest and the
// navigation links all have to use this function to agree.
QString chapterFileName(qsizetype index)
{
    return QStringLiteral("chapter-%1.xhtml").arg(index + 1, 4, 10, QLatin1Char('0'));
}

// HexRgb leaves out the alpha channel, so callers decide beforehand whether a transparent colour
// should be written.
QString cssColor(const QColor &color)
{
    return color.name(QColor::HexRgb);
}

// Inherits SpanWriter privately: only the class's own members can hand the object to writeSpans(),
// so the callbacks cannot be called from outside while m_text is unset.
class EpubWriter : private SpanWriter
{
public:
    // Keeps a reference to the manuscript, which must outlive the writer. A book without chapters
    // gets a title page even if the manuscript asks for none.
    explicit EpubWriter(const Manuscript &manuscript)
        : m_book(manuscript), m_body(bodyFont(manuscript)), m_language(bookLanguage(manuscript)),
          m_hasTitlePage(manuscript.titlePage || manuscript.chapters.isEmpty())
    {
    }

    // Meant to be called once per writer, because style names and pictures accumulate in the
    // members.
    Result<QByteArray> book();

private:
    QString page(const QString &title, const QString &body) const;
    QByteArray titlePage() const;
    // Not const, unlike the other page builders: it fills m_xml and adds to the style and picture
    // collections. It has to run for every chapter before packageDocument() and styleSheet().
    QByteArray chapter(qsizetype index);
    QByteArray navigation() const;
    QByteArray packageDocument() const;
    QByteArray styleSheet() const;

    // Writes the paragraphs of a text into m_xml; the note references of `notes` go in as
    // links to the endnotes, numbered from `firstNote`; `tail` ends the last paragraph.
    void writeParagraphs(const AttributedString &text, const QVector<ManuscriptNote> &notes, int firstNote,
                         const QString &tail = QString());
    QString styleName(const Attributes &attributes) override;
    void openLink(const QString &target) override;
    void closeLink() override;
    void openStyle(const QString &name) override;
    void closeStyle() override;
    void noteReference(qsizetype note) override;
    void characters(const Span &span) override;
    QString paragraphClass(const AttributedString &text, const Paragraph &paragraph);
    QString characterCss(const Attributes &attributes) const;
    // Converts points to a size relative to the body font, so the text scales with the size chosen
    // in the reading system: with a 12-point body, 18 points is a ratio of 1.5. A body size of
    // zero or less falls back to 12, which also avoids dividing by zero.
    QString em(double points) const
    {
        return decimal(points / (m_body.size > 0 ? m_body.size : 12.0)) + QLatin1String("em");
    }

    const Manuscript &m_book;
    const BodyFont m_body;
    const QString m_language;
    const bool m_hasTitlePage; // the spine needs a page
    // Markup of the chapter being written. chapter() empties it before and after use, and the span
    // callbacks append to it.
    QString m_xml;
    // Borrowed pointer, set by writeParagraphs() before writeSpans() runs; characters()
    // dereferences it without a check.
    const AttributedString *m_text = nullptr; // of the paragraph being written
    // Number of the first note of the text being written; noteReference() adds the note's index to
    // it.
    int m_firstNote = 1;
    // Paragraph and character styles are collected separately, with their own name prefixes, and
    // styleSheet() writes them as rules for p and span elements.
    StyleNames m_paragraphStyles{QStringLiteral("p")};
    StyleNames m_characterStyles{QStringLiteral("c")};
    // The paths are relative to the OEBPS folder, where the chapters also lie, so one path serves
    // both the image source and the manifest; book() adds the folder for the archive entry.
    PictureFiles m_pictures{QStringLiteral("images/")};
};

// Wraps finished markup in the page frame shared by title page, chapters and navigation. The title
// is plain text and gets escaped here; the body goes in as it is, so its text must be escaped
// already. Both are appended rather than passed to arg(), so a "%1" in the book's text is never
// taken for a placeholder.
QString EpubWriter::page(const QString &title, const QString &body) const
{
    QString x = QLatin1String(kXmlDeclaration);
    x += QLatin1String("<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" "
                       "xmlns:epub=\"http://www.idpf.org/2007/ops\"");
    x += QStringLiteral(" xml:lang=\"%1\" lang=\"%1\">\n<head>\n<meta charset=\"utf-8\"/>\n<title>").arg(m_language);
    appendXmlEscaped(x, title);
    x += QLatin1String("</title>\n<link rel=\"stylesheet\" type=\"text/css\" href=\"style.css\"/>\n</head>\n<body>\n");
    x += body;
    x += QLatin1String("</body>\n</html>\n");
    return x;
}

QByteArray EpubWriter::titlePage() const
{
    QString body = QLatin1String("<section class=\"titlepage\" epub:type=\"titlepage\">\n");
    // simplified() turns line breaks and runs of spaces into single spaces, so a title typed over
    // several lines becomes one.
    appendXmlElement(body, QLatin1String("<h1 class=\"title\">"), m_book.title.simplified());
    if (!m_book.author.trimmed().isEmpty())
        appendXmlElement(body, QLatin1String("\n<p class=\"author\">"), m_book.author.simplified());
    body += QLatin1String("\n</section>\n");
    return page(m_book.title.simplified(), body).toUtf8();
}

// Writes the chapter text, then its notes as an ordered list. Note numbers continue from
// firstNoteNumber(): if that is 4, the list starts at 4 and its items get the ids note-4, note-5
// and so on, the same numbers noteReference() computes for the links in the text.
QByteArray EpubWriter::chapter(qsizetype index)
{
    const ManuscriptChapter &chapter = m_book.chapters.at(index);
    const QString title = m_book.chapterTitle(index);
    const int firstNote = m_book.firstNoteNumber(index);
    m_xml.clear();
    // Room for the text plus a quarter for markup and 1024 characters for the frame: 40,000
    // characters reserve 51,024. It is only an estimate; the string grows if needed.
    m_xml.reserve(chapter.text.length() + chapter.text.length() / 4 + 1024);
    m_xml += QLatin1String("<section class=\"chapter\" epub:type=\"chapter\" role=\"doc-chapter\">\n");
    appendXmlElement(m_xml, QLatin1String("<h1>"), title);
    m_xml += QLatin1Char('\n');
    writeParagraphs(chapter.text, chapter.notes, firstNote);
    m_xml += QLatin1String("</section>\n");
    if (!chapter.notes.isEmpty()) {
        m_xml += QLatin1String("<section class=\"notes\" epub:type=\"endnotes\" role=\"doc-endnotes\">\n");
        appendXmlElement(m_xml, QLatin1String("<h2>"), m_book.labels.notes);
        m_xml += QStringLiteral("\n<ol start=\"%1\">\n").arg(firstNote);
        for (qsizetype n = 0; n < chapter.notes.size(); ++n) {
            const int number = firstNote + int(n);
            m_xml += QStringLiteral("<li id=\"note-%1\" epub:type=\"endnote\" role=\"doc-endnote\">\n").arg(number);
            // A note's own text is written with no notes, so the first number of 0 is unused. The
            // tail puts the link back to the reference inside the note's last paragraph instead of
            // on a line of its own.
            writeParagraphs(chapter.notes.at(n).text, {}, 0,
                            QStringLiteral(" <a href=\"#noteref-%1\" role=\"doc-backlink\">\u21A9</a>").arg(number));
            m_xml += QLatin1String("</li>\n");
        }
        m_xml += QLatin1String("</ol>\n</section>\n");
    }
    // Moving avoids a copy of the chapter. A moved-from string has no guaranteed content, hence
    // the explicit reset on the next line.
    const QString body = std::move(m_xml);
    m_xml = QString();
    return page(title, body).toUtf8();
}

void EpubWriter::writeParagraphs(const AttributedString &text, const QVector<ManuscriptNote> &notes, int firstNote,
                                 const QString &tail)
{
    const QVector<Paragraph> paragraphList = paragraphs(text);
    // One cursor serves the whole text, so the paragraphs must be visited in order.
    SpanCursor cursor(text, notes);
    for (qsizetype p = 0; p < paragraphList.size(); ++p) {
        const Paragraph &paragraph = paragraphList.at(p);
        const bool last = p + 1 == paragraphList.size();
        const QString paragraphClassName = paragraphClass(text, paragraph);
        m_xml += paragraphClassName.isEmpty() ? QStringLiteral("<p>")
                                              : QStringLiteral("<p class=\"%1\">").arg(paragraphClassName);
        const QVector<Span> spans = cursor.spans(paragraph, last);
        // The callbacks receive only spans and indexes, so the text and first note number they
        // refer to must be in place before writeSpans().
        m_text = &text;
        m_firstNote = firstNote;
        writeSpans(spans, *this);
        // True also when there are no spans at all. A span without attributes counts as content
        // even at length 0, so a paragraph holding one gets no line break element.
        const bool empty = std::all_of(spans.cbegin(), spans.cend(),
                                       [](const Span &span) { return span.attributes && span.range.length == 0; });
        if (last)
            m_xml += tail;
        else if (empty)
            m_xml += QLatin1String("<br/>"); // an empty line keeps its height
        m_xml += QLatin1String("</p>\n");
    }
}

// Gives writeSpans() the class name for a run. The CSS comes from characterCss(), and the
// definitions collected here end up in styleSheet().
QString EpubWriter::styleName(const Attributes &attributes)
{
    return m_characterStyles.nameForRun(attributes, [this](const Attributes &run) { return characterCss(run); });
}

void EpubWriter::openLink(const QString &target)
{
    m_xml += QLatin1String("<a href=\"");
    // The target lands inside an attribute, where a bare ampersand, common in web addresses, would
    // make the page ill-formed XML.
    appendXmlEscaped(m_xml, target);
    m_xml += QLatin1String("\">");
}

void EpubWriter::closeLink()
{
    m_xml += QLatin1String("</a>");
}

void EpubWriter::openStyle(const QString &name)
{
    m_xml += QStringLiteral("<span class=\"%1\">").arg(name);
}

void EpubWriter::closeStyle()
{
    m_xml += QLatin1String("</span>");
}

// The index counts from zero within the chapter: with a first number of 4, index 2 gives note 6.
// The link points at note-6 in the endnotes, and its own id noteref-6 is where that note's back
// link leads.
void EpubWriter::noteReference(qsizetype note)
{
    m_xml += QStringLiteral("<sup><a class=\"noteref\" id=\"noteref-%1\" href=\"#note-%1\" "
                            "epub:type=\"noteref\" role=\"doc-noteref\">%1</a></sup>")
                     .arg(m_firstNote + int(note));
}

// Copies a span in stretches: start marks the first character not yet written, and each special
// character flushes the stretch before it and is replaced by markup. For "ab", tab, "cd" it writes
// "ab" at i = 2, then the tab span, sets start to 3, and the last line writes "cd". The span must
// have attributes, as they are dereferenced unchecked.
void EpubWriter::characters(const Span &span)
{
    const AttributedString &text = *m_text;
    const QStringView characters = QStringView(text.string()).mid(span.range.location, span.range.length);
    const bool attachment = isAttachmentRun(*span.attributes);
    qsizetype start = 0;
    for (qsizetype i = 0; i < characters.size(); ++i) {
        const char16_t c = characters[i].unicode();
        // The attachment character counts as special only in a run that carries an attachment;
        // elsewhere it is copied like other text.
        if (c != u'\t' && c != 0x2028 && !(attachment && c == AttachmentCharacter))
            continue;
        appendXmlEscaped(m_xml, characters.mid(start, i - start));
        start = i + 1;
        if (c == u'\t') {
            // HTML collapses a bare tab to a space; the class tab sets white-space to pre, which
            // preserves it.
            m_xml += QLatin1String("<span class=\"tab\">\t</span>");
        } else if (c == 0x2028) {
            // U+2028 is a line separator: it breaks the line without ending the paragraph.
            m_xml += QLatin1String("<br/>");
        } else {
            // If no picture file comes back, nothing is written, and the placeholder character
            // still disappears because start has moved past it.
            if (const PictureFiles::File *file = m_pictures.fileFor(*span.attributes))
                m_xml += QStringLiteral("<img src=\"%1\" alt=\"\"/>").arg(file->path);
        }
    }
    appendXmlEscaped(m_xml, characters.mid(start));
}

// Builds the paragraph's declarations in a fixed order, so equal formats give equal strings, and
// registers them for the style sheet. An 18-point first-line indent in a 12-point body, with no
// spacing, gives a text indent of 1.5em and zero margins above and below, overriding the default
// 0.6em gap. When the name comes back empty, the caller writes a plain paragraph.
QString EpubWriter::paragraphClass(const AttributedString &text, const Paragraph &paragraph)
{
    QString css;
    if (const std::optional<ParagraphFormat> format = paragraphFormat(text, paragraph)) {
        switch (format->alignment) {
        case TextAlignment::Left: css += QLatin1String("text-align: left; "); break;
        case TextAlignment::Right: css += QLatin1String("text-align: right; "); break;
        case TextAlignment::Center: css += QLatin1String("text-align: center; "); break;
        case TextAlignment::Justified: css += QLatin1String("text-align: justify; "); break;
        // Without a declaration the alignment follows the reading system and the text direction.
        case TextAlignment::Natural: break;
        }
        if (format->leftIndent > 0)
            css += QStringLiteral("margin-left: %1; ").arg(em(format->leftIndent));
        if (format->rightIndent > 0)
            css += QStringLiteral("margin-right: %1; ").arg(em(format->rightIndent));
        // A negative value makes a hanging indent. It is written too, but on its own does not
        // remove the gap between paragraphs, which the test below ties to positive values.
        if (format->firstLineIndent != 0)
            css += QStringLiteral("text-indent: %1; ").arg(em(format->firstLineIndent));
        // Spacing of its own, or a first-line indent (book paragraphs), replaces the gap the
        // book otherwise leaves between paragraphs.
        if (format->spaceBefore > 0 || format->spaceAfter > 0 || format->firstLineIndent > 0)
            css += QStringLiteral("margin-top: %1; margin-bottom: %2; ")
                           .arg(em(format->spaceBefore), em(format->spaceAfter));
        if (format->lineHeightMultiple > 0)
            css += QStringLiteral("line-height: %1; ").arg(decimal(format->lineHeightMultiple));
    }
    // Stands outside the format block, so a break is kept for a paragraph without a format. Both
    // the older and the newer property are written, for reading systems that know only one.
    if (paragraph.pageBreakBefore)
        css += QLatin1String("page-break-before: always; break-before: page; ");
    return m_paragraphStyles.nameFor(css.trimmed());
}

// Lists only what differs from the body text, so a run in plain body style yields an empty string.
QString EpubWriter::characterCss(const Attributes &attributes) const
{
    const CharacterStyle style = characterStyle(attributes);
    QString css;
    const QString family = safeFamilyName(style.family);
    // Both names go through safeFamilyName() before the comparison, so a difference only in what
    // it alters does not count as another font.
    if (!family.isEmpty() && family != safeFamilyName(m_body.family))
        css += QStringLiteral("font-family: \"%1\", %2; ").arg(family, genericFamily(family));
    if (style.size > 0 && style.size != m_body.size)
        css += QStringLiteral("font-size: %1; ").arg(em(style.size));
    if (style.bold)
        css += QLatin1String("font-weight: bold; ");
    if (style.italic)
        css += QLatin1String("font-style: italic; ");
    // Both lines have to share one declaration, since a second text-decoration would replace the
    // first.
    QStringList lines;
    if (style.underline)
        lines << QStringLiteral("underline");
    if (style.strikethrough)
        lines << QStringLiteral("line-through");
    if (!lines.isEmpty()) {
        css += QStringLiteral("text-decoration: %1; ").arg(lines.join(QLatin1Char(' ')));
        // Must follow text-decoration, a shorthand that resets the style. The style applies to
        // both lines at once, so the underline decides when both are present: underline 1 with
        // strikethrough 9 stays single.
        if (style.underline == 9 || (!style.underline && style.strikethrough == 9))
            css += QLatin1String("text-decoration-style: double; ");
    }
    // Black text and white paper are the reader's own: a book that sets them cannot be read
    // in a dark theme.
    if (style.color.isValid() && style.color.rgb() != qRgb(0, 0, 0))
        css += QStringLiteral("color: %1; ").arg(cssColor(style.color));
    // The alpha test matters because cssColor() drops transparency: a fully transparent background
    // would otherwise be painted solid.
    if (style.background.isValid() && style.background.rgb() != qRgb(255, 255, 255) && style.background.alpha() > 0)
        css += QStringLiteral("background-color: %1; ").arg(cssColor(style.background));
    // The sign decides: positive raises the text, negative lowers it, zero writes nothing.
    if (style.superscript)
        css += style.superscript > 0 ? QLatin1String("vertical-align: super; ") : QLatin1String("vertical-align: sub; ");
    return css.trimmed();
}

// Writes two lists, the visible contents and the hidden landmarks. Neither can be empty: a book
// without chapters always has a title page, and one without a title page always has a chapter.
QByteArray EpubWriter::navigation() const
{
    QString body = QLatin1String("<nav epub:type=\"toc\" id=\"toc\" role=\"doc-toc\">\n");
    appendXmlElement(body, QLatin1String("<h1>"), m_book.labels.contents);
    body += QLatin1String("\n<ol>\n");
    // Entries of a list of links; `attributes` go into the link after its target.
    const auto entry = [&body](const QString &href, const QString &text, QLatin1String attributes = {}) {
        // The two-argument arg() replaces both placeholders in one pass, so a percent sign in the
        // first value cannot be mistaken for the second. The text is escaped and appended
        // separately.
        body += QStringLiteral("<li><a href=\"%1\"%2>").arg(href, attributes);
        appendXmlEscaped(body, text);
        body += QLatin1String("</a></li>\n");
    };
    for (qsizetype i = 0; i < m_book.chapters.size(); ++i)
        entry(chapterFileName(i), m_book.chapterTitle(i));
    if (m_book.chapters.isEmpty()) // a list needs an entry
        entry(QStringLiteral("title.xhtml"), m_book.labels.titlePage);
    body += QLatin1String("</ol>\n</nav>\n<nav epub:type=\"landmarks\" id=\"landmarks\" hidden=\"hidden\">\n<ol>\n");
    if (m_hasTitlePage)
        entry(QStringLiteral("title.xhtml"), m_book.labels.titlePage, QLatin1String(" epub:type=\"titlepage\""));
    if (!m_book.chapters.isEmpty())
        entry(chapterFileName(0), m_book.chapterTitle(0), QLatin1String(" epub:type=\"bodymatter\""));
    body += QLatin1String("</ol>\n</nav>\n");
    return page(m_book.labels.contents, body).toUtf8();
}

// Must run after the chapters, since the manifest lists the pictures they registered. Each itemref
// in the spine has to name an id from the manifest, and the order of the spine is the reading
// order.
QByteArray EpubWriter::packageDocument() const
{
    QString identifier = m_book.identifier.trimmed();
    if (identifier.isEmpty())
        identifier = QStringLiteral("urn:uuid:") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    // The Z in the format below is literal text, so the time must really be in UTC: 14:30 at two
    // hours ahead of UTC is written as 12:30:00Z.
    const QDateTime modified = (m_book.modified.isValid() ? m_book.modified : QDateTime::currentDateTimeUtc()).toUTC();

    QString x = QLatin1String(kXmlDeclaration);
    x += QStringLiteral("<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\" "
                        "unique-identifier=\"book-id\" xml:lang=\"%1\">\n"
                        "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n")
                 .arg(m_language);
    appendXmlElement(x, QLatin1String("<dc:identifier id=\"book-id\">"), identifier);
    appendXmlElement(x, QLatin1String("\n<dc:title>"), m_book.title.simplified());
    if (!m_book.author.trimmed().isEmpty())
        appendXmlElement(x, QLatin1String("\n<dc:creator>"), m_book.author.simplified());
    x += QStringLiteral("\n<dc:language>%1</dc:language>\n<meta property=\"dcterms:modified\">%2</meta>\n</metadata>\n")
                 .arg(m_language, modified.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'")));
    x += QLatin1String("<manifest>\n"
                       "<item id=\"nav\" href=\"nav.xhtml\" media-type=\"application/xhtml+xml\" properties=\"nav\"/>\n"
                       "<item id=\"css\" href=\"style.css\" media-type=\"text/css\"/>\n");
    if (m_hasTitlePage)
        x += QLatin1String("<item id=\"title-page\" href=\"title.xhtml\" media-type=\"application/xhtml+xml\"/>\n");
    // The id uses the plain number and the file name the padded one: chapter-1 refers to
    // chapter-0001.xhtml. The spine loop below builds the same ids.
    for (qsizetype i = 0; i < m_book.chapters.size(); ++i)
        x += QStringLiteral("<item id=\"chapter-%1\" href=\"%2\" media-type=\"application/xhtml+xml\"/>\n")
                     .arg(i + 1)
                     .arg(chapterFileName(i));
    int picture = 0;
    for (const PictureFiles::File &file : m_pictures.files())
        x += QStringLiteral("<item id=\"image-%1\" href=\"%2\" media-type=\"%3\"/>\n")
                     .arg(++picture)
                     .arg(file.path, file.picture.mediaType);
    x += QLatin1String("</manifest>\n<spine>\n");
    if (m_hasTitlePage)
        x += QLatin1String("<itemref idref=\"title-page\"/>\n");
    for (qsizetype i = 0; i < m_book.chapters.size(); ++i)
        x += QStringLiteral("<itemref idref=\"chapter-%1\"/>\n").arg(i + 1);
    x += QLatin1String("</spine>\n</package>\n");
    return x.toUtf8();
}

// Must run after the chapters, or their classes would have no rules. No body font size is set: the
// reader's own size is the base for the em values. The registered rules name element and class, so
// they outrank the plain p rule wherever they set the same property.
QByteArray EpubWriter::styleSheet() const
{
    QString css;
    if (!safeFamilyName(m_body.family).isEmpty())
        css += QStringLiteral("body { font-family: \"%1\", %2; }\n")
                       .arg(safeFamilyName(m_body.family), genericFamily(m_body.family));
    css += QLatin1String("p { margin: 0 0 0.6em 0; }\n"
                         "h1 { font-size: 1.5em; font-weight: bold; margin: 1em 0 1.5em 0; page-break-after: avoid; }\n"
                         "h2 { font-size: 1.25em; font-weight: bold; margin: 1.5em 0 0.75em 0; }\n"
                         ".titlepage { text-align: center; margin-top: 30%; }\n"
                         ".titlepage h1 { font-size: 2em; }\n"
                         ".titlepage .author { font-size: 1.25em; }\n"
                         ".tab { white-space: pre; }\n"
                         "img { max-width: 100%; }\n"
                         "sup { line-height: 0; }\n"
                         ".noteref { text-decoration: none; }\n"
                         ".notes { font-size: 0.9em; margin-top: 2em; }\n");
    for (const auto &[name, definition] : m_paragraphStyles.styles())
        css += QStringLiteral("p.%1 { %2 }\n").arg(name, definition);
    for (const auto &[name, definition] : m_characterStyles.styles())
        css += QStringLiteral("span.%1 { %2 }\n").arg(name, definition);
    return css.toUtf8();
}

Result<QByteArray> EpubWriter::book()
{
    ZipWriter zip;
    if (m_book.modified.isValid())
        zip.setModificationTime(m_book.modified);
    // Reading systems recognise an EPUB by these bytes near the start of the file, so this entry
    // must come first, uncompressed, and without a trailing newline.
    zip.add(QStringLiteral("mimetype"), QByteArrayLiteral("application/epub+zip"), ZipWriter::Compression::Store);
    zip.add(QStringLiteral("META-INF/container.xml"),
            QByteArray(kXmlDeclaration)
                    + "<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">\n"
                      "<rootfiles>\n<rootfile full-path=\"OEBPS/content.opf\" "
                      "media-type=\"application/oebps-package+xml\"/>\n</rootfiles>\n</container>\n");
    // The package document lists the pictures and the style sheet the classes, so both come
    // after the chapters are written.
    std::vector<std::pair<QString, QByteArray>> pages;
    // Pages are held back in a list so that the package document, navigation and style sheet,
    // complete only after them, can still precede them in the archive.
    if (m_hasTitlePage)
        pages.emplace_back(QStringLiteral("OEBPS/title.xhtml"), titlePage());
    for (qsizetype i = 0; i < m_book.chapters.size(); ++i)
        pages.emplace_back(QStringLiteral("OEBPS/") + chapterFileName(i), chapter(i));
    zip.add(QStringLiteral("OEBPS/content.opf"), packageDocument());
    zip.add(QStringLiteral("OEBPS/nav.xhtml"), navigation());
    zip.add(QStringLiteral("OEBPS/style.css"), styleSheet());
    for (auto &[name, data] : pages)
        zip.add(name, std::move(data));
    for (const PictureFiles::File &file : m_pictures.files())
        zip.add(QStringLiteral("OEBPS/") + file.path, file.picture.data,
                ZipWriter::Compression::Store); // PNG, JPEG and GIF are compressed already
    // The calls to add() report nothing here, so this is the one place where a zip failure is
    // noticed and wrapped in the book's own error.
    Result<QByteArray> archive = zip.archive();
    if (!archive)
        return epubError(archive.errorString());
    return archive;
}

} // namespace

Result<QByteArray> epubData(const Manuscript &manuscript)
{
    // A fresh writer per call keeps the styles and pictures of one book out of the next.
    EpubWriter writer(manuscript);
    return writer.book();
}

} // namespace qlry
