/*
 * Checks the layout rules behind the book writers apart from any file format: splitting text into
 * paragraphs, placing note references, choosing fonts, filtering links and languages, and turning
 * attachments into pictures. Most tests are tables whose data function fills the rows that the
 * function of the same name then runs through one by one. Paragraphs and note positions are
 * written back as short strings, so that a row shows input and outcome side by side. The last test
 * follows whole books into the single flat text used for other formats.
 */
#include "manuscripttestsupport.h"

#include "platform/manuscript/manuscriptlayout.h"
#include "platform/manuscript/manuscripttext.h"

#include <QTest>

using namespace qlry;
using namespace manuscripttest;
namespace Layout = qlry::ManuscriptLayout;

namespace {
const QChar ff(0x000C);

// "|" stands for a form feed.
QString withBreaks(QString text)
{
    // Works on its own copy of the text. The bar keeps the rows readable, at the price that no
    // test text can contain a real one.
    return text.replace(QLatin1Char('|'), ff);
}

// A paragraph as "text", or "^text" after a page break.
QStringList paragraphTexts(const AttributedString &text)
{
    QStringList out;
    // A paragraph's range leaves out the break that ends it, so the text can be cut straight from
    // the string: "a|b" gives "a" and "^b".
    for (const Layout::Paragraph &p : Layout::paragraphs(text))
        out.append((p.pageBreakBefore ? QStringLiteral("^") : QString())
                   + text.string().mid(p.range.location, p.range.length));
    return out;
}
} // namespace

class TestManuscriptLayout : public QObject
{
    Q_OBJECT

private slots:
    void paragraphs_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("paragraphs");
        // Even an empty text has a paragraph, so code that walks the list has at least one to work
        // with.
        QTest::newRow("empty text has one") << "" << QStringList{""};
        QTest::newRow("lines") << "a\nb" << QStringList{"a", "b"};
        QTest::newRow("no empty paragraph after the last break") << "a\n" << QStringList{"a"};
        QTest::newRow("empty lines between stay") << "a\n\nb" << QStringList{"a", "", "b"};
        QTest::newRow("CR LF is one break") << "a\r\nb\rc" << QStringList{"a", "b", "c"};
        QTest::newRow("page break inside a paragraph") << withBreaks("a|b") << QStringList{"a", "^b"};
        // A form feed right after a line break only marks the paragraph that follows; it doesn't
        // add an empty one in front of it.
        QTest::newRow("page break at a paragraph start") << withBreaks("a\n|b") << QStringList{"a", "^b"};
        // No paragraph follows this form feed, so there is none to carry the mark and the break
        // disappears.
        QTest::newRow("page break at the end") << withBreaks("a|") << QStringList{"a"};
        QTest::newRow("paragraph separator") << QString("a") + QChar(0x2029) + "b" << QStringList{"a", "b"};
        // U+2028 breaks a line within its paragraph and stays in the text, unlike U+2029 in the
        // row above, which ends the paragraph and is left out.
        QTest::newRow("line separator stays inside") << QString("a") + QChar(0x2028) + "b"
                                                     << QStringList{QString("a") + QChar(0x2028) + "b"};
    }

    void paragraphs()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, paragraphs);
        QCOMPARE(paragraphTexts(AttributedString(text)), paragraphs);
    }

    // A reference goes right after its passage: in the paragraph the passage ends in (one
    // ending with the line break ends before it); the last paragraph takes what is left, so
    // every note has its reference.
    void notePlacement_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("positions");
        QTest::addColumn<QString>("placed"); // paragraphs joined by "/", a reference as "[n]"
        QTest::newRow("inside a paragraph") << "one two\nthree" << QList<int>{3} << "one[0] two/three";
        QTest::newRow("at a paragraph's end") << "one\ntwo" << QList<int>{3} << "one[0]/two";
        // Offset 4 is already the start of "two", but the passage before it ends with the line
        // break, so the reference belongs to "one" and goes in front of the break.
        QTest::newRow("passage ending with the break") << "one\ntwo" << QList<int>{4} << "one[0]/two";
        // Notes at the same offset keep the order of the list.
        QTest::newRow("two at one place, in order") << "one two" << QList<int>{3, 3} << "one[0][1] two";
        QTest::newRow("after the text") << "one\n" << QList<int>{4} << "one[0]";
        QTest::newRow("past the end") << "one" << QList<int>{99} << "one[0]";
        // A text in a single run has to be cut at each note: "abc" with notes at 1 and 2 becomes
        // three pieces with two references between them.
        QTest::newRow("inside a run of its own") << "abc" << QList<int>{1, 2} << "a[0]b[1]c";
    }

    void notePlacement()
    {
        QFETCH(QString, text);
        QFETCH(QList<int>, positions);
        QFETCH(QString, placed);
        const AttributedString string(text);
        QVector<ManuscriptNote> notes;
        for (int p : positions)
            notes.append(ManuscriptNote{p, AttributedString(QStringLiteral("n"))});
        // One cursor serves the whole text and is asked for the paragraphs in order. The second
        // argument below tells it which is the last, where notes beyond the end still have to be
        // placed.
        Layout::SpanCursor cursor(string, notes);
        const QVector<Layout::Paragraph> list = Layout::paragraphs(string);
        QStringList out;
        for (qsizetype i = 0; i < list.size(); ++i) {
            QString p;
            // A span is either a piece of text, which has attributes, or a note reference, which
            // has none and gives the note's index in the list, counted from 0.
            for (const Layout::Span &span : cursor.spans(list.at(i), i + 1 == list.size()))
                p += span.attributes ? text.mid(span.range.location, span.range.length)
                                     : QStringLiteral("[%1]").arg(span.note);
            out.append(p);
        }
        QCOMPARE(out.join(QLatin1Char('/')), placed);
    }

    void characterStyle()
    {
        // Family and style both come out of the one font name, with "Oblique" counting as italic.
        // The underline keeps its number, 9, instead of becoming a plain yes or no, and a colour
        // that isn't set stays an invalid QColor, so it differs from black.
        Attributes a = font(QStringLiteral("Helvetica-BoldOblique"), 14);
        a.insert(TextAttribute::Underline, Value(9));
        a.insert(TextAttribute::BackgroundColor, Value(QColor(Qt::yellow)));
        const Layout::CharacterStyle style = Layout::characterStyle(a);
        QCOMPARE(style.family, QStringLiteral("Helvetica"));
        QCOMPARE(style.size, 14.0);
        QVERIFY(style.bold && style.italic);
        QCOMPARE(style.underline, 9);
        QCOMPARE(style.background, QColor(Qt::yellow));
        QVERIFY(!style.color.isValid());
        // The family is the readable name, with its spaces restored and the "PSMT" ending gone,
        // not the font name cut at a hyphen.
        QCOMPARE(Layout::characterStyle(font(QStringLiteral("TimesNewRomanPSMT"))).family, QStringLiteral("Times New Roman"));
    }

    // The body font is what most characters are in, however the runs fall.
    void bodyFont()
    {
        Manuscript book;
        TextBuilder text;
        // Georgia at 11 holds 29 + 14 = 43 characters against 6 + 6 = 12 for Helvetica at 18,
        // although the Helvetica run comes first. The italic run is the longer one, yet the body
        // family is plain "Georgia".
        text.add(QStringLiteral("short "), font(QStringLiteral("Helvetica"), 18))
                .add(QStringLiteral("a longer run in the body font"), font(QStringLiteral("Georgia-Italic"), 11))
                .add(QStringLiteral(" short"), font(QStringLiteral("Helvetica"), 18))
                .add(QStringLiteral(" and more body"), font(QStringLiteral("Georgia"), 11));
        book.chapters = {ManuscriptChapter{QStringLiteral("a"), text.text, {}}};
        const Layout::BodyFont body = Layout::bodyFont(book);
        QCOMPARE(body.family, QStringLiteral("Georgia"));
        QCOMPARE(body.size, 11.0);
        book.chapters = {ManuscriptChapter{QStringLiteral("a"), AttributedString(QStringLiteral("no font")), {}}};
        // Text without a font gives an empty family, which callers have to expect.
        QCOMPARE(Layout::bodyFont(book).family, QString());
    }

    void linkTarget_data()
    {
        QTest::addColumn<Value>("link");
        QTest::addColumn<QString>("target");
        // An accepted link comes back encoded, here with the space as %20; an empty target means
        // that no link should be written.
        QTest::newRow("web") << Value(QUrl(QStringLiteral("https://example.org/a b"))) << "https://example.org/a%20b";
        QTest::newRow("web as text") << Value(QStringLiteral("http://example.org")) << "http://example.org";
        QTest::newRow("mail") << Value(QUrl(QStringLiteral("mailto:ann@example.org"))) << "mailto:ann@example.org";
        QTest::newRow("script") << Value(QUrl(QStringLiteral("javascript:alert(1)"))) << "";
        QTest::newRow("file") << Value(QUrl(QStringLiteral("file:///etc/passwd"))) << "";
        // The scheme alone isn't enough: a web address needs a host as well. The relative link in
        // the next row fails for want of a scheme, and the attachment in the last because it is
        // neither an address nor a text.
        QTest::newRow("no host") << Value(QStringLiteral("http:nothing")) << "";
        QTest::newRow("relative") << Value(QStringLiteral("chapter-2.xhtml")) << "";
        QTest::newRow("an item") << Value(TextAttachment::make(QStringLiteral("x"), "y")) << "";
    }

    void linkTarget()
    {
        QFETCH(Value, link);
        QFETCH(QString, target);
        QCOMPARE(Layout::linkTarget({{TextAttribute::Link, link}}), target);
    }

    void languageTags_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("language");
        QTest::newRow("language") << "de" << "de";
        QTest::newRow("with region") << "en-GB" << "en-GB";
        QTest::newRow("with script") << "zh-Hant-TW" << "zh-Hant-TW";
        // This row and the three after it expect "en", the language used when the tag can't serve
        // as one. "en_GB" is among them because language tags join their parts with hyphens.
        QTest::newRow("the C locale") << "C" << "en";
        QTest::newRow("empty") << "" << "en";
        QTest::newRow("underscore") << "en_GB" << "en";
        QTest::newRow("markup") << "en\"><x" << "en";
    }

    void languageTags()
    {
        QFETCH(QString, tag);
        QFETCH(QString, language);
        Manuscript book;
        book.language = tag;
        QCOMPARE(Layout::bookLanguage(book), language);
    }

    void attachmentPicture()
    {
        // The attachment's name "f" has no extension, so the kind of picture can be told only from
        // its contents.
        const auto pictureOf = [](const QByteArray &contents) {
            return Layout::attachmentPicture(
                    {{TextAttribute::Attachment, Value(TextAttachment::make(QStringLiteral("f"), contents))}});
        };
        const std::optional<Layout::Picture> png = pictureOf(picture(7, 3));
        QVERIFY(png);
        // A PNG is passed on unchanged, while the bitmap further down is converted and reports its
        // new type.
        QCOMPARE(png->data, picture(7, 3));
        QCOMPARE(png->pixels, QSize(7, 3));
        // Qt reads GIF but does not write it: one pixel by hand.
        const std::optional<Layout::Picture> gif = pictureOf(QByteArray::fromBase64("R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7"));
        QVERIFY(gif);
        QCOMPARE(gif->mediaType, QStringLiteral("image/gif"));
        const std::optional<Layout::Picture> bmp = pictureOf(picture(4, 5, "BMP"));
        QVERIFY(bmp);
        QCOMPARE(bmp->mediaType, QStringLiteral("image/png"));
        // Naming the format makes the decoder read the bytes as PNG, so this also confirms that
        // they match the reported type.
        QCOMPARE(QImage::fromData(bmp->data, "PNG").size(), QSize(4, 5));
        QVERIFY(!pictureOf("not a picture"));
        // The 8-byte PNG signature followed by 17 characters of text: the right beginning isn't
        // enough, the picture has to be readable. The last check covers attributes without an
        // attachment.
        QVERIFY(!pictureOf(QByteArray("\x89PNG\r\n\x1a\n and then nothing", 25)));
        QVERIFY(!Layout::attachmentPicture({}));
    }

    // RTF, Word and plain text get the book as one text: the title page, then each chapter
    // after a page break under its title; notes numbered after their passages and listed at
    // the end of their chapter.
    void flatText_data()
    {
        // The kind of mark travels through the table as a number and is turned back into the
        // enumeration before the call.
        QTest::addColumn<int>("marks");
        QTest::addColumn<QString>("text");
        // Note numbers run on through the book, so the second chapter's only note is 2. The
        // bracketed form repeats "[1]" in the list, the raised form has "1." there.
        QTest::newRow("plain text") << int(NoteMarks::Bracketed)
                                    << withBreaks("Book\nAnn\n|One\nShe[1] left.\nNotes\n[1] Gone.\n|Two\nEnd.[2]\n"
                                                  "Notes\n[2] Over.");
        QTest::newRow("rich text") << int(NoteMarks::Superscript)
                                   << withBreaks("Book\nAnn\n|One\nShe1 left.\nNotes\n1. Gone.\n|Two\nEnd.2\n"
                                                 "Notes\n2. Over.");
    }

    void flatText()
    {
        QFETCH(int, marks);
        QFETCH(QString, text);
        Manuscript book;
        book.title = QStringLiteral("Book");
        book.author = QStringLiteral("Ann");
        // Offset 3 follows "She" and offset 4 follows the full stop of "End.", which is why the
        // second mark stands behind the punctuation.
        book.chapters = {ManuscriptChapter{QStringLiteral("One"), AttributedString(QStringLiteral("She left.")),
                                           {ManuscriptNote{3, AttributedString(QStringLiteral("Gone."))}}},
                         ManuscriptChapter{QStringLiteral("Two"), AttributedString(QStringLiteral("End.")),
                                           {ManuscriptNote{4, AttributedString(QStringLiteral("Over."))}}}};
        const AttributedString flat = manuscriptText(book, NoteMarks(marks));
        QCOMPARE(flat.string(), text);
        // The marks are raised in rich text; headings are bold and larger than the body.
        const int mark = int(text.indexOf(QLatin1Char('1'), text.indexOf(QStringLiteral("She"))));
        QCOMPARE(flat.attributeAtIndex(TextAttribute::Superscript, mark).toInt(), marks == int(NoteMarks::Superscript) ? 1 : 0);
        const Font heading = flat.attributeAtIndex(TextAttribute::Font, int(text.indexOf(QStringLiteral("One")))).toFont();
        QCOMPARE(heading, (Font{QStringLiteral("Helvetica-Bold"), 18}));
        // Index 0 lies in the book's title, the first paragraph of the title page.
        const Value title = flat.attributeAtIndex(TextAttribute::ParagraphStyle, 0);
        QCOMPARE(title.toParagraphStyle().alignment, TextAlignment::Center);
    }
};

QTEST_GUILESS_MAIN(TestManuscriptLayout)
#include "tst_manuscriptlayout.moc"
