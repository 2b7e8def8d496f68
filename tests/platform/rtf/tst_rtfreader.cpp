/*
 * Checks readRtf, which turns RTF bytes into an AttributedString or an error, against two sample
 * credits documents, hand-written snippets and damaged input. The data-driven tests pair a _data
 * method, which fills a table, with a method of the same name that runs once per row. Rows about
 * the body of a document go through doc(), which supplies the header, while rows about broken
 * framing spell out the whole input. read() unwraps the result for tests that expect success; the
 * others call readRtf themselves. No state passes from one test to another.
 */
#include "platform/richtext/textattachment.h"
#include "platform/rtf/richtexterror.h"
#include "platform/rtf/rtfreader.h"

#include <QColor>
#include <QFile>
#include <QRandomGenerator>
#include <QTest>
#include <QUrl>

using namespace qlry;

namespace {

// QUILLORY_RTF_TEST_DATA has to be a string literal, because it is joined to the "/" beside it at
// compile time. A file that can't be opened ends the whole run through qFatal, so it never shows
// up as a wrong reading result.
QByteArray sample(const char *name)
{
    QFile f(QStringLiteral(QUILLORY_RTF_TEST_DATA "/") + QLatin1String(name));
    if (!f.open(QIODevice::ReadOnly))
        qFatal("missing test file %s", name);
    return f.readAll();
}

// The space after \ansicpg1252 ends that control word and is not text, so the body's first
// character is the first one the reader sees as content. A body may still override the code page
// with its own \ansicpg.
QByteArray doc(const QByteArray &body)
{
    return "{\\rtf1\\ansi\\ansicpg1252 " + body + "}";
}

// A failed read becomes an empty string plus a warning, so callers fail at their next comparison
// and the log says why. Tests that must tell an error from an empty document use readRtf directly.
AttributedString read(const QByteArray &data)
{
    const Result<AttributedString> r = readRtf(data);
    if (!r)
        qWarning() << "readRtf failed:" << r.errorString();
    return r ? r.value() : AttributedString();
}

// Wrapped in a Value so that it compares directly with what attributeAtIndex and Attributes::value
// return. The 12 points match the size the reader uses when a document names none.
Value font(const char *name, double size = 12)
{
    return Value(Font{QLatin1String(name), size});
}

// Stops are in points and all left-aligned; the alignment argument is that of the paragraph, not
// of the stops.
ParagraphStyle tabs(std::initializer_list<double> stops, TextAlignment alignment = TextAlignment::Natural)
{
    ParagraphStyle s;
    s.alignment = alignment;
    for (double stop : stops)
        s.tabStops.append(TextTab{TextAlignment::Left, stop});
    return s;
}

} // namespace

// Qt Test finds the tests through the meta-object and calls each private slot, so a new test only
// has to be declared here. Slots ending in _data are not run as tests; they are called first to
// fill the table for their partner.
class TestRtfReader : public QObject
{
    Q_OBJECT

private slots:
    void creditsWithExpandedColours();
    void olderCreditsWithBoldAndLinks();
    void textQuirks_data();
    void textQuirks();
    void attributes_data();
    void attributes();
    void paragraphStyleCoversWholeParagraph();
    void attachmentsComeFromTheProvider();
    void hostileInput_data();
    void hostileInput();
    void randomBytesAfterTheHeader();
};

// Covers a whole document: bold switched off against a bold table font, a link field, the
// automatic colour, and paragraph styles with and without explicit tab stops.
void TestRtfReader::creditsWithExpandedColours()
{
    const AttributedString s = read(sample("sequel-ace_Credits.rtf"));
    QCOMPARE(s.string(), QStringLiteral("Current Developers\n\nHarvey Lewis\nEuan Williams\n"));

    const Attributes title = s.attributesAtIndex(0);
    QCOMPARE(title.value(TextAttribute::Font), font("LucidaGrande-Bold", 15));
    // Compared by 8-bit channel instead of as a QColor, because a colour built from fractions can
    // differ from an integer one although both show as 25.
    const QColor grey = title.value(TextAttribute::ForegroundColor).toColor();
    QCOMPARE(grey.red(), 25);
    QCOMPARE(grey.green(), 25);
    QCOMPARE(grey.blue(), 25);

    // \b0 on the bold-named table font gives the regular face.
    const int harvey = int(s.string().indexOf(QLatin1String("Harvey")));
    const Attributes link = s.attributesAtIndex(harvey);
    QCOMPARE(link.value(TextAttribute::Font), font("LucidaGrande", 11));
    QCOMPARE(link.value(TextAttribute::Link), Value(QUrl(QStringLiteral("https://github.com/harveylewis"))));
    QVERIFY(!link.contains(TextAttribute::ForegroundColor)); // \cf0 is the automatic colour
    // The range returned with the attribute shows where the link ends: "Harvey Lewis" is 12
    // characters, so neither the preceding line break nor the following one is part of it.
    TextRange linkRange;
    s.attributeAtIndex(TextAttribute::Link, harvey, &linkRange);
    QCOMPARE(linkRange, (TextRange{harvey, 12}));

    // RTF measures tabs in twentieths of a point, so a stop at 566 arrives here as 28.3.
    ParagraphStyle centred = tabs({28.3, 56.65, 85, 113.35, 141.7, 170.05, 198.4, 226.75, 255.1, 283.45, 311.8, 340.15},
                                  TextAlignment::Center);
    QCOMPARE(title.value(TextAttribute::ParagraphStyle), Value(centred));
    // The final paragraph has no explicit stops, only a default interval, so the styles differ
    // within one document and a stop list that leaked from earlier paragraphs would fail here.
    ParagraphStyle last;
    last.alignment = TextAlignment::Center;
    last.defaultTabInterval = 36;
    QCOMPARE(s.attributesAtIndex(s.length() - 1).value(TextAttribute::ParagraphStyle), Value(last));
}

void TestRtfReader::olderCreditsWithBoldAndLinks()
{
    const AttributedString s = read(sample("hermes_Credits.rtf"));
    QCOMPARE(s.string(),
             QStringLiteral("Written by\nAlex Crichton\nNicholas Riley\nWinston Weinert\n"
                            "and other contributors\n\nhttp://hermesapp.org/\n"));
    QCOMPARE(s.attributeAtIndex(TextAttribute::Font, 0), font("LucidaGrande-Bold", 11));
    // "Written by" fills indexes 0 to 9, so index 10 is the line break after it, which already has
    // the regular face.
    QCOMPARE(s.attributeAtIndex(TextAttribute::Font, 10), font("LucidaGrande", 11));
    const int contributors = int(s.string().indexOf(QLatin1String("contributors")));
    QCOMPARE(s.attributeAtIndex(TextAttribute::Link, contributors),
             Value(QUrl(QStringLiteral("https://github.com/HermesApp/Hermes/graphs/contributors"))));
    // Two characters before "contributors" is the "r" of "other", which has to stay outside the
    // link.
    QVERIFY(s.attributeAtIndex(TextAttribute::Link, contributors - 2).isNothing());
    // \tx560 … \tx6720 are the default stops: only the centring remains.
    ParagraphStyle centred;
    centred.alignment = TextAlignment::Center;
    QCOMPARE(s.attributeAtIndex(TextAttribute::ParagraphStyle, 0), Value(centred));
}

// Each row pairs a snippet with the plain text it must yield; attributes are left to the other
// table. The rows cover character decoding, skipped destinations, control symbols and document
// framing.
void TestRtfReader::textQuirks_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("text");

    QTest::newRow("\\u with \\uc1 fallback skipped") << doc("a\\uc1\\u8364?b") << QStringLiteral("a\u20ACb");
    QTest::newRow("\\u default fallback of one") << doc("\\u233 eb") << QStringLiteral("\u00E9b");
    // The count is in characters of replacement text, and an escape such as \'80 counts as one
    // although it takes four bytes.
    QTest::newRow("\\uc2 skips two escaped bytes") << doc("\\uc2\\u8364\\'80\\'80b") << QStringLiteral("\u20ACb");
    QTest::newRow("\\uc0 has no fallback") << doc("\\uc0\\u8364 b") << QStringLiteral("\u20ACb");
    // Three characters are due to be skipped but only "a" is left in the group. The closing brace
    // cancels the rest, or "bc" would be lost too.
    QTest::newRow("fallback ends at a group end") << doc("{\\uc3\\u233 a}bc") << QStringLiteral("\u00E9bc");
    QTest::newRow("negative \\u and surrogates") << doc("\\uc0\\u-10179 \\u-8704 ") << QStringLiteral("\U0001F600");
    QTest::newRow("\\'e9 in cp1252") << doc("caf\\'e9 \\'80") << QStringLiteral("caf\u00E9 \u20AC");
    // doc() has already set 1252, so this also shows that a later \ansicpg replaces an earlier
    // one.
    QTest::newRow("\\ansicpg1251") << doc("\\ansicpg1251 \\'e9") << QStringLiteral("\u0439");
    // The two escapes form one character in code page 932, so bytes have to be gathered before
    // decoding instead of being converted one by one.
    QTest::newRow("\\ansicpg932 double bytes") << doc("\\ansicpg932 \\'82\\'a0") << QStringLiteral("\u3042");
    QTest::newRow("unknown code page is 1252") << doc("\\ansicpg4711 \\'e9") << QStringLiteral("\u00E9");
    // Character set 204 stands for code page 1251, and here it wins over the 1252 from the header
    // while that font is selected.
    QTest::newRow("font charset picks the code page")
            << doc("{\\fonttbl\\f0\\fnil\\fcharset204 Arial;}\\f0 \\'e9") << QStringLiteral("\u0439");
    QTest::newRow("nested groups") << doc("a{\\b b{\\i c}d}e") << QStringLiteral("abcde");
    // The \* mark allows a whole group to be dropped when its word is unknown, nested groups
    // included. Without the mark, as in the next row, the text of an unknown word stays.
    QTest::newRow("\\* destinations ignored")
            << doc("a{\\*\\generator Writer 1;}{\\*\\foo {x}y}b") << QStringLiteral("ab");
    QTest::newRow("unknown word keeps its text") << doc("a{\\foo kept}b") << QStringLiteral("akeptb");
    QTest::newRow("known destinations skipped")
            << doc("{\\info{\\title T}}{\\stylesheet{\\s0 Normal;}}{\\pict 0123}a") << QStringLiteral("a");
    // A backslash before CR LF must count as one paragraph end, not two.
    QTest::newRow("backslash newline ends a paragraph") << doc("a\\\nb\\\r\nc") << QStringLiteral("a\nb\nc");
    QTest::newRow("\\par") << doc("a\\par b") << QStringLiteral("a\nb");
    QTest::newRow("raw line breaks ignored") << doc("a\r\nb\n") << QStringLiteral("ab");
    QTest::newRow("\\tab") << doc("a\\tab b") << QStringLiteral("a\tb");
    QTest::newRow("\\page") << doc("a\\page b") << QStringLiteral("a\fb");
    QTest::newRow("\\line") << doc("a\\line b") << QStringLiteral("a\u2028b");
    QTest::newRow("escaped literals") << doc("\\\\ \\{ \\}") << QStringLiteral("\\ { }");
    // The optional hyphen \- at the end adds nothing, so the expected text stops at the bullet.
    QTest::newRow("symbols") << doc("\\~\\emdash\\endash\\lquote\\rquote\\ldblquote\\rdblquote\\bullet\\-")
                             << QStringLiteral("\u00A0\u2014\u2013\u2018\u2019\u201C\u201D\u2022");
    // The three bytes after the space are raw data, "{}}", and only the fourth brace closes the
    // group. Parsed as braces they would end the document early and lose the "c".
    QTest::newRow("\\bin data skipped") << doc("a{\\*\\blip\\bin3 {}}}c") << QStringLiteral("ac");
    QTest::newRow("\\upr reads the unicode part") << doc("{\\upr{ansi}{\\*\\ud{uni}}}") << QStringLiteral("uni");
    QTest::newRow("field result is the text")
            << doc("{\\field{\\*\\fldinst{HYPERLINK \"http://x.org\"}}{\\fldrslt link}}") << QStringLiteral("link");
    // With no provider the graphic can't be loaded, and the \'ac that stands in for it has to go
    // as well, or a stray character would remain between "a" and "b".
    QTest::newRow("attachment without its file")
            << doc("a{{\\NeXTGraphic p.png \\width20 \\height20\n}\\'ac}b") << QStringLiteral("ab");
    QTest::newRow("text after the document ignored") << QByteArray("{\\rtf1 a}b}c") << QStringLiteral("a");
    QTest::newRow("unclosed document") << QByteArray("{\\rtf1 abc") << QStringLiteral("abc");
    QTest::newRow("leading white space") << QByteArray("\n {\\rtf1 x}") << QStringLiteral("x");
}

void TestRtfReader::textQuirks()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, text);
    const Result<AttributedString> r = readRtf(rtf);
    // The message argument puts the reader's own error text into the failure report.
    QVERIFY2(r.ok(), qPrintable(r.errorString()));
    QCOMPARE(r->string(), text);
}

// Each row names a snippet, an index into the resulting text (not into the RTF), an attribute key
// and its expected value. An empty Value means that the attribute must be absent.
void TestRtfReader::attributes_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("attribute");
    QTest::addColumn<Value>("value");

    const QString F = TextAttribute::Font;
    const QByteArray fonts = "{\\fonttbl\\f0\\froman\\fcharset0 Times-Roman;\\f1\\fmodern\\fcharset0 Courier;"
                             "\\f2\\fnil\\fcharset0 Helvetica-Bold;}";
    QTest::newRow("no font is Helvetica 12") << doc("a") << 0 << F << font("Helvetica");
    QTest::newRow("group restores bold") << doc("a{\\b b}c") << 2 << F << font("Helvetica");
    QTest::newRow("bold inside group") << doc("a{\\b b}c") << 1 << F << font("Helvetica-Bold");
    // \plain has to undo both settings: 40 half points would be size 20, and the result must be
    // back at the default 12.
    QTest::newRow("\\plain resets") << doc("\\b\\fs40 a\\plain b") << 1 << F << font("Helvetica");
    QTest::newRow("\\fs in half points") << doc("\\fs25 a") << 0 << F << font("Helvetica", 12.5);
    QTest::newRow("Times italic") << doc(fonts + "\\f0\\i a") << 0 << F << font("Times-Italic");
    QTest::newRow("Times bold off") << doc(fonts + "\\f0\\b\\i a\\b0 b") << 1 << F << font("Times-Italic");
    QTest::newRow("Courier bold oblique") << doc(fonts + "\\f1\\b\\i a") << 0 << F << font("Courier-BoldOblique");
    // The bold comes from the table's font name rather than from \b, so an explicit \b0 has to
    // change the face, while the next row shows that the name is kept when \b is not mentioned.
    QTest::newRow("bold table name, \\b0") << doc(fonts + "\\f2\\b0 a") << 0 << F << font("Helvetica");
    QTest::newRow("bold table name kept") << doc(fonts + "\\f2 a") << 0 << F << font("Helvetica-Bold");
    // \deff1 comes before the font table, so its number can only be resolved to Courier once the
    // table has been read.
    QTest::newRow("\\deff") << doc("\\deff1" + fonts + "a") << 0 << F << font("Courier");

    QTest::newRow("\\ul") << doc("\\ul a") << 0 << TextAttribute::Underline << Value(1);
    QTest::newRow("\\ulnone") << doc("\\ul a\\ulnone b") << 1 << TextAttribute::Underline << Value();
    QTest::newRow("\\ul0") << doc("\\ul a\\ul0 b") << 1 << TextAttribute::Underline << Value();
    // 9 is the value for a double underline; a single one is 1.
    QTest::newRow("\\uldb") << doc("\\uldb a") << 0 << TextAttribute::Underline << Value(9);
    QTest::newRow("\\strike") << doc("\\strike a\\strike0 b") << 0 << TextAttribute::Strikethrough << Value(1);
    QTest::newRow("\\strike0") << doc("\\strike a\\strike0 b") << 1 << TextAttribute::Strikethrough << Value();
    QTest::newRow("\\super") << doc("\\super a") << 0 << TextAttribute::Superscript << Value(1);

    // The lone semicolon at the start closes entry 0, the automatic colour, so red is \cf1 and
    // blue is \cf2.
    const QByteArray colours = "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}";
    QTest::newRow("\\cf") << doc(colours + "\\cf1 a") << 0 << TextAttribute::ForegroundColor
                          << Value(QColor(255, 0, 0));
    QTest::newRow("\\cf0 is automatic") << doc(colours + "\\cf1 a\\cf0 b") << 1 << TextAttribute::ForegroundColor
                                        << Value();
    // A number past the end of the table acts like the automatic colour: no attribute is set.
    QTest::newRow("\\cf out of range") << doc(colours + "\\cf9 a") << 0 << TextAttribute::ForegroundColor << Value();
    QTest::newRow("\\cb") << doc(colours + "\\cb2 a") << 0 << TextAttribute::BackgroundColor
                          << Value(QColor(0, 0, 255));
    QTest::newRow("\\highlight") << doc(colours + "\\highlight1 a") << 0 << TextAttribute::BackgroundColor
                                 << Value(QColor(255, 0, 0));
    // Components run from 0 to 100000, so 50000 becomes 0.5 and the fourth value, 25000, an
    // opacity of 0.25. The plain table says opaque red for the same entry, which tells the two
    // sources apart.
    QTest::newRow("expanded table preferred")
            << doc(colours + "{\\*\\expandedcolortbl;\\csgenericrgb\\c50000\\c0\\c0\\c25000;;}\\cf1 a") << 0
            << TextAttribute::ForegroundColor << Value(QColor::fromRgbF(0.5, 0, 0, 0.25));
    // Entries of both tables share one numbering, so an empty one here must still be counted for
    // \cf2 to reach the plain table's blue.
    QTest::newRow("empty expanded entry falls back") << doc(colours + "{\\*\\expandedcolortbl;;;}\\cf2 a") << 0
                                                     << TextAttribute::ForegroundColor << Value(QColor(0, 0, 255));

    QTest::newRow("field link as URL") << doc(
            "{\\field{\\*\\fldinst{HYPERLINK \"https://example.org/a?b=c\"}}{\\fldrslt x}}")
                                       << 0 << TextAttribute::Link
                                       << Value(QUrl(QStringLiteral("https://example.org/a?b=c")));
    // Without a scheme the target stays a string rather than a QUrl. The unquoted target ends at
    // the space, and the \o switch with its tip is left out.
    QTest::newRow("field link without scheme")
            << doc("{\\field{\\*\\fldinst HYPERLINK chapter-2 \\\\o \"tip\"}{\\fldrslt x}}") << 0 << TextAttribute::Link
            << Value(QStringLiteral("chapter-2"));
    QTest::newRow("other fields are plain")
            << doc("{\\field{\\*\\fldinst PAGE}{\\fldrslt 3}}") << 0 << TextAttribute::Link << Value();

    const QString P = TextAttribute::ParagraphStyle;
    ParagraphStyle centre;
    centre.alignment = TextAlignment::Center;
    QTest::newRow("\\qc") << doc("\\pard\\qc a") << 0 << P << Value(centre);
    QTest::newRow("default paragraph has no style") << doc("\\pard\\pardirnatural a") << 0 << P << Value();
    // Lengths are in twentieths of a point: \li720 is 36. \fi is relative to \li, so the first
    // line starts at 36 - 18 = 18, and \ri360 becomes a negative tail indent, measured from the
    // trailing edge.
    ParagraphStyle indents;
    indents.headIndent = 36;
    indents.firstLineHeadIndent = 18;
    indents.tailIndent = -18;
    indents.paragraphSpacing = 12;
    indents.paragraphSpacingBefore = 6;
    indents.alignment = TextAlignment::Justified;
    QTest::newRow("indents and spacing") << doc("\\pard\\li720\\fi-360\\ri360\\sa240\\sb120\\qj a") << 0 << P
                                         << Value(indents);
    // With \slmult1 the unit is 240 per line, so 360 gives 1.5.
    ParagraphStyle multiple;
    multiple.lineHeightMultiple = 1.5;
    QTest::newRow("\\sl\\slmult1") << doc("\\pard\\sl360\\slmult1 a") << 0 << P << Value(multiple);
    // A negative \sl fixes the height: -280 is 14 points as both minimum and maximum.
    ParagraphStyle exact;
    exact.minimumLineHeight = exact.maximumLineHeight = 14;
    QTest::newRow("negative \\sl is exact") << doc("\\pard\\sl-280\\slmult0 a") << 0 << P << Value(exact);
    // \tqr and \tqc set the alignment of the next \tx only; the first stop, with nothing before
    // it, is left-aligned.
    ParagraphStyle tabStops;
    tabStops.tabStops
            = {TextTab{TextAlignment::Left, 36}, TextTab{TextAlignment::Right, 72}, TextTab{TextAlignment::Center, 90}};
    QTest::newRow("\\tx \\tqr \\tqc") << doc("\\pard\\tx720\\tqr\\tx1440\\tqc\\tx1800 a") << 0 << P << Value(tabStops);
    // The text is "a\nb", so index 2 is the "b" after the group, where the centring no longer
    // applies.
    QTest::newRow("group restores paragraph") << doc("{\\pard\\qc a\\par}b") << 2 << P << Value();
}

void TestRtfReader::attributes()
{
    QFETCH(QByteArray, rtf);
    QFETCH(int, index);
    QFETCH(QString, attribute);
    QFETCH(Value, value);
    const AttributedString s = read(rtf);
    // Also stops the test when read() failed and returned an empty string, before the index is
    // used.
    QVERIFY(index < s.length());
    QCOMPARE(s.attributeAtIndex(attribute, index), value);
}

void TestRtfReader::paragraphStyleCoversWholeParagraph()
{
    // The properties in force at the paragraph's end hold for all of it, its "\n" included.
    const AttributedString s = read(doc("\\pard a{\\b b}\\qr\\par\\pard c"));
    QCOMPARE(s.string(), QStringLiteral("ab\nc"));
    ParagraphStyle right;
    right.alignment = TextAlignment::Right;
    // Indexes 0 to 2 are "a", "b" and the line break. \qr comes after both letters and still has
    // to reach them.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(s.attributeAtIndex(TextAttribute::ParagraphStyle, i), Value(right));
    QVERIFY(s.attributeAtIndex(TextAttribute::ParagraphStyle, 3).isNothing());
}

void TestRtfReader::attachmentsComeFromTheProvider()
{
    // Records the names in call order, so the test can check that the provider is asked once per
    // graphic, found or not.
    QStringList asked;
    const AttachmentFileProvider provider = [&asked](const QString &name) -> std::optional<QByteArray> {
        asked << name;
        if (name == QLatin1String("Pasted Graphic.tiff"))
            return QByteArray("TIFF");
        return std::nullopt;
    };
    // The first name contains a space, so it must run up to the \width word instead of ending at
    // the first blank.
    const QByteArray rtf = doc("a{{\\NeXTGraphic Pasted Graphic.tiff \\width2880 \\height1920 "
                               "\\appleattachmentpadding0 \\appleembedtype0 \\appleaqc\n}\\'ac}b"
                               "{{\\NeXTGraphic missing.png \\width20\n}\\'ac}c");
    const Result<AttributedString> r = readRtf(rtf, provider);
    QVERIFY(r.ok());
    QCOMPARE(asked, (QStringList{QStringLiteral("Pasted Graphic.tiff"), QStringLiteral("missing.png")}));
    QCOMPARE(r->string(), QStringLiteral("a\uFFFCbc"));
    const auto attachment = r->attributeAtIndex(TextAttribute::Attachment, 1).as<TextAttachment>();
    QVERIFY(attachment);
    QCOMPARE(attachment->fileName(), QStringLiteral("Pasted Graphic.tiff"));
    QCOMPARE(attachment->contents(), QByteArray("TIFF"));
    // The attachment character carries the font of the text around it as well as the attachment
    // itself.
    QCOMPARE(r->attributeAtIndex(TextAttribute::Font, 1), font("Helvetica"));
}

// An error of 0 means that the input must read and yield the given text; any other value is the
// expected error code. Most damage has to be tolerated: what was read up to that point is kept.
void TestRtfReader::hostileInput_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<int>("error"); // 0: reads
    QTest::addColumn<QString>("text");

    QTest::newRow("empty") << QByteArray() << int(NotRichText) << QString();
    QTest::newRow("not RTF") << QByteArray("plain text") << int(NotRichText) << QString();
    QTest::newRow("binary garbage") << QByteArray("\x00\xff\x7b\x5c\x01\x02", 6) << int(NotRichText) << QString();
    // The nesting limit is pinned from both sides: 5000 inner groups must be refused and 1000
    // accepted.
    QTest::newRow("nested too deeply") << QByteArray("{\\rtf1 ") + QByteArray(5000, '{') + "x" + QByteArray(5000, '}')
                    + "}" << int(NestedTooDeeply)
                                       << QString();
    QTest::newRow("deep but allowed") << QByteArray("{\\rtf1 ") + QByteArray(1000, '{') + "x" + QByteArray(1000, '}')
                    + "}" << 0 << QStringLiteral("x");
    QTest::newRow("unbalanced closes") << QByteArray("{\\rtf1 a}}}}}") << 0 << QStringLiteral("a");
    QTest::newRow("truncated field") << QByteArray("{\\rtf1 a{\\field{\\*\\fldinst{HYPERLINK \"ht") << 0
                                     << QStringLiteral("a");
    QTest::newRow("truncated escape") << QByteArray("{\\rtf1 a\\'") << 0 << QStringLiteral("a");
    // A single hex digit before the end is no escape, so it stays as the letter "e".
    QTest::newRow("truncated hex") << QByteArray("{\\rtf1 a\\'e") << 0 << QStringLiteral("ae");
    QTest::newRow("truncated backslash") << QByteArray("{\\rtf1 a\\") << 0 << QStringLiteral("a");
    QTest::newRow("truncated \\u") << QByteArray("{\\rtf1 a\\u") << 0 << QStringLiteral("a");
    // A length beyond the end of the data swallows what is left, while the negative one in the
    // next row skips nothing and leaves "bc" as text.
    QTest::newRow("huge \\bin") << QByteArray("{\\rtf1 a\\bin99999999999999999999 bc}") << 0 << QStringLiteral("a");
    QTest::newRow("negative \\bin") << QByteArray("{\\rtf1 a\\bin-5 bc}") << 0 << QStringLiteral("abc");
    // A number out of range yields no character, yet its replacement "a" is still skipped.
    QTest::newRow("huge \\u") << QByteArray("{\\rtf1 \\u99999999999999 ab}") << 0 << QStringLiteral("b");
    // The skip count is capped: of the 20 letters after "A" 16 are dropped and 4 remain.
    QTest::newRow("huge \\uc") << QByteArray("{\\rtf1 \\uc99999999\\u65 ") + QByteArray(20, 'x') + "}" << 0
                               << QStringLiteral("A") + QString(4, QLatin1Char('x'));
    QTest::newRow("huge \\fs") << QByteArray("{\\rtf1 \\fs999999999999 a}") << 0 << QStringLiteral("a");
    QTest::newRow("long control word") << QByteArray("{\\rtf1 \\") + QByteArray(100000, 'b') + " a}" << 0
                                       << QStringLiteral("a");
    QTest::newRow("long number") << QByteArray("{\\rtf1 \\li") + QByteArray(100000, '9') + " a}" << 0
                                 << QStringLiteral("a");
    // Feeds far more stops than are kept; hostileInput() checks the cap of 256 on the style of the
    // first character.
    QTest::newRow("many tab stops") << QByteArray("{\\rtf1 ") + QByteArray("\\tx1").repeated(20000) + " a\\par b}" << 0
                                    << QStringLiteral("a\nb");
    QTest::newRow("bad hex") << QByteArray("{\\rtf1 \\'zz}") << 0 << QStringLiteral("zz");
    QTest::newRow("font table never closed") << QByteArray("{\\rtf1{\\fonttbl\\f0 Helvetica") << 0 << QString();
    QTest::newRow("attachment at end") << QByteArray("{\\rtf1{{\\NeXTGraphic") << 0 << QString();
    // The explicit length of 11 is needed because a plain literal would be cut at the zero byte.
    QTest::newRow("NUL bytes") << QByteArray("{\\rtf1 a\0b}", 11) << 0 << QString::fromUtf16(u"a\0b", 3);
}

void TestRtfReader::hostileInput()
{
    QFETCH(QByteArray, rtf);
    QFETCH(int, error);
    QFETCH(QString, text);
    const Result<AttributedString> r = readRtf(rtf);
    if (error) {
        QVERIFY(!r.ok());
        QCOMPARE(r.error().domain, RichTextErrorDomain);
        QCOMPARE(r.error().code, error);
        QVERIFY(!r.error().description.isEmpty());
        return;
    }
    QVERIFY2(r.ok(), qPrintable(r.errorString()));
    QCOMPARE(r->string(), text);
    // An empty result has no index 0 to ask for, so an empty Value takes its place.
    const Value style = r->length() ? r->attributeAtIndex(TextAttribute::ParagraphStyle, 0) : Value();
    QVERIFY(style.toParagraphStyle().tabStops.size() <= 256);
}

void TestRtfReader::randomBytesAfterTheHeader()
{
    // Anything after a valid start reads without crashing, and never yields more characters
    // than there were bytes.
    QRandomGenerator random(20240601);
    const QByteArray alphabet("{}\\'*abcfiuxl0123456789- ;\n\xe9\x80");
    for (int round = 0; round < 300; ++round) {
        QByteArray data("{\\rtf1\\ansi ");
        const int length = int(random.bounded(1, 400));
        for (int i = 0; i < length; ++i)
            data += alphabet[int(random.bounded(alphabet.size()))];
        const Result<AttributedString> r = readRtf(data);
        // An error is an acceptable outcome here; the length bound applies only to input that was
        // read.
        if (r)
            QVERIFY(r->length() <= data.size());
    }
}

// Runs without a GUI application object, which the value types used here don't need.
QTEST_GUILESS_MAIN(TestRtfReader)
#include "tst_rtfreader.moc"
