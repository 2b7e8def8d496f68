#include "projectwindow/qlrygenericviewcontroller.h"
#include "projectwindow/qlrysceneviewcontroller.h"

// One line per kind's list controller; the class names are the project window's kind table's.
QLRYgenericViewController *QLRYgenericViewController::make(const QString &controllerClassName,
                                                           QLRYprojectDocument *document, const QString &layoutName,
                                                           QObject *parent)
{
    QLRYgenericViewController *controller = nullptr;
    if (controllerClassName == QLatin1String("QLRYsceneViewController"))
        controller = new QLRYsceneViewController(document, layoutName, parent);
    if (!controller)
        controller = new QLRYgenericViewController(document, layoutName, parent);
    controller->awakeFromNib();
    return controller;
}
