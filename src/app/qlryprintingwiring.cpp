/*
 * Installs the function that prints whatever list is active in a project window. It picks the kind
 * of job from the type of the active view controller, then hands job, document and window to the
 * print operation. False comes back when there is nothing to print.
 */
#include "qlryprintingwiring.h"

#include "print/qlrychapterprinting.h"
#include "print/qlryprintoperation.h"
#include "print/qlrytableprintable.h"
#include "projectwindow/qlrychapterviewcontroller.h"
#include "projectwindow/qlrygenericviewcontroller.h"
#include "projectwindow/qlryprojectwc.h"

#include "controls/qlrykeynavtableview.h"

#include "model/items/qlrychapter.h"
#include "model/text/zwwordcountingtextstorage.h"

#include <QTextCursor>
#include <QTextEdit>

namespace {

bool printActiveList(QLRYprojectWC &window, bool showPrintPanel, bool preview)
{
    QLRYgenericViewController *controller = window.activeViewController();
    if (!controller)
        return false;
    const QString title = QLRYchapterPrinting::jobTitleForDocument(window.doc());
    const QLRYprintMode mode = preview ? QLRYprintMode::Preview : QLRYprintMode::Print;
    const auto modality = QLRYprintOperation::Modality::Window;
    if (auto *chapters = qobject_cast<QLRYchapterViewController *>(controller)) {
        const std::shared_ptr<QLRYchapter> chapter = chapters->lastSelectedChapter();
        // A chapter view with no selected chapter, or one without text, starts no job.
        if (!chapter || !chapter->text())
            return false;
        // The preview shows the chapter's storage position for position.
        const QTextCursor cursor = chapters->textView()->textCursor();
        // The cursor's start and end become a start and a length: a selection from 10 to 25 gives
        // 10 and 15. Without a selection the length is 0.
        const qlry::TextRange selection{cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart()};
        QLRYchapterPrinting job(title, *chapter->text(), selection);
        return QLRYprintOperation::run(job, window.doc(), window.window(), mode, modality, showPrintPanel);
    }
    QLRYtablePrintable job(controller->mainTable(), title);
    return QLRYprintOperation::run(job, window.doc(), window.window(), mode, modality, showPrintPanel);
}

} // namespace

void QLRYinstallPrinting()
{
    QLRYprojectWC::setPrintHandler(&printActiveList);
}
