#include "projectwindowfactory.h"

#include "projectwindow/qlryprojectwc.h"

QLRYprojectWindowFactory QLRYmakeProjectWindowFactory()
{
    return [](QLRYprojectDocument &document) -> std::shared_ptr<qlry::DocumentWindowController> {
        return std::make_shared<QLRYprojectWC>(document);
    };
}
