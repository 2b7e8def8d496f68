/*
 * Turns a manuscript into an OpenDocument text package, a zip held in memory with a media type
 * entry, a manifest, metadata, styles, content and pictures. odtData() makes a writer for one
 * document, and document() runs the content pass first because that pass fills the style tables
 * and the picture list which the rest of the output reads. Within it, writeParagraphs() opens each
 * paragraph and hands its spans to writeSpans(), which calls back into the writer's overrides.
 * Those callbacks all append to one string and share the count of spaces not yet written, so each
 * of them settles that count before it adds markup. A footnote runs writeParagraphs() again inside
 * the open paragraph, which is why the paragraph state is saved and restored around it.
 */
#include "platform/odt/odtwriter.h"

#include "platform/manuscript/manuscriptlayout.h"
#include "platform/richtext/attributes.h"
#include "platform/xmlescape.h"
#include "platform/zip/zipwriter.h"

#include <algorithm>

namespace qlry {

namespace {

using namespace ManuscriptLayout;

const char *const kXmlDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
// Goes into the root element of the content, styles and meta parts. It ends with the
// office:version attribute, so it is more than namespaces; the manifest declares its own.
const char *const kNamespaces =
        "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
        "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
        "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
        "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
        "xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
        "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\" "
        "xmlns:meta=\"urn:oasis:names:tc:opendocument:xmlns:meta:1.0\" "
        "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" office:version=\"1.2\"";
// Written both as the mimetype entry and as the type of the root entry in the manifest, which have
// to agree.
const char *const kMediaType = "application/vnd.oasis.opendocument.text";
// The widest a picture is set, in points: the text width of a page with the usual margins.
const double kMaximumPictureWidth = 450;

// The reason is put into the message, so a caller sees why the archive failed and not just that it
// did.
Error odtError(const QString &why)
{
    return Error{QStringLiteral("Quillory OpenDocument"), 1,
                 QStringLiteral("The OpenDocument text could not be written: %1").arg(why)};
}

QString points(double value)
{
    return decimal(value) + QLatin1String("pt");
}

// fo:font-family takes a CSS-like list: a name with spaces goes in quotes.
QString fontFamilyValue(const QString &family)
{
    // Single quotes, because the value sits inside a double-quoted XML attribute: Times New Roman
    // becomes 'Times New Roman', while Helvetica stays bare.
    return family.contains(QLatin1Char(' ')) ? QLatin1Char('\'') + family + QLatin1Char('\'') : family;
}

QString genericFamilyValue(const QString &family)
{
    // ODF has its own names for the generic families. Whatever is neither monospace nor sans-serif
    // ends up as roman.
    const QString generic = genericFamily(family);
    return generic == QLatin1String("monospace") ? QStringLiteral("modern")
            : generic == QLatin1String("sans-serif") ? QStringLiteral("swiss")
                                                      : QStringLiteral("roman");
}

// The language and country attributes of a BCP 47 tag ("en-GB": "en", "GB"; "zh-Hant-TW":
// "zh", "TW").
QString languageAttributes(const QString &tag)
{
    // Splitting an empty tag still gives one empty part, so first() always has something to
    // return.
    const QStringList parts = tag.split(QLatin1Char('-'));
    // The result starts with a space because styles() places it directly behind the font-size
    // attribute.
    QString out = QStringLiteral(" fo:language=\"%1\"").arg(parts.first().toLower());
    // The first two-letter part after the language is taken as the country. Longer parts are
    // passed over, so "es-419" yields only the language "es".
    for (qsizetype i = 1; i < parts.size(); ++i)
        if (parts.at(i).size() == 2 && parts.at(i).at(0).isLetter()) {
            out += QStringLiteral(" fo:country=\"%1\"").arg(parts.at(i).toUpper());
            break;
        }
    return out;
}

// Inherits SpanWriter privately: only the class itself can pass *this to writeSpans(), so the
// callbacks cannot be run from outside without a paragraph set up. Styles, pictures and frame
// numbers pile up in the members, so one writer serves one document.
class OdtWriter : private SpanWriter
{
public:
    explicit OdtWriter(const Manuscript &manuscript) : m_book(manuscript), m_body(bodyFont(manuscript)) {}

    Result<QByteArray> document();

private:
    QByteArray content();
    QByteArray styles() const;
    QByteArray meta() const;
    QByteArray manifest() const;

    void writeParagraphs(const AttributedString &text, const QVector<ManuscriptNote> &notes, int firstNote,
                         const QString &parentStyle);
    QString paragraphStyleName(const AttributedString &text, const Paragraph &paragraph, const QString &parentStyle);

    QString styleName(const Attributes &attributes) override;
    QString textProperties(const Attributes &attributes) const;
    void openLink(const QString &target) override;
    void closeLink() override;
    void openStyle(const QString &name) override;
    void closeStyle() override;
    void noteReference(qsizetype note) override;
    void characters(const Span &span) override;
    void flushSpaces();
    void writePicture(const Attributes &attributes);

    // A reference, not a copy: the manuscript has to outlive the writer.
    const Manuscript &m_book;
    const BodyFont m_body;
    QString m_xml;
    // The text and notes the callbacks are working on. They are borrowed pointers, set by
    // writeParagraphs() for each paragraph and put back by noteReference() after a note.
    const AttributedString *m_text = nullptr;
    const QVector<ManuscriptNote> *m_notes = nullptr;
    int m_firstNote = 1;
    // Spaces: ODF collapses a run of them into one and drops one that starts a paragraph, so
    // every space not right after other text is written as <text:s/>.
    bool m_afterText = false;
    // Spaces read but not yet written. How they are written depends on what came before them, so
    // flushSpaces() decides once the run has ended.
    int m_pendingSpaces = 0;
    // Definitions collected while the body is written; content() prints them ahead of the body.
    StyleNames m_paragraphStyles{QStringLiteral("P")};
    StyleNames m_textStyles{QStringLiteral("T")};
    PictureFiles m_pictures{QStringLiteral("Pictures/")};
    int m_frames = 0;
};

// Writes the body into m_xml first and then assembles the part around it, because the automatic
// styles stand before the body in the XML but are only known once every paragraph and run has been
// visited.
QByteArray OdtWriter::content()
{
    m_xml.clear();
    qsizetype characters = 0;
    for (const ManuscriptChapter &chapter : m_book.chapters)
        characters += chapter.text.length();
    // Room for the text plus a third for markup and a fixed margin: 300000 characters reserve
    // 404096. It is only an estimate, and the string still grows when needed.
    m_xml.reserve(characters + characters / 3 + 4096);

    if (m_book.titlePage) {
        appendXmlElement(m_xml, QLatin1String("<text:p text:style-name=\"Title\">"), m_book.title.simplified());
        if (!m_book.author.trimmed().isEmpty())
            appendXmlElement(m_xml, QLatin1String("\n<text:p text:style-name=\"Subtitle\">"),
                             m_book.author.simplified());
        m_xml += QLatin1Char('\n');
    }
    // The title page needs no page break of its own, since the Heading_20_1 style starts every
    // chapter on a new page.
    for (qsizetype i = 0; i < m_book.chapters.size(); ++i) {
        const ManuscriptChapter &chapter = m_book.chapters.at(i);
        appendXmlElement(m_xml, QLatin1String("<text:h text:style-name=\"Heading_20_1\" text:outline-level=\"1\">"),
                         m_book.chapterTitle(i));
        m_xml += QLatin1Char('\n');
        writeParagraphs(chapter.text, chapter.notes, m_book.firstNoteNumber(i), QStringLiteral("Standard"));
    }
    // The finished body is moved out, and m_xml is then assigned an empty string so that it is in
    // a known state after the move.
    const QString body = std::move(m_xml);
    m_xml = QString();

    QString x = QLatin1String(kXmlDeclaration);
    x += QStringLiteral("<office:document-content %1>\n<office:automatic-styles>\n").arg(QLatin1String(kNamespaces));
    // A paragraph definition begins with attributes and closes the start tag itself, so the
    // pattern here leaves the tag open before %2. Text definitions are bare attributes, and the
    // next loop supplies the whole element for them.
    for (const auto &[name, definition] : m_paragraphStyles.styles())
        x += QStringLiteral("<style:style style:name=\"%1\" style:family=\"paragraph\" %2</style:style>\n")
                     .arg(name, definition);
    for (const auto &[name, definition] : m_textStyles.styles())
        x += QStringLiteral("<style:style style:name=\"%1\" style:family=\"text\"><style:text-properties %2/>"
                            "</style:style>\n")
                     .arg(name, definition);
    x += QLatin1String("</office:automatic-styles>\n<office:body>\n<office:text>\n");
    // Appended, not passed through arg(), so a "%1" typed in the book's text cannot be mistaken
    // for a place marker.
    x += body;
    x += QLatin1String("</office:text>\n</office:body>\n</office:document-content>\n");
    return x.toUtf8();
}

// Writes one text:p for each paragraph. It is used for chapters and, through noteReference(), for
// the paragraphs inside a footnote, with the parent style telling the two apart.
void OdtWriter::writeParagraphs(const AttributedString &text, const QVector<ManuscriptNote> &notes, int firstNote,
                                const QString &parentStyle)
{
    const QVector<Paragraph> paragraphList = paragraphs(text);
    // One cursor serves the whole text, so the paragraphs are asked for in order, from first to
    // last.
    SpanCursor cursor(text, notes);
    for (qsizetype p = 0; p < paragraphList.size(); ++p) {
        const Paragraph &paragraph = paragraphList.at(p);
        m_xml += QStringLiteral("<text:p text:style-name=\"%1\">")
                         .arg(paragraphStyleName(text, paragraph, parentStyle));
        m_text = &text;
        m_notes = &notes;
        m_firstNote = firstNote;
        // A paragraph start counts as "not after text", so a leading space becomes a text:s
        // element and is not dropped by the reader.
        m_afterText = false;
        m_pendingSpaces = 0;
        writeSpans(cursor.spans(paragraph, p + 1 == paragraphList.size()), *this);
        // Spaces at the end of the paragraph are still pending here; without this they would be
        // lost when the next paragraph resets the count.
        flushSpaces();
        m_xml += QLatin1String("</text:p>\n");
    }
}

// Collects only the properties that differ from the parent style and returns the name of a style
// holding them. Each property begins with a space, so they can be strung together right behind the
// element name.
QString OdtWriter::paragraphStyleName(const AttributedString &text, const Paragraph &paragraph,
                                      const QString &parentStyle)
{
    QString properties;
    // No early return when there is no format: such a paragraph may still need the page break
    // below.
    if (const std::optional<ParagraphFormat> format = paragraphFormat(text, paragraph)) {
        switch (format->alignment) {
        case TextAlignment::Left: properties += QLatin1String(" fo:text-align=\"start\""); break;
        case TextAlignment::Right: properties += QLatin1String(" fo:text-align=\"end\""); break;
        case TextAlignment::Center: properties += QLatin1String(" fo:text-align=\"center\""); break;
        case TextAlignment::Justified: properties += QLatin1String(" fo:text-align=\"justify\""); break;
        case TextAlignment::Natural: break;
        }
        if (format->leftIndent > 0)
            properties += QStringLiteral(" fo:margin-left=\"%1\"").arg(points(format->leftIndent));
        if (format->rightIndent > 0)
            properties += QStringLiteral(" fo:margin-right=\"%1\"").arg(points(format->rightIndent));
        // Tested against zero, unlike the other indents, because a negative value is a valid
        // hanging indent.
        if (format->firstLineIndent != 0)
            properties += QStringLiteral(" fo:text-indent=\"%1\"").arg(points(format->firstLineIndent));
        if (format->spaceBefore > 0)
            properties += QStringLiteral(" fo:margin-top=\"%1\"").arg(points(format->spaceBefore));
        if (format->spaceAfter > 0)
            properties += QStringLiteral(" fo:margin-bottom=\"%1\"").arg(points(format->spaceAfter));
        // The multiple becomes a percentage: 1.5 gives 150%. Zero means no line height was set.
        if (format->lineHeightMultiple > 0)
            properties += QStringLiteral(" fo:line-height=\"%1%\"").arg(decimal(format->lineHeightMultiple * 100));
    }
    if (paragraph.pageBreakBefore)
        properties += QLatin1String(" fo:break-before=\"page\"");
    // A plain paragraph uses the parent style directly, so no automatic style is made for it.
    if (properties.isEmpty())
        return parentStyle;
    // A centred paragraph in a chapter gives:
    // style:parent-style-name="Standard"><style:paragraph-properties fo:text-align="center"/>. The
    // start tag it closes is opened in content(). Both arguments go in with a single arg() call,
    // so percent signs inside the properties are not read as markers.
    return m_paragraphStyles.nameFor(QStringLiteral("style:parent-style-name=\"%1\"><style:paragraph-properties%2/>")
                                             .arg(parentStyle, properties));
}

QString OdtWriter::styleName(const Attributes &attributes)
{
    return m_textStyles.nameForRun(attributes, [this](const Attributes &run) { return textProperties(run); });
}

// Lists the run's differences from the body font as attributes. What is left out is inherited from
// the paragraph style, so this must stay in step with the default style written by styles().
QString OdtWriter::textProperties(const Attributes &attributes) const
{
    const CharacterStyle style = characterStyle(attributes);
    QString p;
    const QString family = safeFamilyName(style.family);
    // Both names pass through safeFamilyName() before they are compared, so a run in the body font
    // gets no family of its own.
    if (!family.isEmpty() && family != safeFamilyName(m_body.family))
        p += QStringLiteral(" fo:font-family=\"%1\" style:font-family-generic=\"%2\"")
                     .arg(fontFamilyValue(family), genericFamilyValue(family));
    // Leaving out the body size also lets a footnote run take the 83% of the Footnote style
    // instead of being set back to full size.
    if (style.size > 0 && style.size != m_body.size)
        p += QStringLiteral(" fo:font-size=\"%1\"").arg(points(style.size));
    if (style.bold)
        p += QLatin1String(" fo:font-weight=\"bold\"");
    if (style.italic)
        p += QLatin1String(" fo:font-style=\"italic\"");
    // The value selects the kind of line: 2 gives a bold one, 9 a double one, and other nonzero
    // values a single line of automatic width.
    if (style.underline) {
        p += QLatin1String(" style:text-underline-style=\"solid\" style:text-underline-color=\"font-color\"");
        p += style.underline == 2 ? QLatin1String(" style:text-underline-width=\"bold\"")
                                  : QLatin1String(" style:text-underline-width=\"auto\"");
        if (style.underline == 9)
            p += QLatin1String(" style:text-underline-type=\"double\"");
    }
    if (style.strikethrough) {
        p += QLatin1String(" style:text-line-through-style=\"solid\"");
        if (style.strikethrough == 9)
            p += QLatin1String(" style:text-line-through-type=\"double\"");
    }
    if (style.color.isValid())
        p += QStringLiteral(" fo:color=\"%1\"").arg(style.color.name(QColor::HexRgb));
    // HexRgb drops the alpha, so a fully transparent background would come out as a solid colour
    // if it were not skipped here.
    if (style.background.isValid() && style.background.alpha() > 0)
        p += QStringLiteral(" fo:background-color=\"%1\"").arg(style.background.name(QColor::HexRgb));
    // Only the sign counts: 1 and 2 are both written as "super 58%".
    if (style.superscript)
        p += style.superscript > 0 ? QLatin1String(" style:text-position=\"super 58%\"")
                                   : QLatin1String(" style:text-position=\"sub 58%\"");
    return p.trimmed();
}

// Pending spaces go out before the tag, so a space in front of a link does not become part of it.
// The target is escaped because it lands in an attribute, where a bare & would break the XML.
void OdtWriter::openLink(const QString &target)
{
    flushSpaces();
    m_xml += QLatin1String("<text:a xlink:type=\"simple\" xlink:href=\"");
    appendXmlEscaped(m_xml, target);
    m_xml += QLatin1String("\">");
}

void OdtWriter::closeLink()
{
    flushSpaces();
    m_xml += QLatin1String("</text:a>");
}

void OdtWriter::openStyle(const QString &name)
{
    flushSpaces();
    m_xml += QStringLiteral("<text:span text:style-name=\"%1\">").arg(name);
}

// Flushing before the end tag keeps trailing spaces inside the span, so an underlined space at the
// end of a run stays underlined.
void OdtWriter::closeStyle()
{
    flushSpaces();
    m_xml += QLatin1String("</text:span>");
}

// Writes the note in place, in the middle of the open paragraph, since ODF keeps a footnote's body
// at its reference.
void OdtWriter::noteReference(qsizetype note)
{
    flushSpaces();
    // The index counts from zero within the chapter: with a first note number of 4, index 2
    // becomes note 6 with the id "ftn6".
    const int number = m_firstNote + int(note);
    m_xml += QStringLiteral("<text:note text:id=\"ftn%1\" text:note-class=\"footnote\"><text:note-citation>%1"
                            "</text:note-citation><text:note-body>")
                     .arg(number);
    // The note's own paragraphs: keep the surrounding paragraph's state for after the note.
    const AttributedString *text = m_text;
    // Saved after flushSpaces(), so m_afterText already reflects any space written just before the
    // note.
    const QVector<ManuscriptNote> *notes = m_notes;
    const int firstNote = m_firstNote;
    const bool afterText = m_afterText;
    // The empty list passed here is a temporary, and m_notes points at it during the call. It is
    // gone when the call returns, so the saved pointers must be restored before another callback
    // uses them.
    writeParagraphs(notes->at(note).text, {}, 0, QStringLiteral("Footnote"));
    m_text = text;
    m_notes = notes;
    m_firstNote = firstNote;
    m_afterText = afterText;
    m_pendingSpaces = 0;
    m_xml += QLatin1String("</text:note-body></text:note>");
}

// Writes the pending spaces in a form that survives ODF's collapsing. After text, the first is a
// plain space and the rest an element: three spaces after a word give " " and <text:s
// text:c="2"/>. At a paragraph start all three go into the element.
void OdtWriter::flushSpaces()
{
    if (m_pendingSpaces == 0)
        return;
    int spaces = m_pendingSpaces;
    // Cleared before writing, so a second call with nothing new in between does nothing.
    m_pendingSpaces = 0;
    if (m_afterText) {
        m_xml += QLatin1Char(' ');
        --spaces;
    }
    if (spaces == 1)
        m_xml += QLatin1String("<text:s/>");
    else if (spaces > 1)
        m_xml += QStringLiteral("<text:s text:c=\"%1\"/>").arg(spaces);
    // Even a plain space ends the "after text" state, so a space that follows in the next run is
    // written as an element and not merged with this one.
    m_afterText = false;
}

// Copies ordinary text in stretches and stops only at characters that need markup. For "ab", a tab
// and "c", the tab at index 2 flushes "ab", start moves to 3, and the final flush writes "c".
void OdtWriter::characters(const Span &span)
{
    const QStringView characters = QStringView(m_text->string()).mid(span.range.location, span.range.length);
    const bool attachment = isAttachmentRun(*span.attributes);
    qsizetype start = 0;
    // Does nothing for an empty stretch, so in a run of spaces the count keeps growing and is
    // written once, when real text or markup follows.
    const auto flushText = [&](qsizetype end) {
        if (end > start) {
            flushSpaces();
            const qsizetype before = m_xml.size();
            appendXmlEscaped(m_xml, characters.mid(start, end - start));
            // Only output that really grew counts as text; a stretch that escapes to nothing must
            // not let the next space be written plainly.
            if (m_xml.size() > before)
                m_afterText = true;
        }
    };
    for (qsizetype i = 0; i < characters.size(); ++i) {
        const char16_t c = characters[i].unicode();
        // The attachment character stands for a picture only in an attachment run; elsewhere it is
        // copied like other text. U+2028 is Unicode's line separator.
        if (c != u' ' && c != u'\t' && c != 0x2028 && !(attachment && c == AttachmentCharacter))
            continue;
        flushText(i);
        start = i + 1;
        if (c == u' ') {
            ++m_pendingSpaces;
            continue;
        }
        // Spaces before a tab, line break or picture have to be written first to keep their place.
        flushSpaces();
        if (c == u'\t') {
            m_xml += QLatin1String("<text:tab/>");
            m_afterText = false;
        } else if (c == 0x2028) {
            m_xml += QLatin1String("<text:line-break/>");
            m_afterText = false;
        } else {
            writePicture(*span.attributes);
        }
    }
    flushText(characters.size());
}

// Places a picture in the line like a character. When there is no file for the attachment, nothing
// is written and m_afterText stays as it was.
void OdtWriter::writePicture(const Attributes &attributes)
{
    const PictureFiles::File *file = m_pictures.fileFor(attributes);
    if (!file)
        return;
    // A pixel is a point, as the text system shows pictures; wide ones are fitted to the page.
    double width = file->picture.pixels.width();
    double height = file->picture.pixels.height();
    if (width > kMaximumPictureWidth) {
        // The height is scaled while width still holds the original value, so the order matters:
        // 900 by 600 becomes 450 by 300.
        height *= kMaximumPictureWidth / width;
        width = kMaximumPictureWidth;
    }
    // The first arg() fills %1 with the frame number, and the second fills the three markers left.
    // The number counts frames, so each one gets its own name.
    m_xml += QStringLiteral("<draw:frame draw:name=\"Picture %1\" text:anchor-type=\"as-char\" svg:width=\"%2\" "
                            "svg:height=\"%3\" draw:z-index=\"0\"><draw:image xlink:href=\"%4\" xlink:type=\"simple\" "
                            "xlink:show=\"embed\" xlink:actuate=\"onLoad\"/></draw:frame>")
                     .arg(++m_frames)
                     .arg(points(width), points(std::max(height, 1.0)), file->path);
    // The picture now stands where text would, so a single space behind it can be written plainly.
    m_afterText = true;
}

// Writes the named styles that the body refers to. The names Standard, Heading_20_1, Title,
// Subtitle and Footnote are also used as literals in content() and noteReference(), so they must
// be changed together.
QByteArray OdtWriter::styles() const
{
    // Helvetica at 12 points stands in when the manuscript gives no usable body font.
    const QString family = safeFamilyName(m_body.family).isEmpty() ? QStringLiteral("Helvetica")
                                                                   : safeFamilyName(m_body.family);
    const double size = m_body.size > 0 ? m_body.size : 12.0;
    QString x = QLatin1String(kXmlDeclaration);
    x += QStringLiteral("<office:document-styles %1>\n<office:styles>\n").arg(QLatin1String(kNamespaces));
    x += QStringLiteral("<style:default-style style:family=\"paragraph\"><style:paragraph-properties "
                        "fo:margin-top=\"0pt\" fo:margin-bottom=\"0pt\"/><style:text-properties fo:font-family=\"%1\" "
                        "style:font-family-generic=\"%2\" fo:font-size=\"%3\"%4/></style:default-style>\n")
                 .arg(fontFamilyValue(family), genericFamilyValue(family), points(size),
                      languageAttributes(bookLanguage(m_book)));
    // Sizes are percentages of the parent style, so they follow the body font: with 12 points a
    // chapter heading is 18 and the title 24. In Heading_20_1, _20_ encodes the space of the
    // display name.
    x += QLatin1String(
            "<style:style style:name=\"Standard\" style:family=\"paragraph\" style:class=\"text\"/>\n"
            "<style:style style:name=\"Heading\" style:family=\"paragraph\" style:parent-style-name=\"Standard\" "
            "style:next-style-name=\"Standard\" style:class=\"text\"><style:paragraph-properties "
            "fo:margin-top=\"12pt\" fo:margin-bottom=\"12pt\" fo:keep-with-next=\"always\"/>"
            "<style:text-properties fo:font-weight=\"bold\"/></style:style>\n"
            "<style:style style:name=\"Heading_20_1\" style:display-name=\"Heading 1\" style:family=\"paragraph\" "
            "style:parent-style-name=\"Heading\" style:next-style-name=\"Standard\" style:default-outline-level=\"1\" "
            "style:class=\"text\"><style:paragraph-properties fo:break-before=\"page\"/>"
            "<style:text-properties fo:font-size=\"150%\"/></style:style>\n"
            "<style:style style:name=\"Title\" style:family=\"paragraph\" style:parent-style-name=\"Heading\" "
            "style:next-style-name=\"Subtitle\" style:class=\"chapter\"><style:paragraph-properties "
            "fo:text-align=\"center\" fo:margin-top=\"144pt\"/><style:text-properties fo:font-size=\"200%\"/>"
            "</style:style>\n"
            "<style:style style:name=\"Subtitle\" style:family=\"paragraph\" style:parent-style-name=\"Heading\" "
            "style:next-style-name=\"Standard\" style:class=\"chapter\"><style:paragraph-properties "
            "fo:text-align=\"center\"/><style:text-properties fo:font-size=\"125%\" fo:font-weight=\"normal\"/>"
            "</style:style>\n"
            "<style:style style:name=\"Footnote\" style:family=\"paragraph\" style:parent-style-name=\"Standard\" "
            "style:class=\"extra\"><style:text-properties fo:font-size=\"83%\"/></style:style>\n"
            "<text:notes-configuration text:note-class=\"footnote\" style:num-format=\"1\" text:start-value=\"0\" "
            "text:footnotes-position=\"page\" text:start-numbering-at=\"document\"/>\n"
            "</office:styles>\n</office:document-styles>\n");
    return x.toUtf8();
}

QByteArray OdtWriter::meta() const
{
    // Converted to UTC because the date pattern below ends in a literal Z. Without a valid date
    // the current time is used.
    const QDateTime modified = (m_book.modified.isValid() ? m_book.modified : QDateTime::currentDateTimeUtc()).toUTC();
    QString x = QLatin1String(kXmlDeclaration);
    x += QStringLiteral("<office:document-meta %1>\n<office:meta>\n<meta:generator>Quillory</meta:generator>\n")
                 .arg(QLatin1String(kNamespaces));
    // simplified() turns line breaks and runs of blanks in a title into single spaces.
    appendXmlElement(x, QLatin1String("<dc:title>"), m_book.title.simplified());
    if (!m_book.author.trimmed().isEmpty()) {
        appendXmlElement(x, QLatin1String("\n<meta:initial-creator>"), m_book.author.simplified());
        appendXmlElement(x, QLatin1String("\n<dc:creator>"), m_book.author.simplified());
    }
    appendXmlElement(x, QLatin1String("\n<dc:date>"), modified.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'")));
    appendXmlElement(x, QLatin1String("\n<dc:language>"), bookLanguage(m_book));
    x += QLatin1String("\n</office:meta>\n</office:document-meta>\n");
    return x.toUtf8();
}

// Lists the parts of the package. It reads m_pictures, so its picture entries are complete only
// after content() has run, and they must match the files document() adds.
QByteArray OdtWriter::manifest() const
{
    QString x = QLatin1String(kXmlDeclaration);
    x += QStringLiteral("<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" "
                        "manifest:version=\"1.2\">\n"
                        "<manifest:file-entry manifest:full-path=\"/\" manifest:version=\"1.2\" "
                        "manifest:media-type=\"%1\"/>\n")
                 .arg(QLatin1String(kMediaType));
    for (const char *part : {"content.xml", "styles.xml", "meta.xml"})
        x += QStringLiteral("<manifest:file-entry manifest:full-path=\"%1\" manifest:media-type=\"text/xml\"/>\n")
                     .arg(QLatin1String(part));
    for (const PictureFiles::File &file : m_pictures.files())
        x += QStringLiteral("<manifest:file-entry manifest:full-path=\"%1\" manifest:media-type=\"%2\"/>\n")
                     .arg(file.path, file.picture.mediaType);
    x += QLatin1String("</manifest:manifest>\n");
    return x.toUtf8();
}

Result<QByteArray> OdtWriter::document()
{
    // The content first: it finds the pictures the manifest lists.
    QByteArray contentXml = content();
    ZipWriter zip;
    if (m_book.modified.isValid())
        zip.setModificationTime(m_book.modified);
    // ODF wants this entry first and uncompressed, so that the file type can be recognised from
    // the opening bytes of the package.
    zip.add(QStringLiteral("mimetype"), QByteArray(kMediaType), ZipWriter::Compression::Store);
    zip.add(QStringLiteral("META-INF/manifest.xml"), manifest());
    zip.add(QStringLiteral("meta.xml"), meta());
    zip.add(QStringLiteral("styles.xml"), styles());
    zip.add(QStringLiteral("content.xml"), std::move(contentXml));
    for (const PictureFiles::File &file : m_pictures.files())
        zip.add(file.path, file.picture.data, ZipWriter::Compression::Store);
    // The one failure reported to the caller comes from here, wrapped with this writer's own
    // message.
    Result<QByteArray> archive = zip.archive();
    if (!archive)
        return odtError(archive.errorString());
    return archive;
}

} // namespace

// The writer lives only for this call, so its reference to the manuscript never outlasts the
// argument, and each document starts with fresh style and picture numbering.
Result<QByteArray> odtData(const Manuscript &manuscript)
{
    OdtWriter writer(manuscript);
    return writer.document();
}

} // namespace qlry
