/*
 * Removes a controller from its document while holding an extra reference to it, which a
 * zero-delay timer drops once control is back in the event loop.
 */
#include "document/closingwindowcontroller.h"

#include "document/document.h"

#include <QTimer>

#include <memory>

namespace qlry {

void removeClosingWindowController(Document &document, DocumentWindowController *controller)
{
    std::shared_ptr<DocumentWindowController> kept;
    for (const auto &held : document.windowControllers())
        if (held.get() == controller)
            kept = held;
    document.removeWindowController(controller);
    if (kept)
        QTimer::singleShot(0, &document, [kept] {});
}

} // namespace qlry
