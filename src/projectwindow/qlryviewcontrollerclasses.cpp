/*
 * Makes the list controller for a class name and hands it back ready for use. A kind with its own
 * controller needs its include and its branch here; the name must match exactly, including case.
 */
#include "projectwindow/qlrygenericviewcontroller.h"

#include "projectwindow/qlryactorviewcontroller.h"
#include "projectwindow/qlrychapterviewcontroller.h"
#include "projectwindow/qlrylocationviewcontroller.h"
#include "projectwindow/qlryresearchviewcontroller.h"
#include "projectwindow/qlrysceneviewcontroller.h"
#include "projectwindow/qlrysubmissionviewcontroller.h"

// One line per kind's list controller; the class names are the project window's kind table's.
QLRYgenericViewController *QLRYgenericViewController::make(const QString &controllerClassName,
                                                           QLRYprojectDocument *document, const QString &layoutName,
                                                           QObject *parent)
{
    QLRYgenericViewController *controller = nullptr;
    if (controllerClassName == QLatin1String("QLRYsceneViewController"))
        controller = new QLRYsceneViewController(document, layoutName, parent);
    else if (controllerClassName == QLatin1String("QLRYactorViewController"))
        controller = new QLRYactorViewController(document, layoutName, parent);
    else if (controllerClassName == QLatin1String("QLRYchapterViewController"))
        controller = new QLRYchapterViewController(document, layoutName, parent);
    else if (controllerClassName == QLatin1String("QLRYlocationViewController"))
        controller = new QLRYlocationViewController(document, layoutName, parent);
    else if (controllerClassName == QLatin1String("QLRYsubmissionViewController"))
        controller = new QLRYsubmissionViewController(document, layoutName, parent);
    else if (controllerClassName == QLatin1String("QLRYresearchViewController"))
        controller = new QLRYresearchViewController(document, layoutName, parent);
    // An empty or unknown name gets the generic controller, so the answer is never null.
    if (!controller)
        controller = new QLRYgenericViewController(document, layoutName, parent);
    // Called once the object is fully built: from the base constructor a virtual call would not
    // reach the subclass, and QLRYsubmissionViewController, for one, builds its fields in its
    // override. Callers must not call it again, as that would build a second set.
    controller->awakeFromNib();
    return controller;
}
