/*
 * Turns RTF bytes into an attributed string in a single forward pass. The read loop splits the
 * input into groups, control words, control symbols and text bytes; a state copied at each opening
 * brace and restored at its closing brace says how text looks and where it goes. Text bytes
 * collect in m_pending and are decoded by flush, which has to run before the state changes,
 * because font and destination decide how those bytes are read. Decoded text then passes through
 * emitText into segments of equal formatting, segments into a paragraph, and the finished
 * paragraph into the output builder. Font table, colour tables, field instructions and attachment
 * names take the same route but end in lookup data that later text refers to.
 */
#include "platform/rtf/rtfreader.h"

#include "platform/richtext/textattachment.h"
#include "platform/rtf/attributedstringbuilder.h"
#include "platform/rtf/codepagedecoder.h"
#include "platform/rtf/postscriptfontname.h"
#include "platform/rtf/richtexterror.h"

#include <QColor>
#include <QHash>
#include <QUrl>
#include <QVector>

#include <algorithm>
#include <string_view>
#include <unordered_map>

namespace qlry {

namespace {

// Real documents nest a handful of groups; anything deeper is hostile or broken.
constexpr qsizetype kMaxDepth = 1024;
// Further tab stops in the same paragraph state are dropped, which bounds the list that is copied
// with the state at each group.
constexpr int kMaxTabs = 256;
// Bounds a control word's number so that it fits an int with either sign. Accumulation stops once
// the value reaches this limit, so the largest intermediate is 9,999,999,999, well within qint64.
constexpr qint64 kMaxParameter = 1'000'000'000;
constexpr int kMaxUnicodeSkip = 16;

// Says what emitText does with decoded text. It belongs to the group state, so closing a group
// returns to the destination around it.
enum class Destination : quint8 {
    Text,
    Skip,
    FontTable,
    ColorTable,
    ExpandedColorTable,
    FieldInstruction,
    Attachment,
};

// Character formatting in force. emitText compares two of these to decide whether new text can
// join the open segment, so a field added here must take part in the defaulted comparison.
struct CharState {
    int font = -1; // -1: the document's default font
    // Font sizes come in half points, so 24 is 12 pt.
    int halfPoints = 24;
    qint8 bold = -1; // -1: as the font's name says
    qint8 italic = -1;
    qint8 superscript = 0;
    // Underline and strike hold the number that goes unchanged into the text attribute; 0 means no
    // attribute is written.
    int underline = 0;
    int strike = 0;
    // Foreground and background are colour table indexes, resolved by color() when the segment
    // ends. Index 0 stands for no explicit colour.
    int foreground = 0;
    int background = 0;

    bool operator==(const CharState &) const = default;
};

// Lengths in twips as RTF gives them; \fi is relative to \li.
struct ParaState {
    TextAlignment alignment = TextAlignment::Natural;
    int firstIndent = 0;
    int leftIndent = 0;
    int rightIndent = 0;
    int spaceAfter = 0;
    int spaceBefore = 0;
    int lineSpacing = 0;
    bool lineMultiple = false;
    int leading = 0;
    int minimumLine = 0;
    int maximumLine = 0;
    int defaultTab = 0;
    // Set by \tqr, \tqc and \tqdec for the next tab stop, then back to Left once that stop is
    // added.
    TextAlignment nextTabAlignment = TextAlignment::Left;
    QVector<TextTab> tabs;

    // Converts twips to points by dividing by 20. For example, \li720 with \fi-360 gives a head
    // indent of 36 and a first line indent of 18.
    ParagraphStyle style() const
    {
        ParagraphStyle s;
        s.alignment = alignment;
        s.headIndent = leftIndent / 20.0;
        s.firstLineHeadIndent = (double(leftIndent) + double(firstIndent)) / 20.0;
        // A right indent is stored as a negative tail indent: \ri720 becomes -36.
        s.tailIndent = rightIndent != 0 ? -rightIndent / 20.0 : 0.0;
        s.paragraphSpacing = spaceAfter / 20.0;
        s.paragraphSpacingBefore = spaceBefore / 20.0;
        // The sign of \sl and the \slmult flag choose the meaning. 360 with the flag is a multiple
        // of 1.5, 360 without it is a minimum height of 18 pt, and -240 without it fixes both
        // minimum and maximum at 12 pt.
        if (lineSpacing > 0 && lineMultiple) {
            s.lineHeightMultiple = lineSpacing / 240.0;
        } else if (lineSpacing > 0) {
            s.minimumLineHeight = lineSpacing / 20.0;
        } else if (lineSpacing < 0 && !lineMultiple) {
            s.minimumLineHeight = s.maximumLineHeight = -double(lineSpacing) / 20.0;
        }
        // These explicit limits come after the \sl handling because they override the heights
        // derived from it.
        if (minimumLine > 0)
            s.minimumLineHeight = minimumLine / 20.0;
        if (maximumLine > 0)
            s.maximumLineHeight = maximumLine / 20.0;
        if (leading > 0)
            s.lineSpacing = leading / 20.0;
        if (defaultTab > 0)
            s.defaultTabInterval = defaultTab / 20.0;
        // Twelve left tabs every 28 pt are the default stops, which the style holds as none.
        bool defaultTabs = tabs.size() == 12;
        // The comparison of doubles is exact here because whole points survive the division:
        // \tx560 gives 28.0 and the twelfth stop \tx6720 gives 336.0.
        for (int i = 0; defaultTabs && i < 12; ++i)
            defaultTabs = tabs[i].alignment == TextAlignment::Left && tabs[i].location == 28.0 * (i + 1);
        if (!defaultTabs)
            s.tabStops = tabs;
        return s;
    }
};

// Everything that is scoped to a group. openGroup pushes a copy and closeGroup restores it, so a
// setting that must end with its group belongs here, and one that must outlast it belongs in
// Reader.
struct State {
    Destination destination = Destination::Text;
    Destination uprDestination = Destination::Text;
    bool inUpr = false;
    CharState chars;
    ParaState para;
    int unicodeSkip = 1;
    int field = -1; // innermost open \field, an index into Reader::m_fields
    // Target given to text inside a field result. It sits outside CharState, so \plain does not
    // remove the link.
    Value link;
};

// One font table entry. The code page is settled when the entry is finished, and codePage() uses
// it for text set in that font.
struct FontEntry {
    QString name;
    int codePage = 1252;
};

// The control words the reader acts on. Spellings with the same effect share a value, and
// controlWord must have a case for each value.
enum class Kw {
    Rtf,
    Ansi,
    Mac,
    Pc,
    Pca,
    AnsiCpg,
    Deff,
    FontTable,
    Font,
    FontCharset,
    ColorTable,
    Red,
    Green,
    Blue,
    ExpandedColorTable,
    ColorSpaceRgb,
    ColorSpaceGray,
    Component,
    SkipDestination,
    FontSize,
    Bold,
    Italic,
    Underline,
    UnderlineNone,
    UnderlineDouble,
    UnderlineThick,
    UnderlineOther,
    Strike,
    StrikeDouble,
    Super,
    Sub,
    NoSuperSub,
    Foreground,
    Background,
    Plain,
    Pard,
    FirstIndent,
    LeftIndent,
    RightIndent,
    SpaceAfter,
    SpaceBefore,
    LineSpacing,
    LineMultiple,
    LineLeading,
    LineMaximum,
    LineMinimum,
    ParDefTab,
    AlignLeft,
    AlignRight,
    AlignCenter,
    AlignJustified,
    TabRight,
    TabCenter,
    TabDecimal,
    TabStop,
    Par,
    Line,
    Tab,
    Page,
    Cell,
    Emdash,
    Endash,
    Bullet,
    LQuote,
    RQuote,
    LDblQuote,
    RDblQuote,
    EmSpace,
    EnSpace,
    QmSpace,
    Zwj,
    Zwnj,
    LtrMark,
    RtlMark,
    Unicode,
    UnicodeSkip,
    Upr,
    Ud,
    Field,
    FieldInstruction,
    FieldResult,
    NeXTGraphic,
};

// The table is built once, on first use. Its keys are views of string literals, which live as long
// as the program, and lookup is case sensitive, as RTF requires.
const std::unordered_map<std::string_view, Kw> &keywords()
{
    static const std::unordered_map<std::string_view, Kw> table = {
            {"rtf", Kw::Rtf},
            {"ansi", Kw::Ansi},
            {"mac", Kw::Mac},
            {"pc", Kw::Pc},
            {"pca", Kw::Pca},
            {"ansicpg", Kw::AnsiCpg},
            {"deff", Kw::Deff},
            {"fonttbl", Kw::FontTable},
            {"f", Kw::Font},
            {"fcharset", Kw::FontCharset},
            {"colortbl", Kw::ColorTable},
            {"red", Kw::Red},
            {"green", Kw::Green},
            {"blue", Kw::Blue},
            {"expandedcolortbl", Kw::ExpandedColorTable},
            {"csgenericrgb", Kw::ColorSpaceRgb},
            {"cssrgb", Kw::ColorSpaceRgb},
            {"csdevicergb", Kw::ColorSpaceRgb},
            {"csgray", Kw::ColorSpaceGray},
            {"csgenericgray", Kw::ColorSpaceGray},
            {"csdevicegray", Kw::ColorSpaceGray},
            {"c", Kw::Component},
            // Destinations whose text is not part of the document.
            {"stylesheet", Kw::SkipDestination},
            {"info", Kw::SkipDestination},
            {"pict", Kw::SkipDestination},
            {"header", Kw::SkipDestination},
            {"headerl", Kw::SkipDestination},
            {"headerr", Kw::SkipDestination},
            {"headerf", Kw::SkipDestination},
            {"footer", Kw::SkipDestination},
            {"footerl", Kw::SkipDestination},
            {"footerr", Kw::SkipDestination},
            {"footerf", Kw::SkipDestination},
            {"footnote", Kw::SkipDestination},
            {"object", Kw::SkipDestination},
            {"filetbl", Kw::SkipDestination},
            {"revtbl", Kw::SkipDestination},
            {"listtable", Kw::SkipDestination},
            {"listoverridetable", Kw::SkipDestination},
            {"xe", Kw::SkipDestination},
            {"tc", Kw::SkipDestination},
            {"rxe", Kw::SkipDestination},
            {"txe", Kw::SkipDestination},
            {"themedata", Kw::SkipDestination},
            {"colorschememapping", Kw::SkipDestination},
            {"datastore", Kw::SkipDestination},
            {"latentstyles", Kw::SkipDestination},
            {"nonshppict", Kw::SkipDestination},
            {"private", Kw::SkipDestination},
            {"fs", Kw::FontSize},
            {"b", Kw::Bold},
            {"i", Kw::Italic},
            {"ul", Kw::Underline},
            {"ulnone", Kw::UnderlineNone},
            {"uldb", Kw::UnderlineDouble},
            {"ulth", Kw::UnderlineThick},
            {"uld", Kw::UnderlineOther},
            {"uldash", Kw::UnderlineOther},
            {"uldashd", Kw::UnderlineOther},
            {"uldashdd", Kw::UnderlineOther},
            {"ulw", Kw::UnderlineOther},
            {"ulwave", Kw::UnderlineOther},
            {"ulhwave", Kw::UnderlineOther},
            {"ululdbwave", Kw::UnderlineOther},
            {"strike", Kw::Strike},
            {"striked", Kw::StrikeDouble},
            {"super", Kw::Super},
            {"sub", Kw::Sub},
            {"nosupersub", Kw::NoSuperSub},
            {"cf", Kw::Foreground},
            {"cb", Kw::Background},
            {"highlight", Kw::Background},
            {"chcbpat", Kw::Background},
            {"plain", Kw::Plain},
            {"pard", Kw::Pard},
            {"fi", Kw::FirstIndent},
            {"li", Kw::LeftIndent},
            {"ri", Kw::RightIndent},
            {"sa", Kw::SpaceAfter},
            {"sb", Kw::SpaceBefore},
            {"sl", Kw::LineSpacing},
            {"slmult", Kw::LineMultiple},
            {"slleading", Kw::LineLeading},
            {"slmaximum", Kw::LineMaximum},
            {"slminimum", Kw::LineMinimum},
            {"pardeftab", Kw::ParDefTab},
            {"ql", Kw::AlignLeft},
            {"qr", Kw::AlignRight},
            {"qc", Kw::AlignCenter},
            {"qj", Kw::AlignJustified},
            {"qd", Kw::AlignJustified},
            {"tqr", Kw::TabRight},
            {"tqc", Kw::TabCenter},
            {"tqdec", Kw::TabDecimal},
            {"tx", Kw::TabStop},
            {"tb", Kw::TabStop},
            {"par", Kw::Par},
            {"sect", Kw::Par},
            {"line", Kw::Line},
            {"tab", Kw::Tab},
            {"page", Kw::Page},
            {"cell", Kw::Cell},
            {"nestcell", Kw::Cell},
            {"emdash", Kw::Emdash},
            {"endash", Kw::Endash},
            {"bullet", Kw::Bullet},
            {"lquote", Kw::LQuote},
            {"rquote", Kw::RQuote},
            {"ldblquote", Kw::LDblQuote},
            {"rdblquote", Kw::RDblQuote},
            {"emspace", Kw::EmSpace},
            {"enspace", Kw::EnSpace},
            {"qmspace", Kw::QmSpace},
            {"zwj", Kw::Zwj},
            {"zwnj", Kw::Zwnj},
            {"ltrmark", Kw::LtrMark},
            {"rtlmark", Kw::RtlMark},
            {"u", Kw::Unicode},
            {"uc", Kw::UnicodeSkip},
            {"upr", Kw::Upr},
            {"ud", Kw::Ud},
            {"field", Kw::Field},
            {"fldinst", Kw::FieldInstruction},
            {"fldrslt", Kw::FieldResult},
            {"NeXTGraphic", Kw::NeXTGraphic},
    };
    return table;
}

bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}
// Returns -1 for a character that is not a hex digit, which controlSymbol uses to reject a
// malformed \' escape.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The target of a HYPERLINK field instruction: a URL when it has a scheme, else the text.
Value hyperlinkTarget(const QString &instruction)
{
    // An instruction for another kind of field gives an empty Value, and controlWord then leaves
    // the link as it was.
    const QString s = instruction.trimmed();
    if (!s.startsWith(QLatin1String("HYPERLINK"), Qt::CaseInsensitive))
        return {};
    // Skips the nine letters of HYPERLINK. The loop then passes over switches until it meets a
    // quoted or bare address: HYPERLINK \l "top" "notes.html" drops \l and "top" and yields
    // notes.html.
    QStringView rest = QStringView(s).mid(9).trimmed();
    QString target;
    while (!rest.isEmpty()) {
        if (rest.startsWith(QLatin1Char('"'))) {
            const qsizetype end = rest.indexOf(QLatin1Char('"'), 1);
            // Without a closing quote the rest of the instruction is the address.
            target = (end < 0 ? rest.mid(1) : rest.mid(1, end - 1)).toString();
            break;
        }
        const qsizetype space = rest.indexOf(QLatin1Char(' '));
        const QStringView token = space < 0 ? rest : rest.left(space);
        if (!token.startsWith(QLatin1Char('\\'))) {
            target = token.toString();
            break;
        }
        // A switch such as \l or \o takes one argument; only the address matters here.
        rest = space < 0 ? QStringView() : rest.mid(space + 1).trimmed();
        if (rest.startsWith(QLatin1Char('"'))) {
            const qsizetype end = rest.indexOf(QLatin1Char('"'), 1);
            rest = end < 0 ? QStringView() : rest.mid(end + 1).trimmed();
        }
    }
    if (target.isEmpty())
        return {};
    const QUrl url(target);
    // An address without a scheme, such as notes.html, stays a string rather than becoming a URL.
    if (url.isValid() && !url.scheme().isEmpty())
        return Value(url);
    return Value(target);
}

// Parser for one document. It keeps references to the data and the attachment provider, so both
// must outlive it, and since read() consumes its state, an instance serves for one call.
class Reader
{
public:
    Reader(const QByteArray &data, const AttachmentFileProvider &attachments) : m_data(data), m_attachments(attachments)
    {}

    Result<AttributedString> read();

private:
    // A run of text with one set of attributes, held until its paragraph's style is known.
    struct Segment {
        QString text;
        Attributes attributes;
    };

    // Both control handlers may move m_pos themselves: controlWord past \bin data, controlSymbol
    // past the two digits of a \' escape.
    void controlWord(std::string_view word, bool hasParam, int param);
    void controlSymbol(char c);
    void textByte(char c);
    void openGroup();
    void closeGroup();
    void flush();
    void emitText(QStringView text);
    void emitCharacter(char16_t c) { emitText(QStringView(&c, 1)); }
    void endParagraph();
    void finishSegment();
    void finishParagraph(const ParaState &para);
    void finishFontEntry();
    void finishColorEntry(bool expanded);
    void emitAttachment();
    int codePage() const;
    QColor color(int index) const;
    Attributes attributesOf(const CharState &chars, const Value &link) const;

    const QByteArray &m_data;
    const AttachmentFileProvider &m_attachments;
    // Next unread byte. The handlers are called with it already past the token they are given.
    qsizetype m_pos = 0;
    bool m_done = false;
    bool m_tooDeep = false;

    State m_state;
    // States of the enclosing groups, outermost first. The first entry is the state from before
    // the document's own group.
    QVector<State> m_stack;
    bool m_ignorableNext = false; // after \*
    int m_skipFallback = 0;       // fallback characters of \u still to skip
    QByteArray m_pending;         // text bytes awaiting decoding in the current code page
    CodePageDecoder m_decoder;

    int m_documentCodePage = 1252;
    int m_defaultFont = -1;
    QHash<int, FontEntry> m_fonts;
    // Number of the font entry being read, or -1 when none is open, so that text between entries
    // does not create a font.
    int m_fontEntry = -1;
    int m_fontEntryCharset = 0;
    QString m_fontName;

    // Both colour tables are addressed by the same index, so each entry takes a slot even when it
    // holds no usable colour.
    QVector<QColor> m_colors;
    QVector<QColor> m_expandedColors;
    int m_red = 0, m_green = 0, m_blue = 0;
    bool m_colorHasComponents = false;
    bool m_colorSpaceGray = false;
    bool m_colorSpaceSet = false;
    QVector<int> m_components;

    QVector<QString> m_fields; // instructions of the open fields, innermost last
    QString m_attachmentName;
    bool m_dropPlaceholder = false; // the ¬ that follows an attachment for plain RTF readers

    QString m_segmentText;
    CharState m_segmentChars;
    Value m_segmentLink;
    bool m_segmentOpen = false;
    // Segments of the current paragraph. They wait here because the paragraph formatting that
    // counts is the one in force at its end.
    QVector<Segment> m_paragraph;
    // Paragraph state at the last text or attachment, for a final paragraph without \par. By the
    // end of the data the closing braces have already restored outer settings.
    ParaState m_paraAtLastText;
    AttributedStringBuilder m_out;
};

Result<AttributedString> Reader::read()
{
    const char *d = m_data.constData();
    const qsizetype n = m_data.size();
    while (m_pos < n && (d[m_pos] == ' ' || d[m_pos] == '\t' || d[m_pos] == '\r' || d[m_pos] == '\n'))
        ++m_pos;
    // Only the opening brace and \rtf are checked, so the version number after it does not matter.
    if (!QByteArrayView(d + m_pos, n - m_pos).startsWith("{\\rtf"))
        return Result<AttributedString>::failure(RichTextErrorDomain, NotRichText,
                                                 QStringLiteral("The data is not in RTF format."));

    // Input that ends before the closing brace is not an error: the loop stops and what was read
    // so far is returned.
    while (m_pos < n && !m_done) {
        const char c = d[m_pos];
        switch (c) {
        case '{':
            ++m_pos;
            openGroup();
            if (m_tooDeep)
                return Result<AttributedString>::failure(
                        RichTextErrorDomain, NestedTooDeeply,
                        QStringLiteral("The RTF data is nested too deeply to be read."));
            break;
        case '}':
            ++m_pos;
            closeGroup();
            break;
        case '\\': {
            ++m_pos;
            if (m_pos >= n)
                break;
            const char next = d[m_pos];
            if (!isLetter(next)) {
                ++m_pos;
                controlSymbol(next);
                break;
            }
            const qsizetype start = m_pos;
            while (m_pos < n && isLetter(d[m_pos]))
                ++m_pos;
            // No keyword is longer than 32 letters, so a longer word matches none.
            const std::string_view word(d + start, size_t(std::min<qsizetype>(m_pos - start, 33)));
            bool negative = false;
            // A minus sign belongs to the number only when a digit follows: \li-360 has the
            // parameter -360, while in \b-x the hyphen is text.
            if (m_pos + 1 < n && d[m_pos] == '-' && isDigit(d[m_pos + 1])) {
                negative = true;
                ++m_pos;
            }
            bool hasParam = false;
            qint64 value = 0;
            while (m_pos < n && isDigit(d[m_pos])) {
                hasParam = true;
                // Digits beyond the limit are still consumed below, so they do not end up as
                // document text.
                if (value < kMaxParameter)
                    value = value * 10 + (d[m_pos] - '0');
                ++m_pos;
            }
            // One space after a control word is its delimiter and is dropped; a second one is
            // text.
            if (m_pos < n && d[m_pos] == ' ')
                ++m_pos;
            value = std::min(value, kMaxParameter);
            controlWord(word, hasParam, int(negative ? -value : value));
            break;
        }
        // Bare line breaks in the source carry no meaning. They also leave m_pending alone, so a
        // multi-byte character may continue on the next line.
        case '\r':
        case '\n': ++m_pos; break;
        default:
            ++m_pos;
            textByte(c);
            break;
        }
    }
    // Order matters: pending bytes become segment text, the segment joins the paragraph, and the
    // paragraph goes to the output. When the data ended with \par, the last two steps find nothing
    // to do.
    flush();
    finishSegment();
    finishParagraph(m_paraAtLastText);
    return m_out.take();
}

void Reader::openGroup()
{
    flush();
    m_skipFallback = 0;
    m_ignorableNext = false;
    if (m_stack.size() >= kMaxDepth) {
        m_tooDeep = true;
        return;
    }
    // The current state stays in force, so a group inherits all formatting and only its changes
    // are undone later.
    m_stack.append(m_state);
}

void Reader::closeGroup()
{
    // Must come before the state is restored, or the group's last bytes would be decoded with the
    // outer font's code page and sent to the outer destination.
    flush();
    m_skipFallback = 0;
    m_ignorableNext = false;
    if (m_stack.isEmpty()) {
        m_done = true;
        return;
    }
    const State closing = std::move(m_state);
    m_state = m_stack.takeLast();

    // Finishes an entry whose name lacks the closing semicolon. After a semicolon m_fontEntry is
    // -1 and nothing happens, and a starred group nested in the entry closes as Skip, so it does
    // not cut the entry short.
    if (closing.destination == Destination::FontTable && m_fontEntry >= 0 && !m_fontName.trimmed().isEmpty())
        finishFontEntry();
    // Leftover components are cleared when the table itself ends, not when a group nested inside
    // it does.
    if ((closing.destination == Destination::ColorTable || closing.destination == Destination::ExpandedColorTable)
        && m_state.destination != closing.destination) {
        m_colorHasComponents = m_colorSpaceSet = false;
        m_components.clear();
    }
    // Runs after the state is restored, so the attachment takes the formatting and link of the
    // text around its group.
    if (closing.destination == Destination::Attachment && m_state.destination != Destination::Attachment)
        emitAttachment();
    // Drops the instructions of fields opened inside the closed group. If the restored index is -1
    // the list becomes empty; if it is 0, the first field is kept.
    if (m_fields.size() > m_state.field + 1)
        m_fields.resize(m_state.field + 1);
    if (m_stack.isEmpty())
        m_done = true; // the document's own group ended; what follows is not RTF
}

void Reader::textByte(char c)
{
    // The \* prefix concerns the control word right after it, so text in between cancels it.
    m_ignorableNext = false;
    // A \' escape arrives here as one byte and therefore counts as one fallback character.
    if (m_skipFallback > 0) {
        --m_skipFallback;
        return;
    }
    if (m_state.destination == Destination::Skip)
        return;
    // Bytes are gathered rather than decoded singly because a character can span several: in a
    // Shift-JIS font, \'82\'a0 is one character.
    m_pending.append(c);
}

void Reader::controlSymbol(char c)
{
    // Handled before the flush below so that consecutive escapes collect in m_pending and are
    // decoded together. \'e9 gives 14 * 16 + 9 = 233.
    if (c == '\'') {
        const char *d = m_data.constData();
        if (m_pos + 1 < m_data.size()) {
            const int hi = hexValue(d[m_pos]), lo = hexValue(d[m_pos + 1]);
            // With bad digits m_pos stays put, and the two characters are then read as ordinary
            // input.
            if (hi >= 0 && lo >= 0) {
                m_pos += 2;
                textByte(char(hi * 16 + lo));
            }
        }
        return;
    }
    if (c == '\\' || c == '{' || c == '}') {
        textByte(c);
        return;
    }
    // The remaining symbols emit characters directly, so text before them has to go out first to
    // keep the order.
    flush();
    if (c == '*') {
        m_ignorableNext = true;
        return;
    }
    if (m_skipFallback > 0) {
        --m_skipFallback;
        return;
    }
    if (m_state.destination == Destination::Skip)
        return;
    switch (c) {
    case '~': emitCharacter(0x00A0); break;
    case '_': emitCharacter(0x2011); break;
    // A backslash before a line break means the same as \par. With CR LF, the CR ends the
    // paragraph and read() ignores the LF.
    case '\n':
    case '\r': endParagraph(); break;
    default: break; // \- (optional hyphen), \|, \: and unknown symbols
    }
}

void Reader::controlWord(std::string_view word, bool hasParam, int param)
{
    // The word may change font, destination or paragraph, so earlier bytes are decoded under the
    // old state first.
    flush();
    if (word == "bin") {
        // Binary data: skipped whatever the destination, without copying it.
        const qsizetype length = std::max(0, param);
        // m_pos is at the first raw byte, as read() has consumed the delimiter space. These bytes
        // may contain braces and backslashes, so they are passed over before any other rule
        // applies, and the length is cut to what is left.
        m_pos += std::min(length, m_data.size() - m_pos);
        return;
    }
    if (m_skipFallback > 0) {
        --m_skipFallback;
        return;
    }
    const auto &table = keywords();
    const auto it = table.find(word);
    const bool known = it != table.end();
    // For an unknown word this value is a filler; the known flag has to be tested before it is
    // used.
    const Kw kw = known ? it->second : Kw::Rtf;

    if (m_state.destination == Destination::Skip) {
        // {\upr{ansi text}{\*\ud{unicode text}}}: the \ud part is read, the rest skipped.
        if (known && kw == Kw::Ud && m_state.inUpr) {
            // Cleared so that the next word is not taken for a starred destination, which would
            // skip the Unicode text after all.
            m_ignorableNext = false;
            m_state.destination = m_state.uprDestination;
            m_state.inUpr = false;
        }
        return;
    }
    if (m_ignorableNext) {
        m_ignorableNext = false;
        // These destinations are normally written with \* and are understood here. Any other
        // starred word, known or not, makes the rest of its group skipped.
        const bool starDestination
                = known && (kw == Kw::ExpandedColorTable || kw == Kw::FieldInstruction || kw == Kw::Ud);
        if (!starDestination) {
            m_state.destination = Destination::Skip;
            return;
        }
    }
    // Comes after the \* check, because an unknown starred word must skip its group, while an
    // unknown plain word is ignored and the text after it is kept.
    if (!known)
        return;

    CharState &ch = m_state.chars;
    ParaState &para = m_state.para;
    // Toggle words switch on without a number and off with 0: \b and \b1 set bold, \b0 clears it.
    const bool on = !hasParam || param != 0;
    switch (kw) {
    case Kw::Rtf: break;
    case Kw::Ansi: m_documentCodePage = 1252; break;
    case Kw::Mac: m_documentCodePage = 10000; break;
    case Kw::Pc: m_documentCodePage = 437; break;
    case Kw::Pca: m_documentCodePage = 850; break;
    case Kw::AnsiCpg: m_documentCodePage = param > 0 ? param : 1252; break;
    case Kw::Deff: m_defaultFont = param; break;
    case Kw::FontTable: m_state.destination = Destination::FontTable; break;
    case Kw::Font:
        // In the font table \f opens an entry, first storing a previous one that had no semicolon;
        // elsewhere it selects a font for text.
        if (m_state.destination == Destination::FontTable) {
            if (m_fontEntry >= 0 && !m_fontName.trimmed().isEmpty())
                finishFontEntry();
            m_fontEntry = param;
            m_fontEntryCharset = 0;
            m_fontName.clear();
        } else {
            ch.font = param;
        }
        break;
    case Kw::FontCharset:
        if (m_state.destination == Destination::FontTable)
            m_fontEntryCharset = param;
        break;
    case Kw::ColorTable:
        m_state.destination = Destination::ColorTable;
        m_colorHasComponents = false;
        break;
    case Kw::Red:
        m_red = std::clamp(param, 0, 255);
        m_colorHasComponents = true;
        break;
    case Kw::Green:
        m_green = std::clamp(param, 0, 255);
        m_colorHasComponents = true;
        break;
    case Kw::Blue:
        m_blue = std::clamp(param, 0, 255);
        m_colorHasComponents = true;
        break;
    case Kw::ExpandedColorTable:
        m_state.destination = Destination::ExpandedColorTable;
        m_colorSpaceSet = false;
        m_components.clear();
        break;
    case Kw::ColorSpaceRgb:
        m_colorSpaceSet = true;
        m_colorSpaceGray = false;
        break;
    case Kw::ColorSpaceGray:
        m_colorSpaceSet = true;
        m_colorSpaceGray = true;
        break;
    case Kw::Component:
        // Components run from 0 to 100000, where 100000 is full intensity.
        if (m_state.destination == Destination::ExpandedColorTable && m_components.size() < 5)
            m_components.append(std::clamp(param, 0, 100000));
        break;
    case Kw::SkipDestination: m_state.destination = Destination::Skip; break;
    // A missing, zero or negative size falls back to 12 pt, and the upper limit is 1600 pt.
    case Kw::FontSize: ch.halfPoints = (hasParam && param > 0) ? std::min(param, 3200) : 24; break;
    case Kw::Bold: ch.bold = on ? 1 : 0; break;
    case Kw::Italic: ch.italic = on ? 1 : 0; break;
    case Kw::Underline: ch.underline = on ? 1 : 0; break;
    case Kw::UnderlineNone: ch.underline = 0; break;
    case Kw::UnderlineDouble: ch.underline = on ? 9 : 0; break;
    case Kw::UnderlineThick: ch.underline = on ? 2 : 0; break;
    case Kw::UnderlineOther: ch.underline = on ? 1 : 0; break;
    case Kw::Strike: ch.strike = on ? 1 : 0; break;
    case Kw::StrikeDouble: ch.strike = on ? 9 : 0; break;
    case Kw::Super: ch.superscript = 1; break;
    case Kw::Sub: ch.superscript = -1; break;
    case Kw::NoSuperSub: ch.superscript = 0; break;
    case Kw::Foreground: ch.foreground = std::max(0, param); break;
    case Kw::Background: ch.background = std::max(0, param); break;
    // Returns to the document's default font as well, since the font number goes back to -1.
    case Kw::Plain: ch = CharState{}; break;
    // Clears the tab stops too, so stops do not pile up from one paragraph to the next.
    case Kw::Pard: para = ParaState{}; break;
    case Kw::FirstIndent: para.firstIndent = param; break;
    case Kw::LeftIndent: para.leftIndent = param; break;
    case Kw::RightIndent: para.rightIndent = param; break;
    case Kw::SpaceAfter: para.spaceAfter = param; break;
    case Kw::SpaceBefore: para.spaceBefore = param; break;
    case Kw::LineSpacing: para.lineSpacing = param; break;
    case Kw::LineMultiple: para.lineMultiple = on; break;
    case Kw::LineLeading: para.leading = param; break;
    case Kw::LineMaximum: para.maximumLine = param; break;
    case Kw::LineMinimum: para.minimumLine = param; break;
    case Kw::ParDefTab: para.defaultTab = param; break;
    case Kw::AlignLeft: para.alignment = TextAlignment::Left; break;
    case Kw::AlignRight: para.alignment = TextAlignment::Right; break;
    case Kw::AlignCenter: para.alignment = TextAlignment::Center; break;
    case Kw::AlignJustified: para.alignment = TextAlignment::Justified; break;
    case Kw::TabRight:
    case Kw::TabDecimal: para.nextTabAlignment = TextAlignment::Right; break;
    case Kw::TabCenter: para.nextTabAlignment = TextAlignment::Center; break;
    case Kw::TabStop:
        // The position comes after its alignment: \tqr\tx1440 adds a right-aligned stop at 72 pt.
        // The alignment is reset even when the stop is dropped.
        if (para.tabs.size() < kMaxTabs)
            para.tabs.append(TextTab{para.nextTabAlignment, param / 20.0});
        para.nextTabAlignment = TextAlignment::Left;
        break;
    case Kw::Par:
    // Table structure is not kept; the end of a cell ends a paragraph.
    case Kw::Cell: endParagraph(); break;
    case Kw::Line: emitCharacter(0x2028); break;
    case Kw::Tab: emitCharacter(u'\t'); break;
    case Kw::Page: emitCharacter(0x000C); break;
    case Kw::Emdash: emitCharacter(0x2014); break;
    case Kw::Endash: emitCharacter(0x2013); break;
    case Kw::Bullet: emitCharacter(0x2022); break;
    case Kw::LQuote: emitCharacter(0x2018); break;
    case Kw::RQuote: emitCharacter(0x2019); break;
    case Kw::LDblQuote: emitCharacter(0x201C); break;
    case Kw::RDblQuote: emitCharacter(0x201D); break;
    case Kw::EmSpace: emitCharacter(0x2003); break;
    case Kw::EnSpace: emitCharacter(0x2002); break;
    case Kw::QmSpace: emitCharacter(0x2005); break;
    case Kw::Zwj: emitCharacter(0x200D); break;
    case Kw::Zwnj: emitCharacter(0x200C); break;
    case Kw::LtrMark: emitCharacter(0x200E); break;
    case Kw::RtlMark: emitCharacter(0x200F); break;
    case Kw::Unicode:
        if (hasParam && param >= -32768 && param <= 65535)
            emitCharacter(char16_t(param < 0 ? param + 65536 : param));
        m_skipFallback = m_state.unicodeSkip;
        break;
    case Kw::UnicodeSkip: m_state.unicodeSkip = hasParam ? std::clamp(param, 0, kMaxUnicodeSkip) : 1; break;
    case Kw::Upr:
        m_state.uprDestination = m_state.destination;
        m_state.inUpr = true;
        m_state.destination = Destination::Skip;
        break;
    case Kw::Ud: break;
    case Kw::Field:
        m_fields.append(QString());
        // The index is part of the group state, so after a nested field closes, the outer field's
        // instruction is current again.
        m_state.field = int(m_fields.size()) - 1;
        break;
    case Kw::FieldInstruction:
        // An instruction outside any field has nowhere to be stored and is skipped.
        m_state.destination = m_state.field >= 0 ? Destination::FieldInstruction : Destination::Skip;
        break;
    case Kw::FieldResult:
        // The instruction must already be complete, so it has to precede the result. The link is
        // set on this group's state and ends with the group.
        if (m_state.destination == Destination::Text && m_state.field >= 0 && m_state.field < m_fields.size()) {
            const Value target = hyperlinkTarget(m_fields.at(m_state.field));
            if (target.isSomething())
                m_state.link = target;
        }
        break;
    case Kw::NeXTGraphic:
        // The group's text up to its end becomes the file name. Sizing words inside it are unknown
        // control words and leave no trace in the name.
        if (m_state.destination == Destination::Text) {
            m_state.destination = Destination::Attachment;
            m_attachmentName.clear();
        }
        break;
    }
}

int Reader::codePage() const
{
    // A font's name is decoded with the charset of its own entry, which is not in m_fonts until
    // the entry is finished.
    if (m_state.destination == Destination::FontTable)
        return CodePageDecoder::codePageOfCharset(m_fontEntryCharset, m_documentCodePage);
    // A font number without an entry falls back to the document's code page.
    const auto it = m_fonts.constFind(m_state.chars.font >= 0 ? m_state.chars.font : m_defaultFont);
    return it != m_fonts.constEnd() ? it->codePage : m_documentCodePage;
}

void Reader::flush()
{
    if (m_pending.isEmpty())
        return;
    // Uses the destination and font of the current state, which is why callers flush before
    // changing either.
    const QString text = m_decoder.decode(codePage(), m_pending);
    m_pending.clear();
    emitText(text);
}

void Reader::emitText(QStringView text)
{
    switch (m_state.destination) {
    case Destination::Text:
        if (m_dropPlaceholder) {
            // The flag is used up by the first text after an attachment, whatever it is, so a ¬
            // later in the document is kept.
            m_dropPlaceholder = false;
            if (text.startsWith(QChar(0x00AC)))
                text = text.mid(1);
        }
        if (text.isEmpty())
            return;
        // Formatting is compared here, not when a control word arrives, so redundant changes such
        // as \b\b0 with no text between them do not split a run.
        if (!m_segmentOpen || !(m_segmentChars == m_state.chars) || !(m_segmentLink == m_state.link)) {
            finishSegment();
            m_segmentOpen = true;
            // Copies are kept because m_state may already have moved on when the segment is
            // finished.
            m_segmentChars = m_state.chars;
            m_segmentLink = m_state.link;
        }
        m_segmentText += text;
        m_paraAtLastText = m_state.para;
        break;
    case Destination::FontTable:
        // A semicolon ends an entry. Names may arrive in several pieces, so they build up in
        // m_fontName.
        for (QChar c : text) {
            if (c == QLatin1Char(';'))
                finishFontEntry();
            else
                m_fontName += c;
        }
        break;
    case Destination::ColorTable:
    case Destination::ExpandedColorTable:
        // Colour values come from control words; in the text itself only the semicolon that ends
        // an entry counts.
        for (QChar c : text) {
            if (c == QLatin1Char(';'))
                finishColorEntry(m_state.destination == Destination::ExpandedColorTable);
        }
        break;
    case Destination::FieldInstruction:
        if (m_state.field >= 0 && m_state.field < m_fields.size())
            m_fields[m_state.field] += text;
        break;
    case Destination::Attachment: m_attachmentName += text; break;
    case Destination::Skip: break;
    }
}

void Reader::finishFontEntry()
{
    // A semicolon with no entry open stores nothing. A repeated font number replaces the earlier
    // entry.
    if (m_fontEntry >= 0) {
        m_fonts.insert(m_fontEntry,
                       FontEntry{m_fontName.trimmed(),
                                 CodePageDecoder::codePageOfCharset(m_fontEntryCharset, m_documentCodePage)});
    }
    m_fontEntry = -1;
    m_fontEntryCharset = 0;
    m_fontName.clear();
}

void Reader::finishColorEntry(bool expanded)
{
    if (!expanded) {
        // An entry without components, like the usual empty first one, adds an invalid colour so
        // that later indexes stay aligned.
        m_colors.append(m_colorHasComponents ? QColor(m_red, m_green, m_blue) : QColor());
        m_red = m_green = m_blue = 0;
        m_colorHasComponents = false;
        return;
    }
    QColor c;
    const auto f = [this](int i) { return m_components.at(i) / 100000.0; };
    // Gray takes one component and RGB three, each with an optional alpha after it:
    // \c100000\c50000\c0 in RGB is 1.0, 0.5, 0.0 and opaque.
    if (m_colorSpaceSet && m_colorSpaceGray && m_components.size() >= 1)
        c = QColor::fromRgbF(f(0), f(0), f(0), m_components.size() >= 2 ? f(1) : 1.0);
    else if (m_colorSpaceSet && !m_colorSpaceGray && m_components.size() >= 3)
        c = QColor::fromRgbF(f(0), f(1), f(2), m_components.size() >= 4 ? f(3) : 1.0);
    // Added even when invalid, which keeps the slot and lets color() use the classic table for it.
    m_expandedColors.append(c);
    m_colorSpaceSet = false;
    m_components.clear();
}

QColor Reader::color(int index) const
{
    // An invalid colour tells attributesOf to write no attribute, so the text keeps the default
    // colour.
    if (index <= 0)
        return {};
    // The expanded table carries the exact components; the classic one is the fallback.
    if (index < m_expandedColors.size() && m_expandedColors.at(index).isValid())
        return m_expandedColors.at(index);
    if (index < m_colors.size())
        return m_colors.at(index);
    return {};
}

Attributes Reader::attributesOf(const CharState &chars, const Value &link) const
{
    Attributes a;
    const auto it = m_fonts.constFind(chars.font >= 0 ? chars.font : m_defaultFont);
    // Text whose font is missing from the table, or has an empty name, is set in Helvetica.
    QString name = (it != m_fonts.constEnd() && !it->name.isEmpty()) ? it->name : QStringLiteral("Helvetica");
    // A trait the document did not set is taken from the font's name. With only \i given, bold
    // stays as the name has it, and with neither given the name is left untouched.
    if (chars.bold >= 0 || chars.italic >= 0) {
        const PostScriptFontName::Traits t = PostScriptFontName::traits(name);
        name = PostScriptFontName::withTraits(name, chars.bold >= 0 ? chars.bold == 1 : t.bold,
                                              chars.italic >= 0 ? chars.italic == 1 : t.italic);
    }
    // Halved as a double so that odd sizes survive: \fs25 is 12.5 pt.
    a.insert(TextAttribute::Font, Value(Font{name, chars.halfPoints / 2.0}));
    if (chars.underline)
        a.insert(TextAttribute::Underline, Value(chars.underline));
    if (chars.strike)
        a.insert(TextAttribute::Strikethrough, Value(chars.strike));
    if (chars.superscript)
        a.insert(TextAttribute::Superscript, Value(int(chars.superscript)));
    const QColor fg = color(chars.foreground);
    if (fg.isValid())
        a.insert(TextAttribute::ForegroundColor, Value(fg));
    const QColor bg = color(chars.background);
    if (bg.isValid())
        a.insert(TextAttribute::BackgroundColor, Value(bg));
    if (link.isSomething())
        a.insert(TextAttribute::Link, link);
    return a;
}

void Reader::finishSegment()
{
    // The attributes are worked out here, once for each segment, from the copies taken when it was
    // opened.
    if (m_segmentOpen && !m_segmentText.isEmpty())
        m_paragraph.append(Segment{m_segmentText, attributesOf(m_segmentChars, m_segmentLink)});
    m_segmentText.clear();
    m_segmentOpen = false;
}

void Reader::endParagraph()
{
    // Paragraph ends inside tables, field instructions or attachment names do not reach the
    // document.
    if (m_state.destination != Destination::Text)
        return;
    // The line break is part of the paragraph it ends and carries its formatting. It also makes an
    // empty paragraph non-empty, so finishParagraph does not drop it.
    emitCharacter(u'\n');
    finishSegment();
    finishParagraph(m_state.para);
}

void Reader::finishParagraph(const ParaState &para)
{
    if (m_paragraph.isEmpty())
        return;
    const ParagraphStyle style = para.style();
    // A default style is left out, so plain paragraphs carry no paragraph attribute.
    const bool hasStyle = !(style == ParagraphStyle{});
    // One style goes on every segment, so a change of paragraph settings midway applies to the
    // paragraph as a whole.
    for (Segment &segment : m_paragraph) {
        if (hasStyle)
            segment.attributes.insert(TextAttribute::ParagraphStyle, Value(style));
        m_out.append(segment.text, segment.attributes);
    }
    m_paragraph.clear();
}

void Reader::emitAttachment()
{
    const QString name = m_attachmentName.trimmed();
    m_attachmentName.clear();
    // Set before the early returns so that the placeholder also disappears when no attachment can
    // be made.
    m_dropPlaceholder = true;
    if (m_state.destination != Destination::Text || name.isEmpty() || !m_attachments)
        return;
    const std::optional<QByteArray> contents = m_attachments(name);
    if (!contents)
        return;
    // Puts the text before the attachment into the paragraph first; otherwise the attachment would
    // end up ahead of it.
    finishSegment();
    Attributes a = attributesOf(m_state.chars, m_state.link);
    a.insert(TextAttribute::Attachment, Value(TextAttachment::make(name, *contents)));
    // The attachment occupies one special character in the text, in a segment of its own, and its
    // data travels as an attribute.
    m_paragraph.append(Segment{QString(QChar(AttachmentCharacter)), a});
    m_paraAtLastText = m_state.para;
}

} // namespace

Result<AttributedString> readRtf(const QByteArray &data, const AttachmentFileProvider &attachments)
{
    // The reader lives only for this call, so holding references to the arguments is enough. The
    // provider may be empty, in which case attachments are left out.
    return Reader(data, attachments).read();
}

} // namespace qlry
