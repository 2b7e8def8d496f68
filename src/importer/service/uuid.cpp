/*
 * Parses, formats and compares UUIDs, and manages the heap objects that hold their 16 bytes.
 * Creating one from text runs the byte parser and then the creation from bytes. An object starts
 * with one reference and is deleted by the release that drops the last one; its bytes are set
 * before the pointer is handed out, so afterwards only the count changes.
 */
#include "importer/service/mdservice.h"

#include <atomic>
#include <cstring>
#include <new>

struct QLRYuuid
{
    QLRYuuidBytes bytes;
    // Mutable because callers hold pointers to const objects, yet retaining and releasing must
    // change the count.
    mutable std::atomic<uint32_t> references{1};
};

namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool isDashPosition(size_t i)
{
    return i == 8 || i == 13 || i == 18 || i == 23;
}

} // namespace

extern "C" {

bool QLRYuuidBytesFromString(const char *text, QLRYuuidBytes *outBytes)
{
    if (!text || !outBytes)
        return false;
    // strnlen: a text without a NUL in reach is not read past 37 characters.
    if (strnlen(text, QLRY_UUID_STRING_LENGTH + 1) != QLRY_UUID_STRING_LENGTH)
        return false;
    QLRYuuidBytes bytes{};
    size_t out = 0;
    for (size_t i = 0; i < QLRY_UUID_STRING_LENGTH;) {
        if (isDashPosition(i)) {
            if (text[i] != '-')
                return false;
            ++i;
            continue;
        }
        // Digit groups have even lengths, so a pair stays within its group and the last one is at
        // 34 and 35. "8B" gives 8 and 11, packed as 0x8B.
        const int high = hexValue(text[i]);
        const int low = hexValue(text[i + 1]);
        if (high < 0 || low < 0 || isDashPosition(i + 1))
            return false;
        bytes.byte[out++] = uint8_t(high << 4 | low);
        i += 2;
    }
    *outBytes = bytes;
    return true;
}

QLRYuuidRef QLRYuuidCreateFromBytes(QLRYuuidBytes bytes)
{
    auto *uuid = new (std::nothrow) QLRYuuid;
    if (uuid)
        uuid->bytes = bytes;
    return uuid;
}

QLRYuuidRef QLRYuuidCreateFromString(const char *text)
{
    QLRYuuidBytes bytes;
    if (!QLRYuuidBytesFromString(text, &bytes))
        return nullptr;
    return QLRYuuidCreateFromBytes(bytes);
}

QLRYuuidRef QLRYuuidRetain(QLRYuuidRef uuid)
{
    // Relaxed order is enough here, since the caller already holds a reference that keeps the
    // object alive.
    if (uuid)
        uuid->references.fetch_add(1, std::memory_order_relaxed);
    return uuid;
}

void QLRYuuidRelease(QLRYuuidRef uuid)
{
    // fetch_sub answers the count before the subtraction, so 1 means this was the last reference.
    // The acquire-release order makes other threads' earlier use of the object finish before the
    // delete.
    if (uuid && uuid->references.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete uuid;
}

QLRYuuidBytes QLRYuuidGetBytes(QLRYuuidRef uuid)
{
    return uuid ? uuid->bytes : QLRYuuidBytes{};
}

void QLRYuuidGetString(QLRYuuidRef uuid, char *buffer)
{
    if (!buffer)
        return;
    static const char digits[] = "0123456789ABCDEF";
    const QLRYuuidBytes bytes = QLRYuuidGetBytes(uuid);
    size_t out = 0;
    for (size_t i = 0; i < 16; ++i) {
        // Byte positions, not text positions: before byte 4 there are 8 digits, which puts the
        // first dash at index 8, as the parser expects.
        if (i == 4 || i == 6 || i == 8 || i == 10)
            buffer[out++] = '-';
        buffer[out++] = digits[bytes.byte[i] >> 4];
        buffer[out++] = digits[bytes.byte[i] & 0xF];
    }
    buffer[out] = '\0';
}

bool QLRYuuidBytesEqual(QLRYuuidBytes a, QLRYuuidBytes b)
{
    return std::memcmp(a.byte, b.byte, sizeof a.byte) == 0;
}

bool QLRYuuidEqual(QLRYuuidRef a, QLRYuuidRef b)
{
    if (!a || !b)
        return a == b;
    return QLRYuuidBytesEqual(a->bytes, b->bytes);
}

} // extern "C"
