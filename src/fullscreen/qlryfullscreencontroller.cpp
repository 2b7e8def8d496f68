/*
 * Holds the open full-screen editor in one static shared pointer, which both owns it and marks
 * full screen as taken. Opening builds the window controller, stores it, gives it its handlers,
 * adds it to the document and shows it. When the stay ends, the ended handler empties the pointer
 * and takes the controller off the document again.
 */
#include "qlryfullscreencontroller.h"

#include "qlryfullscreenwindowcontroller.h"

#include "document/qlryprojectdocument.h"

#include "model/items/qlrychapter.h"

#include <QCoreApplication>
#include <QTimer>

namespace {

std::shared_ptr<QLRYfullScreenWindowController> &activeController()
{
    static std::shared_ptr<QLRYfullScreenWindowController> controller;
    return controller;
}

} // namespace

bool QLRYfullScreenController::isActive()
{
    return activeController() != nullptr;
}

QLRYfullScreenWindowController *QLRYfullScreenController::active()
{
    return activeController().get();
}

bool QLRYfullScreenController::openForChapter(QLRYprojectDocument *document, const std::shared_ptr<QLRYchapter> &chapter,
                                              qlry::TextRange initialSelection, LeaveHandler onLeave)
{
    if (isActive() || !chapter || !chapter->text())
        return false;
    auto controller = std::make_shared<QLRYfullScreenWindowController>(document, chapter, initialSelection);
    // Stored before the window shows, so isActive() is already true for whoever hears that full
    // screen started.
    activeController() = controller;
    controller->setLeaveHandler(std::move(onLeave));
    QLRYfullScreenWindowController *raw = controller.get();
    // The handler takes a plain pointer: a shared one would make the controller own itself through
    // its own handler.
    controller->setEndedHandler([raw] {
        // This copy keeps the controller alive past the reset below, since its own code is still
        // running.
        std::shared_ptr<QLRYfullScreenWindowController> kept = activeController();
        if (kept.get() != raw)
            return;
        activeController().reset();
        if (qlry::Document *doc = raw->document())
            doc->removeWindowController(raw);
        // Released once the event that ended the stay (an Escape key in its view) is over.
        QTimer::singleShot(0, QCoreApplication::instance(), [kept] {});
    });
    // One of the document's windows while it shows: saving, closing and quitting commit it.
    if (document)
        document->addWindowController(controller);
    controller->showWindow();
    return true;
}
