/*
 * Flattens a book into one attributed text: the title page, then the chapters parted by form
 * feeds, each with its heading, its text with note marks inserted, and the list of its notes. A
 * first pass finds the most used font, from which heading sizes and the fallback attributes are
 * derived. Each chapter is then copied in slices between its notes, which must be in text order,
 * while one counter numbers the marks through the whole book.
 */
#include "platform/manuscript/manuscripttext.h"

#include "platform/font.h"
#include "platform/paragraphstyle.h"
#include "platform/rtf/postscriptfontname.h"

#include <QHash>

#include <cmath>

namespace qlry {

namespace {

const QChar formFeed(0x000C);

// The font most of the chapters' characters are in (Helvetica 12, the text system's default,
// when most name none).
Font mostUsedFont(const Manuscript &manuscript)
{
    QHash<QString, qint64> characters;
    QHash<QString, Font> fonts;
    for (const ManuscriptChapter &chapter : manuscript.chapters) {
        for (const AttributedString::Run &run : chapter.text.runs()) {
            const Value v = run.attributes.value(TextAttribute::Font);
            const Font font = v.kind() == Value::Kind::Font ? v.toFont() : Font{};
            // Name and size together form the key, and fonts leads back from it to the font. Runs
            // without a valid font share the empty key; ties go to the key that sorts first, not
            // to hash order.
            const QString key = font.isValid() ? font.name + QLatin1Char('/') + QString::number(font.pointSize) : QString();
            characters[key] += run.length;
            fonts.insert(key, font);
        }
    }
    QString best;
    qint64 most = -1;
    for (auto it = characters.cbegin(); it != characters.cend(); ++it)
        if (it.value() > most || (it.value() == most && it.key() < best)) {
            most = it.value();
            best = it.key();
        }
    const Font font = fonts.value(best);
    if (!font.isValid() || font.pointSize <= 0)
        return Font{QStringLiteral("Helvetica"), 12};
    return font;
}

Attributes headingAttributes(const Font &body, double scale, bool bold, TextAlignment alignment)
{
    // Rounded to whole points: a body size of 11 at scale 1.25 is 13.75 and becomes 14. Natural
    // alignment adds no paragraph style at all.
    Attributes a;
    a.insert(TextAttribute::Font,
             Value(Font{PostScriptFontName::withTraits(body.name, bold, false), std::round(body.pointSize * scale)}));
    if (alignment != TextAlignment::Natural) {
        ParagraphStyle style;
        style.alignment = alignment;
        a.insert(TextAttribute::ParagraphStyle, Value(style));
    }
    return a;
}

// The attributes a mark or break takes from the character before it: not its link or
// attachment, so no hyperlink or picture reaches over it.
Attributes plainAttributesAt(const AttributedString &text, int index, const Attributes &fallback)
{
    // Callers pass the index before a place, so -1 arrives for an empty text or a note at the very
    // start.
    if (index < 0 || index >= text.length())
        return fallback;
    Attributes a = text.attributesAtIndex(index);
    a.remove(TextAttribute::Link);
    a.remove(TextAttribute::Attachment);
    return a;
}

bool endsParagraph(const AttributedString &text)
{
    // Nothing is open in an empty text, so callers add no blank line after it.
    if (text.isEmpty())
        return true;
    const QChar last = text.string().back();
    return last == QLatin1Char('\n') || last == QLatin1Char('\r') || last == QChar(0x2029);
}

} // namespace

AttributedString manuscriptText(const Manuscript &manuscript, NoteMarks marks)
{
    const Font body = mostUsedFont(manuscript);
    Attributes bodyAttributes;
    bodyAttributes.insert(TextAttribute::Font, Value(body));

    const auto markText = [marks](int number) {
        return marks == NoteMarks::Bracketed ? QStringLiteral("[%1]").arg(number) : QString::number(number);
    };

    AttributedString out;
    if (manuscript.titlePage) {
        // simplified turns line breaks inside the title into spaces, so it stays one paragraph
        // with one style.
        out.append(manuscript.title.simplified() + QLatin1Char('\n'),
                   headingAttributes(body, 2.0, true, TextAlignment::Center));
        if (!manuscript.author.trimmed().isEmpty())
            out.append(manuscript.author.simplified() + QLatin1Char('\n'),
                       headingAttributes(body, 1.25, false, TextAlignment::Center));
    }

    const Attributes heading = headingAttributes(body, 1.5, true, TextAlignment::Natural);
    int number = 1;
    for (qsizetype c = 0; c < manuscript.chapters.size(); ++c) {
        const ManuscriptChapter &chapter = manuscript.chapters.at(c);
        // The first chapter starts the first page when there is no title page.
        if (!out.isEmpty()) {
            // The added break takes the attributes of the character before it, so the paragraph it
            // closes keeps its style to the end.
            if (!endsParagraph(out))
                out.append(QStringLiteral("\n"), plainAttributesAt(out, out.length() - 1, bodyAttributes));
            out.append(QString(formFeed), bodyAttributes);
        }
        out.append(manuscript.chapterTitle(c) + QLatin1Char('\n'), heading);

        const AttributedString &text = chapter.text;
        int copied = 0;
        // number moves on while the marks are written; the list below counts again from here, so
        // both agree.
        const int firstNumber = number;
        for (const ManuscriptNote &note : chapter.notes) {
            // The lower bound keeps a slice from going backwards, the upper one from passing the
            // text's end. In "Hello world" a note at 5 gives "Hello", the mark, then " world".
            const int at = std::clamp(note.position, copied, text.length());
            out.append(text.substring(TextRange{copied, at - copied}));
            copied = at;
            Attributes markAttributes = plainAttributesAt(text, at - 1, bodyAttributes);
            if (marks == NoteMarks::Superscript)
                markAttributes.insert(TextAttribute::Superscript, Value(1));
            out.append(markText(number++), markAttributes);
        }
        // What follows the last note, or the whole text when there are no notes.
        out.append(text.substring(TextRange{copied, text.length() - copied}));
        if (chapter.notes.isEmpty())
            continue;

        if (!endsParagraph(text))
            out.append(QStringLiteral("\n"), plainAttributesAt(text, text.length() - 1, bodyAttributes));
        out.append(manuscript.labels.notes + QLatin1Char('\n'), headingAttributes(body, 1.25, true, TextAlignment::Natural));
        for (qsizetype n = 0; n < chapter.notes.size(); ++n) {
            const AttributedString &noteText = chapter.notes.at(n).text;
            const int noteNumber = firstNumber + int(n);
            out.append(marks == NoteMarks::Bracketed ? markText(noteNumber) + QLatin1Char(' ')
                                                     : QStringLiteral("%1. ").arg(noteNumber),
                       bodyAttributes);
            out.append(noteText);
            // The last note gets no break here: a following chapter adds it before its form feed,
            // and the book's end needs none.
            if (!endsParagraph(noteText) && n + 1 < chapter.notes.size())
                out.append(QStringLiteral("\n"), plainAttributesAt(noteText, noteText.length() - 1, bodyAttributes));
        }
    }
    return out;
}

} // namespace qlry
