/*
 * Builds what the manuscript tests share: small attribute sets, generated pictures and a sample
 * book that puts many kinds of formatting into two chapters. Text comes from a builder that
 * appends runs and then styles the paragraph just finished, so a style call has to come before the
 * next paragraph is appended. The sample book takes the built strings as chapters and places its
 * note by a character offset in the finished text. Each call creates its result anew, so a test
 * can change its own book without affecting another test.
 */
#pragma once

#include "platform/font.h"
#include "platform/manuscript/manuscript.h"
#include "platform/paragraphstyle.h"
#include "platform/richtext/attributes.h"
#include "platform/richtext/textattachment.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QUrl>

namespace manuscripttest {

inline qlry::Attributes font(const QString &name, double size = 12)
{
    return {{qlry::TextAttribute::Font, qlry::Value(qlry::Font{name, size})}};
}

// The set is taken by value, so the caller's copy stays as it was: sampleBook derives its
// underlined, red, linked and attachment runs from one unchanged set.
inline qlry::Attributes with(qlry::Attributes attributes, const QString &key, const qlry::Value &value)
{
    attributes.insert(key, value);
    return attributes;
}

// The buffer writes into the byte array and must be open before the image is saved to it. Tests
// rely on equal arguments giving equal bytes: they compare a stored file with a fresh call.
inline QByteArray picture(int width, int height, const char *format = "PNG")
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Paragraphs appended to a text in Times 12 unless a run says otherwise.
struct TextBuilder
{
    qlry::AttributedString text;

    TextBuilder &add(const QString &characters, const qlry::Attributes &attributes = font(QStringLiteral("Times-Roman")))
    {
        text.append(characters, attributes);
        return *this;
    }
    // Gives the paragraph that ends here (from the last line break) a paragraph style.
    TextBuilder &style(const qlry::ParagraphStyle &style)
    {
        const int end = text.length();
        // The search starts at end - 2 to step over the line break that closes this paragraph. In
        // "ab\ncd\n" the length is 6, the search from index 4 finds the break at 2, and the range
        // becomes start 3, length 3: "cd" with its own break. With no earlier break the result is
        // -1, and adding 1 starts the range at 0.
        const int start = int(text.string().lastIndexOf(QLatin1Char('\n'), end - 2)) + 1;
        text.addAttribute(qlry::TextAttribute::ParagraphStyle, qlry::Value(style), qlry::TextRange{start, end - start});
        return *this;
    }
};

// Two chapters. "One": a centred paragraph of a bold, an italic, an underlined, a red and a
// large word; an indented paragraph; a picture, a tab and a line break; a web link and a
// script link; an annotated word with its note. "Two <&>": a page break inside the text.
inline qlry::Manuscript sampleBook()
{
    using namespace qlry;
    const Attributes times = font(QStringLiteral("Times-Roman"));
    TextBuilder one;
    ParagraphStyle centred;
    centred.alignment = TextAlignment::Center;
    one.add(QStringLiteral("Plain "))
            .add(QStringLiteral("bold"), font(QStringLiteral("Times-Bold")))
            .add(QStringLiteral(" "))
            .add(QStringLiteral("italic"), font(QStringLiteral("Times-Italic")))
            .add(QStringLiteral(" "))
            .add(QStringLiteral("under"), with(times, TextAttribute::Underline, Value(1)))
            .add(QStringLiteral(" "))
            .add(QStringLiteral("red"), with(times, TextAttribute::ForegroundColor, Value(QColor(Qt::red))))
            .add(QStringLiteral(" "))
            .add(QStringLiteral("big"), font(QStringLiteral("Times-Roman"), 18))
            .add(QStringLiteral(" end of the first paragraph, which is long enough to set the body font.\n"))
            .style(centred);
    ParagraphStyle indented;
    // Both indents are measured from the same edge, so the first line stands 54 - 36 = 18 further
    // in than the others. With a body size of 12 the writer's test expects these as 3em and 1.5em.
    indented.headIndent = 36;
    indented.firstLineHeadIndent = 54;
    one.add(QStringLiteral("Indented paragraph with more words in the body font.\n")).style(indented);
    one.add(QStringLiteral("Picture "))
            .add(QString(QChar(AttachmentCharacter)),
                 with(times, TextAttribute::Attachment,
                      Value(TextAttachment::make(QStringLiteral("green.png"), picture(40, 20)))))
            .add(QStringLiteral("\tafter tab") + QChar(0x2028) + QStringLiteral("second line\n"));
    one.add(QStringLiteral("Visit "))
            .add(QStringLiteral("the site"),
                 with(times, TextAttribute::Link, Value(QUrl(QStringLiteral("https://example.org/a?b=1&c=2")))))
            .add(QStringLiteral(" or "))
            .add(QStringLiteral("this"), with(times, TextAttribute::Link, Value(QStringLiteral("javascript:alert(1)"))))
            .add(QStringLiteral(".\n"));
    one.add(QStringLiteral("She whispered softly."));

    Manuscript book;
    book.title = QStringLiteral("The Long Book");
    book.author = QStringLiteral("Ann Writer");
    book.language = QStringLiteral("en-GB");
    book.identifier = QStringLiteral("urn:uuid:00000000-0000-5000-8000-000000000001");
    book.modified = QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9), Qt::UTC);
    ManuscriptChapter first{QStringLiteral("One"), one.text, {}};
    // The offset lies just behind the word: indexOf gives its first letter and "whispered" has 9.
    // It is taken from the finished text, so text added earlier in the chapter moves the note
    // along with its word.
    const int whispered = int(one.text.string().indexOf(QStringLiteral("whispered"))) + 9;
    first.notes.append(ManuscriptNote{whispered, AttributedString(QStringLiteral("A note with <markup> & more"))});
    TextBuilder two;
    two.add(QStringLiteral("Before the break.") + QChar(0x000C) + QStringLiteral("After the break."));
    book.chapters = {first, ManuscriptChapter{QStringLiteral("Two <&>"), two.text, {}}};
    return book;
}

} // namespace manuscripttest
