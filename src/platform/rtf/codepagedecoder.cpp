/*
 * Turns runs of 8-bit text into UTF-16, using a table for code page 1252 and cached ICU converters
 * for the rest. decode() asks converter() for the page's converter, which finds its ICU name
 * through icuName(), and falls back to the 1252 table whenever no converter opens or the
 * conversion fails. codePageOfCharset() supplies page numbers for font charsets, and cp1252Byte()
 * goes the other way, from a character to its byte through the same table.
 */
#include "platform/rtf/codepagedecoder.h"

#include <unicode/ucnv.h>

#include <QVarLengthArray>

namespace qlry {

namespace {

// 0x80–0x9F of cp1252; 0 marks the five unassigned bytes, which decode as the C1 control of the
// same value so that nothing is lost.
constexpr char16_t kCp1252High[32] = {
        0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

QString decodeCp1252(QByteArrayView bytes)
{
    QString out(bytes.size(), Qt::Uninitialized);
    QChar *d = out.data();
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        // Byte 0x80 takes entry 0 and becomes U+20AC; 0x81 finds a 0 entry and becomes U+0081;
        // bytes outside 0x80–0x9F equal their code point.
        const char16_t high = (b >= 0x80 && b < 0xA0) ? kCp1252High[b - 0x80] : 0;
        *d++ = QChar(high ? high : char16_t(b));
    }
    return out;
}

const char *icuName(int codePage)
{
    switch (codePage) {
    case 437: return "ibm-437";
    case 850: return "ibm-850";
    case 852: return "ibm-852";
    case 866: return "ibm-866";
    case 874: return "windows-874";
    case 932: return "windows-932";
    case 936: return "windows-936";
    case 949: return "windows-949";
    case 950: return "windows-950";
    case 1250: return "windows-1250";
    case 1251: return "windows-1251";
    case 1253: return "windows-1253";
    case 1254: return "windows-1254";
    case 1255: return "windows-1255";
    case 1256: return "windows-1256";
    case 1257: return "windows-1257";
    case 1258: return "windows-1258";
    case 10000: return "macintosh";
    case 10007: return "x-mac-cyrillic";
    case 65001: return "UTF-8";
    default: return nullptr;
    }
}

} // namespace

CodePageDecoder::~CodePageDecoder()
{
    for (UConverter *c : std::as_const(m_converters)) {
        if (c)
            ucnv_close(c);
    }
}

UConverter *CodePageDecoder::converter(int codePage)
{
    auto it = m_converters.constFind(codePage);
    if (it != m_converters.constEnd())
        return *it;
    UConverter *c = nullptr;
    if (const char *name = icuName(codePage)) {
        UErrorCode status = U_ZERO_ERROR;
        c = ucnv_open(name, &status);
        if (U_FAILURE(status))
            c = nullptr;
    }
    // A failed or unknown page is stored as null too, so it is looked up and opened at most once.
    m_converters.insert(codePage, c);
    return c;
}

QString CodePageDecoder::decode(int codePage, QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return {};
    if (codePage == 1252)
        return decodeCp1252(bytes);
    UConverter *c = converter(codePage);
    if (!c)
        return decodeCp1252(bytes);
    // No state carries over from an earlier call, so a double-byte character must arrive whole in
    // one run of bytes.
    ucnv_reset(c);
    // No code page yields more UTF-16 units than bytes, plus room for a replacement at the end.
    QString out(bytes.size() + 2, Qt::Uninitialized);
    UErrorCode status = U_ZERO_ERROR;
    const int32_t n = ucnv_toUChars(c, reinterpret_cast<UChar *>(out.data()), int32_t(out.size()), bytes.data(),
                                    int32_t(bytes.size()), &status);
    // Malformed bytes do not end up here: ICU's default callback writes a replacement character
    // for them and carries on.
    if (U_FAILURE(status))
        return decodeCp1252(bytes);
    out.truncate(n);
    return out;
}

int CodePageDecoder::codePageOfCharset(int charset, int documentCodePage)
{
    switch (charset) {
    case 77: return 10000;
    case 128: return 932;
    case 129: return 949;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    case 254: return 437;
    default: return documentCodePage;
    }
}

std::optional<char> CodePageDecoder::cp1252Byte(char16_t c)
{
    if (c >= 0x20 && c < 0x80)
        return char(c);
    if (c >= 0xA0 && c <= 0xFF)
        return char(c);
    // The zero test keeps U+0000 from matching an unassigned slot. U+2019 is entry 18 and answers
    // 0x92; U+0081 has no byte here, although decode() makes it from 0x81.
    for (int i = 0; i < 32; ++i) {
        if (kCp1252High[i] && kCp1252High[i] == c)
            return char(0x80 + i);
    }
    return std::nullopt;
}

} // namespace qlry
