#pragma once

#include <QByteArrayView>
#include <QHash>
#include <QString>

#include <optional>

struct UConverter;

namespace qlry {

// Decodes the 8-bit text of RTF (\'hh escapes and literal bytes) in a Windows or Mac code page.
// Code page 1252 is built in; the others go through ICU converters, opened once per decoder.
// An unknown code page decodes as 1252.
class CodePageDecoder
{
public:
    CodePageDecoder() = default;
    ~CodePageDecoder();
    CodePageDecoder(const CodePageDecoder &) = delete;
    CodePageDecoder &operator=(const CodePageDecoder &) = delete;

    QString decode(int codePage, QByteArrayView bytes);

    // The code page of an RTF \fcharset number; 0 (ANSI) and unknown ones answer the document's.
    static int codePageOfCharset(int charset, int documentCodePage);

    // The cp1252 byte of a character, if it has one (control characters excluded).
    static std::optional<char> cp1252Byte(char16_t c);

private:
    UConverter *converter(int codePage);

    QHash<int, UConverter *> m_converters; // null entries: no converter for that code page
};

} // namespace qlry
