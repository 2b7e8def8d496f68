/*
 * Loads a bundled resource into the base class's dictionary, marking it read-only before the path
 * is set.
 */
#include "model/filtering/qlrysmartviewoperatorsplist.h"

QLRYsmartViewOperatorsPlist::QLRYsmartViewOperatorsPlist()
{
    setReadOnly(true);
    setRepresentedFile(resourcePath());
}

QString QLRYsmartViewOperatorsPlist::resourcePath()
{
    return QStringLiteral(":/model/smartViewStrings.plist");
}
