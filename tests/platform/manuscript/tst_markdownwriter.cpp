/*
 * Checks the exact Markdown that markdownData makes of a manuscript, from single characters up to
 * a whole book. The table-driven tests build a short text, wrap it in a one-chapter book through
 * chapterMarkdown and compare what follows the chapter heading. Emphasis goes in as a font name,
 * because pieces and emphasized turn kinds into Times faces. The later tests compare longer
 * output, where blank lines and the final newline count as much as the words.
 */
#include "manuscripttestsupport.h"

#include "platform/markdown/markdownwriter.h"

#include <QTest>

using namespace qlry;
using namespace manuscripttest;

namespace {

// "b" bold, "i" italic, "bi" both, "" plain.
Attributes emphasized(const QString &kind)
{
    const bool bold = kind.contains(QLatin1Char('b'));
    const bool italic = kind.contains(QLatin1Char('i'));
    return font(bold && italic ? QStringLiteral("Times-BoldItalic")
                : bold         ? QStringLiteral("Times-Bold")
                : italic       ? QStringLiteral("Times-Italic")
                               : QStringLiteral("Times-Roman"));
}

// The Markdown of one chapter's text, without the title page and heading.
QString chapterMarkdown(const AttributedString &text, const QVector<ManuscriptNote> &notes = {})
{
    Manuscript book;
    book.title = QStringLiteral("T");
    book.chapters = {ManuscriptChapter{QStringLiteral("C"), text, notes}};
    const QString all = QString::fromUtf8(markdownData(book));
    const QString heading = QStringLiteral("## C\n\n");
    // Everything up to and including the heading's blank line is cut off, so the result starts at
    // the chapter's first character and still holds its final newline and the footnote
    // definitions.
    return all.mid(all.indexOf(heading) + heading.size());
}

// Pieces "text|kind" joined into one text.
AttributedString pieces(const QStringList &list)
{
    AttributedString text;
    for (const QString &piece : list) {
        // The last bar divides text from kind: "bold |b" gives "bold " in Times-Bold, and a piece
        // without a bar is plain in full. Text that itself has a bar needs a closing "|" to stay
        // whole.
        const qsizetype bar = piece.lastIndexOf(QLatin1Char('|'));
        text.append(bar < 0 ? piece : piece.left(bar), emphasized(bar < 0 ? QString() : piece.mid(bar + 1)));
    }
    return text;
}

} // namespace

class TestMarkdownWriter : public QObject
{
    Q_OBJECT

private slots:
    void escaping_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("markdown");
        // The expected column leaves out the final newline, which escaping() adds. Each doubled
        // backslash in it is one backslash in the output.
        QTest::newRow("emphasis marks") << "*stars* and _lines_" << "\\*stars\\* and \\_lines\\_";
        QTest::newRow("heading mark at the start") << "# not a heading" << "\\# not a heading";
        QTest::newRow("hash inside a line") << "issue #4 and C#" << "issue #4 and C#";
        // The full stop takes the backslash, because Markdown keeps a backslash before a digit as
        // a visible character.
        QTest::newRow("a year that would number a list") << "1984. It was cold." << "1984\\. It was cold.";
        QTest::newRow("a number later in the line") << "It was 1984. Cold." << "It was 1984. Cold.";
        QTest::newRow("bullet") << "- dash" << "\\- dash";
        QTest::newRow("plus") << "+ plus" << "\\+ plus";
        QTest::newRow("quote mark") << "> quoted" << "\\> quoted";
        QTest::newRow("setext underline") << "===" << "\\===";
        QTest::newRow("html") << "a <b> tag" << "a \\<b> tag";
        QTest::newRow("link syntax") << "[link](x) ![image](y)" << "\\[link\\](x) !\\[image\\](y)";
        QTest::newRow("backslash and code") << "back\\slash `code`" << "back\\\\slash \\`code\\`";
        // An ampersand is escaped where a letter or "#" follows, as in "AT&T", since that could
        // begin an entity; the one before a space in "Tom & Jerry" stays bare.
        QTest::newRow("entities") << "AT&T &amp; &#42; Tom & Jerry" << "AT\\&T \\&amp; \\&#42; Tom & Jerry";
        QTest::newRow("strikethrough of other readers") << "~~no~~" << "\\~\\~no\\~\\~";
        QTest::newRow("indentation would be code") << "\t    indented" << "indented";
        QTest::newRow("trailing spaces would break the line") << "end  " << "end";
        QTest::newRow("typography passes") << "“Ça va?” — naïve café" << "“Ça va?” — naïve café";
    }

    void escaping()
    {
        QFETCH(QString, text);
        QFETCH(QString, markdown);
        QCOMPARE(chapterMarkdown(AttributedString(text, emphasized(QString()))), markdown + QLatin1Char('\n'));
    }

    void emphasis_data()
    {
        QTest::addColumn<QStringList>("text");
        QTest::addColumn<QString>("markdown");
        QTest::newRow("words") << QStringList{"a ", "bold|b", " and ", "italic|i", " word"}
                               << "a **bold** and *italic* word";
        // A closing mark after a space does not close emphasis in Markdown, so the spaces of "
        // bold " move outside the asterisks.
        QTest::newRow("white space stays outside") << QStringList{"a", " bold |b", "b"} << "a **bold** b";
        QTest::newRow("a phrase") << QStringList{"two words|i", "."} << "*two words*.";
        QTest::newRow("both") << QStringList{"both|bi"} << "***both***";
        QTest::newRow("nested") << QStringList{"bold |b", "both|bi", " bold|b"} << "**bold *both* bold**";
        QTest::newRow("inside a word") << QStringList{"un", "believ|i", "able"} << "un*believ*able";
        QTest::newRow("punctuation inside") << QStringList{"said ", "“Go!”|i", " she"} << "said *“Go!”* she";
        // A "*" between punctuation marks reads either way: the quote gives the emphasis up.
        QTest::newRow("punctuation at the edge") << QStringList{"l’", "“word”|i"} << "l’“*word”*";
        // Bold ends after "b" while italic goes on, but italic was opened inside bold. Marks must
        // close inner first, so both end in "***" and italic opens again for "c", after the space.
        QTest::newRow("crossing at a space") << QStringList{"a |b", "b|bi", " c|i"} << "**a *b*** *c*";
        QTest::newRow("across a line break") << QStringList{QString("one") + QChar(0x2028) + "two|i"}
                                             << "*one*\\\n*two*";
    }

    void emphasis()
    {
        QFETCH(QStringList, text);
        QFETCH(QString, markdown);
        QCOMPARE(chapterMarkdown(pieces(text)), markdown + QLatin1Char('\n'));
    }

    // Title, author, a heading per chapter, paragraphs apart; line breaks stay within their
    // paragraph; pictures and a page break leave no trace.
    void document()
    {
        const QString markdown = QString::fromUtf8(markdownData(sampleBook()));
        const QString expected = QStringLiteral(
                "# The Long Book\n\nAnn Writer\n\n## One\n\n"
                "Plain **bold** *italic* under red big end of the first paragraph, which is long enough to set the "
                "body font.\n\nIndented paragraph with more words in the body font.\n\n"
                "Picture \tafter tab\\\nsecond line\n\n"
                "Visit [the site](<https://example.org/a?b=1&c=2>) or this.\n\n"
                "She whispered[^1] softly.\n\n[^1]: A note with \\<markup> & more\n\n"
                "## Two \\<&>\n\nBefore the break.\n\nAfter the break.\n");
        QCOMPARE(markdown.split(QLatin1Char('\n')), expected.split(QLatin1Char('\n')));
    }

    // Headings escape what would end or change them.
    void headings()
    {
        Manuscript book;
        book.title = QStringLiteral("# Hash #");
        book.chapters = {ManuscriptChapter{QStringLiteral("*Starred* ##"), AttributedString(QStringLiteral("x")), {}}};
        // A closing run of "#" is dropped from a Markdown heading, so here it is escaped at the
        // end too, unlike "C#" in a paragraph. No author is set, and the chapter heading follows
        // the title directly.
        QCOMPARE(QString::fromUtf8(markdownData(book)), QStringLiteral("# \\# Hash \\#\n\n## \\*Starred\\* \\#\\#\n\nx\n"));
    }

    // Footnotes: the reference after the passage, the definition after the chapter, a note's
    // later paragraphs indented to stay in it.
    void footnotes()
    {
        const AttributedString text(QStringLiteral("First line.\nSecond *line*."), emphasized(QString()));
        // "First" ends at offset 5, where the first reference goes. Offset 12 is the start of
        // "Second", just past the newline at 11, yet its reference belongs at the end of the first
        // line.
        const QString markdown = chapterMarkdown(
                text, {ManuscriptNote{5, AttributedString(QStringLiteral("On first."))},
                       ManuscriptNote{12, AttributedString(QStringLiteral("Ends the line.\nAnd more."))}});
        QCOMPARE(markdown, QStringLiteral("First[^1] line.[^2]\n\nSecond \\*line\\*.\n\n[^1]: On first.\n\n"
                                          "[^2]: Ends the line.\n\n    And more.\n"));
    }
};

QTEST_GUILESS_MAIN(TestMarkdownWriter)
#include "tst_markdownwriter.moc"
