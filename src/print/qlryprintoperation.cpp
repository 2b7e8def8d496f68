/*
 * Takes a print job from the choice of its printer to the drawn pages. run() gets the printer from
 * printerFor() and hands it to print() or preview(); both draw through render(), so the preview
 * and the paper show the same pages. The dialogs work on the job's own printer object, so what is
 * chosen there is still set for the next job that uses it.
 */
#include "print/qlryprintoperation.h"

#include "print/qlrydocumentprintinfo.h"
#include "print/qlryprintable.h"

#include "model/print/qlryprintpagesetup.h"

#include "platform/alertpresenter.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTimer>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("Quillory", text);
}

QLRYprintOperation::DialogObserver &dialogObserver()
{
    // Built on the first call, so the observer does not depend on the order in which static
    // objects of different files are made.
    static QLRYprintOperation::DialogObserver observer;
    return observer;
}

void prepareDialog(QDialog &dialog, QWidget *window, QLRYprintOperation::Modality modality)
{
    // A sheet needs a window to block; without one the dialog blocks the whole application,
    // whatever modality was asked for.
    dialog.setWindowModality(modality == QLRYprintOperation::Modality::Window && window ? Qt::WindowModal
                                                                                         : Qt::ApplicationModal);
    if (dialogObserver()) {
        QDialog *shown = &dialog;
        // The timer fires once exec() runs its event loop, so this must be set up before exec().
        // With the dialog as context the call is dropped if the dialog is gone, and the observer
        // is tested again because it may have been reset meanwhile.
        QTimer::singleShot(0, &dialog, [shown] {
            if (dialogObserver())
                dialogObserver()(shown);
        });
    }
}

} // namespace

void QLRYprintOperation::setDialogObserverForTesting(DialogObserver observer)
{
    dialogObserver() = std::move(observer);
}

QPrinter &QLRYprintOperation::printerFor(QLRYprintable &printable, QObject *document)
{
    if (QPrinter *own = printable.printInfo())
        return *own;
    return QLRYdocumentPrintInfo::printerForDocument(document);
}

bool QLRYprintOperation::render(QLRYprintable &printable, QPrinter &printer)
{
    printer.setDocName(printable.printJobTitle());
    // Before the painter begins, or its first page keeps the margins as its origin.
    QLRYpageGeometry::prepare(printer);
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    printable.printPages(printer, painter);
    // end() finishes the job, and its failure counts as a failed print. printPages() reports
    // nothing, so the answer rests on begin() and end() alone.
    return painter.end();
}

bool QLRYprintOperation::print(QLRYprintable &printable, QPrinter &printer, QWidget *window, bool showPanels,
                               Modality modality)
{
    // Without panels the range is not reset: the job prints with the range the printer already
    // has.
    if (showPanels) {
        QPrintDialog dialog(&printer, window);
        dialog.setWindowTitle(tr("Print"));
        QAbstractPrintDialog::PrintDialogOptions options = QAbstractPrintDialog::PrintToFile
                | QAbstractPrintDialog::PrintPageRange | QAbstractPrintDialog::PrintCollateCopies
                | QAbstractPrintDialog::PrintShowPageSize;
        if (printable.hasSelection())
            options |= QAbstractPrintDialog::PrintSelection;
        dialog.setOptions(options);
        // A selection printed last time is not this job's.
        printer.setPrintRange(QPrinter::AllPages);
        prepareDialog(dialog, window, modality);
        if (dialog.exec() != QDialog::Accepted)
            return false;
    }
    if (!render(printable, printer)) {
        // An output file name means the job went to a file, so the alert names that file instead
        // of the printer.
        qlry::presentAlert(tr("Print failed"), tr("The pages could not be printed."), tr("OK"),
                           printer.outputFileName().isEmpty()
                                   ? tr("The printer “%1” is not available.").arg(printer.printerName())
                                   : tr("The file “%1” could not be written.").arg(printer.outputFileName()));
        return false;
    }
    return true;
}

bool QLRYprintOperation::preview(QLRYprintable &printable, QPrinter &printer, QWidget *window, Modality modality)
{
    printer.setPrintRange(QPrinter::AllPages);
    QPrintPreviewDialog dialog(&printer, window);
    dialog.setWindowTitle(tr("Print Preview"));
    // The preview asks for its pages again when its settings change, so render() can run several
    // times for one dialog, and printPages() must be repeatable.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [&printable](QPrinter *target) { render(printable, *target); });
    prepareDialog(dialog, window, modality);
    if (window && window->isVisible())
        dialog.resize(std::max(640, window->width()), std::max(720, window->height()));
    // The dialog is accepted once its Print button has printed.
    return dialog.exec() == QDialog::Accepted;
}

bool QLRYprintOperation::run(QLRYprintable &printable, QObject *document, QWidget *window, QLRYprintMode mode,
                             Modality modality, bool showPanels)
{
    QPrinter &printer = printerFor(printable, document);
    // showPanels matters for printing only; the preview dialog is shown in either case.
    if (mode == QLRYprintMode::Preview)
        return preview(printable, printer, window, modality);
    return print(printable, printer, window, showPanels, modality);
}
