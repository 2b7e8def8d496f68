#pragma once

#include <QString>

#include <functional>

class QLRYprintable;
class QObject;
class QPrinter;
class QWidget;

enum class QLRYprintMode {
    Print,   // the print dialog, then the printer (or file) chosen there
    Preview, // Qt's preview of the same pages, which can print them
};

// Runs print jobs for the windows. A job prints on the settings the printed view brings, or
// else on its document's (QLRYdocumentPrintInfo): each keeps its own, so no job changes the
// settings of another.
class QLRYprintOperation
{
public:
    enum class Modality {
        Window,      // a sheet: only the window waits for the dialog
        Application, // every window waits
    };

    // The printer of a job: the printable's own, else the document's.
    static QPrinter &printerFor(QLRYprintable &printable, QObject *document);

    // Prints through the print dialog (when showPanels) onto the printer. Answers whether
    // pages were printed; a cancelled dialog prints nothing, a printer that cannot be drawn on
    // is told about in an alert ("Print failed").
    static bool print(QLRYprintable &printable, QPrinter &printer, QWidget *window, bool showPanels,
                      Modality modality);
    // The preview dialog (Qt's) showing the pages the printer would get; printing from it
    // prints them. Answers whether it printed.
    static bool preview(QLRYprintable &printable, QPrinter &printer, QWidget *window, Modality modality);
    // Either, by mode; the printer is printerFor(printable, document).
    static bool run(QLRYprintable &printable, QObject *document, QWidget *window, QLRYprintMode mode,
                    Modality modality, bool showPanels = true);

    // Draws the pages onto a printer that is ready (chosen in a dialog or set up by hand):
    // the whole paper as the painting area, then the printable's pages. Answers false when
    // no painter could begin on it.
    static bool render(QLRYprintable &printable, QPrinter &printer);

    // Called with each dialog just before it shows (tests answer it with keys); reset with {}.
    using DialogObserver = std::function<void(QWidget *dialog)>;
    static void setDialogObserverForTesting(DialogObserver observer);
};
