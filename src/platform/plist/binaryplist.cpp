/*
 * Reads and writes the bplist00 binary property list format. Reading takes two passes over the
 * same bytes: Validator walks the object graph from the top object and refuses bad structure,
 * excess depth or excess expansion, then Builder turns the graph into a PlistValue tree without
 * bounds checks of its own, so it must not run on bytes that failed. Writing also takes two
 * passes: Writer first numbers the objects and then emits them, because the width of a reference
 * depends on the final object count. Failures come back as an Error inside a Result.
 */
#include "platform/plist/binaryplist.h"

#include <QHash>

#include <cstdlib>
#include <cstring>
#include <limits>

namespace qlry {

namespace {

constexpr int HeaderSize = 8;
// Six bytes that are not read here, the offset size, the reference size, then three 8-byte
// numbers: object count, top object and offset table position (6 + 1 + 1 + 24 = 32).
constexpr int TrailerSize = 32;

Error plistError(int code, const QString &reason)
{
    return Error{BinaryPlist::ErrorDomain, code, reason};
}

// The bytes 01 02 give 258. The caller must have checked that size bytes are there; a size above 8
// would push the high bytes out of the result.
quint64 readBigEndian(const uchar *p, int size)
{
    quint64 v = 0;
    for (int i = 0; i < size; ++i)
        v = (v << 8) | p[i];
    return v;
}

// Expansion totals can double at each nesting level, so a plain sum could wrap round to a small
// number and slip under the limits in run(). Clamping to the maximum keeps it over them.
quint64 saturatingAdd(quint64 a, quint64 b)
{
    return a > std::numeric_limits<quint64>::max() - b ? std::numeric_limits<quint64>::max() : a + b;
}

// ---------------------------------------------------------------------------------------------
// Structure check: trailer, offset table, every object header and reference reachable from the
// top object, nesting depth, and how far shared references would expand the tree (a tree has no
// sharing, so a file of a few hundred bytes could otherwise stand for billions of nodes).

class Validator
{
public:
    // Keeps a pointer into the array without copying, so bytes must outlive the validator and stay
    // unchanged.
    explicit Validator(const QByteArray &bytes)
        : m_data(reinterpret_cast<const uchar *>(bytes.constData())), m_size(quint64(bytes.size()))
    {}

    // Must succeed before the accessors below are used, since they rely on the trailer fields it
    // reads and checks. The checks are ordered so that each one makes the arithmetic of the next
    // valid.
    Result<void> run()
    {
        // The smallest accepted file is 41 bytes: header, trailer and one more byte. This also
        // keeps the trailer pointer below from landing before the data.
        if (m_size < quint64(HeaderSize + TrailerSize + 1) || std::memcmp(m_data, "bplist00", HeaderSize) != 0)
            return plistError(BinaryPlist::NotBinaryPlist, QStringLiteral("not a binary property list"));
        if (m_size > quint64(std::numeric_limits<int>::max()))
            return plistError(BinaryPlist::TooLarge, QStringLiteral("property list too large"));

        const uchar *t = m_data + m_size - TrailerSize;
        m_offsetSize = t[6];
        m_refSize = t[7];
        m_numObjects = readBigEndian(t + 8, 8);
        const quint64 top = m_top = readBigEndian(t + 16, 8);
        m_tableOffset = readBigEndian(t + 24, 8);
        const quint64 trailerStart = m_size - TrailerSize;

        if (m_offsetSize < 1 || m_offsetSize > 8 || m_refSize < 1 || m_refSize > 8)
            return corrupt(QStringLiteral("bad integer sizes in the trailer"));
        if (m_numObjects == 0 || top >= m_numObjects)
            return corrupt(QStringLiteral("bad object count or top object in the trailer"));
        if (m_tableOffset < quint64(HeaderSize) || m_tableOffset >= trailerStart)
            return corrupt(QStringLiteral("offset table outside the file"));
        // The offset table must fit between its start and the trailer (no overflow: both factors
        // are bounded by the file size before multiplying).
        if (m_numObjects > (trailerStart - m_tableOffset) / quint64(m_offsetSize))
            return corrupt(QStringLiteral("offset table runs past the trailer"));
        if (m_refSize < 8 && m_numObjects > (quint64(1) << (8 * m_refSize)))
            return corrupt(QStringLiteral("more objects than references can name"));

        // Allocated only now: the object count has been shown to fit an offset table inside the
        // file, so a made-up count cannot ask for more entries than the file has bytes.
        m_state.assign(size_t(m_numObjects), 0);
        m_nodes.assign(size_t(m_numObjects), 0);
        m_bytes.assign(size_t(m_numObjects), 0);
        m_height.assign(size_t(m_numObjects), 0);

        Result<void> r = visit(top, 1);
        if (!r)
            return r;

        // A file without shared containers expands to at most one node per reference, and every
        // reference takes at least a byte; shared strings and data are bounded likewise. The
        // margins leave room for other writers without letting a file blow up.
        if (m_nodes[size_t(top)] > 2 * m_size + 1024)
            return plistError(BinaryPlist::TooLarge,
                              QStringLiteral("shared references expand the property list too far"));
        if (m_bytes[size_t(top)] > 8 * m_size + (quint64(1) << 20))
            return plistError(BinaryPlist::TooLarge,
                              QStringLiteral("shared strings or data expand the property list too far"));
        return {};
    }

    quint64 numObjects() const { return m_numObjects; }
    quint64 topObject() const { return m_top; }
    int refSize() const { return m_refSize; }

    // The index is not checked here; it must be below m_numObjects. The offset returned is
    // unchecked too, which is why visit and isStringObject compare it with the object area first.
    quint64 offsetOf(quint64 index) const
    {
        return readBigEndian(m_data + m_tableOffset + index * quint64(m_offsetSize), m_offsetSize);
    }

    // For an object already checked: its element count, and `pos` moved past the header.
    quint64 countAt(quint64 &pos) const
    {
        quint64 count = 0;
        (void)readCount(pos, count);
        // An error is dropped because visit has already read this same header successfully.
        return count;
    }

private:
    static Result<void> corrupt(const QString &reason)
    {
        return plistError(BinaryPlist::Corrupt, QStringLiteral("corrupt binary property list: ") + reason);
    }

    // Reads the element count of the object whose marker is at `pos` and moves `pos` past it.
    Result<void> readCount(quint64 &pos, quint64 &count) const
    {
        // A low nibble of 0 to 14 is the count itself, while 15 says that an integer object with
        // the count follows. The bytes 5F 10 14 are a string of 20 characters: the second marker
        // announces a one-byte integer, and pos ends up three bytes further on.
        const int info = m_data[pos] & 0x0F;
        ++pos;
        if (info != 0x0F) {
            count = quint64(info);
            return {};
        }
        if (pos >= m_tableOffset)
            return corrupt(QStringLiteral("object count runs past the object area"));
        const uchar marker = m_data[pos];
        if ((marker & 0xF0) != 0x10 || (marker & 0x0F) > 3)
            return corrupt(QStringLiteral("bad object count"));
        const int size = 1 << (marker & 0x0F);
        if (pos + 1 + quint64(size) > m_tableOffset)
            return corrupt(QStringLiteral("object count runs past the object area"));
        count = readBigEndian(m_data + pos + 1, size);
        pos += 1 + quint64(size);
        return {};
    }

    // Checks that count items of unit bytes fit between pos and the offset table. Dividing the
    // room left, instead of multiplying the count, keeps a huge count from overflowing: with 10
    // bytes left and 4-byte units, 10 / 4 is 2, so a count of 3 fails.
    Result<void> need(quint64 pos, quint64 count, quint64 unit) const
    {
        // pos < m_tableOffset here, so the subtraction cannot wrap.
        if (unit != 0 && count > (m_tableOffset - pos) / unit)
            return corrupt(QStringLiteral("object runs past the object area"));
        return {};
    }

    bool isStringObject(quint64 index) const
    {
        // The key has not been visited yet at this point, so its offset is checked here before the
        // marker is read. A bad offset simply counts as not being a string.
        const quint64 off = offsetOf(index);
        if (off < quint64(HeaderSize) || off >= m_tableOffset)
            return false;
        const int type = m_data[off] >> 4;
        return type == 0x5 || type == 0x6;
    }

    // Depth-first check of one object and everything it refers to. It also leaves the object's
    // expanded node count, approximate byte cost and height in the member arrays, where the parent
    // picks them up. Each object is examined once, so the time follows the number of references
    // and not the size of the expanded tree.
    Result<void> visit(quint64 index, int depth)
    {
        if (depth > BinaryPlist::MaximumDepth)
            return plistError(BinaryPlist::TooLarge, QStringLiteral("property list nested too deeply"));
        const size_t i = size_t(index);
        // Still on the current path, so the object contains itself and would expand without end.
        if (m_state[i] == 1)
            return corrupt(QStringLiteral("reference cycle"));
        if (m_state[i] == 2) {
            // A finished object is not walked again, but this reference may sit deeper than the
            // first one. An object of height 3 reached at depth 5 extends down to level 5 - 1 + 3
            // = 7, and that is what must stay within the maximum.
            if (depth - 1 + int(m_height[i]) > BinaryPlist::MaximumDepth)
                return plistError(BinaryPlist::TooLarge, QStringLiteral("property list nested too deeply"));
            return {};
        }
        m_state[i] = 1;

        quint64 pos = offsetOf(index);
        if (pos < quint64(HeaderSize) || pos >= m_tableOffset)
            return corrupt(QStringLiteral("object offset outside the object area"));
        const uchar marker = m_data[pos];
        const int type = marker >> 4;
        const int info = marker & 0x0F;
        quint64 nodes = 1, bytes = 8;
        quint32 height = 1;

        switch (type) {
        case 0x0:
            // Only false (0x08) and true (0x09) are taken; other markers with a zero high nibble,
            // such as null, are refused.
            if (marker != 0x08 && marker != 0x09)
                return plistError(BinaryPlist::Unsupported,
                                  QStringLiteral("unsupported binary property list object 0x%1").arg(marker, 2, 16, QLatin1Char('0')));
            break;
        case 0x1: {
            if (info > 4)
                return corrupt(QStringLiteral("bad integer size"));
            // The nibble is a power of two: 0 to 4 stand for 1, 2, 4, 8 and 16 bytes.
            const int size = 1 << info;
            if (Result<void> r = need(pos + 1, quint64(size), 1); !r)
                return r;
            // 16-byte integers are unsigned; only those that fit a signed 64-bit value are read.
            if (size == 16 && (readBigEndian(m_data + pos + 1, 8) != 0 || (m_data[pos + 9] & 0x80)))
                return plistError(BinaryPlist::Unsupported, QStringLiteral("integer out of range"));
            break;
        }
        case 0x2:
            if (info != 2 && info != 3)
                return corrupt(QStringLiteral("bad real size"));
            if (Result<void> r = need(pos + 1, quint64(1) << info, 1); !r)
                return r;
            break;
        case 0x3:
            if (info != 3)
                return corrupt(QStringLiteral("bad date size"));
            if (Result<void> r = need(pos + 1, 8, 1); !r)
                return r;
            break;
        case 0x4:
        case 0x5:
        case 0x6: {
            quint64 count = 0;
            if (Result<void> r = readCount(pos, count); !r)
                return r;
            // For type 6 the count is in UTF-16 units of two bytes, so a character stored as a
            // surrogate pair counts twice.
            if (Result<void> r = need(pos, count, type == 0x6 ? 2 : 1); !r)
                return r;
            // The doubling cannot overflow, because need has just shown that this many bytes lie
            // in the file. Three UTF-16 units cost 16 + 6 = 22.
            bytes = saturatingAdd(16, type == 0x6 ? count * 2 : count);
            break;
        }
        case 0x8: {
            // The nibble holds the byte count less one: 0x80 has one byte, 0x87 has eight.
            const int size = info + 1;
            if (size > 8)
                return corrupt(QStringLiteral("bad UID size"));
            if (Result<void> r = need(pos + 1, quint64(size), 1); !r)
                return r;
            break;
        }
        case 0xA:
        case 0xD: {
            quint64 count = 0;
            if (Result<void> r = readCount(pos, count); !r)
                return r;
            // A dictionary stores all its key references first and then all its value references,
            // so two entries lie as k0 k1 v0 v1.
            const quint64 refs = type == 0xD ? 2 : 1;
            if (Result<void> r = need(pos, count, refs * quint64(m_refSize)); !r)
                return r;
            // An empty container skips the loop and keeps the starting totals of one node and
            // height 1.
            for (quint64 k = 0; k < count * refs; ++k) {
                const quint64 child = readBigEndian(m_data + pos + k * quint64(m_refSize), m_refSize);
                if (child >= m_numObjects)
                    return corrupt(QStringLiteral("object reference out of range"));
                if (type == 0xD && k < count && !isStringObject(child))
                    return corrupt(QStringLiteral("dictionary key is not a string"));
                // The child must be finished before its totals are read below; until then they are
                // still zero.
                if (Result<void> r = visit(child, depth + 1); !r)
                    return r;
                const size_t c = size_t(child);
                // A shared child is added once for each reference, as Builder will copy it that
                // often. A leaf is 1 node, an array naming it twice is 1 + 1 + 1 = 3, and an array
                // naming that one twice is 7.
                nodes = saturatingAdd(nodes, m_nodes[c]);
                bytes = saturatingAdd(bytes, m_bytes[c]);
                height = std::max(height, m_height[c] + 1);
            }
            break;
        }
        default:
            return plistError(BinaryPlist::Unsupported,
                              QStringLiteral("unsupported binary property list object 0x%1").arg(marker, 2, 16, QLatin1Char('0')));
        }

        m_nodes[i] = nodes;
        m_bytes[i] = bytes;
        m_height[i] = height;
        // Set after the totals are stored, because state 2 tells later references that they can
        // rely on them.
        m_state[i] = 2;
        return {};
    }

    const uchar *m_data;
    quint64 m_size;
    int m_offsetSize = 0;
    int m_refSize = 0;
    quint64 m_numObjects = 0;
    quint64 m_top = 0;
    quint64 m_tableOffset = 0;
    std::vector<uchar> m_state; // 0 unseen, 1 on the current path, 2 done
    std::vector<quint64> m_nodes;
    std::vector<quint64> m_bytes;
    // Levels an object spans, itself included: 1 for a leaf or an empty container, 2 for an array
    // of leaves.
    std::vector<quint32> m_height;
};

// ---------------------------------------------------------------------------------------------
// Building the tree once the structure is known to be sound.

class Builder
{
public:
    // The validator must already have run successfully on these same bytes, since the string cache
    // is sized from its object count. Both arguments are kept by address and must outlive the
    // builder.
    Builder(const QByteArray &bytes, const Validator &v)
        : m_data(reinterpret_cast<const uchar *>(bytes.constData())), m_v(v), m_strings(size_t(v.numObjects()))
    {}

    // Recursion is bounded by the depth limit that visit enforced. A container named by several
    // references is built again for each of them, which is why run() limits the expanded size
    // beforehand.
    PlistValue build(quint64 index)
    {
        quint64 pos = m_v.offsetOf(index);
        const uchar marker = m_data[pos];
        const int type = marker >> 4;
        const int info = marker & 0x0F;
        switch (type) {
        case 0x0: return PlistValue(marker == 0x09);
        case 0x1: {
            const int size = 1 << info;
            const uchar *p = m_data + pos + 1;
            // 1-, 2- and 4-byte integers are unsigned, 8-byte ones signed; 16-byte ones were
            // checked to fit in the low 8 bytes.
            return PlistValue(qint64(readBigEndian(size == 16 ? p + 8 : p, size == 16 ? 8 : size)));
        }
        case 0x2: {
            if (info == 2) {
                const quint32 bits = quint32(readBigEndian(m_data + pos + 1, 4));
                float f;
                // Copying the bits reinterprets them as a float without breaking the aliasing
                // rules; a cast of the number would convert its value instead.
                std::memcpy(&f, &bits, 4);
                return PlistValue(double(f));
            }
            return PlistValue(readDouble(m_data + pos + 1));
        }
        case 0x3: return PlistValue(PlistDate{readDouble(m_data + pos + 1)});
        case 0x4: {
            // Besides returning the count, this moves pos to the first payload byte, so it has to
            // come before pos is used below.
            const quint64 count = m_v.countAt(pos);
            return PlistValue(QByteArray(reinterpret_cast<const char *>(m_data + pos), qsizetype(count)));
        }
        case 0x5:
        case 0x6: return PlistValue(string(index));
        case 0x8: return PlistValue::uid(readBigEndian(m_data + pos + 1, info + 1));
        case 0xA: {
            const quint64 count = m_v.countAt(pos);
            PlistValue::Array items;
            items.reserve(size_t(count));
            for (quint64 k = 0; k < count; ++k)
                items.push_back(build(ref(pos, k)));
            return PlistValue(std::move(items));
        }
        case 0xD: {
            const quint64 count = m_v.countAt(pos);
            PlistDict dict;
            dict.reserve(int(count));
            // The key reference at k belongs to the value reference at count + k. With three
            // entries, key 1 pairs with the value at position 4.
            for (quint64 k = 0; k < count; ++k)
                dict.append(string(ref(pos, k)), build(ref(pos, count + k)));
            return PlistValue(std::move(dict));
        }
        // Not reached after validation, as visit refuses types without a case here.
        default: return PlistValue();
        }
    }

private:
    static double readDouble(const uchar *p)
    {
        const quint64 bits = readBigEndian(p, 8);
        double d;
        std::memcpy(&d, &bits, 8);
        return d;
    }

    // Reads the k-th reference of a container; pos must already be past the header.
    quint64 ref(quint64 pos, quint64 k) const
    {
        return readBigEndian(m_data + pos + k * quint64(m_v.refSize()), m_v.refSize());
    }

    // Strings are shared by many dictionaries (keys such as "$class"): each is made once.
    const QString &string(quint64 index)
    {
        // The cache starts out with null strings, so null means not made yet. The returned
        // reference stays valid during further building because the vector is never resized.
        QString &s = m_strings[size_t(index)];
        if (!s.isNull())
            return s;
        quint64 pos = m_v.offsetOf(index);
        const bool utf16 = (m_data[pos] >> 4) == 0x6;
        const quint64 count = m_v.countAt(pos);
        if (!utf16) {
            // Written as ASCII; other bytes are taken as Latin-1 rather than dropped.
            s = QString::fromLatin1(reinterpret_cast<const char *>(m_data + pos), qsizetype(count));
        } else {
            s.resize(qsizetype(count));
            QChar *out = s.data();
            const uchar *p = m_data + pos;
            // Units are stored high byte first and copied one by one, so surrogate pairs and even
            // lone surrogates come through unchanged.
            for (quint64 i = 0; i < count; ++i)
                out[i] = QChar(char16_t((p[2 * i] << 8) | p[2 * i + 1]));
        }
        if (s.isNull())
            s = QLatin1String(""); // empty, but marked as made
        return s;
    }

    const uchar *m_data;
    const Validator &m_v;
    std::vector<QString> m_strings;
};

// ---------------------------------------------------------------------------------------------
// Writer. The output is laid out as existing project files are: objects numbered as they are
// first reached, keys of a dictionary before its values, equal strings/numbers/data/dates/UIDs
// written once, containers never shared, integers and references in their shortest size, reals
// as 8 bytes.

class Writer
{
public:
    // The tree under root must stay alive and unchanged until this returns, because the numbering
    // pass keeps pointers into it.
    Result<QByteArray> run(const PlistValue &root)
    {
        if (!flatten(root))
            return plistError(BinaryPlist::WriteFailed, QStringLiteral("a property list cannot hold an empty value"));
        const quint64 count = m_objects.size();
        // The width is set by the highest object number, not by the count: 256 objects end at
        // number 255 and still fit one byte, while 257 need two.
        m_refSize = bytesFor(count > 0 ? count - 1 : 0);

        QByteArray out;
        // Only a hint to avoid repeated growth; a wrong estimate costs time, not correctness. The
        // cap keeps the conversion to int in range.
        out.reserve(int(std::min<quint64>(m_estimate + count * 4 + 64, quint64(std::numeric_limits<int>::max() / 2))));
        out.append("bplist00", HeaderSize);
        std::vector<quint64> offsets;
        offsets.reserve(count);
        for (const Flat &f : m_objects) {
            offsets.push_back(quint64(out.size()));
            write(out, f);
        }
        const quint64 tableOffset = quint64(out.size());
        // Every object starts before the table, so a width that holds the table's own position
        // holds all the offsets.
        const int offsetSize = bytesFor(tableOffset);
        for (quint64 o : offsets)
            appendBigEndian(out, o, offsetSize);

        char trailer[TrailerSize] = {};
        trailer[6] = char(offsetSize);
        trailer[7] = char(m_refSize);
        putBigEndian(trailer + 8, count);
        // The top object is number 0, as flatten numbers the root first.
        putBigEndian(trailer + 16, 0);
        putBigEndian(trailer + 24, tableOffset);
        out.append(trailer, TrailerSize);
        // Half the size limit of Validator, so output accepted here also passes that check on
        // reading.
        if (out.size() > std::numeric_limits<int>::max() / 2)
            return plistError(BinaryPlist::TooLarge, QStringLiteral("property list too large"));
        return out;
    }

private:
    // One numbered object. Exactly one of value and key is set, and both are borrowed pointers.
    // refs stays empty for scalars; for a dictionary it holds all keys and then all values.
    struct Flat
    {
        const PlistValue *value = nullptr;
        const QString *key = nullptr; // a dictionary key, written as a string
        std::vector<quint32> refs;
    };

    // Rounds up to 1, 2, 4 or 8 bytes, the widths that an integer marker can express here: 255
    // takes 1, 256 takes 2 and 65536 takes 4.
    static int bytesFor(quint64 v)
    {
        if (v <= 0xFF)
            return 1;
        if (v <= 0xFFFF)
            return 2;
        if (v <= 0xFFFFFFFFull)
            return 4;
        return 8;
    }

    static void appendBigEndian(QByteArray &out, quint64 v, int size)
    {
        char buf[8];
        for (int i = size - 1; i >= 0; --i) {
            buf[i] = char(v & 0xFF);
            v >>= 8;
        }
        out.append(buf, size);
    }

    static void putBigEndian(char *p, quint64 v)
    {
        for (int i = 7; i >= 0; --i) {
            p[i] = char(v & 0xFF);
            v >>= 8;
        }
    }

    static void appendMarkerWithCount(QByteArray &out, int type, quint64 count)
    {
        // 15 is the escape value, so the largest count that fits the marker is 14. A 14-character
        // ASCII string starts with 5E, a 20-character one with 5F 10 14.
        if (count < 15) {
            out.append(char((type << 4) | int(count)));
            return;
        }
        out.append(char((type << 4) | 0x0F));
        const int size = bytesFor(count);
        // Base-two logarithm of the size, indexed by the size. Only entries 1, 2, 4 and 8 are
        // used, since bytesFor returns nothing else.
        static const char sizeCode[9] = {0, 0, 1, 0, 2, 0, 0, 0, 3};
        out.append(char(0x10 | sizeCode[size]));
        appendBigEndian(out, count, size);
    }

    // Dictionary keys and string values share one table, so a value equal to some key becomes the
    // same object. Only the address of s is kept, so it must stay valid until write reads it.
    quint32 addString(const QString &s)
    {
        const auto it = m_strings.constFind(s);
        if (it != m_strings.constEnd())
            return *it;
        const quint32 n = quint32(m_objects.size());
        Flat f;
        f.key = &s;
        m_objects.push_back(std::move(f));
        m_strings.insert(s, n);
        m_estimate += quint64(s.size()) * 2 + 4;
        return n;
    }

    // Each type passes its own map, so the integer 1 and the real 1.0 remain separate objects. The
    // first value seen is the one written; later equal ones just receive its number.
    template<typename Map, typename K>
    quint32 addUnique(Map &map, const K &key, const PlistValue &v, quint64 size)
    {
        const auto it = map.constFind(key);
        if (it != map.constEnd())
            return *it;
        const quint32 n = quint32(m_objects.size());
        Flat f;
        f.value = &v;
        m_objects.push_back(std::move(f));
        map.insert(key, n);
        m_estimate += size;
        return n;
    }

    // Answers the object number of v, or -1 for a value that cannot be written.
    qint64 add(const PlistValue &v)
    {
        switch (v.type()) {
        case PlistValue::Type::None: return -1;
        case PlistValue::Type::Bool: {
            qint64 &slot = v.toBool() ? m_true : m_false;
            if (slot < 0) {
                slot = qint64(m_objects.size());
                Flat f;
                f.value = &v;
                m_objects.push_back(std::move(f));
                m_estimate += 1;
            }
            return slot;
        }
        case PlistValue::Type::Integer: return addUnique(m_integers, v.toInteger(), v, 9);
        case PlistValue::Type::Real: {
            const double d = v.toReal();
            quint64 bits;
            std::memcpy(&bits, &d, 8);
            // Keyed by bit pattern and not by numeric value: 0.0 and -0.0 stay distinct, and a NaN
            // matches another with the same bits, which comparing doubles would not allow.
            return addUnique(m_reals, bits, v, 9);
        }
        case PlistValue::Type::Date: {
            const double d = v.toDate().seconds;
            quint64 bits;
            std::memcpy(&bits, &d, 8);
            return addUnique(m_dates, bits, v, 9);
        }
        case PlistValue::Type::Uid: return addUnique(m_uids, v.toUid(), v, 9);
        case PlistValue::Type::String: return addString(v.toString());
        case PlistValue::Type::Data: return addUnique(m_datas, v.toData(), v, quint64(v.toData().size()) + 9);
        case PlistValue::Type::Array:
        case PlistValue::Type::Dict: {
            // The container takes its number before its children take theirs. This puts the root
            // at 0 and parents ahead of newly added children.
            const quint32 n = quint32(m_objects.size());
            Flat f;
            f.value = &v;
            m_objects.push_back(std::move(f));
            // Collected in a local vector because adding children can reallocate m_objects, which
            // would leave a reference to this container's entry dangling. The entry is looked up
            // again by number at the end.
            std::vector<quint32> refs;
            if (v.isArray()) {
                const auto &items = v.toArray();
                refs.reserve(items.size());
                for (const PlistValue &item : items) {
                    const qint64 r = add(item);
                    // One unwritable value fails the whole tree. The entries added so far stay
                    // behind, but run() then gives up without writing them.
                    if (r < 0)
                        return -1;
                    refs.push_back(quint32(r));
                }
            } else {
                const auto &entries = v.toDict().entries();
                refs.reserve(entries.size() * 2);
                // All keys are numbered in a loop of their own, which yields the keys-then-values
                // order that the format needs in refs.
                for (const auto &e : entries)
                    refs.push_back(addString(e.first));
                for (const auto &e : entries) {
                    const qint64 r = add(e.second);
                    if (r < 0)
                        return -1;
                    refs.push_back(quint32(r));
                }
            }
            m_estimate += refs.size() * 2 + 9;
            m_objects[n].refs = std::move(refs);
            return n;
        }
        }
        return -1;
    }

    // Success means the root received number 0; a failure gives -1.
    bool flatten(const PlistValue &root) { return add(root) == 0; }

    // Emits one object. It needs the final m_refSize, so flatten must have gone through the whole
    // tree first.
    void write(QByteArray &out, const Flat &f) const
    {
        if (f.key) {
            writeString(out, *f.key);
            return;
        }
        const PlistValue &v = *f.value;
        switch (v.type()) {
        case PlistValue::Type::None: break;
        case PlistValue::Type::Bool: out.append(char(v.toBool() ? 0x09 : 0x08)); break;
        case PlistValue::Type::Integer: {
            const qint64 i = v.toInteger();
            // 1-, 2- and 4-byte integers are unsigned; negative numbers take 8 bytes.
            const int size = i < 0 ? 8 : bytesFor(quint64(i));
            static const char sizeCode[9] = {0, 0, 1, 0, 2, 0, 0, 0, 3};
            out.append(char(0x10 | sizeCode[size]));
            // The conversion to unsigned keeps the two's complement bits: -1 is written as 13
            // followed by eight FF bytes, and 200 as 10 C8.
            appendBigEndian(out, quint64(i), size);
            break;
        }
        case PlistValue::Type::Real:
        case PlistValue::Type::Date: {
            const double d = v.isReal() ? v.toReal() : v.toDate().seconds;
            quint64 bits;
            std::memcpy(&bits, &d, 8);
            out.append(char(v.isReal() ? 0x23 : 0x33));
            appendBigEndian(out, bits, 8);
            break;
        }
        case PlistValue::Type::Uid: {
            const quint64 u = v.toUid();
            const int size = bytesFor(u);
            // The low nibble is the size less one, so a four-byte UID starts with 83.
            out.append(char(0x80 | (size - 1)));
            appendBigEndian(out, u, size);
            break;
        }
        case PlistValue::Type::String: writeString(out, v.toString()); break;
        case PlistValue::Type::Data:
            appendMarkerWithCount(out, 0x4, quint64(v.toData().size()));
            out.append(v.toData());
            break;
        case PlistValue::Type::Array:
        case PlistValue::Type::Dict:
            // For a dictionary the marker counts entries, not references: three entries have six
            // references and the marker D3.
            appendMarkerWithCount(out, v.isArray() ? 0xA : 0xD, v.isArray() ? f.refs.size() : f.refs.size() / 2);
            for (quint32 r : f.refs)
                appendBigEndian(out, r, m_refSize);
            break;
        }
    }

    // One character at or above 0x80 switches the whole string to UTF-16, since the format has no
    // mixed form. A lone é becomes 61 00 E9, a lone e becomes 51 65.
    static void writeString(QByteArray &out, const QString &s)
    {
        bool ascii = true;
        for (QChar c : s) {
            if (c.unicode() >= 0x80) {
                ascii = false;
                break;
            }
        }
        if (ascii) {
            appendMarkerWithCount(out, 0x5, quint64(s.size()));
            out.append(s.toLatin1());
            return;
        }
        appendMarkerWithCount(out, 0x6, quint64(s.size()));
        const qsizetype start = out.size();
        out.resize(start + s.size() * 2);
        // Taken after the resize, which may move the buffer.
        char *p = out.data() + start;
        for (QChar c : s) {
            *p++ = char(c.unicode() >> 8);
            *p++ = char(c.unicode() & 0xFF);
        }
    }

    std::vector<Flat> m_objects;
    QHash<QString, quint32> m_strings;
    QHash<qint64, quint32> m_integers;
    QHash<quint64, quint32> m_reals;
    QHash<quint64, quint32> m_dates;
    QHash<quint64, quint32> m_uids;
    QHash<QByteArray, quint32> m_datas;
    // Object numbers of the two booleans, with -1 meaning not used yet.
    qint64 m_true = -1;
    qint64 m_false = -1;
    int m_refSize = 1;
    quint64 m_estimate = 0;
};

} // namespace

Result<void> BinaryPlist::validate(const QByteArray &bytes)
{
    return Validator(bytes).run();
}

Result<PlistValue> BinaryPlist::parse(const QByteArray &bytes)
{
    Validator validator(bytes);
    if (Result<void> r = validator.run(); !r)
        return r.error();
    // Builder reads sizes and offsets through the validator, so run() has to come first; parsing
    // stops above if it failed.
    return Builder(bytes, validator).build(validator.topObject());
}

Result<QByteArray> BinaryPlist::serialize(const PlistValue &value)
{
    return Writer().run(value);
}

} // namespace qlry
