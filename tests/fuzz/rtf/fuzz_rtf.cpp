// Reads arbitrary bytes as RTF; whatever reads must survive writing and reading again with
// the same characters (paragraph separators all become "\n").
#include "platform/rtf/rtfreader.h"
#include "platform/rtf/rtfwriter.h"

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
    const qlry::Result<qlry::AttributedString> text = qlry::readRtf(bytes);
    if (!text)
        return 0;
    if (text->length() > qsizetype(size))
        std::abort();
    const qlry::Result<qlry::AttributedString> again = qlry::readRtf(qlry::writeRtf(*text));
    if (!again || normalized(again->string()) != normalized(text->string()))
        std::abort();
    return 0;
}
