#pragma once

#include <QObject>
#include <QPrinter>

// The print settings of one document, as the print dialog leaves them: made on first use with
// the shared page setup (QLRYprintPageSetup) and kept with the document, so that the printer,
// paper and margins chosen for one job hold for its next ones. Nothing else shares them.
class QLRYdocumentPrintInfo : public QObject
{
    Q_OBJECT
public:
    // The settings of the document (kept as its child); without a document, those of the
    // application, which only such jobs use.
    static QPrinter &printerForDocument(QObject *document);

    QPrinter &printer() { return m_printer; }

private:
    explicit QLRYdocumentPrintInfo(QObject *document);
    QPrinter m_printer{QPrinter::HighResolution};
};
