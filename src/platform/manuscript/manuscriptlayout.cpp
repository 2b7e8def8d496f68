/*
 * Cuts attributed text into the pieces markup writers work with and reduces its attributes to
 * plain, bounded values. Control runs from paragraphs to a SpanCursor, which slices each paragraph
 * into run pieces and note references, then to writeSpans, which calls the writer back with links
 * and styles nested. SpanCursor, PictureFiles and StyleNames carry state between calls: the first
 * must see a chapter's paragraphs in order, the other two remember by address what they have
 * handled.
 */
#include "platform/manuscript/manuscriptlayout.h"

#include "platform/font.h"
#include "platform/richtext/textattachment.h"
#include "platform/rtf/postscriptfontname.h"

#include <QBuffer>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QRegularExpression>
#include <QUrl>

#include <cmath>

namespace qlry::ManuscriptLayout {

namespace {

bool isParagraphSeparator(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar(0x2029);
}

const QChar formFeed(0x000C);

} // namespace

QVector<Paragraph> paragraphs(const AttributedString &text)
{
    QVector<Paragraph> out;
    const QString &s = text.string();
    const int n = text.length();
    int start = 0;
    // Carried from a form feed to the next paragraph appended: "A\n\fB" gives A at 0 without a
    // break and B at 3 with one, and no empty paragraph between them.
    bool pageBreak = false;
    for (int i = 0; i < n; ++i) {
        const QChar c = s[i];
        if (isParagraphSeparator(c)) {
            out.append(Paragraph{TextRange{start, i - start}, pageBreak});
            pageBreak = false;
            // The pair is one separator; taken singly it would add an empty paragraph.
            if (c == QLatin1Char('\r') && i + 1 < n && s[i + 1] == QLatin1Char('\n'))
                ++i;
            start = i + 1;
        } else if (c == formFeed) {
            if (i > start)
                out.append(Paragraph{TextRange{start, i - start}, pageBreak});
            pageBreak = true;
            start = i + 1;
        }
    }
    if (n > start)
        out.append(Paragraph{TextRange{start, n - start}, pageBreak});
    if (out.isEmpty())
        out.append(Paragraph{});
    return out;
}

// Walks runs and notes side by side. m_nextNote moves on across calls, so the notes must be sorted
// by position and each paragraph passed once, with last set for the final one, or leftover notes
// get no reference.
QVector<Span> SpanCursor::spans(const Paragraph &paragraph, bool last)
{
    QVector<Span> out;
    const int start = paragraph.range.location;
    const int end = paragraph.range.end();
    // A passage ending with the paragraph's separator ends in this paragraph.
    const auto belongsHere = [&](qsizetype k) { return last || m_notes[k].position <= end + 1; };
    // A note behind the separator is pulled back to the paragraph's end: in "One\nTwo" a note at 4
    // passes the test 4 <= 3 + 1 and lands at 3. One that points between skipped form feeds moves
    // forward to the paragraph's start.
    const auto placeOf = [&](qsizetype k) { return std::clamp(m_notes[k].position, start, end); };
    const auto placeNotesAt = [&](int position) {
        while (m_nextNote < m_notes.size() && belongsHere(m_nextNote) && placeOf(m_nextNote) <= position)
            out.append(Span{TextRange{position, 0}, nullptr, m_nextNote++});
    };
    if (start < end) {
        int runStart = 0;
        int run = m_text.runIndexAtIndex(start, &runStart);
        const QVector<AttributedString::Run> &runs = m_text.runs();
        int position = start;
        while (position < end && run >= 0 && run < runs.size()) {
            placeNotesAt(position);
            const int runEnd = runStart + runs[run].length;
            int pieceEnd = std::min(runEnd, end);
            // Cuts the run at the next note: a run over 0 to 10 with a note at 4 gives 0 to 4, the
            // reference, then 4 to 10. The position + 1 guarantees a piece of at least one
            // character, so the loop advances.
            if (m_nextNote < m_notes.size() && belongsHere(m_nextNote))
                pieceEnd = std::min(pieceEnd, std::max(placeOf(m_nextNote), position + 1));
            // The span points at the run's attributes instead of copying them, so the text must
            // outlive it unchanged.
            out.append(Span{TextRange{position, pieceEnd - position}, &runs[run].attributes, -1});
            position = pieceEnd;
            if (position >= runEnd) {
                runStart = runEnd;
                ++run;
            }
        }
    }
    while (m_nextNote < m_notes.size() && belongsHere(m_nextNote))
        out.append(Span{TextRange{end, 0}, nullptr, m_nextNote++});
    return out;
}

// A style is opened inside its link, so a change of link closes the style first and the next one
// is opened anew. A bold and then a plain span of one link give openLink, openStyle, characters,
// closeStyle, characters, closeLink.
void writeSpans(const QVector<Span> &spans, SpanWriter &writer)
{
    QString openLink;
    QString openStyle;
    bool styleOpen = false;
    bool linkOpen = false;
    const auto closeStyle = [&] {
        if (styleOpen)
            writer.closeStyle();
        styleOpen = false;
        openStyle.clear();
    };
    const auto closeLink = [&] {
        closeStyle();
        if (linkOpen)
            writer.closeLink();
        linkOpen = false;
        openLink.clear();
    };
    for (const Span &span : spans) {
        if (!span.attributes) {
            closeLink();
            writer.noteReference(span.note);
            continue;
        }
        const QString link = linkTarget(*span.attributes);
        if (link != openLink) {
            closeLink();
            if (!link.isEmpty()) {
                writer.openLink(link);
                linkOpen = true;
            }
            openLink = link;
        }
        const QString style = writer.styleName(*span.attributes);
        if (style != openStyle) {
            closeStyle();
            if (!style.isEmpty()) {
                writer.openStyle(style);
                styleOpen = true;
            }
            openStyle = style;
        }
        writer.characters(span);
    }
    closeLink();
}

CharacterStyle characterStyle(const Attributes &attributes)
{
    CharacterStyle style;
    const Value font = attributes.value(TextAttribute::Font);
    if (font.kind() == Value::Kind::Font && font.toFont().isValid()) {
        const Font f = font.toFont();
        style.family = PostScriptFontName::familyName(f.name);
        // A size out of range, or not a number, becomes 0, which reads the same as no size.
        style.size = f.pointSize > 0 && f.pointSize < 1000 ? f.pointSize : 0;
        const PostScriptFontName::Traits traits = PostScriptFontName::traits(f.name);
        style.bold = traits.bold;
        style.italic = traits.italic;
    }
    style.underline = attributes.value(TextAttribute::Underline).toInt();
    style.strikethrough = attributes.value(TextAttribute::Strikethrough).toInt();
    const Value color = attributes.value(TextAttribute::ForegroundColor);
    // QColor's equality also compares the color model, so converting to RGB lets equal colors
    // given as HSV or CMYK match.
    if (color.kind() == Value::Kind::Color && color.toColor().isValid())
        style.color = color.toColor().toRgb();
    const Value background = attributes.value(TextAttribute::BackgroundColor);
    if (background.kind() == Value::Kind::Color && background.toColor().isValid())
        style.background = background.toColor().toRgb();
    style.superscript = attributes.value(TextAttribute::Superscript).toInt();
    return style;
}

std::optional<ParagraphFormat> paragraphFormat(const AttributedString &text, const Paragraph &paragraph)
{
    // An empty paragraph takes its style from the separator standing at its start; an empty text
    // has no character to ask.
    const int at = paragraph.range.location;
    if (at >= text.length())
        return std::nullopt;
    const Value v = text.attributeAtIndex(TextAttribute::ParagraphStyle, at);
    if (v.kind() != Value::Kind::ParagraphStyle)
        return std::nullopt;
    const ParagraphStyle style = v.toParagraphStyle();
    const auto length = [](double points) { return std::isfinite(points) ? std::clamp(points, 0.0, 1000.0) : 0.0; };
    ParagraphFormat format;
    format.alignment = style.alignment;
    format.leftIndent = length(style.headIndent);
    // Negative for a hanging indent: a head indent of 36 and a first line at 18 give -18. Both are
    // clamped before the subtraction, so the result stays within -1000 to 1000.
    format.firstLineIndent = length(style.firstLineHeadIndent) - format.leftIndent;
    // A tail indent of zero or less is measured from the right margin; a positive one is a
    // line length, which reflowing formats have no use for.
    format.rightIndent = style.tailIndent < 0 ? length(-style.tailIndent) : 0.0;
    format.spaceBefore = length(style.paragraphSpacingBefore);
    format.spaceAfter = length(style.paragraphSpacing);
    if (std::isfinite(style.lineHeightMultiple) && style.lineHeightMultiple > 0)
        format.lineHeightMultiple = std::clamp(style.lineHeightMultiple, 0.5, 10.0);
    return format;
}

// Adds up run lengths per family and size over the chapter texts; bold and italic are not part of
// the key, and titles and note texts are not counted. Runs without a font compete as the pair of
// empty and 0.
BodyFont bodyFont(const Manuscript &manuscript)
{
    QHash<QPair<QString, double>, qint64> characters;
    for (const ManuscriptChapter &chapter : manuscript.chapters) {
        for (const AttributedString::Run &run : chapter.text.runs()) {
            const CharacterStyle style = characterStyle(run.attributes);
            characters[qMakePair(style.family, style.size)] += run.length;
        }
    }
    BodyFont body;
    qint64 most = -1;
    for (auto it = characters.cbegin(); it != characters.cend(); ++it) {
        // Ties go to the smaller size, then the name, so the choice does not follow hash order.
        const bool better = it.value() > most
                || (it.value() == most
                    && (it.key().second < body.size || (it.key().second == body.size && it.key().first < body.family)));
        if (better) {
            most = it.value();
            body = BodyFont{it.key().first, it.key().second};
        }
    }
    return body;
}

QString linkTarget(const Attributes &attributes)
{
    const Value link = attributes.value(TextAttribute::Link);
    QUrl url;
    if (link.kind() == Value::Kind::Url)
        url = link.toUrl();
    else if (link.kind() == Value::Kind::String)
        url = QUrl(link.toString().trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")
                           && scheme != QLatin1String("mailto")))
        return {};
    // A mailto address has no host, so only web addresses need one.
    if (scheme != QLatin1String("mailto") && url.host().isEmpty())
        return {};
    // The encoded form is plain ASCII, so Latin-1 loses nothing.
    return QString::fromLatin1(url.toEncoded());
}

bool isAttachmentRun(const Attributes &attributes)
{
    return attributes.value(TextAttribute::Attachment).isObject();
}

// Keyed by the attachment object's address: runs sharing the object share the file, and a failure
// is remembered as null, so it is not decoded again. The attachments must stay alive meanwhile, or
// a reused address would find the wrong file.
const PictureFiles::File *PictureFiles::fileFor(const Attributes &attributes)
{
    const void *attachment = attributes.value(TextAttribute::Attachment).as<TextAttachment>().get();
    auto known = m_fileOfAttachment.constFind(attachment);
    if (known != m_fileOfAttachment.constEnd())
        return known.value();
    const File *file = nullptr;
    if (std::optional<Picture> picture = attachmentPicture(attributes)) {
        const QString path = m_folder + QStringLiteral("image-%1.%2").arg(m_files.size() + 1).arg(picture->extension);
        m_files.push_back(File{path, std::move(*picture)});
        file = &m_files.back();
    }
    m_fileOfAttachment.insert(attachment, file);
    return file;
}

std::optional<Picture> attachmentPicture(const Attributes &attributes)
{
    const auto attachment = attributes.value(TextAttribute::Attachment).as<TextAttachment>();
    if (!attachment)
        return std::nullopt;
    QByteArray data = attachment->contents();
    struct Kind {
        const char *magic;
        const char *mediaType;
        const char *extension;
    };
    static const Kind kinds[] = {{"\x89PNG\r\n\x1a\n", "image/png", "png"},
                                 {"\xFF\xD8\xFF", "image/jpeg", "jpg"},
                                 {"GIF87a", "image/gif", "gif"},
                                 {"GIF89a", "image/gif", "gif"}};
    for (const Kind &kind : kinds) {
        if (!data.startsWith(kind.magic))
            continue;
        // The reader is asked only for the dimensions; the bytes are passed on without being
        // encoded again.
        QBuffer buffer(&data);
        QImageReader reader(&buffer);
        const QSize size = reader.size();
        if (!reader.canRead() || !size.isValid() || size.isEmpty())
            break; // damaged: decoded and written again below, if Qt can read it at all
        return Picture{data, QString::fromLatin1(kind.mediaType), QString::fromLatin1(kind.extension), size};
    }
    const QImage image = attachment->image();
    if (image.isNull())
        return std::nullopt;
    QByteArray png;
    QBuffer out(&png);
    if (!out.open(QIODevice::WriteOnly) || !image.save(&out, "PNG"))
        return std::nullopt;
    return Picture{png, QStringLiteral("image/png"), QStringLiteral("png"), image.size()};
}

QString StyleNames::nameFor(const QString &definition)
{
    if (definition.isEmpty())
        return {};
    auto it = m_names.constFind(definition);
    if (it != m_names.constEnd())
        return it.value();
    const QString name = m_prefix + QString::number(m_styles.size() + 1);
    m_names.insert(definition, name);
    m_styles.append(qMakePair(name, definition));
    return name;
}

// Cached by the address of the attributes, so pass the text's own object, not a copy. A cached
// name is returned without calling definition, so one StyleNames must be used with one way of
// making definitions.
QString StyleNames::nameForRun(const Attributes &run, const std::function<QString(const Attributes &)> &definition)
{
    auto cached = m_nameOfRun.constFind(&run);
    if (cached != m_nameOfRun.constEnd())
        return cached.value();
    const QString name = nameFor(definition(run));
    m_nameOfRun.insert(&run, name);
    return name;
}

// Checks the form only: an unassigned "xx" passes, while "en_GB" and "english" do not.
bool isLanguageTag(const QString &tag)
{
    static const QRegularExpression form(QStringLiteral("^[A-Za-z]{2,3}(-[A-Za-z0-9]{1,8})*$"));
    return form.match(tag).hasMatch();
}

QString bookLanguage(const Manuscript &manuscript)
{
    const QString tag = manuscript.language.trimmed();
    return isLanguageTag(tag) ? tag : QStringLiteral("en");
}

QString safeFamilyName(const QString &family)
{
    QString out;
    // Letters and digits of other scripts stay too. Dropped characters can leave double spaces,
    // which simplified closes: "A & B" becomes "A B".
    for (QChar c : family)
        if (c.isLetterOrNumber() || c == QLatin1Char(' ') || c == QLatin1Char('-') || c == QLatin1Char('_')
            || c == QLatin1Char('.'))
            out += c;
    return out.simplified();
}

QString genericFamily(const QString &family)
{
    const QString f = family.toLower();
    // Tried before the sans-serif words, because a name such as "DejaVu Sans Mono" contains both.
    for (const char *mono : {"mono", "courier", "code", "typewriter", "consol"})
        if (f.contains(QLatin1String(mono)))
            return QStringLiteral("monospace");
    for (const char *sans : {"sans", "helvetica", "arial", "verdana", "gill", "futura", "avenir", "lucida grande",
                             "tahoma", "geneva", "optima", "myriad", "calibri", "segoe"})
        if (f.contains(QLatin1String(sans)))
            return QStringLiteral("sans-serif");
    return QStringLiteral("serif");
}

QString decimal(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("0");
    QString s = QString::number(value, 'f', 3);
    // The test for a point protects the zeros of whole numbers: "100.000" shrinks to "100" and
    // stops, "1.500" to "1.5". A tiny negative value such as -0.0001 ends as "-0", hence the last
    // check.
    while (s.contains(QLatin1Char('.')) && (s.endsWith(QLatin1Char('0')) || s.endsWith(QLatin1Char('.'))))
        s.chop(1);
    return s == QLatin1String("-0") ? QStringLiteral("0") : s;
}

} // namespace qlry::ManuscriptLayout
