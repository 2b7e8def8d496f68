#pragma once

#include "platform/plist/plistvalue.h"
#include "platform/result.h"

#include <QByteArray>

namespace qlry {

// Binary property lists ("bplist00"), read and written here rather than through libplist: the
// 2.2 library cuts strings at U+0000 both ways (its API takes C strings), recurses once per
// nesting level (a file of nested arrays overflows the stack) and parses a shared object again
// for every reference (a few hundred bytes can ask for gigabytes). Reading checks the trailer,
// the offset table, every object header and reference, the nesting depth and the size that
// shared references expand the tree to, so that any input gives a tree or a clear error.
class BinaryPlist
{
public:
    static inline const QString ErrorDomain = QStringLiteral("qlry.plist");
    enum ErrorCode { NotBinaryPlist = 1, Corrupt = 2, Unsupported = 3, TooLarge = 4, WriteFailed = 5 };

    // Deepest container nesting accepted on reading.
    static constexpr int MaximumDepth = 512;

    static Result<PlistValue> parse(const QByteArray &bytes);
    // Only checks the structure (what parse() checks before building the tree).
    static Result<void> validate(const QByteArray &bytes);
    // A value of type None cannot be written (there is no such node in the format).
    static Result<QByteArray> serialize(const PlistValue &value);

    static bool hasBinaryPlistHeader(const QByteArray &bytes) { return bytes.startsWith("bplist00"); }
};

} // namespace qlry
