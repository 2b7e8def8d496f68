#include "projectwindowfactory.h"

#include "qlryplaceholderprojectwc.h"

QLRYprojectWindowFactory QLRYmakeProjectWindowFactory()
{
    return [](QLRYprojectDocument &document) -> std::shared_ptr<qlry::DocumentWindowController> {
        return std::make_shared<QLRYplaceholderProjectWC>(document);
    };
}
