/*
 * Converts between property-list bytes or files and Value trees. Reading branches on the header:
 * binary data goes through the platform parser and anything else through libplist as XML, and each
 * result has its own recursive toValue. Writing goes the other way, with fromValue building a
 * libplist tree that is then printed as XML. All three recursions share one depth limit, and a
 * failure at any level fails the whole conversion, so callers get a complete tree or an error. The
 * file functions wrap the data functions and name the path in their errors.
 */
#include "model/filtering/propertylistcoding.h"

#include "platform/dictionary.h"
#include "platform/list.h"
#include "platform/plist/binaryplist.h"

#include <QFile>
#include <QSaveFile>

#include <plist/plist.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>

using qlry::Result;
using qlry::Value;

namespace PropertyListCoding {

namespace {

// Property-list dates count seconds from 2001-01-01 00:00 UTC.
const QDateTime &referenceDate()
{
    static const QDateTime d(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    return d;
}

// Deeper nesting than this is not a settings file but an attack on the stack.
constexpr int MaxDepth = 256;

// plist_t is a plain void pointer, hence unique_ptr<void>. Freeing a node frees everything below
// it, so only the root of a tree may be held this way.
struct PlistDeleter {
    void operator()(void *p) const { plist_free(static_cast<plist_t>(p)); }
};
using PlistPtr = std::unique_ptr<void, PlistDeleter>;

// For the buffers libplist allocates and leaves to the caller to free.
struct MallocDeleter {
    void operator()(char *p) const { std::free(p); }
};
using MallocPtr = std::unique_ptr<char, MallocDeleter>;

qlry::Error error(ErrorCode code, const QString &description)
{
    return qlry::Error{ErrorDomain, code, description};
}

// Copies a libplist node and all below it into out; the node stays owned by its tree. The root has
// depth 0, so depth 256 is still accepted and 257 fails. out is assigned only when the result is
// true.
bool toValue(plist_t node, int depth, Value &out)
{
    if (!node || depth > MaxDepth)
        return false;
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t b = 0;
        plist_get_bool_val(node, &b);
        out = Value(b != 0);
        return true;
    }
    case PLIST_UINT: {
        uint64_t u = 0;
        plist_get_uint_val(node, &u);
        out = Value(qint64(u));
        return true;
    }
    case PLIST_REAL: {
        double d = 0;
        plist_get_real_val(node, &d);
        out = Value(d);
        return true;
    }
    case PLIST_STRING:
    case PLIST_KEY: {
        char *raw = nullptr;
        plist_get_string_val(node, &raw);
        MallocPtr s(raw);
        out = Value(QString::fromUtf8(s ? s.get() : ""));
        return true;
    }
    case PLIST_DATA: {
        char *raw = nullptr;
        uint64_t length = 0;
        plist_get_data_val(node, &raw, &length);
        MallocPtr d(raw);
        // The length is unsigned and 64 bits wide while QByteArray takes a signed size, so a
        // length beyond that range is refused before the cast.
        if (length > uint64_t(std::numeric_limits<qsizetype>::max()))
            return false;
        out = Value(d ? QByteArray(d.get(), qsizetype(length)) : QByteArray());
        return true;
    }
    case PLIST_DATE: {
        int32_t sec = 0;
        int32_t usec = 0;
        plist_get_date_val(node, &sec, &usec);
        // Widening to qint64 before multiplying matters: 3,000,000 seconds are 3,000,000,000 ms,
        // more than 32 bits hold. Microseconds are cut to milliseconds, so 10 s and 500,000 µs
        // become 10,500 ms.
        out = Value(referenceDate().addMSecs(qint64(sec) * 1000 + usec / 1000));
        return true;
    }
    case PLIST_ARRAY: {
        const uint32_t n = plist_array_get_size(node);
        qlry::ValueList items;
        // Reserves room for at most 65,536 items, so that a huge count alone does not claim memory
        // up front. Longer arrays still load; the list grows as items are appended.
        items.reserve(qsizetype(std::min<uint32_t>(n, 1u << 16)));
        for (uint32_t i = 0; i < n; ++i) {
            Value v;
            if (!toValue(plist_array_get_item(node, i), depth + 1, v))
                return false;
            items.append(v);
        }
        out = qlry::List::make(std::move(items));
        return true;
    }
    case PLIST_DICT: {
        QMap<QString, Value> entries;
        plist_dict_iter it = nullptr;
        plist_dict_new_iter(node, &it);
        if (!it)
            return false;
        bool ok = true;
        for (;;) {
            char *rawKey = nullptr;
            plist_t item = nullptr;
            plist_dict_next_item(node, it, &rawKey, &item);
            MallocPtr key(rawKey);
            // A null item marks the end of the dictionary.
            if (!item)
                break;
            Value v;
            // Leaves the loop instead of returning, because the iterator is a malloc block that
            // must still be freed below.
            if (!key || !toValue(item, depth + 1, v)) {
                ok = false;
                break;
            }
            entries.insert(QString::fromUtf8(key.get()), v);
        }
        std::free(it);
        if (!ok)
            return false;
        out = qlry::Dictionary::make(std::move(entries));
        return true;
    }
    default: return false;
    }
}

// The counterpart for trees from the binary parser, with the same depth limit and the same rule
// that out is set only on success.
bool toValue(const qlry::PlistValue &p, int depth, Value &out)
{
    if (depth > MaxDepth)
        return false;
    switch (p.type()) {
    case qlry::PlistValue::Type::Bool: out = Value(p.toBool()); return true;
    case qlry::PlistValue::Type::Integer: out = Value(p.toInteger()); return true;
    case qlry::PlistValue::Type::Real: out = Value(p.toReal()); return true;
    case qlry::PlistValue::Type::String: out = Value(p.toString()); return true;
    case qlry::PlistValue::Type::Data: out = Value(p.toData()); return true;
    case qlry::PlistValue::Type::Date:
        // floor moves to the earlier millisecond on both sides of 2001: -0.0005 s is -0.5 ms and
        // becomes -1, where a bare cast would give 0.
        out = Value(referenceDate().addMSecs(qint64(std::floor(p.toDate().seconds * 1000.0))));
        return true;
    case qlry::PlistValue::Type::Array: {
        qlry::ValueList items;
        items.reserve(qsizetype(p.toArray().size()));
        for (const qlry::PlistValue &e : p.toArray()) {
            Value v;
            if (!toValue(e, depth + 1, v))
                return false;
            items.append(v);
        }
        out = qlry::List::make(std::move(items));
        return true;
    }
    case qlry::PlistValue::Type::Dict: {
        QMap<QString, Value> entries;
        for (const auto &[key, e] : p.toDict().entries()) {
            Value v;
            if (!toValue(e, depth + 1, v))
                return false;
            entries.insert(key, v);
        }
        out = qlry::Dictionary::make(std::move(entries));
        return true;
    }
    default: return false;
    }
}

// Builds a libplist node for the value and everything in it. The caller owns the node returned.
// For a value that cannot be held the result is null, and problem gets a phrase that completes the
// sentence "A property list cannot hold …" in toXmlData.
plist_t fromValue(const Value &v, int depth, QString &problem)
{
    if (depth > MaxDepth) {
        problem = QStringLiteral("nested too deeply");
        return nullptr;
    }
    switch (v.kind()) {
    case Value::Kind::Bool: return plist_new_bool(v.toBool() ? 1 : 0);
    case Value::Kind::Integer: return plist_new_uint(uint64_t(v.toInteger()));
    case Value::Kind::Double: return plist_new_real(v.toDouble());
    case Value::Kind::String: return plist_new_string(v.toString().toUtf8().constData());
    case Value::Kind::Data: {
        const QByteArray d = v.toData();
        return plist_new_data(d.constData(), uint64_t(d.size()));
    }
    case Value::Kind::Date: {
        const QDateTime date = v.toDate();
        if (!date.isValid()) {
            problem = QStringLiteral("an invalid date");
            return nullptr;
        }
        // The XML form keeps whole seconds; drop the fraction here so that it is not rounded.
        const qint64 ms = referenceDate().msecsTo(date);
        // Rounds down for dates before 2001 as well: -1500 ms gives -((1500 + 999) / 1000) = -2,
        // where plain division would give -1, a later moment. Whole seconds stay exact: -2000
        // gives -2.
        const qint64 sec = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
        // plist_new_date takes 32-bit seconds, which reach about 68 years either side of 2001; a
        // date beyond that would wrap in the cast.
        if (sec < std::numeric_limits<int32_t>::min() || sec > std::numeric_limits<int32_t>::max()) {
            problem = QStringLiteral("a date out of range");
            return nullptr;
        }
        return plist_new_date(int32_t(sec), 0);
    }
    case Value::Kind::List: {
        // The smart pointer frees the partly built array when an entry fails. Once appended, an
        // item belongs to the array, and release passes the whole to the caller. Dictionaries
        // below work the same way.
        PlistPtr array(plist_new_array());
        for (const Value &e : *v.toList()) {
            plist_t item = fromValue(e, depth + 1, problem);
            if (!item)
                return nullptr;
            plist_array_append_item(array.get(), item);
        }
        return array.release();
    }
    case Value::Kind::Dictionary: {
        PlistPtr dict(plist_new_dict());
        const auto &entries = v.toDictionary()->entries();
        for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
            plist_t item = fromValue(it.value(), depth + 1, problem);
            if (!item)
                return nullptr;
            plist_dict_set_item(dict.get(), it.key().toUtf8().constData(), item);
        }
        return dict.release();
    }
    // One entry of an unsupported kind makes each enclosing container return null, so nothing is
    // silently left out of the output.
    default: problem = QStringLiteral("a value of kind %1").arg(Value::kindName(v.kind())); return nullptr;
    }
}

} // namespace

Result<Value> fromData(const QByteArray &data)
{
    // plist_from_xml takes a 32-bit length, so the cast below would cut a larger size short.
    if (data.size() > qsizetype(std::numeric_limits<uint32_t>::max()))
        return error(NotAPropertyList, QStringLiteral("The property list is too large."));
    if (qlry::BinaryPlist::hasBinaryPlistHeader(data)) {
        // The platform reader checks the structure before libplist sees it.
        const qlry::Result<qlry::PlistValue> parsed = qlry::BinaryPlist::parse(data);
        Value v;
        if (!parsed || !toValue(*parsed, 0, v))
            return error(NotAPropertyList, QStringLiteral("The data is not a valid property list."));
        return v;
    }
    plist_t root = nullptr;
    // Blank data never reaches the XML parser; root stays null and the data is reported as
    // invalid.
    if (!data.trimmed().isEmpty())
        plist_from_xml(data.constData(), uint32_t(data.size()), &root);
    // Frees the tree on both returns. The Value holds copies, so it outlives the tree.
    PlistPtr owner(root);
    Value v;
    if (!root || !toValue(root, 0, v))
        return error(NotAPropertyList, QStringLiteral("The data is not a valid property list."));
    return v;
}

Result<QByteArray> toXmlData(const Value &root)
{
    QString problem;
    PlistPtr node(fromValue(root, 0, problem));
    if (!node)
        return error(UnsupportedValue, QStringLiteral("A property list cannot hold %1.").arg(problem));
    char *xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(node.get(), &xml, &length);
    if (!xml)
        return error(UnsupportedValue, QStringLiteral("The property list could not be encoded."));
    // The text is copied because the buffer belongs to libplist and goes back through its own free
    // function.
    QByteArray out(xml, qsizetype(length));
    plist_to_xml_free(xml);
    return out;
}

Result<Value> readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return error(ReadFailed, QStringLiteral("The file “%1” could not be read: %2").arg(path, file.errorString()));
    const Result<Value> v = fromData(file.readAll());
    if (!v)
        return error(NotAPropertyList, QStringLiteral("The file “%1” is not a valid property list.").arg(path));
    return v;
}

Result<void> writeFile(const Value &root, const QString &path)
{
    // Encoding comes before the file is opened, so a value that cannot be encoded never touches
    // the disk.
    const Result<QByteArray> data = toXmlData(root);
    if (!data)
        return data.error();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return error(WriteFailed,
                     QStringLiteral("The file “%1” could not be written: %2").arg(path, file.errorString()));
    // QSaveFile writes to a temporary file that only commit moves to the path. After a short write
    // or failed flush, commit is not reached and the temporary file is discarded.
    if (file.write(*data) != data->size() || !file.flush() || !file.commit())
        return error(WriteFailed,
                     QStringLiteral("The file “%1” could not be written: %2").arg(path, file.errorString()));
    return Result<void>::success();
}

} // namespace PropertyListCoding
