// File › Print… and Print Preview… in a project window, as a writer uses them: the chapter
// list prints the shown chapter's text (a selection in its preview alone, when the dialog asks),
// every other list its item table; Ctrl+P prints, the menus say when there is nothing to print.
// The print dialog prints into a PDF file, read back with poppler.

#include "apptestsupport.h"

#include "../model/print/pdftestsupport.h"
#include "../print/printdialogtestsupport.h"

#include "mainwindowcontroller.h"
#include "print/qlrydocumentprintinfo.h"
#include "print/qlryprintoperation.h"
#include "projectwindow/qlrychapterviewcontroller.h"
#include "projectwindow/qlryfilteringarraycontroller.h"
#include "projectwindow/qlryprojectwc.h"

#include "controls/commandnames.h"
#include "controls/commandrouter.h"
#include "controls/qlrykeynavtableview.h"

#include "model/items/qlrychapter.h"
#include "model/items/qlryscene.h"
#include "model/text/zwwordcountingtextstorage.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QPrintDialog>
#include <QPushButton>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QRadioButton>
#include <QTextEdit>

using qlry::Value;

namespace {

// Prints one small saved project from its own window and reads the resulting PDF back as text.
// writeBook makes the file, and the single test opens it through the application delegate and then
// works through the lists in order. Its steps share one printer and one PDF path, so the file is
// removed before a later step and whatever is found there comes from that step alone. The text has
// two paragraphs so that the second can be selected and printed without the first.
const QString chapterText = QStringLiteral("The harbour was quiet before morning.\nShe counted the boats.");

// Returns an empty path when saving fails, which the caller checks before it starts the
// application. The document is closed either way, so the test works on what was read from the file
// and not on this instance.
QString writeBook(const AppTestEnvironment &env)
{
    auto document = std::make_shared<QLRYprojectDocument>();
    auto chapter = std::make_shared<QLRYchapter>();
    chapter->setValueForKey(QStringLiteral("Arrival"), QStringLiteral("name"));
    chapter->setText(ZWWordCountingTextStorage::make(qlry::AttributedString(chapterText)));
    document->containerWithDisplayName(QStringLiteral("Chapters"))->insertObjectInObjectsAtIndex(Value(chapter), 0);
    auto scenes = document->containerWithDisplayName(QStringLiteral("Scenes"));
    for (const char *name : {"Dockside", "Lighthouse"}) {
        auto scene = std::make_shared<QLRYscene>();
        scene->setValueForKey(QString::fromLatin1(name), QStringLiteral("name"));
        // Inserting at the current count appends, so Dockside stays ahead of Lighthouse, the order
        // in which the printed table is checked.
        scenes->insertObjectInObjectsAtIndex(Value(scene), scenes->countOfObjects());
    }
    const QString path = env.path(QStringLiteral("Harbour.quilloryproj"));
    const bool saved = document->saveTo(path, QLRYprojectDocument::projectType);
    document->close();
    return saved ? path : QString();
}


} // namespace

class TestPrintCommands : public QObject
{
    Q_OBJECT

private slots:
    void printingFromTheProjectWindow()
    {
        AppTestEnvironment env;
        env.setDefault(QStringLiteral("tutorialHasRun"), true);
        env.setDefault(QStringLiteral("lastDocAtStartup"), false);
        env.setDefault(QStringLiteral("printTitle"), true);
        const QString path = writeBook(env);
        QVERIFY(!path.isEmpty());

        QLRYappDelegate delegate;
        delegate.applicationDidFinishLaunching({path});
        auto document = std::dynamic_pointer_cast<QLRYprojectDocument>(delegate.documentController()->documentForFile(path));
        QVERIFY(document);
        auto *wc = dynamic_cast<QLRYprojectWC *>(document->wc().get());
        QVERIFY(wc);
        QAction *print = delegate.mainWindowController()->actionForCommand(qlry::Commands::PrintDocument);
        QAction *preview = delegate.mainWindowController()->actionForCommand(qlry::Commands::PrintPreview);
        QVERIFY(print && preview);
        QCOMPARE(print->shortcut(), QKeySequence(QKeySequence::Print));

        // Held by reference: the format, page size and file name set below must reach the
        // document's own printer, because the print dialogs opened later work with it. A copy
        // would leave them with their former settings.
        QPrinter &printer = QLRYdocumentPrintInfo::printerForDocument(document.get());
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setPageSize(QPageSize(QPageSize::A4));
        const QString pdf = env.path(QStringLiteral("printed.pdf"));
        printer.setOutputFileName(pdf);

        // The chapter list with no chapter shown has nothing to print.
        wc->switchToView(QStringLiteral("Chapters"));
        auto *chapters = qobject_cast<QLRYchapterViewController *>(wc->activeViewController());
        QVERIFY(chapters);
        // An empty selection leaves no chapter shown, so Print has to be off even though the list
        // itself has the focus.
        chapters->arrayController()->setSelectionIndexes({});
        QVERIFY(focusInShownWindow(chapters->mainTable()));
        // The enabled state is brought up to date by hand, since no menu is opened here that would
        // ask for it.
        qlry::CommandRouter::instance().validateAction(print);
        QVERIFY(!print->isEnabled());

        // Ctrl+P with the chapter shown: the dialog on the window, Return prints its text.
        chapters->arrayController()->setSelectionIndexes({0});
        QVERIFY(focusInShownWindow(chapters->textView()));
        qlry::CommandRouter::instance().validateAction(print);
        QVERIFY(print->isEnabled());
        QWidget *parent = nullptr;
        Qt::WindowModality modality = Qt::NonModal;
        // The answer is arranged before the key press, because the dialog comes up and is answered
        // while the press is being handled. Parent and modality are copied out for the same
        // reason: the dialog is not there to be asked afterwards.
        answerNextDialog(Qt::Key_Return, [&](QWidget *dialog) {
            QVERIFY(qobject_cast<QPrintDialog *>(dialog));
            parent = dialog->parentWidget();
            modality = dialog->windowModality();
        });
        pressOnFocus(Qt::Key_P, Qt::ControlModifier);
        // The starting values, no parent and not modal, match neither check, so a dialog that
        // never appeared fails here.
        QCOMPARE(parent, wc->window());
        QCOMPARE(modality, Qt::WindowModal);
        QStringList pages = PdfTest::pages(pdf);
        QCOMPARE(pages.size(), 1);
        // The first line of the page is its header: the project's name, a tab and the page number.
        // The remaining lines are joined and compared word by word, so it does not matter where
        // the page breaks a line.
        QCOMPARE(PdfTest::lines(pages.first()).first(), QStringLiteral("Harbour\t1"));
        QCOMPARE(PdfTest::words(PdfTest::lines(pages.first()).mid(1).join(' ')), PdfTest::words(chapterText));

        // A selection in the preview, printed alone.
        QTextCursor cursor = chapters->textView()->textCursor();
        // The cursor goes to the "S" of "She" and then, keeping its anchor, to the end of that
        // block, which selects exactly "She counted the boats."
        cursor.setPosition(chapterText.indexOf(QLatin1String("She")));
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        chapters->textView()->setTextCursor(cursor);
        QVERIFY(focusInShownWindow(chapters->textView()));
        // (The dialog would ask before replacing the file.)
        QVERIFY(QFile::remove(pdf));
        answerNextDialog(Qt::Key_Return, [](QWidget *dialog) {
            auto *selection = dialog->findChild<QRadioButton *>(QStringLiteral("printSelection"));
            // The dialog has to offer the choice, so the button is checked for being enabled
            // before it is clicked; the Return that follows prints with it.
            QVERIFY(selection && selection->isEnabled());
            selection->click();
        });
        pressOnFocus(Qt::Key_P, Qt::ControlModifier);
        pages = PdfTest::pages(pdf);
        // value(0) gives an empty string when no page was printed, so the comparison fails instead
        // of reading past the end of the list.
        QCOMPARE(PdfTest::lines(pages.value(0)), (QStringList{"Harbour\t1", "She counted the boats."}));

        // Another list prints its item table.
        wc->switchToView(QStringLiteral("Scenes"));
        QVERIFY(focusInShownWindow(wc->activeViewController()->mainTable()));
        QVERIFY(QFile::remove(pdf));
        answerNextDialog(Qt::Key_Return);
        // Triggers the action itself, the way a menu entry does, where the chapter was printed
        // with the shortcut.
        print->trigger();
        const QStringList lines = PdfTest::lines(PdfTest::pages(pdf).value(0));
        // Guards the reads at indexes 2 and 3 below. The two scenes come third and fourth, after
        // the header and one line that is not checked; on failure the message shows all lines,
        // separated by bars.
        QVERIFY2(lines.size() >= 4, qPrintable(lines.join('|')));
        QVERIFY(lines.first().startsWith(QLatin1String("Harbour\t")));
        QVERIFY(lines.at(2).startsWith(QLatin1String("Dockside")));
        QVERIFY(lines.at(3).startsWith(QLatin1String("Lighthouse")));
        QCOMPARE(lines.last(), QStringLiteral("1"));

        // The preview shows the pages; Escape closes it, printing nothing.
        QVERIFY(QFile::remove(pdf));
        // Stays 0 if no preview appears or it has no page widget, so the comparison with 1 catches
        // both.
        int shown = 0;
        answerNextDialog(Qt::Key_Escape, [&shown](QWidget *dialog) {
            QVERIFY(qobject_cast<QPrintPreviewDialog *>(dialog));
            if (auto *widget = dialog->findChild<QPrintPreviewWidget *>())
                shown = widget->pageCount();
        });
        preview->trigger();
        QCOMPARE(shown, 1);
        // The file was removed before the preview opened, so finding it now would mean that the
        // preview had printed.
        QVERIFY(!QFile::exists(pdf));
        QVERIFY(env.alerts->alerts.isEmpty());
    }
};

QTEST_MAIN(TestPrintCommands)
#include "tst_printcommands.moc"
