/*
 * Checks writeRtf, partly by looking at the bytes it produces but mainly by reading them back with
 * readRtf and comparing the result with the original. build() assembles styled text from pieces,
 * writtenAndRead() makes the trip, and dump() turns a string into readable lines for comparison. A
 * failure in a round trip can therefore lie in the writer or the reader, which the reader's own
 * tests help to tell apart. The last tests cover text that is expected to come back changed.
 */
#include "platform/dictionary.h"
#include "platform/richtext/textattachment.h"
#include "platform/rtf/rtfreader.h"
#include "platform/rtf/rtfwriter.h"

#include <QColor>
#include <QTest>
#include <QUrl>

using namespace qlry;

// Lets AttributedString be a column type in roundTrip_data(). The macro specialises a Qt template,
// so it has to stand outside any namespace and come before the first use.
Q_DECLARE_METATYPE(qlry::AttributedString)

namespace {

// Inserting the font last means that it replaces one already present in the extra attributes.
Attributes inFont(const char *name, double size = 12, Attributes more = {})
{
    more.insert(TextAttribute::Font, Value(Font{QLatin1String(name), size}));
    return more;
}

// Helvetica 12 is the default base because runs come back from RTF with a font; a styled run
// without one would not match after the trip.
Attributes withStyle(const ParagraphStyle &style, Attributes more = inFont("Helvetica"))
{
    more.insert(TextAttribute::ParagraphStyle, Value(style));
    return more;
}

// Pieces are appended in order, each with its own attributes, so the boundaries between pieces are
// where runs can begin.
AttributedString build(std::initializer_list<std::pair<QString, Attributes>> pieces)
{
    AttributedString s;
    for (const auto &[text, attributes] : pieces)
        s.append(AttributedString(text, attributes));
    return s;
}

// Gives one line per run with its text and attributes, so a failed QCOMPARE shows where two
// strings differ. Fonts, colours and paragraph styles are spelled out by field, the others use
// their own description.
QString dump(const AttributedString &s)
{
    QString out;
    s.enumerateRuns([&](TextRange r, const Attributes &a) {
        out += QStringLiteral("[%1] ").arg(s.string().mid(r.location, r.length).toHtmlEscaped());
        for (auto it = a.cbegin(); it != a.cend(); ++it) {
            QString v = it.value().description();
            if (it.value().kind() == Value::Kind::Font)
                v = QStringLiteral("%1 %2").arg(it->toFont().name).arg(it->toFont().pointSize);
            else if (it.value().kind() == Value::Kind::Color)
                v = it->toColor().name(QColor::HexArgb);
            else if (it.value().kind() == Value::Kind::ParagraphStyle) {
                const ParagraphStyle p = it->toParagraphStyle();
                // Only the number of tab stops is shown, not their positions or alignments, so
                // equal dumps don't prove equal styles.
                v = QStringLiteral("align %1 first %2 head %3 tail %4 after %5 before %6 line %7/%8/%9/%10 tab %11 "
                                   "tabs %12")
                            .arg(int(p.alignment))
                            .arg(p.firstLineHeadIndent)
                            .arg(p.headIndent)
                            .arg(p.tailIndent)
                            .arg(p.paragraphSpacing)
                            .arg(p.paragraphSpacingBefore)
                            .arg(p.lineHeightMultiple)
                            .arg(p.minimumLineHeight)
                            .arg(p.maximumLineHeight)
                            .arg(p.lineSpacing)
                            .arg(p.defaultTabInterval)
                            .arg(p.tabStops.size());
            }
            out += QStringLiteral("%1=%2 ").arg(it.key(), v);
        }
        out += QLatin1Char('\n');
    });
    return out;
}

// As an empty string stands for a failed read, the warning is what names the cause when a
// comparison fails afterwards.
AttributedString writtenAndRead(const AttributedString &s)
{
    const Result<AttributedString> r = readRtf(writeRtf(s));
    if (!r)
        qWarning() << r.errorString();
    return r ? r.value() : AttributedString();
}

ParagraphStyle aligned(TextAlignment a)
{
    ParagraphStyle s;
    s.alignment = a;
    return s;
}

} // namespace

class TestRtfWriter : public QObject
{
    Q_OBJECT

private slots:
    void shapeOfTheOutput();
    void roundTrip_data();
    void roundTrip();
    void joinedChapters();
    void runsWithoutFontGetTheDefault();
    void whatRtfCannotCarryIsLeftOut();
};

// Pins the exact header and escapes, which a round trip can't do: a writer and reader that agreed
// on a wrong form would still pass that.
void TestRtfWriter::shapeOfTheOutput()
{
    const AttributedString s
            = build({{QStringLiteral("caf\u00E9 \u20AC \u2192 \U0001F600 {x}\\"), inFont("Times-Bold", 18)},
                     {QStringLiteral("\nnext\fpage"), inFont("Helvetica")}});
    const QByteArray rtf = writeRtf(s);
    // Fonts are numbered by first use, so Times-Bold is \f0. White is entry 1 of the colour table
    // although this text uses no colour, and the expanded table has an empty entry to match it.
    QVERIFY2(rtf.startsWith("{\\rtf1\\ansi\\ansicpg1252\\cocoartf2822\n\\cocoatextscaling0\\cocoaplatform0"
                            "{\\fonttbl\\f0\\froman\\fcharset0 Times-Bold;\\f1\\fswiss\\fcharset0 Helvetica;}\n"
                            "{\\colortbl;\\red255\\green255\\blue255;}\n{\\*\\expandedcolortbl;;}\n"
                            "\\pard\\pardirnatural\\partightenfactor0\n\n"),
             rtf.constData());
    QVERIFY(rtf.contains("\\f0\\b\\fs36\\cf0 caf\\'e9 \\'80 \\uc0\\u8594  \\uc0\\u-10179 \\uc0\\u-8704  \\{x\\}\\\\"));
    // At a font change only the differences are written: \b0 is needed because the run before was
    // bold. The line break becomes a backslash and newline, and the form feed becomes \page, whose
    // space is not part of the text.
    QVERIFY(rtf.contains("\\\\\\f1\\b0\\fs24 \\\nnext\\page page}"));
    QVERIFY(rtf.endsWith("}"));
    // Plain char may be signed, in which case a byte of 0x80 or more would be negative and pass
    // the comparison without the cast.
    for (char c : rtf)
        QVERIFY(static_cast<unsigned char>(c) < 0x80);
}

// Rows hold text that RTF can carry in full, so roundTrip() may demand equality. Each run needs a
// font for that, since one without it comes back with the default.
void TestRtfWriter::roundTrip_data()
{
    QTest::addColumn<AttributedString>("text");

    QTest::newRow("empty") << AttributedString();
    // RTF counts sizes in half points, so 10.5 is kept exactly, as 21.
    QTest::newRow("fonts and sizes") << build({{QStringLiteral("Times "), inFont("Times-Roman", 14)},
                                               {QStringLiteral("Courier "), inFont("Courier-BoldOblique", 10.5)},
                                               {QStringLiteral("bold "), inFont("Helvetica-Bold")},
                                               {QStringLiteral("comic "), inFont("ComicSansMS-Bold", 40)},
                                               {QStringLiteral("tiny"), inFont("LucidaGrande", 1)}});
    QTest::newRow("bold and italic") << build({{QStringLiteral("a"), inFont("Times-BoldItalic")},
                                               {QStringLiteral("b"), inFont("Times-Italic")},
                                               {QStringLiteral("c"), inFont("Helvetica-Oblique")},
                                               {QStringLiteral("d"), inFont("Helvetica")}});
    // Thick and double lines have to keep their own values, 2 and 9, instead of falling back to a
    // single line. The unmarked run at the end shows that the settings are switched off again.
    QTest::newRow("underline and strikethrough")
            << build({{QStringLiteral("single "), inFont("Helvetica", 12, {{TextAttribute::Underline, 1}})},
                      {QStringLiteral("thick "), inFont("Helvetica", 12, {{TextAttribute::Underline, 2}})},
                      {QStringLiteral("double "), inFont("Helvetica", 12, {{TextAttribute::Underline, 9}})},
                      {QStringLiteral("struck "), inFont("Helvetica", 12, {{TextAttribute::Strikethrough, 1}})},
                      {QStringLiteral("twice "), inFont("Helvetica", 12, {{TextAttribute::Strikethrough, 9}})},
                      {QStringLiteral("none"), inFont("Helvetica")}});
    // The half-transparent colour needs the expanded table, as \red, \green and \blue have no
    // opacity. The last run sets text and background colour together, to show that they don't
    // displace each other.
    QTest::newRow("colours") << build(
            {{QStringLiteral("red "), inFont("Helvetica", 12, {{TextAttribute::ForegroundColor, QColor(255, 0, 0)}})},
             {QStringLiteral("odd "), inFont("Helvetica", 12, {{TextAttribute::ForegroundColor, QColor(12, 34, 56)}})},
             {QStringLiteral("half "),
              inFont("Helvetica", 12, {{TextAttribute::ForegroundColor, QColor(10, 20, 30, 128)}})},
             {QStringLiteral("white "), inFont("Helvetica", 12, {{TextAttribute::ForegroundColor, QColor(Qt::white)}})},
             {QStringLiteral("marked "),
              inFont("Helvetica", 12, {{TextAttribute::BackgroundColor, QColor(255, 255, 0)}})},
             {QStringLiteral("both"),
              inFont("Helvetica", 12,
                     {{TextAttribute::ForegroundColor, QColor(12, 34, 56)},
                      {TextAttribute::BackgroundColor, QColor::fromRgbF(0.3f, 0.6f, 0.9f)}})}});

    // Lengths travel in twentieths of a point, so -20.5 is a whole 410 and survives without
    // rounding.
    ParagraphStyle indents;
    indents.headIndent = 36;
    indents.firstLineHeadIndent = 18;
    indents.tailIndent = -20.5;
    indents.paragraphSpacing = 12;
    indents.paragraphSpacingBefore = 6;
    indents.alignment = TextAlignment::Right;
    // Starts as a copy of the indented style and differs in first line and alignment. With a head
    // indent of 36 and a first line at 0, the relative first-line indent is negative.
    ParagraphStyle hanging = indents;
    hanging.firstLineHeadIndent = 0;
    hanging.alignment = TextAlignment::Justified;
    // The styles change from one paragraph to the next and the last has none, so a value that was
    // not reset at a paragraph's start would show up in a later run.
    QTest::newRow("indents, spacing, alignment")
            << build({{QStringLiteral("right\n"), withStyle(indents)},
                      {QStringLiteral("centre\n"), withStyle(aligned(TextAlignment::Center))},
                      {QStringLiteral("justified hanging\n"), withStyle(hanging)},
                      {QStringLiteral("left\n"), withStyle(aligned(TextAlignment::Left))},
                      {QStringLiteral("natural"), inFont("Helvetica")}});

    // The styles below separate cases that are easy to merge: a multiple, a fixed height (minimum
    // equal to maximum), a minimum alone, and a minimum and maximum that differ.
    ParagraphStyle multiple;
    multiple.lineHeightMultiple = 1.5;
    ParagraphStyle exact;
    exact.minimumLineHeight = exact.maximumLineHeight = 14;
    ParagraphStyle atLeast;
    atLeast.minimumLineHeight = 10;
    ParagraphStyle range;
    range.minimumLineHeight = 10;
    range.maximumLineHeight = 20;
    // Combines extra leading, a multiple and a maximum, which one \sl value can't express
    // together.
    ParagraphStyle leading;
    leading.lineSpacing = 3;
    leading.lineHeightMultiple = 1.2;
    leading.maximumLineHeight = 30;
    QTest::newRow("line heights") << build({{QStringLiteral("1.5\n"), withStyle(multiple)},
                                            {QStringLiteral("exact\n"), withStyle(exact)},
                                            {QStringLiteral("at least\n"), withStyle(atLeast)},
                                            {QStringLiteral("range\n"), withStyle(range)},
                                            {QStringLiteral("leading"), withStyle(leading)}});

    // Mixes three alignments with a default interval. Since dump() shows just the count of stops,
    // their positions are checked by the equality test in roundTrip().
    ParagraphStyle tabs;
    tabs.tabStops = {TextTab{TextAlignment::Left, 36}, TextTab{TextAlignment::Right, 72.5},
                     TextTab{TextAlignment::Center, 100}};
    tabs.defaultTabInterval = 36;
    QTest::newRow("tabs") << build({{QStringLiteral("a\tb\tc"), withStyle(tabs)}});

    // Form feeds directly after a line break and at the very end of the text both have to survive,
    // and neither may add a paragraph.
    QTest::newRow("page breaks") << build({{QStringLiteral("Chapter one\n\f"), inFont("Times-Roman")},
                                           {QStringLiteral("Chapter two\f"), inFont("Times-Bold")}});

    // One address spans two fonts, while "that" and "next" touch but have different targets and
    // must not merge. Targets given as plain strings have to come back as strings, not as QUrl.
    QTest::newRow("links") << build(
            {{QStringLiteral("see "), inFont("Helvetica")},
             {QStringLiteral("this"),
              inFont("Helvetica", 12, {{TextAttribute::Link, QUrl(QStringLiteral("https://example.org/a%20b?x=1"))}})},
             {QStringLiteral(" bold"),
              inFont("Helvetica-Bold", 12,
                     {{TextAttribute::Link, QUrl(QStringLiteral("https://example.org/a%20b?x=1"))}})},
             {QStringLiteral(" and "), inFont("Helvetica")},
             {QStringLiteral("that"), inFont("Helvetica", 12, {{TextAttribute::Link, QStringLiteral("note-3")}})},
             {QStringLiteral("next"), inFont("Helvetica", 12, {{TextAttribute::Link, QStringLiteral("note-4")}})}});

    // A link over two paragraphs of different styles is split around the \pard.
    Attributes linked = inFont("Helvetica", 12, {{TextAttribute::Link, QUrl(QStringLiteral("http://x.org"))}});
    QTest::newRow("link across paragraphs")
            << build({{QStringLiteral("one\n"), withStyle(aligned(TextAlignment::Center), linked)},
                      {QStringLiteral("two"), withStyle(aligned(TextAlignment::Right), linked)},
                      {QStringLiteral(" after"), withStyle(aligned(TextAlignment::Right))}});

    // Covers RTF's own syntax characters, a tab, a line separator, a control character and a bare
    // U+FFFC. The last has no attachment attribute and is therefore ordinary text that must stay.
    QTest::newRow("special characters") << build(
            {{QStringLiteral("{braces} \\back\\slash\ttab caf\u00E9 \u20AC \u201Cq\u201D \u2192 \U0001F600 "
                             "\u2028line\u00A0nbsp \u0001 \uFFFC"),
              inFont("Helvetica")}});
    // The name itself has to be escaped in the font table, as the output may hold ASCII bytes
    // only.
    QTest::newRow("non-ASCII font name") << build({{QStringLiteral("x"), inFont("Caf\u00E9Sans-Bold", 13)}});
    // A negative level is a subscript and has to keep its sign.
    QTest::newRow("superscript") << build(
            {{QStringLiteral("x"), inFont("Helvetica")},
             {QStringLiteral("2"), inFont("Helvetica", 12, {{TextAttribute::Superscript, 1}})},
             {QStringLiteral("i"), inFont("Helvetica", 12, {{TextAttribute::Superscript, -1}})}});
    // The second break ends an empty paragraph, which must not be folded into the one before or
    // dropped at the end of the document.
    QTest::newRow("trailing empty paragraphs") << build({{QStringLiteral("a\n\n"), inFont("Helvetica")}});
    // One space after a control word is taken as its end, so the writer has to add its own for
    // both spaces before "b" to survive.
    QTest::newRow("leading space after control words")
            << build({{QStringLiteral("a"), inFont("Helvetica-Bold")}, {QStringLiteral("  b"), inFont("Helvetica")}});
}

void TestRtfWriter::roundTrip()
{
    QFETCH(AttributedString, text);
    const AttributedString back = writtenAndRead(text);
    // Runs first because its output is readable on failure; the equality test after it catches
    // what the dump leaves out, such as tab positions.
    QCOMPARE(dump(back), dump(text));
    QVERIFY(back == text);
}

// The result differs from the input on purpose, so the test checks chosen attributes instead of
// full equality. RTF has one style per paragraph, and the form feed shares its paragraph with the
// title that follows.
void TestRtfWriter::joinedChapters()
{
    // Chapters joined for export: each is followed by a form feed, so after a chapter that
    // ends its last paragraph the next chapter's title paragraph starts with the page break.
    const Attributes body = inFont("Times-Roman", 12, {{TextAttribute::BackgroundColor, QColor(255, 255, 0)}});
    const Attributes title = withStyle(aligned(TextAlignment::Center), inFont("Times-Bold", 24));
    const AttributedString s = build({{QStringLiteral("One\n"), title},
                                      {QStringLiteral("Text.\n\f"), body},
                                      {QStringLiteral("Two\n"), title},
                                      {QStringLiteral("More.\n\f"), body}});
    const QByteArray rtf = writeRtf(s);
    // Yellow is entry 2 because white holds entry 1. The background is written both as \cb and as
    // \chcbpat.
    QVERIFY(rtf.contains("\\cb2\\chcbpat2 Text.\\\n"));

    const AttributedString back = writtenAndRead(s);
    QCOMPARE(back.string(), s.string());
    const int two = int(s.string().indexOf(QLatin1String("Two")));
    // "Two" starts at index 11, so the centred range runs from the form feed at 10 over "Two" and
    // its line break: 5 characters.
    TextRange centred;
    QCOMPARE(back.attributeAtIndex(TextAttribute::ParagraphStyle, two, &centred),
             Value(aligned(TextAlignment::Center)));
    QCOMPARE(centred, (TextRange{two - 1, 5})); // the page break belongs to the title paragraph
    // Only the paragraph style spreads to the form feed; font and background are character
    // attributes and stay those of the body text.
    QCOMPARE(back.attributeAtIndex(TextAttribute::Font, two - 1), Value(Font{QStringLiteral("Times-Roman"), 12}));
    QCOMPARE(back.attributeAtIndex(TextAttribute::BackgroundColor, two - 1), Value(QColor(255, 255, 0)));
}

// The input has no attributes, and the expected string is the same text in Helvetica 12, so the
// comparison fails if any other attribute appears.
void TestRtfWriter::runsWithoutFontGetTheDefault()
{
    const AttributedString back = writtenAndRead(AttributedString(QStringLiteral("a\nb")));
    QCOMPARE(dump(back), dump(AttributedString(QStringLiteral("a\nb"), inFont("Helvetica"))));
}

void TestRtfWriter::whatRtfCannotCarryIsLeftOut()
{
    // An item as link value, an attachment in plain RTF, a tail indent from the leading margin.
    ParagraphStyle positiveTail;
    // \ri reads back as a negative tail indent, so a positive one, measured from the other margin,
    // is dropped and no paragraph style remains.
    positiveTail.tailIndent = 300;
    const AttributedString s
            = build({{QStringLiteral("note"),
                      inFont("Helvetica", 12, {{TextAttribute::Link, Value(std::make_shared<Dictionary>())}})},
                     {QString(QChar(AttachmentCharacter)),
                      inFont("Helvetica", 12,
                             {{TextAttribute::Attachment, Value(TextAttachment::make(QStringLiteral("a.png"), "x"))}})},
                     {QStringLiteral("end"), withStyle(positiveTail)}});
    // The linked text stays without its link, whereas the attachment character disappears
    // altogether, unlike the bare U+FFFC in the round-trip table.
    QCOMPARE(writtenAndRead(s).string(), QStringLiteral("noteend"));
    // With link, attachment and style gone, the remaining pieces have equal attributes and must
    // come back as one run.
    QCOMPARE(dump(writtenAndRead(s)), dump(AttributedString(QStringLiteral("noteend"), inFont("Helvetica"))));
}

QTEST_GUILESS_MAIN(TestRtfWriter)
#include "tst_rtfwriter.moc"
