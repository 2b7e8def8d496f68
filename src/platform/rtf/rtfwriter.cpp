/*
 * Turns an attributed string into RTF bytes. A first pass gathers the fonts and colours, because
 * the header with their tables precedes the text and runs refer to them by index. A second pass
 * walks paragraphs and runs together: a paragraph style goes out where it changes, then for each
 * run its link field, the character properties that differ from those last written, and the
 * escaped text. The writer tracks the formatting a reader would have at the end of the output, so
 * code that opens or closes an RTF group must keep that record in step.
 */
#include "platform/rtf/rtfwriter.h"

#include "platform/rtf/codepagedecoder.h"
#include "platform/rtf/postscriptfontname.h"

#include <QColor>
#include <QHash>
#include <QUrl>

#include <cmath>

namespace qlry {

namespace {

const QString kDefaultFontName = QStringLiteral("Helvetica");
constexpr int kDefaultHalfPoints = 24;

// Character formatting as table indices and RTF units. The -1 defaults match no real value, so the
// first run written always states its font, size and text colour; the other defaults are RTF's
// plain state and need no words.
struct CharProps {
    int font = -1;
    int halfPoints = -1;
    bool bold = false;
    bool italic = false;
    int underline = 0;
    int strike = 0;
    int superscript = 0;
    int foreground = -1;
    int background = 0;
};

// Converts points to twentieths of a point, rounded: 12.34 gives 246.8, so 247. NaN and infinity
// become 0, and the clamp keeps the result within int.
int twips(double points)
{
    if (!std::isfinite(points))
        return 0;
    return int(std::lround(std::clamp(points * 20.0, -1e8, 1e8)));
}

// Each of these ends a paragraph by itself, so a carriage return followed by a line feed counts as
// two ends, just as writeEscaped() writes two breaks for it. U+2028 is not among them; it stays
// inside the paragraph as \line.
bool isParagraphEnd(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar(0x2029);
}

// collectTables() and writeRun() both ask here, so the name looked up for a run, the default
// included, is one that was put in the table.
Font fontOf(const Attributes &attributes)
{
    const Value v = attributes.value(TextAttribute::Font);
    if (v.kind() == Value::Kind::Font && v.toFont().isValid())
        return v.toFont();
    return Font{kDefaultFontName, kDefaultHalfPoints / 2.0};
}

// Invalid when the attribute is missing, of another kind or itself invalid; colorIndex() turns
// that into 0. The conversion to RGB gives table keys and components one common form.
QColor colorOf(const Attributes &attributes, const QString &name)
{
    const Value v = attributes.value(name);
    if (v.kind() != Value::Kind::Color)
        return {};
    const QColor c = v.toColor();
    return c.isValid() ? c.toRgb() : QColor();
}

// The address of a link that RTF can carry: URLs and strings; other values (items) have none.
QString linkTarget(const Attributes &attributes)
{
    const Value v = attributes.value(TextAttribute::Link);
    if (v.kind() == Value::Kind::Url)
        return QString::fromLatin1(v.toUrl().toEncoded());
    if (v.kind() == Value::Kind::String) {
        QString s = v.toString();
        // Inside the quoted field argument a quote or backslash would end or escape it.
        s.replace(QLatin1Char('\\'), QLatin1String("%5C")).replace(QLatin1Char('"'), QLatin1String("%22"));
        return s;
    }
    return {};
}

// Guesses the family from parts of the name, and the order of the lists matters.
// "MicrosoftSansSerif" contains "serif", but its "sans" keeps it out of the first list and it ends
// as \fswiss; "DejaVuSansMono" meets "mono" before "sans" and becomes \fmodern.
const char *fontFamilyWord(const QString &name)
{
    const QString n = name.toLower();
    for (const char *serif : {"times", "georgia", "palatino", "garamond", "baskerville", "serif", "roman"}) {
        if (n.contains(QLatin1String(serif)) && !n.contains(QLatin1String("sans")))
            return "\\froman";
    }
    for (const char *mono : {"courier", "mono", "menlo", "monaco", "consolas"}) {
        if (n.contains(QLatin1String(mono)))
            return "\\fmodern";
    }
    for (const char *sans : {"helvetica", "arial", "verdana", "lucida", "sans", "geneva", "avenir"}) {
        if (n.contains(QLatin1String(sans)))
            return "\\fswiss";
    }
    return "\\fnil";
}

// Good for one write() call, since the output and the tables are never reset. It keeps references
// to the text and the namer, so both must outlive it.
class Writer
{
public:
    Writer(const AttributedString &text, const AttachmentFileNamer &namer) : m_text(text), m_namer(namer) {}
    QByteArray write();

private:
    void collectTables();
    int fontIndex(const QString &name) const { return m_fontIndex.value(name, 0); }
    int colorIndex(const QColor &c) const { return c.isValid() ? m_colorIndex.value(c.rgba64(), 0) : 0; }
    void addColor(const QColor &c);
    void writeHeader();
    void writeParagraphStyle(const ParagraphStyle &style);
    void writeRun(TextRange range, const Attributes &attributes);
    void writeCharProps(const CharProps &props);
    void writeAttachment(const Attributes &attributes);
    void openField(const QString &target);
    void closeField();
    void writeEscaped(QStringView text, bool inText);
    void word(const char *w) { m_out += w; }
    void word(const char *w, int n)
    {
        m_out += w;
        m_out += QByteArray::number(n);
    }

    const AttributedString &m_text;
    const AttachmentFileNamer &m_namer;
    QByteArray m_out;

    QStringList m_fonts;
    QHash<QString, int> m_fontIndex;
    QVector<QColor> m_colors; // index 0 is "automatic", 1 white as the platform writes it
    QHash<quint64, int> m_colorIndex;

    // What a reader would have in force after the output so far; writeCharProps() compares against
    // it.
    CharProps m_current;
    CharProps m_beforeField;
    bool m_fieldOpen = false;
    // Empty while no field is open, so a run without a link compares equal to it and leaves things
    // alone.
    QString m_fieldTarget;
};

// Keeps each hash value equal to the colour's position in m_colors. The key holds 16 bits per
// channel and the alpha, so colours that look alike in 8 bits or differ only in opacity get
// entries of their own.
void Writer::addColor(const QColor &c)
{
    if (!c.isValid() || m_colorIndex.contains(c.rgba64()))
        return;
    m_colorIndex.insert(c.rgba64(), int(m_colors.size()));
    m_colors.append(c);
}

void Writer::collectTables()
{
    // Entry 0 is an invalid placeholder and stays out of the hash. White is entered, so a run in
    // opaque white reuses index 1 instead of adding a second white.
    m_colors = {QColor(), QColor(255, 255, 255)};
    m_colorIndex.insert(m_colors[1].rgba64(), 1);
    m_text.enumerateRuns([this](TextRange, const Attributes &a) {
        const QString name = fontOf(a).name;
        if (!m_fontIndex.contains(name)) {
            m_fontIndex.insert(name, int(m_fonts.size()));
            m_fonts.append(name);
        }
        addColor(colorOf(a, TextAttribute::ForegroundColor));
        addColor(colorOf(a, TextAttribute::BackgroundColor));
    });
    // An empty text has no runs, yet write() still refers to \f0 for it, so the table needs one
    // font.
    if (m_fonts.isEmpty())
        m_fonts.append(kDefaultFontName);
}

// Needs collectTables() first. Both colour tables must list the same entries in the same order,
// because one \cf or \cb index serves for both.
void Writer::writeHeader()
{
    m_out += "{\\rtf1\\ansi\\ansicpg1252\\cocoartf2822\n\\cocoatextscaling0\\cocoaplatform0{\\fonttbl";
    for (int i = 0; i < m_fonts.size(); ++i) {
        word("\\f", i);
        m_out += fontFamilyWord(m_fonts[i]);
        m_out += "\\fcharset0 ";
        QString name = m_fonts[i];
        // A semicolon ends a font table entry, so one inside the name would cut it short.
        name.remove(QLatin1Char(';'));
        writeEscaped(name, false);
        m_out += ';';
    }
    m_out += "}\n{\\colortbl;";
    for (int i = 1; i < m_colors.size(); ++i) {
        const QColor &c = m_colors[i];
        word("\\red", c.red());
        word("\\green", c.green());
        word("\\blue", c.blue());
        m_out += ';';
    }
    // The expanded table keeps what the 8-bit one rounds away; white is exact in both.
    m_out += "}\n{\\*\\expandedcolortbl;;";
    // The two bare semicolons above already stand for entries 0 and 1. Components are in
    // 100000ths, so pure red is \cssrgb\c100000\c0\c0; a fourth number, the alpha, follows only
    // for colours that are not opaque.
    for (int i = 2; i < m_colors.size(); ++i) {
        const QColor &c = m_colors[i];
        m_out += "\\cssrgb";
        for (float f : {c.redF(), c.greenF(), c.blueF()})
            word("\\c", int(std::lround(f * 100000.0)));
        if (c.alpha() != 255)
            word("\\c", int(std::lround(c.alphaF() * 100000.0)));
        m_out += ';';
    }
    m_out += "}\n";
}

// \pard resets the paragraph to RTF's defaults, so just the values that differ from them have to
// follow.
void Writer::writeParagraphStyle(const ParagraphStyle &s)
{
    m_out += "\\pard";
    // The alignment word must come before the \tx it applies to; a tab without one is a left tab.
    for (const TextTab &tab : s.tabStops) {
        if (tab.alignment == TextAlignment::Right)
            m_out += "\\tqr";
        else if (tab.alignment == TextAlignment::Center)
            m_out += "\\tqc";
        word("\\tx", twips(tab.location));
    }
    if (s.defaultTabInterval > 0)
        word("\\pardeftab", twips(s.defaultTabInterval));
    // RTF counts the first line's indent from the left indent, not from the margin. A head indent
    // of 36 with a first line at 18 gives \li720\fi-360.
    const int left = twips(s.headIndent);
    const int first = twips(s.firstLineHeadIndent) - left;
    if (left != 0)
        word("\\li", left);
    if (first != 0)
        word("\\fi", first);
    // Only a negative tail indent is written, with its sign turned: -36 becomes \ri720.
    if (s.tailIndent < 0)
        word("\\ri", twips(-s.tailIndent));
    if (s.paragraphSpacingBefore != 0)
        word("\\sb", twips(s.paragraphSpacingBefore));
    if (s.paragraphSpacing != 0)
        word("\\sa", twips(s.paragraphSpacing));

    // \sl can carry just one rule. A multiple goes out in 240ths of a line, so 1.5 is
    // \sl360\slmult1; equal minimum and maximum mean an exact height, which RTF marks by a
    // negative number, so 18 points is \sl-360; a minimum alone is positive. The flags record
    // which limits \sl already covers, and the rest follow as \slminimum and \slmaximum.
    bool minimumDone = false, maximumDone = false;
    if (s.lineHeightMultiple > 0) {
        word("\\sl", int(std::lround(std::min(s.lineHeightMultiple, 1e5) * 240.0)));
        m_out += "\\slmult1";
    } else if (s.minimumLineHeight > 0 && s.minimumLineHeight == s.maximumLineHeight) {
        word("\\sl", -twips(s.minimumLineHeight));
        m_out += "\\slmult0";
        minimumDone = maximumDone = true;
    } else if (s.minimumLineHeight > 0) {
        word("\\sl", twips(s.minimumLineHeight));
        m_out += "\\slmult0";
        minimumDone = true;
    }
    if (s.minimumLineHeight > 0 && !minimumDone)
        word("\\slminimum", twips(s.minimumLineHeight));
    if (s.maximumLineHeight > 0 && !maximumDone)
        word("\\slmaximum", twips(s.maximumLineHeight));
    if (s.lineSpacing > 0)
        word("\\slleading", twips(s.lineSpacing));

    m_out += "\\pardirnatural";
    switch (s.alignment) {
    case TextAlignment::Left: m_out += "\\ql"; break;
    case TextAlignment::Right: m_out += "\\qr"; break;
    case TextAlignment::Center: m_out += "\\qc"; break;
    case TextAlignment::Justified: m_out += "\\qj"; break;
    case TextAlignment::Natural: break;
    }
    m_out += "\\partightenfactor0\n";
}

// Writes what changed since the last call and then records the new state. The single space ends
// the last control word; without it the text "old" after \b would read as \bold. When nothing
// changed no space is written, as it would show up in the text.
void Writer::writeCharProps(const CharProps &p)
{
    const qsizetype before = m_out.size();
    CharProps &c = m_current;
    if (p.font != c.font)
        word("\\f", p.font);
    if (p.bold != c.bold)
        m_out += p.bold ? "\\b" : "\\b0";
    if (p.italic != c.italic)
        m_out += p.italic ? "\\i" : "\\i0";
    if (p.halfPoints != c.halfPoints)
        word("\\fs", p.halfPoints);
    if (p.foreground != c.foreground)
        word("\\cf", p.foreground);
    if (p.background != c.background) {
        // \cb is what the platform reads; word processors take the character shading.
        word("\\cb", p.background);
        word("\\chcbpat", p.background);
    }
    if (p.underline != c.underline) {
        // Values without a case of their own fall back to a single underline.
        switch (p.underline) {
        case 0: m_out += "\\ulnone"; break;
        case 2: m_out += "\\ulth"; break;
        case 9: m_out += "\\uldb"; break;
        default: m_out += "\\ul"; break;
        }
    }
    // A double strike is ended by its own word, so the previous value decides between \striked0
    // and \strike0.
    if (p.strike != c.strike) {
        if (p.strike == 9)
            m_out += "\\striked1";
        else if (p.strike)
            m_out += "\\strike";
        else
            m_out += c.strike == 9 ? "\\striked0" : "\\strike0";
    }
    if (p.superscript != c.superscript)
        m_out += p.superscript > 0 ? "\\super" : p.superscript < 0 ? "\\sub" : "\\nosupersub";
    if (m_out.size() != before)
        m_out += ' ';
    c = p;
}

// Leaves two groups open, the field and its result, for closeField() to end. Fields are not nested
// here: the previous one must be closed first. The formatting is saved before anything is written
// inside the result group.
void Writer::openField(const QString &target)
{
    m_out += "{\\field{\\*\\fldinst{HYPERLINK \"";
    writeEscaped(target, false);
    m_out += "\"}}{\\fldrslt ";
    m_beforeField = m_current;
    m_fieldOpen = true;
    m_fieldTarget = target;
}

// Does nothing when no field is open, so callers need not check. After a link set in bold, a
// following bold run states \b again, because the restored record says the reader is no longer in
// bold.
void Writer::closeField()
{
    if (!m_fieldOpen)
        return;
    m_out += "}}";
    // What was set inside the field's group ended with it.
    m_current = m_beforeField;
    m_fieldOpen = false;
    m_fieldTarget.clear();
}

// With inText false, for font names, link targets and file names, paragraph ends, tabs and breaks
// are not turned into control words.
void Writer::writeEscaped(QStringView text, bool inText)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        switch (c) {
        case u'\\': m_out += "\\\\"; continue;
        case u'{': m_out += "\\{"; continue;
        case u'}': m_out += "\\}"; continue;
        default: break;
        }
        if (inText) {
            if (c == u'\n' || c == u'\r' || c == 0x2029) {
                m_out += "\\\n";
                continue;
            }
            if (c == u'\t') {
                m_out += "\\tab ";
                continue;
            }
            if (c == 0x000C) {
                m_out += "\\page ";
                continue;
            }
            if (c == 0x2028) {
                m_out += "\\line ";
                continue;
            }
        }
        if (const std::optional<char> b = CodePageDecoder::cp1252Byte(c)) {
            if (static_cast<unsigned char>(*b) < 0x80) {
                m_out += *b;
            } else {
                m_out += "\\'";
                m_out += QByteArray::number(static_cast<unsigned char>(*b), 16).rightJustified(2, '0');
            }
            continue;
        }
        m_out += "\\uc0\\u";
        m_out += QByteArray::number(c > 0x7FFF ? int(c) - 0x10000 : int(c));
        m_out += ' ';
    }
}

void Writer::writeAttachment(const Attributes &attributes)
{
    const TextAttachmentRef attachment = attributes.value(TextAttribute::Attachment).as<TextAttachment>();
    // A name can only come from a non-null attachment, which the image() call below relies on.
    // Without a name nothing is written, and writeRun() has already left out the placeholder
    // character.
    const QString name = (attachment && m_namer) ? m_namer(attachment) : QString();
    if (name.isEmpty())
        return;
    m_out += "{{\\NeXTGraphic ";
    writeEscaped(name, false);
    const QImage image = attachment->image();
    if (!image.isNull()) {
        // Each pixel counts as 20 units, so 100 pixels give \width2000. The product is formed in
        // 64 bits and capped so that it fits an int.
        word(" \\width", int(std::min<qint64>(qint64(image.width()) * 20, 1'000'000'000)));
        word(" \\height", int(std::min<qint64>(qint64(image.height()) * 20, 1'000'000'000)));
    }
    m_out += " \\appleattachmentpadding0 \\appleembedtype0 \\appleaqc\n}\\'ac}";
}

// Expects a range within one paragraph. The field is settled before the character properties,
// because closing one restores an older state that the properties must then be compared with.
// Neighbouring runs with the same target share one field.
void Writer::writeRun(TextRange range, const Attributes &a)
{
    const QString target = linkTarget(a);
    if (target != m_fieldTarget) {
        closeField();
        if (!target.isEmpty())
            openField(target);
    }

    const Font font = fontOf(a);
    const PostScriptFontName::Traits traits = PostScriptFontName::traits(font.name);
    CharProps p;
    p.font = fontIndex(font.name);
    // Sizes are in half points, so 12.5 points is 25, held between 1 and 3200. A size of zero or
    // below falls back to 12 points.
    p.halfPoints = font.pointSize > 0 ? int(std::clamp<double>(std::round(font.pointSize * 2.0), 1.0, 3200.0))
                                      : kDefaultHalfPoints;
    p.bold = traits.bold;
    p.italic = traits.italic;
    p.underline = a.value(TextAttribute::Underline).toInt();
    p.strike = a.value(TextAttribute::Strikethrough).toInt();
    const int super = a.value(TextAttribute::Superscript).toInt();
    // Only the sign is kept, so neighbouring runs raised by 1 and by 2 count as the same.
    p.superscript = super > 0 ? 1 : super < 0 ? -1 : 0;
    p.foreground = colorIndex(colorOf(a, TextAttribute::ForegroundColor));
    p.background = colorIndex(colorOf(a, TextAttribute::BackgroundColor));
    writeCharProps(p);

    const QStringView text = QStringView(m_text.string()).mid(range.location, range.length);
    const bool attached = a.value(TextAttribute::Attachment).isObject();
    if (!attached) {
        writeEscaped(text, true);
        return;
    }
    // Splits the run at its attachment characters: "ab", attachment, "cd" are written in that
    // order. The characters themselves are skipped, also when the attachment is left out.
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != QChar(AttachmentCharacter))
            continue;
        writeEscaped(text.mid(start, i - start), true);
        writeAttachment(a);
        start = i + 1;
    }
    writeEscaped(text.mid(start), true);
}

QByteArray Writer::write()
{
    collectTables();
    m_out.reserve(m_text.length() + 512);
    writeHeader();

    // One pass over the runs and the paragraphs together, so long texts stay linear.
    struct Run {
        TextRange range;
        Attributes attributes;
    };
    // The list lets the loop look ahead for a style without losing its place; the index into it
    // only moves forward.
    QVector<Run> runs;
    m_text.enumerateRuns([&runs](TextRange r, const Attributes &a) { runs.append(Run{r, a}); });

    const QString &s = m_text.string();
    const int length = m_text.length();
    bool first = true;
    ParagraphStyle current;
    qsizetype run = 0;
    int start = 0;
    // Runs once even for an empty text, so a paragraph style is always written. The end includes
    // the terminator: "ab\ncd" splits into 0 to 3 and 3 to 5, and a final newline adds no empty
    // paragraph after it.
    do {
        int end = start;
        while (end < length && !isParagraphEnd(s[end]))
            ++end;
        if (end < length)
            ++end;
        while (run < runs.size() && runs[run].range.end() <= start)
            ++run;
        // Joined chapters put each page break at the start of the next chapter's first
        // paragraph; that paragraph is styled like the text after the break.
        int styled = start;
        // The bound keeps the position on a character of this paragraph, even when it holds
        // nothing but page breaks.
        while (styled + 1 < end && s[styled] == QChar(0x000C))
            ++styled;
        // A separate index, since the run holding the page break still has to be written below.
        qsizetype styleRun = run;
        while (styleRun < runs.size() && runs[styleRun].range.end() <= styled)
            ++styleRun;
        ParagraphStyle style;
        if (styleRun < runs.size()) {
            const Value v = runs[styleRun].attributes.value(TextAttribute::ParagraphStyle);
            if (v.kind() == Value::Kind::ParagraphStyle)
                style = v.toParagraphStyle();
        }
        // The flag is needed because a first paragraph in the default style would otherwise
        // compare equal and get no \pard. A link that continues into a paragraph of another style
        // is reopened by writeRun() as a second field.
        if (first || !(style == current)) {
            // \pard inside a field's group would end with the group, so the field closes first.
            closeField();
            writeParagraphStyle(style);
            if (first)
                m_out += '\n';
            current = style;
            first = false;
        }
        // A run that spans paragraphs is clipped to each in turn; its formatting words are not
        // repeated unless a field was closed in between.
        for (qsizetype k = run; k < runs.size() && runs[k].range.location < end; ++k)
            writeRun(runs[k].range.intersected(TextRange{start, end - start}), runs[k].attributes);
        start = end;
    } while (start < length);

    // An empty text still states its font and size, \f0\fs24\cf0, so a reader has them.
    if (length == 0)
        writeCharProps(CharProps{0, kDefaultHalfPoints, false, false, 0, 0, 0, 0, 0});
    closeField();
    m_out += '}';
    return m_out;
}

} // namespace

QByteArray writeRtf(const AttributedString &text, const AttachmentFileNamer &attachments)
{
    return Writer(text, attachments).write();
}

} // namespace qlry
