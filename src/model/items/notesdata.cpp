// The one place the items reach the RTF codec: notes typed as plain text become RTFD.
#include "model/items/notesdata.h"

#include "platform/rtf/rtfd.h"

QByteArray QLRYnotesDataFromPlainString(const QString &text)
{
    return qlry::rtfdFromPlainString(text);
}
