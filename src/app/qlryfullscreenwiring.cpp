#include "qlryfullscreenwiring.h"

#include "editor/textutilities/qlrytextutilitiescontroller.h"
#include "fullscreen/qlryfullscreencontroller.h"
#include "fullscreen/qlryfullscreenwindowcontroller.h"
#include "projectwindow/qlrychapterviewcontroller.h"

void QLRYinstallFullScreen()
{
    QLRYfullScreenWindowController::setTextToolsInstaller(
            [](QTextEdit *view, qlry::TextStorageMirror *mirror, qlry::UndoManager *undoManager) {
                QLRYtextUtilitiesController::attach(view, mirror, undoManager);
            });
    QLRYchapterViewController::setFullScreenHooks(
            {[](QLRYprojectDocument *document, const std::shared_ptr<QLRYchapter> &chapter, qlry::TextRange selection,
                std::function<void(qlry::TextRange)> onLeave) {
                 QLRYfullScreenController::openForChapter(document, chapter, selection, std::move(onLeave));
             },
             [] { return QLRYfullScreenController::isActive(); }});
}
