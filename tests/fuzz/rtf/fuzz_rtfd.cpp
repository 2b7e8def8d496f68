// Reads arbitrary bytes as flattened RTFD (or RTF); whatever reads must survive writing and
// reading again with the same characters, attachments included.
#include "platform/rtf/rtfd.h"

#include <cstdint>
#include <cstdlib>

namespace {

QString normalized(QString s)
{
    s.replace(QLatin1Char('\r'), QLatin1Char('\n')).replace(QChar(0x2029), QLatin1Char('\n'));
    return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const qlry::Result<qlry::AttributedString> text = qlry::readRtfd(bytes);
    if (qlry::plainTextOfRtfd(bytes) != (text ? text->string() : QString()))
        std::abort();
    if (!text)
        return 0;
    const qlry::Result<qlry::AttributedString> again = qlry::readRtfd(qlry::writeRtfd(*text));
    if (!again || normalized(again->string()) != normalized(text->string()))
        std::abort();
    return 0;
}
