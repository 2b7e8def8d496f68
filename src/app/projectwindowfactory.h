#pragma once

#include "document/qlryprojectdocument.h"

#include "projectwindow/qlrygenericviewcontroller.h"

// The window a project document shows, made when the document makes its window controllers
// (QLRYprojectDocument::makeWindowControllers): the project window, QLRYprojectWC.
//
// The controller the factory answers must
//  - be a qlry::DocumentWindowController (the document holds it) and a qlry::CommandTarget,
//    registered for its window with qlry::CommandTarget::setTargetForWidget, so that menu
//    commands reach it while its window is active;
//  - give its QMainWindow the application's menus with qlry::ApplicationMenuBar::install;
//  - on a close request of its window, ask QLRYdocumentPanels::confirmClose and then close
//    the document through qlry::DocumentController::shared().closeDocument (which calls its
//    closeWindow; closeWindow must not ask again).
using QLRYprojectWindowFactory = QLRYprojectDocument::WindowControllerFactory;

// The factory the application installs at start-up.
QLRYprojectWindowFactory QLRYmakeProjectWindowFactory();

// The item editor the lists open ("Open in new window", a double-click): a QLRYeditItemWC for
// any item but a chapter; nothing for a chapter.
QLRYgenericViewController::ItemEditorFactory QLRYmakeItemEditorFactory();

// The chapter editor the lists open: a QLRYeditChapterWC for a chapter; nothing for anything else.
QLRYgenericViewController::ItemEditorFactory QLRYmakeChapterEditorFactory();
