#pragma once

#include <QString>

// The annotation and link commands of a chapter editor, by the names targets test in
// validateCommand and performCommand.
namespace QLRYannotationCommands {

// Annotates the current pane's selection.
inline const QString LinkSelection = QStringLiteral("linkSelection");
// Removes the annotation (or link) at the current pane's selection.
inline const QString RemoveAnnotation = QStringLiteral("removeAnnotation");
// Shows or hides the annotation marks; titled "Hide Annotation Marks" or "Show Annotation Marks".
inline const QString ToggleAnnotations = QStringLiteral("toggleAnnotations");
// The toolbar's item for the same: labelled "Hide Notes" or "Show Notes".
inline const QString ToggleAnnotationsItem = QStringLiteral("toggleAnnotationsItem");
// Opens or closes the notes drawer; titled "Hide Notes Drawer" or "Show Notes Drawer".
inline const QString ToggleDrawer = QStringLiteral("toggleDrawer");
// Shows the link panel for the current pane.
inline const QString OrderFrontLinkPanel = QStringLiteral("orderFrontLinkPanel");

} // namespace QLRYannotationCommands

// Posted when a change of a chapter's text touched annotated text; every editor of that chapter
// then builds its annotation list anew. The object is the chapter or its text storage.
inline const QString QLRYannotationWasDeletedNotification = QStringLiteral("QLRYannotationWasDeletedNotification");
