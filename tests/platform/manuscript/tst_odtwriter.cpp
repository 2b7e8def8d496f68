/*
 * Checks the OpenDocument text package that odtData makes of a manuscript. The tests start from
 * sampleBook, unzip the result and look at its XML parts. Some checks search the raw bytes for
 * exact markup; others go through two small readers: stylesOf, which turns style definitions into
 * maps, and bodyText, which recovers the visible text with the style names around it.
 * styleAttribute joins the two, so a test can ask which value a given word gets.
 */
#include "manuscripttestsupport.h"

#include "../packagetesthelpers.h"

#include "platform/odt/odtwriter.h"

#include <QTest>
#include <QXmlStreamReader>

using namespace qlry;
using namespace manuscripttest;
using packagetest::unzip;
using packagetest::wellFormed;

namespace {

// A failed write is logged and gives an empty map. Lookups in it then return empty data, so the
// calling test fails at its own comparison.
QMap<QString, QByteArray> documentParts(const Manuscript &book)
{
    const Result<QByteArray> data = odtData(book);
    if (!data)
        qWarning() << data.errorString();
    return data ? unzip(*data) : QMap<QString, QByteArray>();
}

// A style's attributes ("fo:font-weight" → "bold"), its parent under "parent".
using Style = QMap<QString, QString>;

// A style's formatting sits in child elements such as style:text-properties, so current remembers
// the style last opened and its children's attributes are merged into one map. Parents are
// recorded but not followed: the map shows what a style sets itself.
QMap<QString, Style> stylesOf(const QByteArray &xml)
{
    QMap<QString, Style> out;
    QXmlStreamReader r(xml);
    QString current;
    while (!r.atEnd()) {
        r.readNext();
        if (!r.isStartElement())
            continue;
        if (r.qualifiedName() == u"style:style" || r.qualifiedName() == u"style:default-style") {
            // Default styles have no name, so the family serves as key: the one for paragraphs is
            // found under "default-paragraph".
            current = r.qualifiedName() == u"style:default-style"
                    ? QStringLiteral("default-") + r.attributes().value(QLatin1String("style:family")).toString()
                    : r.attributes().value(QLatin1String("style:name")).toString();
            out[current].insert(QStringLiteral("parent"),
                                r.attributes().value(QLatin1String("style:parent-style-name")).toString());
        } else if (!current.isEmpty() && r.qualifiedName().endsWith(u"-properties")) {
            for (const QXmlStreamAttribute &a : r.attributes())
                out[current].insert(a.qualifiedName().toString(), a.value().toString());
        }
    }
    return out;
}

// The text of the body as a reader gets it under OpenDocument's white-space rules (runs of
// spaces collapse, a paragraph's leading space goes, <text:s>, <text:tab> and
// <text:line-break> stand for themselves), paragraphs one a line, notes left out. With each
// piece of text, the names of the paragraph and span styles around it.
struct BodyText
{
    QString text;
    QList<QPair<QString, QStringList>> pieces; // text, styles (paragraph first)

    // The first piece containing the word wins, so document order matters: "red" finds the
    // coloured word because "whispered" comes later in the sample book. The text returned when
    // nothing matches is a marker that textStyles tests for.
    QStringList stylesOf(const QString &piece) const
    {
        for (const auto &[t, styles] : pieces)
            if (t.contains(piece))
                return styles;
        return {QStringLiteral("(text not found)")};
    }
};

BodyText bodyText(const QByteArray &content)
{
    BodyText body;
    QXmlStreamReader r(content);
    // Names of the open elements, outermost first. Each start inside the body and outside a note
    // pushes one entry, empty if the element has no style, and the matching end removes it; a push
    // without its pop would give later text the wrong styles.
    QStringList styles;
    int inNote = 0;
    int inParagraph = 0;
    bool inBody = false;
    bool paragraphStart = true;
    bool literalSpace = false; // the last character came as a space in the text
    while (!r.atEnd()) {
        r.readNext();
        const QStringView name = r.qualifiedName();
        if (r.isStartElement()) {
            if (name == u"office:text")
                inBody = true;
            if (!inBody)
                continue;
            // The count rises before the check below, so the note element and all it holds are
            // neither pushed nor read. Its end tag likewise skips the pop.
            if (name == u"text:note")
                ++inNote;
            if (inNote)
                continue;
            if (name == u"text:p" || name == u"text:h") {
                ++inParagraph;
                if (!body.text.isEmpty())
                    body.text += QLatin1Char('\n');
                paragraphStart = true;
                literalSpace = false;
            }
            styles.append(r.attributes().value(QLatin1String("text:style-name")).toString());
            if (name == u"text:s") {
                // Without text:c the element stands for one space. These spaces never collapse,
                // and clearing the flags keeps a literal space that follows them.
                const int count = r.attributes().hasAttribute(QLatin1String("text:c"))
                        ? r.attributes().value(QLatin1String("text:c")).toInt()
                        : 1;
                body.text += QString(count, QLatin1Char(' '));
                paragraphStart = literalSpace = false;
            } else if (name == u"text:tab") {
                body.text += QLatin1Char('\t');
                paragraphStart = literalSpace = false;
            } else if (name == u"text:line-break") {
                body.text += QChar(0x2028);
                paragraphStart = literalSpace = false;
            }
        } else if (r.isEndElement() && inBody) {
            if (name == u"text:note") {
                --inNote;
                continue;
            }
            if (!inNote)
                styles.removeLast();
            if (!inNote && (name == u"text:p" || name == u"text:h"))
                --inParagraph;
            if (name == u"office:text")
                inBody = false;
        } else if (r.isCharacters() && inParagraph && !inNote) {
            QString piece;
            for (QChar c : r.text()) {
                if (c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
                    c = QLatin1Char(' ');
                // Both flags outlive this token, so a run split over two spans still collapses.
                // For "a", space, newline, space, "b" the first space is kept and sets
                // literalSpace, the next two are dropped, and "a b" results.
                if (c == QLatin1Char(' ') && (paragraphStart || literalSpace))
                    continue;
                literalSpace = c == QLatin1Char(' ');
                piece += c;
                paragraphStart = false;
            }
            body.text += piece;
            body.pieces.append({piece, styles});
        }
    }
    return body;
}

// Values from all the names are joined with commas, so a test expecting "bold" also fails if two
// styles set it, which would give "bold,bold". An empty result means that none of the styles gives
// the attribute a value.
QString styleAttribute(const QMap<QString, Style> &styles, const QStringList &names, const QString &attribute)
{
    QStringList found;
    for (const QString &name : names)
        if (styles.value(name).contains(attribute))
            found.append(styles.value(name).value(attribute));
    return found.join(QLatin1Char(','));
}

} // namespace

class TestOdtWriter : public QObject
{
    Q_OBJECT

private slots:
    void packageStructure()
    {
        const Result<QByteArray> data = odtData(sampleBook());
        QVERIFY(data);
        // OpenDocument wants the mimetype entry first and uncompressed, so that a program can tell
        // the file type from the opening bytes without unpacking. The map from unzip shows
        // neither, hence the look at the raw header.
        const packagetest::FirstEntry first = packagetest::firstEntry(*data);
        QCOMPARE(first.name, QByteArray("mimetype"));
        QCOMPARE(first.method, 0);
        QCOMPARE(first.contents, QByteArray("application/vnd.oasis.opendocument.text"));

        const QMap<QString, QByteArray> parts = unzip(*data);
        for (auto it = parts.cbegin(); it != parts.cend(); ++it)
            if (it.key().endsWith(QLatin1String(".xml")))
                QVERIFY2(wellFormed(it.value()), qPrintable(it.key()));
        QXmlStreamReader manifest(parts.value(QStringLiteral("META-INF/manifest.xml")));
        QStringList listed;
        while (!manifest.atEnd())
            if (manifest.readNext() == QXmlStreamReader::StartElement && manifest.name() == u"file-entry")
                listed.append(manifest.attributes().value(QLatin1String("manifest:full-path")).toString());
        QCOMPARE(listed.first(), QStringLiteral("/"));
        for (const QString &path : listed.mid(1))
            QVERIFY2(parts.contains(path), qPrintable(path));
        // The loop above catches a listed part that is absent; this count catches a part that is
        // not listed. With five paths besides "/", the archive must hold seven entries.
        QCOMPARE(listed.size() - 1 + 2, parts.size()); // the manifest and the mimetype are not listed

        const QByteArray meta = parts.value(QStringLiteral("meta.xml"));
        QVERIFY(meta.contains("<dc:title>The Long Book</dc:title>"));
        QVERIFY(meta.contains("<dc:creator>Ann Writer</dc:creator>"));
        QVERIFY(meta.contains("<dc:date>2024-03-05T07:08:09Z</dc:date>"));
        QVERIFY(meta.contains("<dc:language>en-GB</dc:language>"));
    }

    // The default paragraph style carries the body font; the title page, the chapter headings
    // (each after a page break) and the notes have styles of their own.
    void namedStyles()
    {
        const QMap<QString, Style> styles = stylesOf(documentParts(sampleBook()).value(QStringLiteral("styles.xml")));
        const Style body = styles.value(QStringLiteral("default-paragraph"));
        QCOMPARE(body.value(QStringLiteral("fo:font-family")), QStringLiteral("Times"));
        QCOMPARE(body.value(QStringLiteral("fo:font-size")), QStringLiteral("12pt"));
        QCOMPARE(body.value(QStringLiteral("fo:language")), QStringLiteral("en"));
        QCOMPARE(body.value(QStringLiteral("fo:country")), QStringLiteral("GB"));
        // "_20_" is OpenDocument's encoding of the space in "Heading 1". The break is set on this
        // style and the bold on its parent, and each is looked up where it is set because stylesOf
        // does not follow parents.
        QCOMPARE(styles.value(QStringLiteral("Heading_20_1")).value(QStringLiteral("fo:break-before")), QStringLiteral("page"));
        QCOMPARE(styles.value(QStringLiteral("Heading_20_1")).value(QStringLiteral("parent")), QStringLiteral("Heading"));
        QCOMPARE(styles.value(QStringLiteral("Heading")).value(QStringLiteral("fo:font-weight")), QStringLiteral("bold"));
        QCOMPARE(styles.value(QStringLiteral("Title")).value(QStringLiteral("fo:text-align")), QStringLiteral("center"));
        QVERIFY(styles.contains(QStringLiteral("Subtitle")));
        QVERIFY(styles.contains(QStringLiteral("Footnote")));
    }

    void textStyles_data()
    {
        QTest::addColumn<QString>("piece");
        QTest::addColumn<QString>("attribute");
        QTest::addColumn<QString>("value");
        QTest::newRow("centred") << "Plain" << "fo:text-align" << "center";
        QTest::newRow("bold") << "bold" << "fo:font-weight" << "bold";
        QTest::newRow("italic") << "italic" << "fo:font-style" << "italic";
        QTest::newRow("underline") << "under" << "style:text-underline-style" << "solid";
        QTest::newRow("colour") << "red" << "fo:color" << "#ff0000";
        QTest::newRow("size") << "big" << "fo:font-size" << "18pt";
        QTest::newRow("left indent") << "Indented" << "fo:margin-left" << "36pt";
        // The first-line indent counts from the left margin, so with 36pt and 18pt the first line
        // begins 54pt in.
        QTest::newRow("first line") << "Indented" << "fo:text-indent" << "18pt";
        // An empty value asks that no style around the word names a font: the body font should
        // come from the default paragraph style alone.
        QTest::newRow("body font is the default's") << "Indented" << "fo:font-family" << "";
        QTest::newRow("page break in a chapter") << "After the break" << "fo:break-before" << "page";
    }

    void textStyles()
    {
        QFETCH(QString, piece);
        QFETCH(QString, attribute);
        QFETCH(QString, value);
        const QByteArray content = documentParts(sampleBook()).value(QStringLiteral("content.xml"));
        const QStringList names = bodyText(content).stylesOf(piece);
        // Without this check the row that expects an empty value would pass when the word is not
        // in the document at all.
        QVERIFY2(!names.contains(QStringLiteral("(text not found)")), qPrintable(piece));
        QCOMPARE(styleAttribute(stylesOf(content), names, attribute), value);
    }

    // What a reader gets is the text as written: spaces, tabs and line breaks survive the
    // format's white-space rules; the title page and a heading per chapter come first.
    void textReadBack_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("single spaces") << "one two three";
        QTest::newRow("runs of spaces") << "one  two   three";
        QTest::newRow("leading and trailing spaces") << "  indented and trailing  ";
        QTest::newRow("tabs and breaks") << QString("\tTabbed") + QChar(0x2028) + " after  break";
        QTest::newRow("markup characters") << "<b> & \"quotes\" 'too'";
    }

    void textReadBack()
    {
        QFETCH(QString, text);
        Manuscript book = sampleBook();
        // The extra paragraph places the text's trailing spaces before a paragraph break, and
        // shows that nothing spills over into what follows.
        book.chapters = {ManuscriptChapter{QStringLiteral("Only"), AttributedString(text + QStringLiteral("\nNext")), {}}};
        QCOMPARE(bodyText(documentParts(book).value(QStringLiteral("content.xml"))).text,
                 QStringLiteral("The Long Book\nAnn Writer\nOnly\n") + text + QStringLiteral("\nNext"));
    }

    void headingsAndNotes()
    {
        Manuscript book = sampleBook();
        // Offset 6 falls right after "Before". This note is the first in its chapter but is
        // expected as number 2, since numbering runs on through the book.
        book.chapters[1].notes.append(ManuscriptNote{6, AttributedString(QStringLiteral("Second\nin two paragraphs"))});
        const QByteArray content = documentParts(book).value(QStringLiteral("content.xml"));
        QVERIFY(content.contains("<text:h text:style-name=\"Heading_20_1\" text:outline-level=\"1\">One</text:h>"));
        QVERIFY(content.contains("<text:h text:style-name=\"Heading_20_1\" text:outline-level=\"1\">Two &lt;&amp;&gt;</text:h>"));
        QVERIFY(content.contains("whispered<text:note text:id=\"ftn1\" text:note-class=\"footnote\"><text:note-citation>1"
                                 "</text:note-citation><text:note-body><text:p text:style-name=\"Footnote\">A note with "
                                 "&lt;markup&gt; &amp; more</text:p>\n</text:note-body></text:note> softly."));
        QVERIFY(content.contains("<text:note-citation>2</text:note-citation><text:note-body><text:p "
                                 "text:style-name=\"Footnote\">Second</text:p>\n<text:p text:style-name=\"Footnote\">in "
                                 "two paragraphs</text:p>"));
        // The text around a note is not changed by it.
        QVERIFY(bodyText(content).text.contains(QStringLiteral("She whispered softly.\nTwo <&>\nBefore the break.")));
    }

    void picturesAndLinks()
    {
        const QMap<QString, QByteArray> parts = documentParts(sampleBook());
        const QByteArray content = parts.value(QStringLiteral("content.xml"));
        QVERIFY(content.contains("<draw:frame draw:name=\"Picture 1\" text:anchor-type=\"as-char\" svg:width=\"40pt\" "
                                 "svg:height=\"20pt\""));
        QVERIFY(content.contains("xlink:href=\"Pictures/image-1.png\""));
        // The stored picture must match the source byte for byte, so it may not be encoded again
        // on the way.
        QCOMPARE(parts.value(QStringLiteral("Pictures/image-1.png")), picture(40, 20));
        QVERIFY(parts.value(QStringLiteral("META-INF/manifest.xml"))
                        .contains("manifest:full-path=\"Pictures/image-1.png\" manifest:media-type=\"image/png\""));
        QVERIFY(content.contains("<text:a xlink:type=\"simple\" xlink:href=\"https://example.org/a?b=1&amp;c=2\">the site"
                                 "</text:a>"));
        // The search covers the whole part, link targets and text alike, so the word may appear
        // nowhere in it.
        QVERIFY(!content.contains("javascript"));
    }
};

QTEST_GUILESS_MAIN(TestOdtWriter)
#include "tst_odtwriter.moc"
