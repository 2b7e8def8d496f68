#include "qlrymanuscriptexportwiring.h"

#include "print/qlrymanuscriptexportwc.h"
#include "projectwindow/qlrychapterviewcontroller.h"
#include "projectwindow/qlryprojectwc.h"

#include "document/qlryprojectdocument.h"

#include <QMainWindow>

void QLRYinstallManuscriptExport()
{
    QLRYprojectWC::setManuscriptExportHandler([](QLRYprojectWC &window) {
        QLRYprojectDocument *document = window.doc();
        if (!document)
            return;
        // What any window still holds goes into the book.
        document->commitEditing();
        // "Selected chapters" are those of a chapter list in front.
        QList<std::shared_ptr<QLRYchapter>> selected;
        if (auto *chapters = qobject_cast<QLRYchapterViewController *>(window.activeViewController()))
            selected = chapters->selectedChapters();
        QLRYmanuscriptExportWC sheet(window.window(), *document, selected);
        sheet.run();
    });
}
