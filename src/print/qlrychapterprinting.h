#pragma once

#include "print/qlryprintable.h"
#include "print/qlryprintoperation.h"

#include "model/print/qlrychapterprintlayout.h"

#include "platform/richtext/textrange.h"

class QLRYprojectDocument;
class QWidget;

namespace qlry {
class TextStorage;
}

// A chapter's text as a print job: the text as it is when the job is made, laid out in pages
// with the chapter header (QLRYchapterPrintLayout); with a selection, the dialog offers to
// print the selected passage alone.
class QLRYchapterPrinting : public QLRYprintable
{
public:
    QLRYchapterPrinting(QString jobTitle, const qlry::TextStorage &text, qlry::TextRange selection = {});

    // The chapter editor's Print and Print Preview: prints the text (a chapter's storage)
    // through the print dialog, application-modal over the window, on the document's print
    // settings (the shared page setup the first time). The job is titled with the document's
    // name, as the header shows it. A selection (a range of the text with a length) can be
    // printed alone from the dialog. Answers whether pages were printed.
    static bool printChapter(QWidget *window, QLRYprojectDocument *document, const qlry::TextStorage &text,
                             qlry::TextRange selection = {}, QLRYprintMode mode = QLRYprintMode::Print);

    // The job's title for a document: its name, "Untitled" without one.
    static QString jobTitleForDocument(const QLRYprojectDocument *document);

    QString printJobTitle() const override { return m_whole.jobTitle(); }
    bool hasSelection() const override { return m_selection.textCount() > 0; }
    void printPages(QPrinter &printer, QPainter &painter) override;

private:
    QLRYchapterPrintLayout m_whole;
    QLRYchapterPrintLayout m_selection;
};
