/*
 * Turns attributed text into a Word package of five XML parts in a zip archive. DocumentWriter
 * walks the text paragraph by paragraph and, inside each one, the attribute runs that overlap it,
 * adding markup to one string. Link targets are collected on the way, so document() has to run
 * before documentRelationships(), or the ids used in the text would have no entries. Inside the
 * paragraph and run properties the elements follow the sequence the WordprocessingML schema
 * prescribes, so a new one must go in at its proper place.
 */
#include "platform/docx/docxwriter.h"

#include "platform/rtf/postscriptfontname.h"
#include "platform/rtf/richtexterror.h"
#include "platform/savefile.h"
#include "platform/xmlescape.h"
#include "platform/zip/zipwriter.h"

#include <QColor>
#include <QUrl>

#include <cmath>

namespace qlry {

namespace {

const char *const kMainNamespaces = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
                                    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
const char *const kXmlDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
const char *const kRelationshipsNamespace = "http://schemas.openxmlformats.org/package/2006/relationships";
const char *const kRelationshipTypeBase = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

Error writeError(const QString &why)
{
    return Error{RichTextErrorDomain, WriteFailed,
                 QStringLiteral("The Word document could not be written: %1").arg(why)};
}

// A twip is a twentieth of a point, so 12.5 points give 250. Results stay within 31680 twips (1584
// points, or 22 inches) either way, and NaN or infinity gives 0 because rounding them to an
// integer has no defined result.
int twips(double points)
{
    if (!std::isfinite(points))
        return 0;
    return int(std::lround(std::clamp(points * 20.0, -31680.0, 31680.0)));
}

bool isParagraphEnd(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar(0x2029);
}

// Gives six hex digits without the leading "#", such as FF8000, as the color attributes expect.
// Alpha is dropped. An empty result means there is no color to write.
QString hexColor(const Value &v)
{
    if (v.kind() != Value::Kind::Color || !v.toColor().isValid())
        return {};
    return v.toColor().toRgb().name(QColor::HexRgb).mid(1).toUpper();
}

// Accepts a URL or a string, but only with a scheme: a link of just "chapter2" gives an empty
// result and its text is written without a hyperlink. The encoded form is pure ASCII, so reading
// it as Latin-1 loses nothing.
QString hyperlinkTarget(const Value &link)
{
    QUrl url;
    if (link.kind() == Value::Kind::Url)
        url = link.toUrl();
    else if (link.kind() == Value::Kind::String)
        url = QUrl(link.toString());
    if (!url.isValid() || url.scheme().isEmpty())
        return {};
    return QString::fromLatin1(url.toEncoded());
}

class DocumentWriter
{
public:
    explicit DocumentWriter(const AttributedString &text) : m_text(text) {}

    QByteArray document();
    QByteArray documentRelationships() const;

private:
    void writeParagraph(int start, int end);
    void writeParagraphProperties(const ParagraphStyle &s);
    void writeRun(QStringView text, const Attributes &a);
    void writeRunProperties(const Attributes &a);

    // Held by reference: the text must outlive the writer.
    const AttributedString &m_text;
    QString m_xml;
    QStringList m_hyperlinks; // relationship rId(i + 2)
    struct Run {
        TextRange range;
        Attributes attributes;
    };
    QVector<Run> m_runs;
    // First run that can still reach the current paragraph. It only moves forward, so paragraphs
    // must be written in text order.
    qsizetype m_run = 0;
};

// Meant to be called once per writer: it appends to the run list, the markup and the links, and
// resets none of them.
QByteArray DocumentWriter::document()
{
    m_text.enumerateRuns([this](TextRange r, const Attributes &a) { m_runs.append(Run{r, a}); });
    m_xml.reserve(m_text.length() * 2 + 1024);
    m_xml += QLatin1String(kXmlDeclaration);
    m_xml += QLatin1String("<w:document ") + QLatin1String(kMainNamespaces) + QLatin1String("><w:body>");
    const QString &s = m_text.string();
    const int length = m_text.length();
    int start = 0;
    // Every separator ends a paragraph, so "a\n" is two paragraphs as in a text view.
    while (true) {
        // For "a\n" the first pass writes 0 to 1 and the second writes the empty range 2 to 2
        // before the loop ends. Empty text likewise still gives one paragraph.
        int end = start;
        while (end < length && !isParagraphEnd(s[end]))
            ++end;
        writeParagraph(start, end);
        if (end >= length)
            break;
        start = end + 1;
    }
    m_xml += QLatin1String("</w:body></w:document>");
    return m_xml.toUtf8();
}

void DocumentWriter::writeParagraph(int start, int end)
{
    // Drops runs that ended before this paragraph. A run that spans several paragraphs stays
    // current until its end is passed.
    while (m_run < m_runs.size() && m_runs[m_run].range.end() <= start)
        ++m_run;
    m_xml += QLatin1String("<w:p>");
    // A page break that opens a paragraph (joined chapters) does not decide its style.
    const QString &s = m_text.string();
    // Steps over leading page breaks but stops at the last character at the latest. In a paragraph
    // from 10 to 14 that opens with two breaks, styled becomes 12; one made only of breaks takes
    // its style from the last of them.
    int styled = start;
    while (styled + 1 < end && s[styled] == QChar(0x000C))
        ++styled;
    qsizetype styleRun = m_run;
    while (styleRun < m_runs.size() && m_runs[styleRun].range.end() <= styled)
        ++styleRun;
    // An empty paragraph takes its style from the run covering its separator. After a final
    // separator no run is left, so the last, empty paragraph gets no properties.
    if (styleRun < m_runs.size() && m_runs[styleRun].range.location <= styled) {
        const Value v = m_runs[styleRun].attributes.value(TextAttribute::ParagraphStyle);
        if (v.kind() == Value::Kind::ParagraphStyle)
            writeParagraphProperties(v.toParagraphStyle());
    }
    QString openLink;
    for (qsizetype k = m_run; k < m_runs.size() && m_runs[k].range.location < end; ++k) {
        // Clips the run to this paragraph; the rest of it is written with the paragraphs that
        // follow.
        const TextRange r = m_runs[k].range.intersected(TextRange{start, end - start});
        const Attributes &a = m_runs[k].attributes;
        const QString link = hyperlinkTarget(a.value(TextAttribute::Link));
        // Neighbouring runs with the same target share one hyperlink element, as when part of a
        // link is bold.
        if (link != openLink) {
            if (!openLink.isEmpty())
                m_xml += QLatin1String("</w:hyperlink>");
            if (!link.isEmpty()) {
                // The id is taken after appending, so the first link gets rId2; rId1 belongs to
                // the styles part. A target that appears again later gets an entry of its own.
                m_hyperlinks.append(link);
                m_xml += QStringLiteral("<w:hyperlink r:id=\"rId%1\">").arg(m_hyperlinks.size() + 1);
            }
            openLink = link;
        }
        writeRun(QStringView(m_text.string()).mid(r.location, r.length), a);
    }
    // A hyperlink element cannot reach past its paragraph, so it is closed here. A link that goes
    // on in the next paragraph is opened again there with a new id.
    if (!openLink.isEmpty())
        m_xml += QLatin1String("</w:hyperlink>");
    m_xml += QLatin1String("</w:p>");
}

// Collects the elements in a string first, so that a style with nothing to write leaves out the
// pPr element altogether.
void DocumentWriter::writeParagraphProperties(const ParagraphStyle &s)
{
    QString p;
    if (!s.tabStops.isEmpty()) {
        p += QLatin1String("<w:tabs>");
        for (const TextTab &tab : s.tabStops) {
            const char *kind = tab.alignment == TextAlignment::Right ? "right"
                    : tab.alignment == TextAlignment::Center         ? "center"
                                                                     : "left";
            p += QStringLiteral("<w:tab w:val=\"%1\" w:pos=\"%2\"/>")
                         .arg(QLatin1String(kind))
                         .arg(std::max(0, twips(tab.location)));
        }
        p += QLatin1String("</w:tabs>");
    }
    QString spacing;
    if (s.paragraphSpacingBefore > 0)
        spacing += QStringLiteral(" w:before=\"%1\"").arg(twips(s.paragraphSpacingBefore));
    if (s.paragraphSpacing > 0)
        spacing += QStringLiteral(" w:after=\"%1\"").arg(twips(s.paragraphSpacing));
    // A line height multiple takes precedence over fixed heights. With the "auto" rule the unit is
    // 240ths of a line, so 1.5 gives 360. Otherwise equal minimum and maximum heights mean an
    // exact height, and a minimum alone or with another maximum means "at least". A maximum
    // without a minimum is not written.
    if (s.lineHeightMultiple > 0)
        spacing += QStringLiteral(" w:line=\"%1\" w:lineRule=\"auto\"")
                           .arg(std::lround(std::min(s.lineHeightMultiple, 100.0) * 240));
    else if (s.minimumLineHeight > 0 && s.minimumLineHeight == s.maximumLineHeight)
        spacing += QStringLiteral(" w:line=\"%1\" w:lineRule=\"exact\"").arg(twips(s.minimumLineHeight));
    else if (s.minimumLineHeight > 0)
        spacing += QStringLiteral(" w:line=\"%1\" w:lineRule=\"atLeast\"").arg(twips(s.minimumLineHeight));
    if (!spacing.isEmpty())
        p += QLatin1String("<w:spacing") + spacing + QLatin1String("/>");

    QString ind;
    const int left = twips(s.headIndent);
    // The first line's indent is stored from the same edge as headIndent, while Word counts it
    // from the left indent. With headIndent 36 and a first line at 18, left is 720 and first is
    // 360 - 720 = -360, written as a hanging indent of 360.
    const int first = twips(s.firstLineHeadIndent) - left;
    if (left != 0)
        ind += QStringLiteral(" w:left=\"%1\"").arg(left);
    // Only a negative tail indent is written, as its size: -36 gives a right indent of 720.
    if (s.tailIndent < 0)
        ind += QStringLiteral(" w:right=\"%1\"").arg(twips(-s.tailIndent));
    if (first > 0)
        ind += QStringLiteral(" w:firstLine=\"%1\"").arg(first);
    else if (first < 0)
        ind += QStringLiteral(" w:hanging=\"%1\"").arg(-first);
    if (!ind.isEmpty())
        p += QLatin1String("<w:ind") + ind + QLatin1String("/>");

    switch (s.alignment) {
    case TextAlignment::Left: p += QLatin1String("<w:jc w:val=\"left\"/>"); break;
    case TextAlignment::Right: p += QLatin1String("<w:jc w:val=\"right\"/>"); break;
    case TextAlignment::Center: p += QLatin1String("<w:jc w:val=\"center\"/>"); break;
    case TextAlignment::Justified: p += QLatin1String("<w:jc w:val=\"both\"/>"); break;
    // No element is written, which leaves the alignment to the document's defaults.
    case TextAlignment::Natural: break;
    }
    if (!p.isEmpty())
        m_xml += QLatin1String("<w:pPr>") + p + QLatin1String("</w:pPr>");
}

void DocumentWriter::writeRunProperties(const Attributes &a)
{
    QString p;
    const Value fontValue = a.value(TextAttribute::Font);
    const bool hasFont = fontValue.kind() == Value::Kind::Font && fontValue.toFont().isValid();
    const Font font = hasFont ? fontValue.toFont() : Font{};
    if (hasFont) {
        // The stored name is a PostScript name that can include the style. Word wants the family
        // alone, so bold and italic are taken from the name's traits and written as separate
        // elements.
        const QString family = xmlEscaped(PostScriptFontName::familyName(font.name));
        p += QStringLiteral("<w:rFonts w:ascii=\"%1\" w:hAnsi=\"%1\" w:eastAsia=\"%1\" w:cs=\"%1\"/>").arg(family);
        const PostScriptFontName::Traits traits = PostScriptFontName::traits(font.name);
        if (traits.bold)
            p += QLatin1String("<w:b/>");
        if (traits.italic)
            p += QLatin1String("<w:i/>");
    }
    // The value 9 is written as a double line and any other nonzero value as a single one.
    const int strike = a.value(TextAttribute::Strikethrough).toInt();
    if (strike == 9)
        p += QLatin1String("<w:dstrike/>");
    else if (strike)
        p += QLatin1String("<w:strike/>");
    const QString color = hexColor(a.value(TextAttribute::ForegroundColor));
    if (!color.isEmpty())
        p += QStringLiteral("<w:color w:val=\"%1\"/>").arg(color);
    if (hasFont && font.pointSize > 0) {
        // Sizes are in half points, so 12.5 points give 25. The bounds 2 and 3276 keep the size
        // between 1 and 1638 points.
        const int halfPoints = int(std::clamp<double>(std::round(font.pointSize * 2), 2, 3276));
        p += QStringLiteral("<w:sz w:val=\"%1\"/><w:szCs w:val=\"%1\"/>").arg(halfPoints);
    }
    // Two styles have counterparts here, 9 as double and 2 as thick; other nonzero values,
    // patterns included, become a single line.
    const int underline = a.value(TextAttribute::Underline).toInt();
    if (underline)
        p += QStringLiteral("<w:u w:val=\"%1\"/>")
                     .arg(QLatin1String(underline == 9           ? "double"
                                                : underline == 2 ? "thick"
                                                                 : "single"));
    const QString background = hexColor(a.value(TextAttribute::BackgroundColor));
    // Written as shading because a highlight element takes only a fixed set of named colors. The
    // "clear" pattern lets the fill color show by itself.
    if (!background.isEmpty())
        p += QStringLiteral("<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"%1\"/>").arg(background);
    // Only the sign counts: a value of 2 is written like 1.
    const int super = a.value(TextAttribute::Superscript).toInt();
    if (super)
        p += QStringLiteral("<w:vertAlign w:val=\"%1\"/>").arg(QLatin1String(super > 0 ? "superscript" : "subscript"));
    if (!p.isEmpty())
        m_xml += QLatin1String("<w:rPr>") + p + QLatin1String("</w:rPr>");
}

// Writes one run element, cutting the text wherever a character needs an element of its own. A tab
// between "a" and "b" gives a text element, a tab element and another text element, all under the
// same run properties.
void DocumentWriter::writeRun(QStringView text, const Attributes &a)
{
    // The attachment character is left out only where the run has an attachment, whose content is
    // not written. Without one the character stays in the text.
    const bool attached = a.value(TextAttribute::Attachment).isObject();
    m_xml += QLatin1String("<w:r>");
    writeRunProperties(a);
    // Marks the first character not yet written. flushText writes from there up to its argument
    // and does nothing when that stretch is empty, as between two tabs in a row.
    qsizetype start = 0;
    const auto flushText = [&](qsizetype end) {
        if (end > start) {
            // Without xml:space, spaces at either end of the piece could be dropped, and words in
            // neighbouring runs would join up.
            m_xml += QLatin1String("<w:t xml:space=\"preserve\">");
            appendXmlEscaped(m_xml, text.mid(start, end - start));
            m_xml += QLatin1String("</w:t>");
        }
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        const char *element = nullptr;
        if (c == u'\t')
            element = "<w:tab/>";
        else if (c == 0x000C)
            element = "<w:br w:type=\"page\"/>";
        else if (c == 0x2028)
            element = "<w:br/>";
        else if (!(attached && c == AttachmentCharacter))
            continue;
        // The text before the special character has to go out first to keep the order.
        flushText(i);
        if (element)
            m_xml += QLatin1String(element);
        start = i + 1;
    }
    flushText(text.size());
    m_xml += QLatin1String("</w:r>");
}

QByteArray DocumentWriter::documentRelationships() const
{
    QString x = QLatin1String(kXmlDeclaration);
    x += QStringLiteral("<Relationships xmlns=\"%1\">").arg(QLatin1String(kRelationshipsNamespace));
    x += QStringLiteral("<Relationship Id=\"rId1\" Type=\"%1styles\" Target=\"styles.xml\"/>")
                 .arg(QLatin1String(kRelationshipTypeBase));
    // Index i maps to rId(i + 2), the numbering used in writeParagraph. Type and target are filled
    // in by one arg() call, so percent escapes in a link, such as %20, are not taken for place
    // markers. Escaping is needed because a query string often holds an ampersand.
    for (qsizetype i = 0; i < m_hyperlinks.size(); ++i)
        x += QStringLiteral("<Relationship Id=\"rId%1\" Type=\"%2hyperlink\" Target=\"%3\" TargetMode=\"External\"/>")
                     .arg(i + 2)
                     .arg(QLatin1String(kRelationshipTypeBase), xmlEscaped(m_hyperlinks[i]));
    x += QLatin1String("</Relationships>");
    return x.toUtf8();
}

// The two defaults go by file extension, and the overrides name the parts whose type is more
// specific than plain XML. A new part with a type of its own needs an entry here as well as in
// docxData.
QByteArray contentTypes()
{
    return QByteArray(kXmlDeclaration)
            + "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
              "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
              "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
              "<Override PartName=\"/word/document.xml\" "
              "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
              "<Override PartName=\"/word/styles.xml\" "
              "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/>"
              "</Types>";
}

// A reader finds the main document through this part, so its target must match the name used in
// docxData.
QByteArray packageRelationships()
{
    return QByteArray(kXmlDeclaration) + "<Relationships xmlns=\"" + kRelationshipsNamespace
            + "\"><Relationship Id=\"rId1\" Type=\"" + kRelationshipTypeBase
            + "officeDocument\" Target=\"word/document.xml\"/></Relationships>";
}

// Runs without a font are in the platform's default, Helvetica 12, as in RTF.
QByteArray styles()
{
    // The size of 24 is in half points. Zero spacing before and after means a paragraph whose
    // style sets no spacing gets none.
    return QByteArray(kXmlDeclaration) + "<w:styles " + kMainNamespaces
            + "><w:docDefaults><w:rPrDefault><w:rPr>"
              "<w:rFonts w:ascii=\"Helvetica\" w:hAnsi=\"Helvetica\" w:eastAsia=\"Helvetica\" w:cs=\"Helvetica\"/>"
              "<w:sz w:val=\"24\"/><w:szCs w:val=\"24\"/></w:rPr></w:rPrDefault>"
              "<w:pPrDefault><w:pPr><w:spacing w:before=\"0\" w:after=\"0\"/></w:pPr></w:pPrDefault>"
              "</w:docDefaults>"
              "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/>"
              "<w:qFormat/></w:style></w:styles>";
}

} // namespace

Result<QByteArray> docxData(const AttributedString &text)
{
    DocumentWriter writer(text);
    const QByteArray document = writer.document();
    ZipWriter zip;
    zip.add(QStringLiteral("[Content_Types].xml"), contentTypes());
    zip.add(QStringLiteral("_rels/.rels"), packageRelationships());
    zip.add(QStringLiteral("word/document.xml"), document);
    zip.add(QStringLiteral("word/_rels/document.xml.rels"), writer.documentRelationships());
    zip.add(QStringLiteral("word/styles.xml"), styles());
    // A zip failure is wrapped in the writer's own error, so callers see the same error domain
    // whichever step failed.
    Result<QByteArray> archive = zip.archive();
    if (!archive)
        return writeError(archive.errorString());
    return archive;
}

// The whole package is built in memory before the path is touched, so a failed build leaves an
// existing file as it was. An error from docxData is already wrapped and is passed on unchanged;
// an error from saving is wrapped here.
Result<void> writeDocx(const AttributedString &text, const QString &path)
{
    const Result<QByteArray> data = docxData(text);
    if (!data)
        return data.error();
    const Result<void> saved = saveFileAtomically(path, *data);
    if (!saved)
        return writeError(saved.errorString());
    return saved;
}

} // namespace qlry
