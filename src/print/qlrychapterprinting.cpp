/*
 * Prints a chapter from two page layouts prepared when the job is made, one of the whole text and
 * one of the selected passage, which stays empty without a selection. printPages chooses between
 * them by the printer's range; printChapter builds the job and runs it through QLRYprintOperation.
 */
#include "print/qlrychapterprinting.h"

#include "document/qlryprojectdocument.h"

#include "platform/richtext/textstorage.h"

#include <QCoreApplication>
#include <QPrinter>

// The selection takes its header settings from m_whole, so m_whole must stay declared first in the
// class: members are initialised in that order.
QLRYchapterPrinting::QLRYchapterPrinting(QString jobTitle, const qlry::TextStorage &text, qlry::TextRange selection)
    : m_whole(jobTitle), m_selection(jobTitle, m_whole.headerSettings())
{
    m_whole.addText(text);
    if (selection.length > 0 && !selection.isNotFound())
        m_selection.addText(text, selection);
}

QString QLRYchapterPrinting::jobTitleForDocument(const QLRYprojectDocument *document)
{
    return document ? document->displayName() : QCoreApplication::translate("Quillory", "Untitled");
}

void QLRYchapterPrinting::printPages(QPrinter &printer, QPainter &painter)
{
    if (printer.printRange() == QPrinter::Selection && hasSelection()) {
        m_selection.print(printer, painter);
        return;
    }
    // Outside a page range zeros are passed on, since the printer's page numbers count only when
    // that range was chosen.
    const bool range = printer.printRange() == QPrinter::PageRange;
    m_whole.print(printer, painter, range ? printer.fromPage() : 0, range ? printer.toPage() : 0);
}

bool QLRYchapterPrinting::printChapter(QWidget *window, QLRYprojectDocument *document, const qlry::TextStorage &text,
                                       qlry::TextRange selection, QLRYprintMode mode)
{
    QLRYchapterPrinting job(jobTitleForDocument(document), text, selection);
    return QLRYprintOperation::run(job, document, window, mode, QLRYprintOperation::Modality::Application);
}
