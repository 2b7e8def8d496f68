/*
 * Tests the Word writer by taking its output apart: the package is unzipped and word/document.xml
 * is read back into Paragraph and Run records, so text and properties are compared instead of raw
 * XML. Three of the tests share sampleText and depend on the order of its pieces, because they
 * address paragraphs and runs by index. The others build small texts of their own for page breaks,
 * empty input and writing to disk.
 */
#include "platform/docx/docxwriter.h"
#include "platform/richtext/textattachment.h"
#include "platform/rtf/richtexterror.h"

#include "../packagetesthelpers.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QXmlStreamReader>

using namespace qlry;
using packagetest::unzip;
using packagetest::wellFormed;

namespace {

// props holds what stood in the run's w:rPr, under the keys that paragraphsOf makes. An empty link
// means the run stands outside a hyperlink.
struct Run {
    QMap<QString, QString> props;
    QString text;
    QString link; // relationship id of the enclosing hyperlink
};

struct Paragraph {
    QMap<QString, QString> props;
    QList<Run> runs;
    QString text() const
    {
        QString s;
        for (const Run &r : runs)
            s += r.text;
        return s;
    }
};

// Paragraphs with their properties as "element" or "element.attribute" → value.
QList<Paragraph> paragraphsOf(const QByteArray &documentXml)
{
    QList<Paragraph> out;
    QXmlStreamReader r(documentXml);
    // Remembers which property block the reader is in. Outside both blocks a w:tab is a tab
    // character in the text; inside paragraph properties the same element name is a tab stop.
    enum { None, ParagraphProps, RunProps } where = None;
    QString link;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isEndElement()) {
            if (r.name() == QLatin1String("pPr") || r.name() == QLatin1String("rPr"))
                where = None;
            if (r.name() == QLatin1String("hyperlink"))
                link.clear();
            continue;
        }
        if (!r.isStartElement())
            continue;
        const QStringView name = r.name();
        if (name == QLatin1String("p")) {
            out.append(Paragraph{});
        } else if (name == QLatin1String("r")) {
            // The run takes the id of the hyperlink open at this moment; the closing tag clears
            // it, so later runs get an empty one.
            out.last().runs.append(Run{{}, {}, link});
        } else if (name == QLatin1String("hyperlink")) {
            link = r.attributes().value(QLatin1String("r:id")).toString();
        } else if (name == QLatin1String("pPr")) {
            where = ParagraphProps;
        } else if (name == QLatin1String("rPr")) {
            where = RunProps;
        } else if (name == QLatin1String("t")) {
            // readElementText also consumes the closing tag, so the loop goes on after the
            // element.
            out.last().runs.last().text += r.readElementText();
        } else if (name == QLatin1String("tab") && where == None) {
            out.last().runs.last().text += QLatin1Char('\t');
        } else if (name == QLatin1String("br")) {
            // A page break becomes a form feed and any other break a line separator, the
            // characters an attributed string would hold, so text() can be compared with the
            // source text.
            out.last().runs.last().text += r.attributes().value(QLatin1String("w:type")) == QLatin1String("page")
                    ? QChar(0x0C)
                    : QChar(0x2028);
        } else if (where != None) {
            QMap<QString, QString> &props = where == ParagraphProps ? out.last().props : out.last().runs.last().props;
            const QString key = name.toString();
            // The w:tabs wrapper carries nothing itself; its children fill the "tabs" entry one
            // after the other.
            if (name == QLatin1String("tabs"))
                continue;
            if (name == QLatin1String("tab")) { // a tab stop inside w:tabs
                // Stops are appended to one string with a space after each, as in "left:720
                // right:1440 ", so their order is tested too.
                props[QStringLiteral("tabs")] += r.attributes().value(QLatin1String("w:val")).toString()
                        + QLatin1Char(':') + r.attributes().value(QLatin1String("w:pos")).toString() + QLatin1Char(' ');
                continue;
            }
            // Marks the element as present even if it has no attributes, which is how a bare w:b
            // for bold can be found. Attributes then follow under keys such as "jc.w:val", with
            // the prefix kept.
            props[key] = QStringLiteral("on");
            for (const QXmlStreamAttribute &a : r.attributes())
                props[key + QLatin1Char('.') + a.qualifiedName().toString()] = a.value().toString();
        }
    }
    return out;
}

// Names are PostScript font names, in which weight and slant are part of the name, as in
// "Times-Bold". The writer has to split them into a family and separate bold and italic
// properties.
Attributes inFont(const char *name, double size, Attributes more = {})
{
    more.insert(TextAttribute::Font, Value(Font{QLatin1String(name), size}));
    return more;
}

AttributedString sampleText()
{
    ParagraphStyle centred;
    centred.alignment = TextAlignment::Center;
    // The first line starts 18 points to the left of the others, which Word expresses as a hanging
    // indent and not as a negative first line.
    centred.headIndent = 36;
    centred.firstLineHeadIndent = 18;
    centred.tailIndent = -9;
    centred.paragraphSpacing = 12;
    centred.paragraphSpacingBefore = 6;
    centred.lineHeightMultiple = 1.5;
    centred.tabStops = {TextTab{TextAlignment::Left, 36}, TextTab{TextAlignment::Right, 72}};

    AttributedString s;
    const auto add = [&s](const QString &text, const Attributes &a) { s.append(AttributedString(text, a)); };
    add(QStringLiteral("Hello "), inFont("Times-Bold", 14, {{TextAttribute::ForegroundColor, QColor(255, 0, 0)}}));
    add(QStringLiteral("world"),
        inFont("Helvetica-Oblique", 12,
               {{TextAttribute::Underline, 1}, {TextAttribute::BackgroundColor, QColor(255, 255, 0)}}));
    add(QStringLiteral("\tgone\n"), inFont("Courier", 10.5, {{TextAttribute::Strikethrough, 1}}));
    // Puts together the characters XML has trouble with: markup signs and quotes that need
    // escaping, and U+0001, which XML 1.0 cannot hold at all, even escaped.
    add(QStringLiteral("x<&>\"'y\u0001z\fafter\n"),
        inFont("ComicSansMS-BoldItalic", 40, {{TextAttribute::ParagraphStyle, Value(centred)}}));
    add(QStringLiteral("link"),
        inFont("TimesNewRomanPSMT", 12, {{TextAttribute::Link, QUrl(QStringLiteral("https://example.org/?a=1&b=2"))}}));
    add(QStringLiteral(" plain"), {});
    // The attachment character has no counterpart in the output; the third paragraph is expected
    // to read "link plain" without it.
    add(QString(QChar(AttachmentCharacter)),
        {{TextAttribute::Attachment, Value(TextAttachment::make(QStringLiteral("p.png"), "x"))}});
    return s;
}

} // namespace

class TestDocxWriter : public QObject
{
    Q_OBJECT

private slots:
    void packageParts();
    void textAndRunProperties();
    void paragraphProperties();
    void pageBreakOpensChapter();
    void emptyText();
    void writesFilesAtomically();
};

void TestDocxWriter::packageParts()
{
    const Result<QByteArray> data = docxData(sampleText());
    QVERIFY2(data.ok(), qPrintable(data.errorString()));
    const QMap<QString, QByteArray> parts = unzip(*data);
    // The map is sorted by name, so the list can be compared as a whole. It also shows that the
    // attachment brings no extra part into the package.
    QCOMPARE(parts.keys(),
             (QStringList{QStringLiteral("[Content_Types].xml"), QStringLiteral("_rels/.rels"),
                          QStringLiteral("word/_rels/document.xml.rels"), QStringLiteral("word/document.xml"),
                          QStringLiteral("word/styles.xml")}));
    for (auto it = parts.cbegin(); it != parts.cend(); ++it)
        QVERIFY2(wellFormed(*it), qPrintable(it.key()));
    QVERIFY(parts[QStringLiteral("[Content_Types].xml")].contains(
            "<Override PartName=\"/word/document.xml\" "
            "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"));
    QVERIFY(parts[QStringLiteral("_rels/.rels")].contains("Target=\"word/document.xml\""));
    // The link target stands in the relationships part and is found from the text by its id. Its
    // ampersand must be escaped here, being inside an XML attribute.
    QVERIFY(parts[QStringLiteral("word/_rels/document.xml.rels")].contains(
            "Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink\" "
            "Target=\"https://example.org/?a=1&amp;b=2\" TargetMode=\"External\""));
}

void TestDocxWriter::textAndRunProperties()
{
    const QMap<QString, QByteArray> parts = unzip(docxData(sampleText()).value());
    const QList<Paragraph> ps = paragraphsOf(parts.value(QStringLiteral("word/document.xml")));
    // Two newlines in the sample end two paragraphs and the rest forms the third. The form feed
    // inside the second does not split it.
    QCOMPARE(ps.size(), 3);
    QCOMPARE(ps[0].text(), QStringLiteral("Hello world\tgone"));
    // U+0001 is gone from between y and z, while the escaped signs and the page break are back in
    // their places.
    QCOMPARE(ps[1].text(), QStringLiteral("x<&>\"'yz\fafter"));
    QCOMPARE(ps[2].text(), QStringLiteral("link plain"));

    const Run &hello = ps[0].runs[0];
    QCOMPARE(hello.props.value(QStringLiteral("rFonts.w:ascii")), QStringLiteral("Times"));
    QVERIFY(hello.props.contains(QStringLiteral("b")));
    QVERIFY(!hello.props.contains(QStringLiteral("i")));
    // w:sz counts half points, so 14 becomes 28 and the 10.5 of the Courier run becomes 21 with
    // nothing lost.
    QCOMPARE(hello.props.value(QStringLiteral("sz.w:val")), QStringLiteral("28"));
    QCOMPARE(hello.props.value(QStringLiteral("color.w:val")), QStringLiteral("FF0000"));

    const Run &world = ps[0].runs[1];
    QCOMPARE(world.props.value(QStringLiteral("rFonts.w:ascii")), QStringLiteral("Helvetica"));
    QVERIFY(world.props.contains(QStringLiteral("i")) && !world.props.contains(QStringLiteral("b")));
    QCOMPARE(world.props.value(QStringLiteral("u.w:val")), QStringLiteral("single"));
    QCOMPARE(world.props.value(QStringLiteral("shd.w:fill")), QStringLiteral("FFFF00"));

    const Run &gone = ps[0].runs[2];
    QCOMPARE(gone.props.value(QStringLiteral("rFonts.w:ascii")), QStringLiteral("Courier"));
    QCOMPARE(gone.props.value(QStringLiteral("sz.w:val")), QStringLiteral("21"));
    QVERIFY(gone.props.contains(QStringLiteral("strike")));

    const Run &comic = ps[1].runs[0];
    // The PostScript name ComicSansMS-BoldItalic has to become the family name with its spaces, as
    // Word looks fonts up by family.
    QCOMPARE(comic.props.value(QStringLiteral("rFonts.w:ascii")), QStringLiteral("Comic Sans MS"));
    QVERIFY(comic.props.contains(QStringLiteral("b")) && comic.props.contains(QStringLiteral("i")));
    QCOMPARE(comic.props.value(QStringLiteral("sz.w:val")), QStringLiteral("80"));

    QCOMPARE(ps[2].runs[0].props.value(QStringLiteral("rFonts.w:ascii")), QStringLiteral("Times New Roman"));
    // The same id as the hyperlink entry checked in packageParts; the two have to agree for the
    // link to work.
    QCOMPARE(ps[2].runs[0].link, QStringLiteral("rId2"));
    QVERIFY(ps[2].runs[1].link.isEmpty());
    QVERIFY(ps[2].runs[1].props.isEmpty()); // no font: the document default
}

void TestDocxWriter::paragraphProperties()
{
    const QMap<QString, QByteArray> parts = unzip(docxData(sampleText()).value());
    const QList<Paragraph> ps = paragraphsOf(parts.value(QStringLiteral("word/document.xml")));
    QVERIFY(ps[0].props.isEmpty());
    // Indents, spacing and tab stops are in twentieths of a point: 36 gives 720, the tail indent
    // of -9 gives 180 on the right, and 6 and 12 give 120 and 240. The hanging indent is (36 - 18)
    // × 20 = 360. Line spacing with the "auto" rule counts 240 to a line, so 1.5 lines give 360 as
    // well.
    const QMap<QString, QString> expected = {
            {QStringLiteral("jc"), QStringLiteral("on")},
            {QStringLiteral("jc.w:val"), QStringLiteral("center")},
            {QStringLiteral("ind"), QStringLiteral("on")},
            {QStringLiteral("ind.w:left"), QStringLiteral("720")},
            {QStringLiteral("ind.w:right"), QStringLiteral("180")},
            {QStringLiteral("ind.w:hanging"), QStringLiteral("360")},
            {QStringLiteral("spacing"), QStringLiteral("on")},
            {QStringLiteral("spacing.w:before"), QStringLiteral("120")},
            {QStringLiteral("spacing.w:after"), QStringLiteral("240")},
            {QStringLiteral("spacing.w:line"), QStringLiteral("360")},
            {QStringLiteral("spacing.w:lineRule"), QStringLiteral("auto")},
    };
    // A copy, because take removes the tab stops from the map so that the remaining entries can be
    // compared exactly; an unexpected extra property fails too.
    QMap<QString, QString> props = ps[1].props;
    QCOMPARE(props.take(QStringLiteral("tabs")), QStringLiteral("left:720 right:1440 "));
    QCOMPARE(props, expected);
}

void TestDocxWriter::pageBreakOpensChapter()
{
    ParagraphStyle centred;
    centred.alignment = TextAlignment::Center;
    // There is no newline before the form feed, so the break and the title after it belong to the
    // same paragraph, and a paragraph has just one set of properties.
    AttributedString s(QStringLiteral("end of one\f"), inFont("Times-Roman", 12));
    s.append(AttributedString(QStringLiteral("Two"),
                              inFont("Times-Bold", 24, {{TextAttribute::ParagraphStyle, Value(centred)}})));
    const QList<Paragraph> ps = paragraphsOf(unzip(docxData(s).value()).value(QStringLiteral("word/document.xml")));
    QCOMPARE(ps.size(), 1);
    QCOMPARE(ps[0].text(), QStringLiteral("end of one\fTwo"));
    QVERIFY(ps[0].props.isEmpty()); // the break closes the first chapter's paragraph

    AttributedString joined(QStringLiteral("end of one\n\f"), inFont("Times-Roman", 12));
    joined.append(AttributedString(QStringLiteral("Two"),
                                   inFont("Times-Bold", 24, {{TextAttribute::ParagraphStyle, Value(centred)}})));
    const QList<Paragraph> qs
            = paragraphsOf(unzip(docxData(joined).value()).value(QStringLiteral("word/document.xml")));
    QCOMPARE(qs.size(), 2);
    QCOMPARE(qs[1].text(), QStringLiteral("\fTwo"));
    // The form feed itself came without a paragraph style. The paragraph still has to be centred,
    // so the style is taken from the title behind the break.
    QCOMPARE(qs[1].props.value(QStringLiteral("jc.w:val")), QStringLiteral("center"));
}

void TestDocxWriter::emptyText()
{
    const QMap<QString, QByteArray> parts = unzip(docxData(AttributedString()).value());
    QVERIFY(wellFormed(parts.value(QStringLiteral("word/document.xml"))));
    const QList<Paragraph> ps = paragraphsOf(parts.value(QStringLiteral("word/document.xml")));
    // Empty text still gives one paragraph, without runs, and not a body with nothing in it.
    QCOMPARE(ps.size(), 1);
    QVERIFY(ps[0].runs.isEmpty());
}

void TestDocxWriter::writesFilesAtomically()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("chapters.docx"));
    {
        // The inner block closes the old file, so its contents are on disk before writeDocx
        // replaces it.
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old contents");
    }
    const Result<void> written = writeDocx(AttributedString(QStringLiteral("new")), path);
    QVERIFY2(written.ok(), qPrintable(written.errorString()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<Paragraph> ps = paragraphsOf(unzip(file.readAll()).value(QStringLiteral("word/document.xml")));
    QCOMPARE(ps.size(), 1);
    QCOMPARE(ps[0].text(), QStringLiteral("new"));
    // The finished document must be alone in the directory: a temporary file left over from the
    // replacement would show up in this list.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("chapters.docx")});

    // The target directory does not exist. The write has to report that with the domain and code
    // callers can test for, and must not create the directory on its own.
    const Result<void> failed
            = writeDocx(AttributedString(QStringLiteral("x")), dir.filePath(QStringLiteral("missing/chapters.docx")));
    QVERIFY(!failed.ok());
    QCOMPARE(failed.error().domain, RichTextErrorDomain);
    QCOMPARE(failed.error().code, int(WriteFailed));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("missing"))));
}

QTEST_GUILESS_MAIN(TestDocxWriter)
#include "tst_docxwriter.moc"
