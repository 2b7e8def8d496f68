// The one place the model reaches the RTF codec for the plain text of notes.
#include "model/filtering/filteringoperators.h"

#include "platform/rtf/rtfd.h"

namespace FilteringOperators {

QString stringRepresentation(const QByteArray &rtfd)
{
    if (rtfd.isEmpty())
        return QString();
    return qlry::plainTextOfRtfd(rtfd);
}

} // namespace FilteringOperators
