/*
 * Checks the EPUB writer from the outside: a book is turned into package bytes, the archive is
 * unpacked into a map from path to contents, and the tests read those parts back. Small XML
 * readers list attribute values and element texts in document order, so lists taken from the same
 * elements can be matched by index. Styles are checked by joining the style sheet's class rules
 * with the classes around a piece of text, so the tests don't depend on the class names the writer
 * picks. Most tests start from the sample book and change or extend it before writing.
 */
#include "manuscripttestsupport.h"

#include "../packagetesthelpers.h"

#include "platform/epub/epubwriter.h"

#include <QRegularExpression>
#include <QTest>
#include <QXmlStreamReader>

using namespace qlry;
using namespace manuscripttest;
using packagetest::unzip;
using packagetest::wellFormed;

namespace {

// A failed write is logged and gives an empty map. Looking up a part then yields empty bytes, so
// the test stops at a comparison with the reason in its log instead of reading a result that isn't
// there.
QMap<QString, QByteArray> bookParts(const Manuscript &book, QStringList *order = nullptr)
{
    const Result<QByteArray> data = epubData(book);
    if (!data)
        qWarning() << data.errorString();
    return data ? unzip(*data, order) : QMap<QString, QByteArray>();
}

// Attribute values of the elements of a name in an XML document, in document order.
QStringList attributeValues(const QByteArray &xml, const QString &element, const QString &attribute)
{
    // Elements are matched by local name, so "identifier" also finds a prefixed one, while the
    // attribute is looked up by its full name, as in "epub:type". A missing attribute adds an
    // empty string instead of being skipped, which keeps lists for different attributes of one
    // element the same length. A parse error also ends the loop, leaving the values found so far.
    QStringList out;
    QXmlStreamReader r(xml);
    while (!r.atEnd())
        if (r.readNext() == QXmlStreamReader::StartElement && r.name() == element)
            out.append(r.attributes().value(attribute).toString());
    return out;
}

// Joins the text of an element with that of its children: a paragraph holding a note reference
// reads "She whispered1 softly." Reading the text moves past the end tag, so an element of the
// same name nested inside gets no entry of its own. Entities arrive decoded, so expected values
// are written as plain text.
QStringList elementTexts(const QByteArray &xml, const QString &element)
{
    QStringList out;
    QXmlStreamReader r(xml);
    while (!r.atEnd())
        if (r.readNext() == QXmlStreamReader::StartElement && r.name() == element)
            out.append(r.readElementText(QXmlStreamReader::IncludeChildElements));
    return out;
}

// The declarations of the style sheet's classes: "p1" → "text-align: center;".
QMap<QString, QString> classes(const QByteArray &css)
{
    QMap<QString, QString> out;
    // With the multiline option ^ and $ match at each line, so a rule has to stand alone on its
    // line, spaced exactly as here. Rules for other selectors, such as "body" or ".tab", don't
    // match and stay out of the map.
    static const QRegularExpression rule(QStringLiteral(R"(^(?:p|span)\.(\w+) \{ (.*) \}$)"),
                                         QRegularExpression::MultilineOption);
    for (const QRegularExpressionMatch &m : rule.globalMatch(QString::fromUtf8(css)))
        out.insert(m.captured(1), m.captured(2));
    return out;
}

// Every declaration that reaches the text node holding a piece of text, through the classes
// of the elements around it.
QString styleOfText(const QByteArray &xhtml, const QByteArray &css, const QString &piece)
{
    const QMap<QString, QString> declarations = classes(css);
    QXmlStreamReader r(xhtml);
    // A stack with one entry per open element, an empty string for one without a class, so that
    // each end tag removes exactly the entry its start tag added.
    QStringList open;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement())
            open.append(r.attributes().value(QLatin1String("class")).toString());
        else if (r.isEndElement())
            open.removeLast();
        else if (r.isCharacters() && r.text().contains(piece)) {
            // Declarations are joined from the outermost element inwards and none overrides
            // another, so a check for an absent property fails even if only the paragraph around
            // the text sets it. The class attribute is looked up as a whole, and an unknown or
            // empty one adds just a space.
            QString style;
            for (const QString &c : open)
                style += declarations.value(c) + QLatin1Char(' ');
            return style;
        }
    }
    // A text in place of an empty string, because an empty style is a valid result for plain body
    // text and has to be told apart from a piece that isn't there. The piece must lie within one
    // text node to be found.
    return QStringLiteral("(text not found)");
}

} // namespace

class TestEpubWriter : public QObject
{
    Q_OBJECT

private slots:
    // A reading system finds the type in the first, uncompressed entry, then the package
    // document through the container; everything the package lists is there, in order.
    void packageStructure()
    {
        // Calls the writer directly because the checks on the first entry need the raw archive,
        // which the map of unpacked parts no longer shows.
        const Result<QByteArray> data = epubData(sampleBook());
        QVERIFY(data);
        const packagetest::FirstEntry first = packagetest::firstEntry(*data);
        QCOMPARE(first.name, QByteArray("mimetype"));
        // Method 0 is an entry stored without compression. With no extra field either, the
        // contents follow the 30-byte header and the 8-letter name directly, so the type stands as
        // readable text at byte 38.
        QCOMPARE(first.method, 0);
        QCOMPARE(first.extraLength, 0);
        QCOMPARE(first.contents, QByteArray("application/epub+zip"));

        const QMap<QString, QByteArray> parts = unzip(*data);
        // The ending "html" also covers ".xhtml". Pictures and the style sheet are not XML and are
        // passed over.
        for (auto it = parts.cbegin(); it != parts.cend(); ++it)
            if (it.key().endsWith(QLatin1String(".xml")) || it.key().endsWith(QLatin1String("html"))
                || it.key().endsWith(QLatin1String(".opf")))
                QVERIFY2(wellFormed(it.value()), qPrintable(it.key()));
        const QStringList rootfiles =
                attributeValues(parts.value(QStringLiteral("META-INF/container.xml")), "rootfile", "full-path");
        QCOMPARE(rootfiles, QStringList{QStringLiteral("OEBPS/content.opf")});

        const QByteArray opf = parts.value(QStringLiteral("OEBPS/content.opf"));
        // The package names its identifier element by id, so this value and the id in the next
        // check have to change together.
        QCOMPARE(attributeValues(opf, "package", "unique-identifier"), QStringList{QStringLiteral("book-id")});
        QCOMPARE(attributeValues(opf, "identifier", "id"), QStringList{QStringLiteral("book-id")});
        QCOMPARE(elementTexts(opf, "identifier"), QStringList{QStringLiteral("urn:uuid:00000000-0000-5000-8000-000000000001")});
        QCOMPARE(elementTexts(opf, "title"), QStringList{QStringLiteral("The Long Book")});
        QCOMPARE(elementTexts(opf, "creator"), QStringList{QStringLiteral("Ann Writer")});
        QCOMPARE(elementTexts(opf, "language"), QStringList{QStringLiteral("en-GB")});
        // Comparing whole lists also shows that there is one meta element and no second. The value
        // is the sample's date, 5 March 2024 07:08:09 in UTC, hence the closing Z.
        QCOMPARE(elementTexts(opf, "meta"), QStringList{QStringLiteral("2024-03-05T07:08:09Z")});
        QCOMPARE(attributeValues(opf, "meta", "property"), QStringList{QStringLiteral("dcterms:modified")});

        const QStringList hrefs = attributeValues(opf, "item", "href");
        for (const QString &href : hrefs)
            QVERIFY2(parts.contains(QStringLiteral("OEBPS/") + href), qPrintable(href));
        // The loop above shows that each listed file exists; the equal count shows the reverse,
        // that no file lies in the package without being listed. The three extra parts are the
        // ones that are not listed themselves.
        QCOMPARE(parts.size(), hrefs.size() + 3); // with mimetype, container and the package document
        QCOMPARE(attributeValues(opf, "item", "properties").count(QStringLiteral("nav")), 1);
        const QStringList ids = attributeValues(opf, "item", "id");
        const QStringList spine = attributeValues(opf, "itemref", "idref");
        QStringList spineFiles;
        // The reading order refers to ids, so each is turned into a file name through its position
        // among the items. An id that isn't listed gives index -1, for which value returns an
        // empty string, and the comparison below fails.
        for (const QString &id : spine)
            spineFiles.append(hrefs.value(ids.indexOf(id)));
        QCOMPARE(spineFiles,
                 (QStringList{QStringLiteral("title.xhtml"), QStringLiteral("chapter-0001.xhtml"),
                              QStringLiteral("chapter-0002.xhtml")}));
    }

    void titlePageAndNavigation()
    {
        const QMap<QString, QByteArray> parts = bookParts(sampleBook());
        const QByteArray title = parts.value(QStringLiteral("OEBPS/title.xhtml"));
        QCOMPARE(elementTexts(title, "h1"), QStringList{QStringLiteral("The Long Book")});
        QVERIFY(elementTexts(title, "p").contains(QStringLiteral("Ann Writer")));

        const QByteArray nav = parts.value(QStringLiteral("OEBPS/nav.xhtml"));
        const QStringList types = attributeValues(nav, "nav", "epub:type");
        QCOMPARE(types, (QStringList{QStringLiteral("toc"), QStringLiteral("landmarks")}));
        // The toc comes first: its entries are the first links.
        const QStringList links = attributeValues(nav, "a", "href");
        const QStringList labels = elementTexts(nav, "a");
        QCOMPARE(links.mid(0, 2), (QStringList{QStringLiteral("chapter-0001.xhtml"), QStringLiteral("chapter-0002.xhtml")}));
        QCOMPARE(labels.mid(0, 2), (QStringList{QStringLiteral("One"), QStringLiteral("Two <&>")}));
        // The title holds characters that XML reserves. They come back unchanged only if the
        // writer escaped them, since the reader decodes the entities again.
        QCOMPARE(elementTexts(parts.value(QStringLiteral("OEBPS/chapter-0002.xhtml")), "h1"),
                 QStringList{QStringLiteral("Two <&>")});
    }

    // A book without chapters still has a table of contents with an entry.
    void bookWithoutChapters()
    {
        Manuscript book = sampleBook();
        book.chapters.clear();
        const QMap<QString, QByteArray> parts = bookParts(book);
        // The first link would otherwise be the first chapter. Without one, the title page takes
        // its place in the contents, and it is also the only entry left in the reading order.
        QCOMPARE(attributeValues(parts.value(QStringLiteral("OEBPS/nav.xhtml")), "a", "href").first(),
                 QStringLiteral("title.xhtml"));
        QCOMPARE(attributeValues(parts.value(QStringLiteral("OEBPS/content.opf")), "itemref", "idref"),
                 QStringList{QStringLiteral("title-page")});
    }

    void styles_data()
    {
        // Each row names a piece of the sample text, the declarations that must reach it and
        // fragments that must not occur. Fragments are searched as plain substrings, so "font-"
        // rules out family, size, weight and style together. An empty list checks nothing on its
        // side.
        QTest::addColumn<QString>("piece");
        QTest::addColumn<QStringList>("declarations");
        QTest::addColumn<QStringList>("absent");
        const QStringList none;
        QTest::newRow("centred paragraph") << "Plain" << QStringList{"text-align: center"} << QStringList{"font-"};
        QTest::newRow("bold") << "bold" << QStringList{"font-weight: bold"} << QStringList{"font-style"};
        QTest::newRow("italic") << "italic" << QStringList{"font-style: italic"} << QStringList{"font-weight"};
        QTest::newRow("underline") << "under" << QStringList{"text-decoration: underline"} << none;
        QTest::newRow("colour") << "red" << QStringList{"color: #ff0000"} << none;
        // Sizes are relative to the body font: 18 / 12 = 1.5em.
        QTest::newRow("size against the body's") << "big" << QStringList{"font-size: 1.5em"} << none;
        // Lengths are in body font sizes too: 36 / 12 = 3em for the left margin, and the first
        // line's distance from that margin, (54 - 36) / 12 = 1.5em, not its full 54.
        QTest::newRow("indents") << "Indented"
                                 << QStringList{"margin-left: 3em", "text-indent: 1.5em", "margin-bottom: 0em"}
                                 << QStringList{"text-align"};
        // The body font is the book's: set once, not on every run.
        QTest::newRow("body text") << "after tab" << none << QStringList{"font-family", "font-size", "color"};
        QTest::newRow("page break in a chapter") << "After the break" << QStringList{"break-before: page"} << none;
    }

    void styles()
    {
        QFETCH(QString, piece);
        QFETCH(QStringList, declarations);
        QFETCH(QStringList, absent);
        const QMap<QString, QByteArray> parts = bookParts(sampleBook());
        const QByteArray css = parts.value(QStringLiteral("OEBPS/style.css"));
        QString style = styleOfText(parts.value(QStringLiteral("OEBPS/chapter-0001.xhtml")), css, piece);
        // The rows don't say which chapter holds their text, so the second is tried when the first
        // lacks it, as for the text after the page break. Both chapters share one style sheet.
        if (style.startsWith(QLatin1String("(text not found)")))
            style = styleOfText(parts.value(QStringLiteral("OEBPS/chapter-0002.xhtml")), css, piece);
        QVERIFY2(!style.startsWith(QLatin1String("(text not found)")), qPrintable(piece));
        for (const QString &d : declarations)
            QVERIFY2(style.contains(d), qPrintable(style));
        for (const QString &d : absent)
            QVERIFY2(!style.contains(d), qPrintable(style));
        QVERIFY(css.contains("body { font-family: \"Times\", serif; }"));
    }

    // Names and colours from a file reach the style sheet only as safe values; black text is
    // left to the reader, so dark themes work.
    void hostileAndDefaultStyles()
    {
        Manuscript book = sampleBook();
        TextBuilder text;
        // The name contains characters that would end the quoted string and the rule and open a
        // new one. The expected family, "Evilbodydisplaynone", keeps just its letters, so the rest
        // of the style sheet still reads as intended.
        text.add(QStringLiteral("evil"), font(QStringLiteral("Evil\"}body{display:none}/*")))
                .add(QStringLiteral(" black"), with(font(QStringLiteral("Times-Roman")), TextAttribute::ForegroundColor,
                                                     Value(QColor(Qt::black))))
                .add(QStringLiteral(" and ") + QChar(0x0001) + QStringLiteral("]]>") + QChar(0xFFFF));
        book.chapters.append(ManuscriptChapter{QStringLiteral("Three ") + QChar(0x0007), text.text, {}});
        const QMap<QString, QByteArray> parts = bookParts(book);
        const QByteArray css = parts.value(QStringLiteral("OEBPS/style.css"));
        QVERIFY(!css.contains("}body{"));
        QVERIFY(css.contains("font-family: \"Evilbodydisplaynone\", serif;"));
        const QByteArray chapter = parts.value(QStringLiteral("OEBPS/chapter-0003.xhtml"));
        QVERIFY(wellFormed(chapter));
        // The substring "color" would also match a background colour, so neither may be set around
        // the black text.
        QVERIFY(!styleOfText(chapter, css, "black").contains("color"));
        QVERIFY(elementTexts(chapter, "p").first().endsWith(QStringLiteral("and ]]>")));
    }

    // Pictures are files of the book, listed with their type; one attachment shown twice is
    // one file, and an attachment that is not a picture is left out.
    void pictures()
    {
        Manuscript book = sampleBook();
        // The attachment is made once and its value goes into two runs, so both pictures stand for
        // the same attachment.
        const auto shared = TextAttachment::make(QStringLiteral("twice.jpg"), picture(8, 8, "JPEG"));
        TextBuilder text;
        const Attributes sharedRun = with(font(QStringLiteral("Times-Roman")), TextAttribute::Attachment, Value(shared));
        text.add(QString(QChar(AttachmentCharacter)), sharedRun)
                .add(QStringLiteral(" and "))
                .add(QString(QChar(AttachmentCharacter)), sharedRun)
                .add(QStringLiteral(" and a "))
                .add(QString(QChar(AttachmentCharacter)),
                     with(font(QStringLiteral("Times-Roman")), TextAttribute::Attachment,
                          Value(TextAttachment::make(QStringLiteral("notes.txt"), "not a picture"))))
                .add(QStringLiteral(" bitmap "))
                .add(QString(QChar(AttachmentCharacter)),
                     with(font(QStringLiteral("Times-Roman")), TextAttribute::Attachment,
                          Value(TextAttachment::make(QStringLiteral("old.bmp"), picture(5, 3, "BMP")))));
        book.chapters.append(ManuscriptChapter{QStringLiteral("Three"), text.text, {}});
        const QMap<QString, QByteArray> parts = bookParts(book);
        const QByteArray opf = parts.value(QStringLiteral("OEBPS/content.opf"));
        const QStringList types = attributeValues(opf, "item", "media-type");
        const QStringList hrefs = attributeValues(opf, "item", "href");

        const QStringList first = attributeValues(parts.value(QStringLiteral("OEBPS/chapter-0001.xhtml")), "img", "src");
        QCOMPARE(first.size(), 1);
        // A PNG goes into the package byte for byte, so it can be compared with a freshly
        // generated picture of the same size.
        QCOMPARE(parts.value(QStringLiteral("OEBPS/") + first.first()), picture(40, 20));
        QCOMPARE(types.value(hrefs.indexOf(first.first())), QStringLiteral("image/png"));

        const QStringList third = attributeValues(parts.value(QStringLiteral("OEBPS/chapter-0003.xhtml")), "img", "src");
        // Four attachments give three images: the shared JPEG twice and the bitmap once, while the
        // text file leaves none.
        QCOMPARE(third.size(), 3);
        QCOMPARE(third.at(0), third.at(1));
        QCOMPARE(types.value(hrefs.indexOf(third.at(0))), QStringLiteral("image/jpeg"));
        QCOMPARE(types.value(hrefs.indexOf(third.at(2))), QStringLiteral("image/png")); // the bitmap converted
        // The converted bitmap has new bytes, so its decoded size is compared instead.
        QCOMPARE(QImage::fromData(parts.value(QStringLiteral("OEBPS/") + third.at(2))).size(), QSize(5, 3));
        // Two PNGs, the sample's picture and the converted bitmap, and one JPEG: a second copy of
        // the shared picture would make it 4.
        QCOMPARE(types.count(QStringLiteral("image/png")) + types.count(QStringLiteral("image/jpeg")), 3);
    }

    // A note's reference links to its endnote at the end of the chapter and back; notes are
    // numbered through the book.
    void endnotes()
    {
        Manuscript book = sampleBook();
        // Offset 6 lies right behind "Before", the first word of the second chapter.
        book.chapters[1].notes.append(ManuscriptNote{6, AttributedString(QStringLiteral("Second note"))});
        const QMap<QString, QByteArray> parts = bookParts(book);
        const QByteArray one = parts.value(QStringLiteral("OEBPS/chapter-0001.xhtml"));
        // Links without a type appear as empty strings, so the list also fixes the number and
        // order of the links. The script link adds none, as it leaves no anchor behind.
        QCOMPARE(attributeValues(one, "a", "epub:type"),
                 (QStringList{QString(), QStringLiteral("noteref"), QString()})); // the site, the note, its way back
        const QStringList hrefs = attributeValues(one, "a", "href");
        QCOMPARE(hrefs.at(1), QStringLiteral("#note-1"));
        QCOMPARE(hrefs.at(2), QStringLiteral("#noteref-1"));
        QVERIFY(attributeValues(one, "li", "id").contains(QStringLiteral("note-1")));
        QVERIFY(attributeValues(one, "a", "id").contains(QStringLiteral("noteref-1")));
        QVERIFY(elementTexts(one, "li").first().contains(QStringLiteral("A note with <markup> & more")));
        // The reference follows the annotated word.
        QVERIFY(elementTexts(one, "p").contains(QStringLiteral("She whispered1 softly.")));

        const QByteArray two = parts.value(QStringLiteral("OEBPS/chapter-0002.xhtml"));
        // Each chapter has a list of its own, so the second has to start at 2 for the number shown
        // to agree with the reference in the text.
        QCOMPARE(attributeValues(two, "ol", "start"), QStringList{QStringLiteral("2")});
        QVERIFY(attributeValues(two, "li", "id").contains(QStringLiteral("note-2")));

        // The notes are removed from both chapters and the book written again: a chapter without
        // notes must have no endnotes section, and its paragraph reads as it did before.
        book.chapters[0].notes.clear();
        book.chapters[1].notes.clear();
        const QByteArray plain = bookParts(book).value(QStringLiteral("OEBPS/chapter-0001.xhtml"));
        QVERIFY(!plain.contains("endnotes"));
        QVERIFY(elementTexts(plain, "p").contains(QStringLiteral("She whispered softly.")));
    }

    // Web links stay links; a link of any other scheme leaves only its text.
    void links()
    {
        const QByteArray one = bookParts(sampleBook()).value(QStringLiteral("OEBPS/chapter-0001.xhtml"));
        // The reader decodes the address, so the ampersand is compared in its plain form although
        // the file holds it escaped.
        QCOMPARE(attributeValues(one, "a", "href").first(), QStringLiteral("https://example.org/a?b=1&c=2"));
        QCOMPARE(elementTexts(one, "a").first(), QStringLiteral("the site"));
        // Searches the raw bytes, so the script address may not turn up in an attribute or in the
        // text either; the next check shows that its link text stays.
        QVERIFY(!one.contains("javascript"));
        QVERIFY(elementTexts(one, "p").contains(QStringLiteral("Visit the site or this.")));
    }

    // Tabs keep their width, line breaks break the line, and an empty paragraph keeps its
    // height.
    void whiteSpaceAndBreaks()
    {
        Manuscript book = sampleBook();
        TextBuilder text;
        text.add(QStringLiteral("First\n\nThird"));
        book.chapters.append(ManuscriptChapter{QStringLiteral("Three"), text.text, {}});
        const QMap<QString, QByteArray> parts = bookParts(book);
        const QByteArray one = parts.value(QStringLiteral("OEBPS/chapter-0001.xhtml"));
        // Compares raw markup, because reading the paragraph's text would lose the elements that
        // matter here. The line separator U+2028 in the sample becomes the <br/>, and the style
        // sheet rule checked next is what keeps the tab from collapsing to a space.
        QVERIFY(one.contains("<span class=\"tab\">\t</span>after tab<br/>second line"));
        QVERIFY(parts.value(QStringLiteral("OEBPS/style.css")).contains(".tab { white-space: pre; }"));
        // The empty line becomes a paragraph holding a <br/>, without which it would have no line
        // to give it height. The paragraphs carry no class because the builder's default font is
        // the book's body font and no paragraph style was set.
        QVERIFY(parts.value(QStringLiteral("OEBPS/chapter-0003.xhtml")).contains("<p>First</p>\n<p><br/></p>\n<p>Third</p>"));
    }
};

// Starts the tests with a core application, so they run without a display; images can still be
// created and encoded that way. The class is declared in a .cpp file, so its generated meta-object
// code has to be included at the end.
QTEST_GUILESS_MAIN(TestEpubWriter)
#include "tst_epubwriter.moc"
