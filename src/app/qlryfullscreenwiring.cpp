/*
 * Connects the chapter list and the chapter editor to full screen by handing them functions, one
 * that opens a chapter there and one that tells whether full screen is active. The full-screen
 * window controller is likewise given the function that attaches the text tools to its view. What
 * happens on leaving is a callback: the chapter list passes its own, while the editor's is built
 * here.
 */
#include "qlryfullscreenwiring.h"

#include "editor/qlrychaptertextview.h"
#include "editor/qlryeditchapterwc.h"
#include "editor/textutilities/qlrytextutilitiescontroller.h"
#include "fullscreen/qlryfullscreencontroller.h"
#include "fullscreen/qlryfullscreenwindowcontroller.h"
#include "document/qlryprojectdocument.h"
#include "projectwindow/qlrychapterviewcontroller.h"

#include <QPointer>

void QLRYinstallFullScreen()
{
    QLRYfullScreenWindowController::setTextToolsInstaller(
            [](QTextEdit *view, qlry::TextStorageMirror *mirror, qlry::UndoManager *undoManager) {
                // The tools get the view together with its storage mirror and undo manager.
                QLRYtextUtilitiesController::attach(view, mirror, undoManager);
            });
    QLRYchapterViewController::setFullScreenHooks(
            {[](QLRYprojectDocument *document, const std::shared_ptr<QLRYchapter> &chapter, qlry::TextRange selection,
                std::function<void(qlry::TextRange)> onLeave) {
                 QLRYfullScreenController::openForChapter(document, chapter, selection, std::move(onLeave));
             },
             [] { return QLRYfullScreenController::isActive(); }});
    // An editor hands its current pane's selection over; leaving puts the selection back in
    // whichever pane is current then, if the editor is still open.
    QLRYeditChapterWC::setFullScreenHooks(
            {[](QLRYeditChapterWC &editor, qlry::TextRange selection) {
                 // An editor whose document is missing or not a project does not enter full
                 // screen.
                 auto *document = dynamic_cast<QLRYprojectDocument *>(editor.document());
                 if (!document)
                     return;
                 // The callback can run after the editor has been destroyed. The QPointer is null
                 // by then, where the captured reference would dangle.
                 QPointer<QLRYeditChapterWC> guarded(&editor);
                 QLRYfullScreenController::openForChapter(document, editor.representedChapter(), selection,
                                                          [guarded](qlry::TextRange range) {
                                                              if (!guarded)
                                                                  return;
                                                              // The selection is restored before the window is
                                                              // raised and the pane gets the focus.
                                                              guarded->selectRange(range);
                                                              guarded->window()->raise();
                                                              guarded->window()->activateWindow();
                                                              if (auto *view = guarded->currentTextView())
                                                                  view->setFocus();
                                                          });
             },
             [] { return QLRYfullScreenController::isActive(); }});
}
