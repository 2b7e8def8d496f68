#include "platform/markdown/markdownwriter.h"

#include "platform/manuscript/manuscriptlayout.h"
#include "platform/richtext/attributes.h"

#include <QVector>

#include <array>

namespace qlry {

namespace {

using namespace ManuscriptLayout;

enum Emphasis : unsigned { Plain = 0, Strong = 1, Emphasized = 2 };

QLatin1String delimiter(unsigned emphasis)
{
    return emphasis == Strong ? QLatin1String("**") : QLatin1String("*");
}

// How a character counts where CommonMark decides whether a "*" may open or close emphasis.
// Symbols are punctuation to some readers and not to others, so they are treated as either.
enum class Flank { Space, Punctuation, Other, Either };

Flank flankOf(char32_t c)
{
    if (QChar::isSpace(c))
        return Flank::Space;
    if (c < 0x80)
        return QChar::isLetterOrNumber(c) ? Flank::Other : Flank::Punctuation;
    if (QChar::isPunct(c))
        return Flank::Punctuation;
    if (QChar::isSymbol(c))
        return Flank::Either;
    return Flank::Other;
}

bool mayBePunctuation(Flank f)
{
    return f == Flank::Punctuation || f == Flank::Either;
}

bool mayBeOther(Flank f)
{
    return f == Flank::Other || f == Flank::Either;
}

// One paragraph's (or heading's) inline text. Characters that would start syntax are
// escaped: those that mean something anywhere, those that start a block at the start of a
// line, and an entity's ampersand. Emphasis is written per stretch of text between links,
// note references and line breaks: opened right before the first character that has it and
// closed right after the last, so white space stays outside the delimiters, as CommonMark
// wants. Where a delimiter between two characters could not open or close (a "*" after a
// letter and before punctuation cannot open), the emphasis gives up the punctuation at its
// edge; the text stays as it is.
class InlineWriter
{
public:
    explicit InlineWriter(bool heading = false) : m_heading(heading) {}

    // Takes the character at the index (both halves of a surrogate pair); answers how many
    // units it took.
    qsizetype character(QStringView text, qsizetype index, unsigned emphasis, const QString &link);
    void lineBreak();
    void noteReference(int number);
    QString finish();

private:
    struct Cell
    {
        char32_t character;
        bool escaped;
        Flank flank;
        unsigned emphasis;
    };
    static void append(QString &out, const Cell &cell);

    void flushStretch(Flank after);
    void closeLink();

    const bool m_heading;
    QString m_out;
    QVector<Cell> m_stretch;
    QString m_link;
    bool m_inLink = false;
    bool m_lineStart = true;
    int m_digits = 0; // digits the line starts with, while nothing else came
    Flank m_before = Flank::Space; // what comes before the stretch: the line's start or syntax
};

void InlineWriter::append(QString &out, const Cell &cell)
{
    if (cell.escaped)
        out += QLatin1Char('\\');
    if (QChar::requiresSurrogates(cell.character)) {
        out += QChar(QChar::highSurrogate(cell.character));
        out += QChar(QChar::lowSurrogate(cell.character));
    } else {
        out += QChar(char16_t(cell.character));
    }
}

qsizetype InlineWriter::character(QStringView text, qsizetype index, unsigned emphasis, const QString &link)
{
    const QChar c = text[index];
    const char16_t u = c.unicode();
    char32_t code = u;
    qsizetype units = 1;
    if (c.isHighSurrogate() && index + 1 < text.size() && text[index + 1].isLowSurrogate()) {
        code = QChar::surrogateToUcs4(c, text[index + 1]);
        units = 2;
    } else if (c.isSurrogate()) {
        return 1; // half a character
    }
    if ((u < 0x20 && u != u'\t') || u == 0x7F || u == AttachmentCharacter)
        return units;
    if (QChar::isSpace(code)) {
        // A line's indentation would make a code block; CommonMark drops it in any case.
        if (!(m_lineStart && (u == u' ' || u == u'\t')))
            m_stretch.append(Cell{code, false, Flank::Space, Plain});
        return units;
    }
    if (link != m_link) {
        // White space between the texts goes outside both: after a link, before the next.
        QString space;
        qsizetype spaceStart = m_stretch.size();
        while (spaceStart > 0 && m_stretch.at(spaceStart - 1).flank == Flank::Space)
            --spaceStart;
        for (qsizetype i = spaceStart; i < m_stretch.size(); ++i)
            append(space, m_stretch.at(i));
        m_stretch.resize(spaceStart);
        flushStretch(m_inLink || space.isEmpty() ? Flank::Punctuation : Flank::Space); // "]" or "["
        closeLink();
        m_out += space;
        m_before = space.isEmpty() ? Flank::Punctuation : Flank::Space; // after ")"
        m_link = link;
        if (!link.isEmpty()) {
            m_out += QLatin1Char('[');
            m_inLink = true;
            m_before = Flank::Punctuation;
        }
    }
    bool escape = false;
    switch (u) {
    case u'\\':
    case u'*':
    case u'_':
    case u'`':
    case u'[':
    case u']':
    case u'<':
    case u'~':
        escape = true;
        break;
    case u'&': {
        const QChar next = index + 1 < text.size() ? text[index + 1] : QChar();
        escape = next.isLetterOrNumber() || next == QLatin1Char('#');
        break;
    }
    case u'#':
        escape = m_lineStart || m_heading;
        break;
    case u'+':
    case u'-':
    case u'=':
    case u'>':
    case u'|':
        escape = m_lineStart;
        break;
    case u'.':
    case u')':
        escape = m_digits > 0 && m_digits < 10; // "1984. " would start a list
        break;
    default:
        break;
    }
    m_digits = (m_lineStart || m_digits > 0) && c.isDigit() && u < 0x80 ? m_digits + 1 : 0;
    m_stretch.append(Cell{code, escape, flankOf(code), emphasis});
    m_lineStart = false;
    return units;
}

void InlineWriter::lineBreak()
{
    // White space before a break is dropped (two spaces would be a break of their own).
    while (!m_stretch.isEmpty() && m_stretch.last().flank == Flank::Space)
        m_stretch.removeLast();
    flushStretch(Flank::Punctuation); // "\\"
    closeLink();
    if (!m_lineStart)
        m_out += QLatin1String("\\\n");
    m_before = Flank::Space;
    m_lineStart = true;
    m_digits = 0;
}

void InlineWriter::noteReference(int number)
{
    flushStretch(Flank::Punctuation);
    closeLink();
    m_out += QStringLiteral("[^%1]").arg(number);
    m_before = Flank::Punctuation;
    m_lineStart = false;
    m_digits = 0;
}

QString InlineWriter::finish()
{
    while (!m_stretch.isEmpty() && m_stretch.last().flank == Flank::Space)
        m_stretch.removeLast();
    flushStretch(Flank::Space);
    closeLink();
    while (m_out.endsWith(QLatin1String("\\\n")))
        m_out.chop(2);
    return m_out;
}

void InlineWriter::closeLink()
{
    if (m_inLink)
        m_out += QLatin1String("](<") + m_link + QLatin1String(">)");
    m_inLink = false;
    m_link.clear();
}

void InlineWriter::flushStretch(Flank after)
{
    QVector<Cell> &cells = m_stretch;
    const qsizetype n = cells.size();
    if (std::none_of(cells.cbegin(), cells.cend(), [](const Cell &cell) { return cell.emphasis != Plain; })) {
        for (const Cell &cell : cells)
            append(m_out, cell);
        cells.clear();
        return;
    }
    const Flank before = m_before;
    const auto flankAt = [&](qsizetype i) { return i < 0 ? before : i >= n ? after : cells[i].flank; };
    const unsigned flags[] = {Strong, Emphasized};

    // Where each span of emphasis ends (white space inside belongs to it), so that the span
    // that lasts longer opens first and closes last.
    std::array<QVector<qsizetype>, 2> ends;
    const auto findEnds = [&] {
        for (int k = 0; k < 2; ++k) {
            ends[size_t(k)] = QVector<qsizetype>(n, -1);
            qsizetype first = -1;
            for (qsizetype i = 0; i <= n; ++i) {
                if (i < n && cells[i].flank == Flank::Space)
                    continue;
                const bool has = i < n && (cells[i].emphasis & flags[k]);
                if (has && first < 0)
                    first = i;
                if (first >= 0 && has)
                    ends[size_t(k)][first] = i;
                if (!has)
                    first = -1;
            }
        }
    };
    // The delimiters between the character before i and i: those closed (innermost first)
    // and those opened, given what is open.
    const auto gapBefore = [&](QVector<unsigned> &open, qsizetype i, QVector<unsigned> &closed, QVector<unsigned> &opened) {
        closed.clear();
        opened.clear();
        const unsigned has = i < n ? cells[i].emphasis : Plain;
        qsizetype kept = 0;
        while (kept < open.size() && (has & open[kept]))
            ++kept;
        for (qsizetype k = open.size() - 1; k >= kept; --k)
            closed.append(open[k]);
        open.resize(kept);
        int opening[2];
        int count = 0;
        for (int k = 0; k < 2; ++k)
            if ((has & flags[k]) && !open.contains(flags[k]))
                opening[count++] = k;
        if (count == 2 && ends[1][i] > ends[0][i])
            std::swap(opening[0], opening[1]);
        for (int c = 0; c < count; ++c) {
            opened.append(flags[opening[c]]);
            open.append(flags[opening[c]]);
        }
    };
    // Whether CommonMark reads the delimiters between two characters as meant. Beside white
    // space it always does. Between two characters a run may only close after a letter
    // before punctuation, and only open after punctuation before a letter. Inside a word it
    // may both open and close, so it may open only where nothing else is open (or it would
    // close that), and turn from one kind of emphasis to the other but not close and open
    // the same again. Between two punctuation marks it is read either way. Symbols count as
    // letters and as punctuation.
    const auto readsRight = [&](qsizetype i, const QVector<unsigned> &closed, const QVector<unsigned> &opened,
                                qsizetype stillOpen) {
        const Flank p = flankAt(i - 1);
        const Flank q = flankAt(i);
        if (p == Flank::Space || q == Flank::Space || (closed.isEmpty() && opened.isEmpty()))
            return true;
        if (mayBePunctuation(p) && mayBePunctuation(q))
            return false;
        if (!opened.isEmpty() && mayBeOther(p) && mayBePunctuation(q))
            return false;
        if (!closed.isEmpty() && mayBePunctuation(p) && mayBeOther(q))
            return false;
        if (mayBeOther(p) && mayBeOther(q) && !opened.isEmpty()) {
            if (stillOpen > 0)
                return false;
            for (unsigned f : opened)
                if (cells[i - 1].emphasis & f) // closed and opened again
                    return false;
        }
        return true;
    };

    // Where a gap cannot be read right, the punctuation beside it gives up the emphasis that
    // ends or starts there (a letter does only inside a word that turns twice); each step
    // takes emphasis away, so this ends.
    QVector<unsigned> open;
    QVector<unsigned> closed;
    QVector<unsigned> opened;
    for (bool changed = true; changed;) {
        changed = false;
        findEnds();
        open.clear();
        for (qsizetype i = 0; i <= n && !changed; ++i) {
            if (i < n && cells[i].flank == Flank::Space)
                continue;
            gapBefore(open, i, closed, opened);
            // White space between: the closers go before it, the openers after, apart.
            qsizetype previous = i - 1;
            while (previous >= 0 && cells[previous].flank == Flank::Space)
                --previous;
            if (previous != i - 1 || readsRight(i, closed, opened, open.size() - opened.size()))
                continue;
            if (!closed.isEmpty() && mayBePunctuation(flankAt(i - 1))) {
                for (unsigned f : closed)
                    if (!(i < n && (cells[i].emphasis & f)))
                        cells[i - 1].emphasis &= ~f;
            } else {
                for (unsigned f : opened)
                    cells[i].emphasis &= ~f;
            }
            changed = true;
        }
    }

    findEnds();
    open.clear();
    QString space;
    for (qsizetype i = 0; i <= n; ++i) {
        if (i < n && cells[i].flank == Flank::Space) {
            append(space, cells[i]);
            continue;
        }
        // What the character does not have closes (and whatever lies inside that), then the
        // white space, then what it has opens.
        gapBefore(open, i, closed, opened);
        for (unsigned f : closed)
            m_out += delimiter(f);
        m_out += space;
        space.clear();
        for (unsigned f : opened)
            m_out += delimiter(f);
        if (i < n)
            append(m_out, cells[i]);
    }
    cells.clear();
}

QString inlineText(const QString &text, bool heading = false)
{
    InlineWriter writer(heading);
    for (qsizetype i = 0; i < text.size();)
        i += writer.character(text, i, Plain, QString());
    return writer.finish();
}

// The paragraphs of a text, each one line (or lines joined by hard breaks), separated by
// blank lines; an empty paragraph has nothing to show.
QStringList markdownParagraphs(const AttributedString &text, const QVector<ManuscriptNote> &notes, int firstNote)
{
    QStringList out;
    const QVector<Paragraph> paragraphList = paragraphs(text);
    SpanCursor cursor(text, notes);
    const QStringView characters(text.string());
    for (qsizetype p = 0; p < paragraphList.size(); ++p) {
        InlineWriter writer;
        for (const Span &span : cursor.spans(paragraphList.at(p), p + 1 == paragraphList.size())) {
            if (!span.attributes) {
                writer.noteReference(firstNote + int(span.note));
                continue;
            }
            const CharacterStyle style = characterStyle(*span.attributes);
            const unsigned emphasis = (style.bold ? Strong : Plain) | (style.italic ? Emphasized : Plain);
            const QString link = linkTarget(*span.attributes);
            // The whole text goes along: an ampersand looks at the character after it. (Half a
            // surrogate pair that a run boundary cut off is dropped.)
            for (qsizetype i = span.range.location; i < span.range.end();) {
                if (characters[i] == QChar(0x2028)) {
                    writer.lineBreak();
                    ++i;
                } else {
                    i += writer.character(characters, i, emphasis, link);
                }
            }
        }
        const QString paragraph = writer.finish();
        if (!paragraph.isEmpty())
            out.append(paragraph);
    }
    return out;
}

} // namespace

QByteArray markdownData(const Manuscript &manuscript)
{
    QString out;
    qsizetype characters = 0;
    for (const ManuscriptChapter &chapter : manuscript.chapters)
        characters += chapter.text.length();
    out.reserve(characters + characters / 8 + 1024);

    if (manuscript.titlePage) {
        out += QLatin1String("# ") + inlineText(manuscript.title.simplified(), true) + QLatin1String("\n\n");
        const QString author = inlineText(manuscript.author.simplified());
        if (!author.isEmpty())
            out += author + QLatin1String("\n\n");
    }
    for (qsizetype c = 0; c < manuscript.chapters.size(); ++c) {
        const ManuscriptChapter &chapter = manuscript.chapters.at(c);
        const int firstNote = manuscript.firstNoteNumber(c);
        out += QLatin1String("## ") + inlineText(manuscript.chapterTitle(c), true) + QLatin1String("\n\n");
        for (const QString &paragraph : markdownParagraphs(chapter.text, chapter.notes, firstNote))
            out += paragraph + QLatin1String("\n\n");
        for (qsizetype n = 0; n < chapter.notes.size(); ++n) {
            // Later paragraphs and lines of a note are indented, so they stay in the note.
            QStringList paragraphs = markdownParagraphs(chapter.notes.at(n).text, {}, 0);
            for (QString &paragraph : paragraphs)
                paragraph.replace(QLatin1Char('\n'), QLatin1String("\n    "));
            out += QStringLiteral("[^%1]: ").arg(firstNote + int(n))
                    + paragraphs.join(QLatin1String("\n\n    ")) + QLatin1String("\n\n");
        }
    }
    while (out.endsWith(QLatin1String("\n\n")))
        out.chop(1);
    return out.toUtf8();
}

} // namespace qlry
