/*
 * Connects the chapter view controller with the text utilities by handing it two callbacks.
 * Nothing is attached or shown here; that happens when the controller calls them.
 */
#include "qlrytextutilitieswiring.h"

#include "controls/qlrytypingrules.h"
#include "editor/textutilities/qlrytextutilitiescontroller.h"
#include "editor/textutilities/qlrywordfrequencycontroller.h"
#include "projectwindow/qlrychapterviewcontroller.h"

void QLRYinstallTextUtilities()
{
    // The callback captures nothing, so it stays valid after this function returns. Both helpers
    // get the same view, mirror and undo manager.
    QLRYchapterViewController::setTextToolsInstaller(
            [](QTextEdit *view, qlry::TextStorageMirror *mirror, qlry::UndoManager *undoManager) {
                QLRYtextUtilitiesController::attach(view, mirror, undoManager);
                // Typing in the preview is undone and quotes are typed as in an editor.
                QLRYtypingRules::attach(view, mirror, undoManager);
            });
    QLRYchapterViewController::setWordFrequencyHandler(
            [](QWidget *owner, const QStringList &texts, const QString &subject,
               std::function<void(const QString &)> find) {
                QLRYwordFrequencyController::showForWindow(owner, texts, subject, std::move(find));
            });
}
