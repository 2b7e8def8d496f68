// Chapter text in printed pages, read back from the PDF: the header by "printTitle" and
// "printPageNums", the page count of a known text, no line lost or repeated across page
// breaks, the writer's fonts and colours kept and status marks left out.

#include "pdftestsupport.h"

#include "model/defaults/qlrydefaults.h"
#include "model/print/qlrychapterprintlayout.h"
#include "model/print/qlrypageheaders.h"
#include "model/text/zwwordcountingtextstorage.h"

#include "platform/richtext/attributes.h"
#include "platform/userdefaults.h"

#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTest>

using namespace qlry;

namespace {

// A positive lineHeight sets the minimum and the maximum alike, so a line takes exactly that
// height whatever the metrics of its font. With 0 the style keeps its defaults. The page counts
// expected below rest on the fixed height.
Attributes lineAttributes(double pointSize = 12, double lineHeight = 0)
{
    ParagraphStyle style;
    if (lineHeight > 0)
        style.minimumLineHeight = style.maximumLineHeight = lineHeight;
    return Attributes{{TextAttribute::Font, Value(Font{QStringLiteral("DejaVuSans"), pointSize})},
                      {TextAttribute::ParagraphStyle, Value(style)}};
}

// Lines "Line 1" to "Line n", one a paragraph, each 24 points high.
AttributedString numberedLines(int n)
{
    QStringList lines;
    for (int i = 1; i <= n; ++i)
        lines.append(QStringLiteral("Line %1").arg(i));
    return AttributedString(lines.join(QLatin1Char('\n')), lineAttributes(12, 24));
}

// The title comes first, then the numbers: headers(false, true) asks for page numbers without a
// title.
QLRYprintHeaderSettings headers(bool title, bool numbers)
{
    QLRYprintHeaderSettings s;
    s.printTitle = title;
    s.printPageNums = numbers;
    return s;
}

const QPageSize a4(QPageSize::A4);

} // namespace

// The tests write to one temporary directory, under file names that differ from test to test. The
// rows of a data-driven test share a name, so the PDF of one row replaces that of the row before.
class TestChapterPrintLayout : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before the other slots and skips them if it fails. The defaults path has
    // to point into the temporary directory before the defaults are set up, and the directory is
    // checked first because the paths in these tests are built from it.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        UserDefaults::setStandardPath(m_dir.filePath(QStringLiteral("defaults.json")));
        QLRYdefaults::initialize();
        // Without pdftotext, PdfTest::pages() returns an empty list, which would look like a
        // printing error in the tests; checking here names the real cause.
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(), "poppler-utils is needed");
    }

    // headerText is the raw header of page 2: title, tab, tab, number, where a part that is
    // switched off leaves its place empty but keeps the tabs. pageHeaders is what PdfTest::lines()
    // makes of the printed header: a wide gap becomes one tab and the ends are trimmed, so "\t\t2"
    // is read back as "2".
    void chapterHeader_data()
    {
        QTest::addColumn<bool>("printTitle");
        QTest::addColumn<bool>("printPageNums");
        QTest::addColumn<QString>("headerText");
        QTest::addColumn<QStringList>("pageHeaders"); // empty: the page starts with its text

        QTest::newRow("page numbers (the defaults)") << false << true << QStringLiteral("\t\t2") << QStringList{"1", "2"};
        QTest::newRow("title and page numbers") << true << true << QStringLiteral("Night Train\t\t2")
                                                << QStringList{"Night Train\t1", "Night Train\t2"};
        QTest::newRow("title only") << true << false << QStringLiteral("Night Train\t\t")
                                    << QStringList{"Night Train", "Night Train"};
        QTest::newRow("neither") << false << false << QStringLiteral("\t\t") << QStringList();
    }
    void chapterHeader()
    {
        QFETCH(bool, printTitle);
        QFETCH(bool, printPageNums);
        QFETCH(QString, headerText);
        QFETCH(QStringList, pageHeaders);

        // The header string is tested on its own first, so a wrong text can be told from a wrong
        // placing on the page.
        QCOMPARE(QLRYpageHeaders::chapterHeader(QStringLiteral("Night Train"), 2, headers(printTitle, printPageNums)),
                 headerText);

        QLRYchapterPrintLayout layout(QStringLiteral("Night Train"), headers(printTitle, printPageNums));
        // 40 lines of 24 points fill one A4 page with 28 and leave 12 for a second, so the header
        // is seen on a first and on a following page.
        TextStorage text(numberedLines(40));
        layout.addText(text);
        const QString pdf = m_dir.filePath(QStringLiteral("header.pdf"));
        const Result<int> written = layout.writePdf(pdf, a4);
        QVERIFY2(written.ok(), qPrintable(written.errorString()));
        // The value of a successful write is the number of pages printed.
        QCOMPARE(*written, 2);

        const QStringList pages = PdfTest::pages(pdf);
        QCOMPARE(pages.size(), 2);
        for (int i = 0; i < pages.size(); ++i) {
            const QStringList lines = PdfTest::lines(pages.at(i));
            QVERIFY(!lines.isEmpty());
            if (pageHeaders.isEmpty()) {
                // With both parts off there must not even be a blank header that reads as text:
                // the first line holding anything is the chapter's own.
                QVERIFY2(lines.first().startsWith(QLatin1String("Line ")), qPrintable(lines.first()));
            } else {
                QCOMPARE(lines.first(), pageHeaders.at(i));
                QVERIFY(lines.at(1).startsWith(QLatin1String("Line ")));
            }
            // No footer: the page ends with its text.
            QVERIFY2(lines.last().startsWith(QLatin1String("Line ")), qPrintable(lines.last()));
        }
        // The header stands to the right of the title, in the top margin.
        if (printTitle && printPageNums) {
            // The untrimmed line is needed here, since its columns show the place on the page.
            // "Night Train" holds no digit, so the first '1' is the page number.
            const QString first = pages.first().split(QLatin1Char('\n')).first();
            QVERIFY(first.indexOf(QLatin1String("Night Train")) < first.indexOf(QLatin1Char('1')));
        }
    }

    // 680 of A4's 842 points are left for text (72 at the top, 90 at the bottom): 28 lines of
    // 24 points to a page, so 60 lines make three pages of 28, 28 and 4.
    void pageCountOfKnownText()
    {
        // The header is switched off so that the line counts below are those of the text alone.
        QLRYchapterPrintLayout layout(QStringLiteral("Count"), headers(false, false));
        TextStorage text(numberedLines(60));
        layout.addText(text);
        const QString pdf = m_dir.filePath(QStringLiteral("count.pdf"));
        const Result<int> written = layout.writePdf(pdf, a4);
        QVERIFY(written.ok());
        QCOMPARE(*written, 3);

        const QStringList pages = PdfTest::pages(pdf);
        QCOMPARE(pages.size(), 3);
        QCOMPARE(PdfTest::lines(pages.at(0)).size(), 28);
        QCOMPARE(PdfTest::lines(pages.at(0)).last(), QStringLiteral("Line 28"));
        QCOMPARE(PdfTest::lines(pages.at(1)).first(), QStringLiteral("Line 29"));
        QCOMPARE(PdfTest::lines(pages.at(2)), (QStringList{"Line 57", "Line 58", "Line 59", "Line 60"}));

        // Counting needs a paged device to measure against. This writer gets the same shared A4
        // page layout, so the count and the page starts must agree with the PDF written above.
        QPdfWriter writer(m_dir.filePath(QStringLiteral("unused.pdf")));
        writer.setPageLayout(QLRYprintPageSetup::sharedPageLayout(a4));
        QCOMPARE(layout.pageCount(writer), 3);
        const QList<int> starts = layout.pageStartPositions(0, writer);
        QCOMPARE(starts.size(), 3);
        QCOMPARE(starts.at(0), 0);
        QCOMPARE(text.string().mid(starts.at(1), 7), QStringLiteral("Line 29"));
        QCOMPARE(text.string().mid(starts.at(2), 7), QStringLiteral("Line 57"));
    }

    // A long chapter of paragraphs that wrap, in several sizes and spacings, printed over many
    // pages: the words of the PDF are the chapter's, none lost or repeated at a page break.
    void noLineLostAcrossPageBreaks_data()
    {
        // The paper sizes move the page breaks to other places in the same text.
        QTest::addColumn<QPageSize>("paper");
        QTest::newRow("A4") << a4;
        QTest::newRow("Letter") << QPageSize(QPageSize::Letter);
        QTest::newRow("A6") << QPageSize(QPageSize::A6);
    }
    void noLineLostAcrossPageBreaks()
    {
        QFETCH(QPageSize, paper);
        static const QStringList vocabulary = {"river", "lantern", "quietly", "the", "harbour", "before",
                                               "morning", "she", "counted", "boats", "under", "grey", "sky"};
        AttributedString chapter;
        int word = 0;
        for (int p = 0; p < 120; ++p) {
            QStringList words;
            // Between 5 and 94 words a paragraph: 5 for the first, 42 for the second, 79 for the
            // third, 26 for the fourth. Short and wrapped paragraphs thus both meet the page
            // breaks.
            const int count = 5 + (p * 37) % 90;
            // The running number makes each word unique ("river0", "she1", "lantern2"), so a line
            // that is lost, repeated or moved shows up in the comparison of words.
            for (int w = 0; w < count; ++w, ++word)
                words.append(vocabulary.at((word * 7) % vocabulary.size()) + QString::number(word));
            ParagraphStyle style;
            // The remainders by 3, 2, 5 and 7 are out of step, so spacing, indent, line height and
            // font size meet in many combinations over the 120 paragraphs.
            style.paragraphSpacing = (p % 3) * 6;
            style.firstLineHeadIndent = (p % 2) * 24;
            style.lineHeightMultiple = p % 5 == 0 ? 1.5 : 0;
            Attributes a = lineAttributes(p % 7 == 0 ? 18 : 11);
            // This puts the paragraph's own style in place of the plain one from lineAttributes().
            a.insert(TextAttribute::ParagraphStyle, Value(style));
            chapter.append(words.join(QLatin1Char(' ')) + (p < 119 ? QStringLiteral("\n") : QString()), a);
        }
        TextStorage text(chapter);
        QLRYchapterPrintLayout layout(QStringLiteral("Long"), headers(false, false));
        layout.addText(text);
        const QString pdf = m_dir.filePath(QStringLiteral("long.pdf"));
        const Result<int> written = layout.writePdf(pdf, paper);
        QVERIFY(written.ok());
        // More than five pages, so that the text really crosses several page breaks on the largest
        // paper too.
        QVERIFY2(*written > 5, qPrintable(QString::number(*written)));

        // Words are compared, not places on the page, so the text is read without layout. Joining
        // the pages with a space keeps the last word of one page apart from the first of the next.
        const QStringList pages = PdfTest::pages(pdf, false);
        QCOMPARE(pages.size(), *written);
        QCOMPARE(PdfTest::words(pages.join(QLatin1Char(' '))), PdfTest::words(text.string()));
    }

    // Several chapters in one job: each begins on a page of its own, the page numbers run on.
    void chaptersBeginOnNewPagesAndNumbersRunOn()
    {
        QLRYchapterPrintLayout layout(QStringLiteral("Book"), headers(false, true));
        TextStorage one(numberedLines(30)); // two pages
        TextStorage two(AttributedString(QStringLiteral("Second chapter"), lineAttributes()));
        layout.addText(one);
        layout.addText(two);
        const QString pdf = m_dir.filePath(QStringLiteral("book.pdf"));
        const Result<int> written = layout.writePdf(pdf, a4);
        QVERIFY(written.ok());
        QCOMPARE(*written, 3);
        const QStringList pages = PdfTest::pages(pdf);
        QCOMPARE(PdfTest::lines(pages.at(2)), (QStringList{"3", "Second chapter"}));
        QCOMPARE(PdfTest::lines(pages.at(1)).last(), QStringLiteral("Line 30"));
    }

    void passageOfAText()
    {
        QLRYchapterPrintLayout layout(QStringLiteral("Part"), headers(false, false));
        TextStorage text(numberedLines(5));
        layout.addText(text, TextRange{7, 13}); // "Line 2\nLine 3"
        layout.addText(text, TextRange{33, 100}); // clamped to the end: "5"
        QCOMPARE(layout.text(0).string(), QStringLiteral("Line 2\nLine 3"));
        QCOMPARE(layout.text(1).string(), QStringLiteral("5"));
    }

    // The writer's colours print; a status mark (shown as a background in the views) does not,
    // nor is it in the printed copy. Runs without a font print in the default text font.
    void coloursKeptStatusMarksLeftOut()
    {
        // The lookup gives one green for any status, a colour used nowhere else in this text, so a
        // green pixel on the page can come from nothing but a status mark.
        ZWWordCountingTextStorage::setStatusColorLookup([](const QString &) { return QColor(0, 200, 0); });
        AttributedString chapter(QStringLiteral("Plain words "), lineAttributes(40));
        Attributes red = lineAttributes(40);
        red.insert(TextAttribute::ForegroundColor, Value(QColor(220, 0, 0)));
        chapter.append(QStringLiteral("RED WORDS "), red);
        Attributes marked = lineAttributes(40);
        marked.insert(QLRYtextStatusAttribute, Value(QStringLiteral("Draft")));
        chapter.append(QStringLiteral("marked passage "), marked);
        chapter.append(QStringLiteral("no font"), Attributes{});
        ZWWordCountingTextStorage text(chapter);
        // "no font" has 7 characters and "marked passage " has 15, so 20 before the end lies
        // inside the marked run. This shows that the storage does display the mark; without it the
        // later check for no green would prove nothing.
        QVERIFY(text.attributesAtIndex(chapter.length() - 20).contains(TextAttribute::BackgroundColor));

        QLRYchapterPrintLayout layout(QStringLiteral("Colours"), headers(false, false));
        layout.addText(text);
        const AttributedString &copy = layout.text(0);
        for (int i = 0; i < copy.length(); ++i) {
            QVERIFY(!copy.attributesAtIndex(i).contains(QLRYtextStatusAttribute));
            QVERIFY(copy.attributesAtIndex(i).contains(TextAttribute::Font));
        }
        // The last character belongs to the run added without attributes.
        QCOMPARE(copy.attributeAtIndex(TextAttribute::Font, copy.length() - 1).toFont(),
                 ZWWordCountingTextStorage::defaultFont());

        const QString pdf = m_dir.filePath(QStringLiteral("colours.pdf"));
        QVERIFY(layout.writePdf(pdf, a4).ok());
        const QImage page = PdfTest::pageImage(pdf, 1, 60);
        QVERIFY(!page.isNull());
        // At 60 dpi a 40 point font is about 33 pixels high, enough for letter strokes of full
        // colour. Blended edge pixels may fall outside the tolerance, hence a low threshold and
        // not an exact count.
        QVERIFY(PdfTest::pixelsNear(page, QColor(220, 0, 0)) > 20);
        QCOMPARE(PdfTest::pixelsNear(page, QColor(0, 200, 0)), 0);
        QVERIFY(PdfTest::words(PdfTest::pages(pdf).join(' ')).contains(QStringLiteral("marked")));
        // The lookup is set by a static call and would outlast this text, so it is cleared for the
        // tests that follow.
        ZWWordCountingTextStorage::setStatusColorLookup({});
    }

    // A job to which no text was added still succeeds, with one page that carries its header.
    void emptyJobPrintsOneEmptyPage()
    {
        QLRYchapterPrintLayout layout(QStringLiteral("Empty"), headers(true, true));
        const QString pdf = m_dir.filePath(QStringLiteral("empty.pdf"));
        const Result<int> written = layout.writePdf(pdf, a4);
        QVERIFY(written.ok());
        QCOMPARE(*written, 1);
        QCOMPARE(PdfTest::lines(PdfTest::pages(pdf).value(0)), (QStringList{"Empty\t1"}));
    }

    // A file that cannot be written is an error naming it, and what was there stays.
    void failedWriteKeepsTheOldFile()
    {
        // The target lies below a regular file, where no directory can exist, so opening it fails
        // whatever the user's permissions are.
        QLRYchapterPrintLayout layout(QStringLiteral("Fails"), headers(false, true));
        const QString blocked = m_dir.filePath(QStringLiteral("blocker"));
        QFile file(blocked);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("keep");
        file.close();
        const Result<int> written = layout.writePdf(blocked + QStringLiteral("/out.pdf"), a4);
        QVERIFY(!written.ok());
        QVERIFY2(written.errorString().contains(QLatin1String("out.pdf")), qPrintable(written.errorString()));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("keep"));
    }

private:
    // Removed with its contents when the test object is destroyed.
    QTemporaryDir m_dir;
};

// Fonts and text layout need a GUI application object, which QTEST_GUILESS_MAIN would not create.
QTEST_MAIN(TestChapterPrintLayout)
#include "tst_chapterprintlayout.moc"
