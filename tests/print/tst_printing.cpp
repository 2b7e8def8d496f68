// Print jobs of the windows, printed through Qt's dialogs into PDF files and read back with
// poppler: the chapter editor's call (the whole text, the selection, cancelling), the print
// settings each document keeps and those a print text view keeps to itself, the print text
// view's border header, the multiple-page view's geometry and header template, item tables,
// and the preview showing the pages.

#include "../model/print/pdftestsupport.h"
#include "../projectwindow/projectwindowtestsupport.h"
#include "printdialogtestsupport.h"

#include "print/multiplepageview.h"
#include "print/qlrychapterprinting.h"
#include "print/qlrydocumentprintinfo.h"
#include "print/qlryprintoperation.h"
#include "print/qlryprinttextview.h"
#include "print/qlrytableprintable.h"

#include "document/documentcontroller.h"
#include "document/qlryprojectdocument.h"

#include "model/print/qlrypageheaders.h"
#include "model/print/qlryprintpagesetup.h"

#include "platform/richtext/attributes.h"
#include "platform/richtext/textstorage.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QPrintDialog>
#include <QPushButton>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTableView>

using namespace qlry;

namespace {

AttributedString numberedLines(int n, const QString &word = QStringLiteral("Line"))
{
    QStringList lines;
    for (int i = 1; i <= n; ++i)
        lines.append(QStringLiteral("%1 %2").arg(word).arg(i));
    ParagraphStyle style;
    style.minimumLineHeight = style.maximumLineHeight = 24;
    return AttributedString(lines.join(QLatin1Char('\n')),
                            Attributes{{TextAttribute::Font, Value(Font{QStringLiteral("DejaVuSans"), 12})},
                                       {TextAttribute::ParagraphStyle, Value(style)}});
}

// Prints into a PDF file of that name on the printer, A4 with its margins as they are.
void printToFile(QPrinter &printer, const QString &path)
{
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setPageSize(QPageSize(QPageSize::A4));
}


QMarginsF marginsOf(QPrinter &printer)
{
    // Asking for points makes the margins comparable whatever unit the layout itself is kept in.
    return printer.pageLayout().margins(QPageLayout::Point);
}

} // namespace

// Most tests here go the same way: the printer is directed into a PDF file first, then the job
// runs, and the text is read back from that file. Where a dialog will appear, answerNextDialog()
// has to be called before printing, because the print call blocks until the dialog closes. One
// m_env serves all the tests, so defaults and alerts left by one are seen by the next unless they
// are reset.
class TestPrinting : public QObject
{
    Q_OBJECT

private slots:
    // Switched on before each test because the page number is part of many expected texts, and
    // borderHeader() switches it off in some rows.
    void init() { TestEnvironment::setDefault(QStringLiteral("printPageNums"), true); }
    // If a test ends before its dialog appears, the observer is still waiting and would answer a
    // dialog of the next test with captures that no longer exist.
    void cleanup() { QLRYprintOperation::setDialogObserverForTesting({}); }

    // The editor's call: the dialog (Return prints), then every page of the chapter.
    void chapterPrintsThroughTheDialog()
    {
        QLRYprojectDocument document;
        TextStorage text(numberedLines(40));
        QWidget window;
        window.show();
        const QString pdf = m_env.path(QStringLiteral("chapter.pdf"));
        // printChapter() is handed the document and not a printer, so the output file is set on
        // the printer that belongs to that document.
        printToFile(QLRYdocumentPrintInfo::printerForDocument(&document), pdf);
        QString title;
        answerNextDialog(Qt::Key_Return, [&title](QWidget *dialog) {
            QVERIFY(qobject_cast<QPrintDialog *>(dialog));
            title = dialog->windowTitle();
            QVERIFY(dialog->isModal());
        });
        QVERIFY(QLRYchapterPrinting::printChapter(&window, &document, text));
        QCOMPARE(title, QStringLiteral("Print"));
        const QStringList pages = PdfTest::pages(pdf);
        QCOMPARE(pages.size(), 2);
        // The first line of a page is its header, here the page number alone.
        QCOMPARE(PdfTest::lines(pages.at(1)).first(), QStringLiteral("2"));
        // The words of the first page begin with its number: "1", "Line", "1", "Line", "2".
        // Skipping one and taking four leaves the first two lines of the text.
        QCOMPARE(PdfTest::words(PdfTest::pages(pdf, false).join(' ')).mid(1, 4),
                 (QStringList{"Line", "1", "Line", "2"}));
        QVERIFY(m_env.alerts->alerts.isEmpty());
    }

    void cancelledDialogPrintsNothing()
    {
        QLRYprojectDocument document;
        TextStorage text(numberedLines(3));
        const QString pdf = m_env.path(QStringLiteral("cancelled.pdf"));
        printToFile(QLRYdocumentPrintInfo::printerForDocument(&document), pdf);
        answerNextDialog(Qt::Key_Escape);
        QVERIFY(!QLRYchapterPrinting::printChapter(nullptr, &document, text));
        // The output path was already set on the printer, so a missing file shows that printing
        // never began.
        QVERIFY(!QFile::exists(pdf));
    }

    // With a selection the dialog offers "Selection"; chosen, only the passage prints.
    void selectionPrintsAlone()
    {
        QLRYprojectDocument document;
        TextStorage text(numberedLines(40));
        const QString pdf = m_env.path(QStringLiteral("selection.pdf"));
        printToFile(QLRYdocumentPrintInfo::printerForDocument(&document), pdf);
        bool offered = false;
        answerNextDialog(Qt::Key_Return, [&offered](QWidget *dialog) {
            auto *selection = dialog->findChild<QRadioButton *>(QStringLiteral("printSelection"));
            // The choice must be there and enabled; it is looked up by its object name, so it is
            // found even while it is hidden.
            offered = selection && selection->isEnabled();
            // It sits among the dialog's options, which are folded away at first.
            if (offered)
                selection->click();
        });
        QVERIFY(QLRYchapterPrinting::printChapter(nullptr, &document, text, TextRange{7, 13}));
        QVERIFY(offered);
        const QStringList pages = PdfTest::pages(pdf);
        QCOMPARE(pages.size(), 1);
        QCOMPARE(PdfTest::lines(pages.first()), (QStringList{"1", "Line 2", "Line 3"}));
    }

    // A printer that cannot be written to is told about, not reported as printed.
    void unwritableFileIsToldAbout()
    {
        QLRYprojectDocument document;
        TextStorage text(numberedLines(3));
        QPrinter &printer = QLRYdocumentPrintInfo::printerForDocument(&document);
        // The folder "missing/folder" is not created, so the PDF file cannot be opened for
        // writing.
        printToFile(printer, m_env.path(QStringLiteral("missing/folder/out.pdf")));
        QLRYchapterPrinting job(QStringLiteral("Job"), text);
        QVERIFY(!QLRYprintOperation::print(job, printer, nullptr, false, QLRYprintOperation::Modality::Application));
        QCOMPARE(m_env.alerts->alerts.size(), 1);
        QCOMPARE(m_env.alerts->alerts.first().title, QStringLiteral("Print failed"));
        QVERIFY(m_env.alerts->alerts.first().informativeText.contains(QLatin1String("out.pdf")));
        // The alerts stay in the shared environment after this test. Left there, they would upset
        // tests that expect none or count them.
        m_env.alerts->alerts.clear();
    }

    // Each document keeps its own settings, made with the shared page setup; a print text view
    // keeps its own too, and making one changes nobody else's.
    void printSettingsStayWithTheirOwner()
    {
        QLRYprojectDocument first;
        QLRYprojectDocument second;
        QPrinter &a = QLRYdocumentPrintInfo::printerForDocument(&first);
        // Asked twice for the same document, the same printer object comes back. The other tests
        // count on this when they set the output file before printing.
        QCOMPARE(&QLRYdocumentPrintInfo::printerForDocument(&first), &a);
        QCOMPARE(marginsOf(a), QLRYprintPageSetup::sharedMargins);
        // Changed before the second document's printer is first asked for, so that a size leaking
        // from one to the other would show.
        a.setPageSize(QPageSize(QPageSize::A5));
        QPrinter &b = QLRYdocumentPrintInfo::printerForDocument(&second);
        QVERIFY(&b != &a);
        QVERIFY(b.pageLayout().pageSize().id() != QPageSize::A5);
        QCOMPARE(marginsOf(b), QLRYprintPageSetup::sharedMargins);

        // Without a document a printer is still returned. Its margins are read after the view has
        // been made, to show that the view's 72 points stayed with the view.
        QPrinter &application = QLRYdocumentPrintInfo::printerForDocument(nullptr);
        QLRYprintTextView view;
        QCOMPARE(marginsOf(*view.printInfo()), QMarginsF(72, 72, 72, 72));
        QCOMPARE(marginsOf(application), QLRYprintPageSetup::sharedMargins);
        QCOMPARE(marginsOf(b), QLRYprintPageSetup::sharedMargins);
        TextStorage text(numberedLines(2));
        QLRYchapterPrinting job(QStringLiteral("Job"), text);
        // A chapter job has no printer of its own and gets the document's, while the print text
        // view brings its own, even when a document is given.
        QCOMPARE(&QLRYprintOperation::printerFor(job, &second), &b);
        QCOMPARE(&QLRYprintOperation::printerFor(view, &second), view.printInfo());
    }

    void borderHeader_data()
    {
        QTest::addColumn<bool>("printName");
        QTest::addColumn<bool>("printTitle");
        QTest::addColumn<bool>("printPageNums");
        QTest::addColumn<QString>("header"); // of page 1; empty: none
        QTest::newRow("number only") << false << false << true << QStringLiteral("1");
        // The parts present are joined with slashes in the order author, title, number. A part
        // switched off takes its slash with it, so "title and number" gives "Harbour/1".
        QTest::newRow("all three") << true << true << true << QStringLiteral("Ann Writer/Harbour/1");
        QTest::newRow("author and title") << true << true << false << QStringLiteral("Ann Writer/Harbour");
        QTest::newRow("title and number") << false << true << true << QStringLiteral("Harbour/1");
        QTest::newRow("author and number") << true << false << true << QStringLiteral("Ann Writer/1");
        QTest::newRow("none") << false << false << false << QString();
    }
    void borderHeader()
    {
        QFETCH(bool, printName);
        QFETCH(bool, printTitle);
        QFETCH(bool, printPageNums);
        QFETCH(QString, header);
        TestEnvironment::setDefault(QStringLiteral("printName"), printName);
        TestEnvironment::setDefault(QStringLiteral("printTitle"), printTitle);
        TestEnvironment::setDefault(QStringLiteral("printPageNums"), printPageNums);
        TestEnvironment::setDefault(QStringLiteral("authorName"), QStringLiteral("Ann Writer"));

        QLRYprintTextView view;
        view.setTitle(QStringLiteral("Harbour"));
        view.setPlainText(QStringLiteral("First words of the text."));
        // A bold format is handed in on purpose; the checks after printing show that the view does
        // not keep that weight.
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        view.setBorderTextAttributes(bold);
        QCOMPARE(view.printJobTitle(), QStringLiteral("Harbour"));
        const QString pdf = m_env.path(QStringLiteral("border.pdf"));
        printToFile(*view.printInfo(), pdf);
        // render() prints straight to the given printer, so no dialog has to be answered here.
        QVERIFY(QLRYprintOperation::render(view, *view.printInfo()));
        const QStringList lines = PdfTest::lines(PdfTest::pages(pdf).value(0));
        if (header.isEmpty()) {
            QCOMPARE(lines, QStringList{"First words of the text."});
        } else {
            QCOMPARE(lines, (QStringList{header, "First words of the text."}));
            // Right-aligned: the header ends where the text area does.
            const QString first = PdfTest::pages(pdf).value(0).split(QLatin1Char('\n')).first();
            // In the extracted text the position on the page shows as leading spaces, so a header
            // that starts beyond column 20 stands well to the right.
            QVERIFY2(first.indexOf(header) > 20, qPrintable(first));
        }
        QCOMPARE(view.pageNumber(), 1);
        // After printing, the border format reads Helvetica, 10 points, normal weight, whatever
        // was set before.
        QCOMPARE(view.borderTextAttributes().font().family(), QStringLiteral("Helvetica"));
        QCOMPARE(view.borderTextAttributes().font().pointSizeF(), 10.0);
        QCOMPARE(view.borderTextAttributes().fontWeight(), int(QFont::Normal));
        // init() restores the page numbers only, so these two are switched off here for the tests
        // that follow.
        TestEnvironment::setDefault(QStringLiteral("printName"), false);
        TestEnvironment::setDefault(QStringLiteral("printTitle"), false);
    }

    void multiplePageGeometry_data()
    {
        QTest::addColumn<int>("pages");
        QTest::addColumn<qreal>("height");
        // A4 is 595 × 842 points, the pages 5 points apart.
        QTest::newRow("one page") << 1 << 842.0;
        // Gaps lie between pages only, so three pages have two of them: 3 × 842 + 2 × 5 = 2536
        // points.
        QTest::newRow("three pages") << 3 << 3 * 842.0 + 2 * 5.0;
    }
    void multiplePageGeometry()
    {
        QFETCH(int, pages);
        QFETCH(qreal, height);
        MultiplePageView view;
        // The margins are given as left, top, right, bottom. All four differ, so that a mix-up of
        // sides would show in the rectangles below.
        view.setPrintInfo(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(72, 60, 50, 90),
                                      QPageLayout::Point));
        QCOMPARE(view.numberOfPages(), 0);
        view.setNumberOfPages(pages);
        QCOMPARE(view.size(), QSize(595, int(height)));
        const qreal padding = MultiplePageView::defaultTextPadding();
        QVERIFY(padding > 0);
        // The margins leave 595 − 72 − 50 = 473 points across and 842 − 60 − 90 = 692 down. The
        // padding is added on both sides of the width, so that the text inside it still fills the
        // 473 points.
        QCOMPARE(view.documentSizeInPage(), QSizeF(595 - 122 + 2 * padding, 842 - 150));
        const int last = pages - 1;
        // Pages follow each other at 842 + 5 = 847 points, counted from 0. The third page
        // therefore starts at 1694, and its text area 60 points lower, at 1754.
        QCOMPARE(view.pageRectForPageNumber(last), QRectF(0, last * 847.0, 595, 842));
        QCOMPARE(view.documentRectForPageNumber(last),
                 QRectF(QPointF(72 - padding, last * 847.0 + 60), view.documentSizeInPage()));
        // Two ways of counting meet here: rectForPage() starts at 1, as printing does, while
        // documentRectForPageNumber() starts at 0.
        QCOMPARE(view.rectForPage(pages), view.documentRectForPageNumber(last));
        int first = 0;
        int end = 0;
        QVERIFY(view.knowsPageRange(&first, &end));
        QCOMPARE(first, 1);
        QCOMPARE(end, pages);
        QCOMPARE(view.lineColor(), QColor(Qt::lightGray));
        QCOMPARE(view.marginColor(), QColor(Qt::white));
    }

    // The header template: the page number, the count (written in capitals too) and the
    // current document's name, on page 2 of five; the page holding the focus is the current one.
    void multiplePageHeaderTemplate()
    {
        auto document = std::make_shared<QLRYprojectDocument>();
        // The name in the header comes from the file name without its extension; the path is only
        // set here, and no project file is written.
        document->setFilePath(m_env.path(QStringLiteral("Harbour Lights.quilloryproj")));
        DocumentController::shared().addDocument(document);
        // The template takes its title from the current document of the shared controller, so the
        // document must be registered and made current before the header is asked for.
        DocumentController::shared().setCurrentDocument(document);

        MultiplePageView view;
        view.setPrintInfo(QLRYprintPageSetup::sharedPageLayout(QPageSize(QPageSize::A4)));
        view.setNumberOfPages(5);
        view.setHeaderString(AttributedString(QStringLiteral("%t: page %p of %C"),
                                              Attributes{{TextAttribute::Font, Value(Font{QStringLiteral("DejaVuSans"), 11})}}));
        QCOMPARE(view.attributedStringForHeaderString(2).string(), QStringLiteral("Harbour Lights: page 2 of 5"));
        // Index 20 lies beyond the template's own 17 characters, so the font must have been
        // carried into the longer text with the values filled in.
        QVERIFY(view.attributedStringForHeaderString(2).attributesAtIndex(20).contains(TextAttribute::Font));
        QList<QLineEdit *> pages;
        for (int i = 0; i < 5; ++i) {
            // The fields are children of the view, which deletes them and prints them with its
            // pages.
            auto *page = new QLineEdit(QStringLiteral("Text of page %1").arg(i + 1), &view);
            // Taking 600 points off the bottom leaves a strip at the top of the text area, where
            // the picture is searched for later.
            page->setGeometry(view.documentRectForPageNumber(i).toRect().adjusted(0, 0, 0, -600));
            pages.append(page);
        }
        // With no focus in any field yet, the first page counts as current.
        QCOMPARE(view.currentPage(), 1);
        QVERIFY(focusInShownWindow(pages.at(3)));
        // The field at index 3 stands on the fourth page, and currentPage() counts from 1.
        QCOMPARE(view.currentPage(), 4);

        const QString pdf = m_env.path(QStringLiteral("pages.pdf"));
        printToFile(*view.printInfo(), pdf);
        view.printInfo()->setPrintRange(QPrinter::PageRange);
        // The range counts from 1 and includes both ends, so two pages come out. Their headers
        // keep the view's numbers, 2 and 3, rather than starting again at 1.
        view.printInfo()->setFromTo(2, 3);
        QVERIFY(QLRYprintOperation::render(view, *view.printInfo()));
        const QStringList printed = PdfTest::pages(pdf);
        QCOMPARE(printed.size(), 2);
        QCOMPARE(PdfTest::lines(printed.at(0)), QStringList{"Harbour Lights: page 2 of 5"});
        QCOMPARE(PdfTest::lines(printed.at(1)), QStringList{"Harbour Lights: page 3 of 5"});
        // The page's widget prints in its place (widgets print as pictures).
        const QImage page = PdfTest::pageImage(pdf, 1, 40);
        // The page is rendered at 40 dots per inch, so points are multiplied by 40/72: 72 points
        // become 40 pixels, 400 become 222 and 100 become 55.
        const QRect textArea(int(72 * 40 / 72.0), int(72 * 40 / 72.0), int(400 * 40 / 72.0), int(100 * 40 / 72.0));
        QVERIFY(PdfTest::pixelsNear(page.copy(textArea), Qt::black, 100) > 10);
        // The controller is shared and outlives this test, so the document is taken out again and
        // is not current for the tests that follow.
        DocumentController::shared().removeDocument(document.get());
    }

    // An item table: the column titles on every page, every row once, the standard header
    // (title and date) and footer (page number); with rows selected, the selection alone.
    void itemTable()
    {
        QStandardItemModel model(90, 2);
        model.setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Status")});
        for (int row = 0; row < 90; ++row) {
            model.setItem(row, 0, new QStandardItem(QStringLiteral("Scene %1").arg(row + 1)));
            // Even row indexes are "Done" and odd ones "Draft", so row 4, selected further down,
            // must print as "Scene 5" with "Done".
            model.setItem(row, 1, new QStandardItem(row % 2 ? QStringLiteral("Draft") : QStringLiteral("Done")));
        }
        QTableView table;
        table.setModel(&model);
        table.horizontalHeader()->resizeSection(0, 300);
        QLRYtablePrintable job(&table, QStringLiteral("Harbour"));
        QVERIFY(!job.hasSelection());

        QPrinter printer(QPrinter::HighResolution);
        const QString pdf = m_env.path(QStringLiteral("table.pdf"));
        printToFile(printer, pdf);
        // pageLayout() returns a copy. The shared setup is applied to that copy, and takes effect
        // only once it is set on the printer again.
        QPageLayout layout = printer.pageLayout();
        QLRYprintPageSetup::applySharedPageSetup(layout);
        printer.setPageLayout(layout);
        QVERIFY(QLRYprintOperation::render(job, printer));
        const QStringList pages = PdfTest::pages(pdf);
        QVERIFY(pages.size() >= 2);
        // The pages counted in advance must agree with those that were really printed.
        QCOMPARE(job.paginate(printer, false).size(), pages.size());
        QStringList scenes;
        const QString date = QLocale().toString(QDate::currentDate(), QLocale::ShortFormat);
        for (int i = 0; i < pages.size(); ++i) {
            const QStringList lines = PdfTest::lines(pages.at(i));
            QCOMPARE(lines.first(), QStringLiteral("Harbour\t") + date);
            QCOMPARE(lines.at(1), QStringLiteral("Name\tStatus"));
            QCOMPARE(lines.last(), QString::number(i + 1));
            // Three lines of each page are not rows: the header and the column titles at the top,
            // and the page number at the bottom. From a page of 30 lines this takes 27, starting
            // with the third, and keeps the first column of each.
            for (const QString &line : lines.mid(2, lines.size() - 3))
                scenes.append(line.section(QLatin1Char('\t'), 0, 0));
        }
        QStringList expected;
        for (int row = 0; row < 90; ++row)
            expected.append(QStringLiteral("Scene %1").arg(row + 1));
        // Comparing the whole list, in order, catches a row that is lost or repeated where one
        // page ends and the next begins.
        QCOMPARE(scenes, expected);

        // Row indexes start at 0, so this selects "Scene 5".
        table.selectRow(4);
        QVERIFY(job.hasSelection());
        printer.setPrintRange(QPrinter::Selection);
        // The second run writes to the same path, so the text read next is that of the selection
        // alone.
        QVERIFY(QLRYprintOperation::render(job, printer));
        QCOMPARE(PdfTest::lines(PdfTest::pages(pdf).value(0)).mid(1, 2), (QStringList{"Name\tStatus", "Scene 5\tDone"}));
    }

    // The preview shows the pages the printer would get.
    void previewShowsThePages()
    {
        QLRYprojectDocument document;
        TextStorage text(numberedLines(60));
        int shownPages = 0;
        QString title;
        answerNextDialog(Qt::Key_Escape, [&](QWidget *dialog) {
            QVERIFY(qobject_cast<QPrintPreviewDialog *>(dialog));
            title = dialog->windowTitle();
            if (auto *widget = dialog->findChild<QPrintPreviewWidget *>()) {
                // Brings the preview up to date before its pages are counted; otherwise the count
                // could be taken before they have been generated.
                widget->updatePreview();
                shownPages = widget->pageCount();
            }
        });
        // A preview that is closed without printing gives false, like a cancelled print dialog.
        QVERIFY(!QLRYchapterPrinting::printChapter(nullptr, &document, text, {}, QLRYprintMode::Preview));
        QCOMPARE(title, QStringLiteral("Print Preview"));
        // The layout is counted with the printer of the same document, so paper and margins match
        // those the preview used.
        QPrinter &printer = QLRYdocumentPrintInfo::printerForDocument(&document);
        QLRYchapterPrinting job(QStringLiteral("Count"), text);
        QLRYchapterPrintLayout layout(QStringLiteral("Count"));
        layout.addText(text);
        QCOMPARE(shownPages, layout.pageCount(printer));
        // Sixty lines of 24 points take 1440 points, more than one A4 page can hold. This keeps
        // two equal but wrong counts of 0 or 1 from passing.
        QVERIFY(shownPages >= 2);
    }

private:
    TestEnvironment m_env;
};

// Widgets and dialogs need a QApplication, which this macro sets up before running the tests.
QTEST_MAIN(TestPrinting)
#include "tst_printing.moc"
