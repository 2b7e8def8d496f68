// The one place the items reach the RTF codec: notes typed as plain text become RTFD.
#include "model/items/notesdata.h"

#include "platform/rtf/rtfd.h"

QByteArray QLRYnotesDataFromPlainString(const QString &text)
{
    return qlry::rtfdFromPlainString(text);
}

std::optional<qlry::AttributedString> QLRYnotesAttributedString(const qlry::Value &notes)
{
    if (notes.kind() != qlry::Value::Kind::Data || notes.toData().isEmpty())
        return qlry::AttributedString();
    qlry::Result<qlry::AttributedString> read = qlry::readRtfd(notes.toData());
    if (!read)
        return std::nullopt;
    return *read;
}
