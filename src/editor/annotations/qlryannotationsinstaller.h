#pragma once

class QLRYannotationController;
class QLRYeditChapterWC;

// Gives chapter editors their annotations: the controller over every pane, the notes drawer,
// the toolbar items "annotateItem", "removeAnnotationItem", "toggleDrawerItem",
// "hideAnnotationsItem" and "bookmarksItem", and the Chapter menu's items with their shortcuts.
namespace QLRYannotationsInstaller {

// Every editor made from now on gets them.
void install();
void uninstall();
// Gives one editor its annotations (install does it for each new editor).
QLRYannotationController *installInEditor(QLRYeditChapterWC &editor);
// The annotations of an editor; nothing when it has none.
QLRYannotationController *controllerForEditor(const QLRYeditChapterWC &editor);

} // namespace QLRYannotationsInstaller
