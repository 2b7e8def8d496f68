/*
 * Flattens a graph of values into a table of entries that refer to each other by UID, then
 * serializes the table as a binary property list. The central step looks a value up by content or
 * identity and, when it is new, appends it and answers its index, recursing into children. A stack
 * of frames decides where a key lands: in the innermost open object, or among the top-level keys
 * when the stack is empty. Objects nested too deeply only get a slot and wait in a queue that is
 * worked off once the stack is empty. Finishing comes last, because encode calls after it throw.
 */
#include "platform/archive/keyedarchiver.h"

#include "platform/archive/archiveclasstable.h"
#include "platform/archive/builtincoding.h"
#include "platform/archive/coding.h"
#include "platform/list.h"
#include "platform/object.h"
#include "platform/plist/binaryplist.h"
#include "platform/programmingerror.h"
#include "platform/richtext/textattachment.h"

#include <QHash>

#include <cstring>
#include <vector>

namespace qlry {

namespace {

// The doubling keeps a caller's key apart from the archive's own: a caller's "$class" becomes
// "$$class", while endObject appends the real "$class" without passing through here.
QString escapedKey(const QString &key)
{
    return key.startsWith(QLatin1Char('$')) ? QLatin1Char('$') + key : key;
}

// Raw memory of a value in native byte order, used only to build in-memory lookup keys. For a
// pointer it yields the address, not the bytes pointed to.
template<typename T>
QByteArray bytesOf(const T &v)
{
    return QByteArray(reinterpret_cast<const char *>(&v), sizeof(T));
}

// The key under which equal values of a kind are written once.
QByteArray paragraphStyleKey(const ParagraphStyle &s)
{
    // The letter separates this kind from the others that share the values map. Numbers follow at
    // fixed width, so no separators are needed. Comparison is bitwise, so 0.0 and -0.0 give
    // different keys. A style field left out here would let two styles that differ only in that
    // field share the first one's record.
    QByteArray k("P");
    k += bytesOf(int(s.alignment));
    for (double d : {s.firstLineHeadIndent, s.headIndent, s.tailIndent, s.lineSpacing, s.paragraphSpacing,
                     s.paragraphSpacingBefore, s.minimumLineHeight, s.maximumLineHeight, s.lineHeightMultiple,
                     s.defaultTabInterval})
        k += bytesOf(d);
    for (const TextTab &t : s.tabStops)
        k += bytesOf(int(t.alignment)) + bytesOf(t.location);
    return k;
}

} // namespace

// Objects nested deeper than this are written after the object that reached them, so that
// long chains of related items do not recurse once per item.
constexpr int DeferralDepth = 64;

struct KeyedArchiver::Private
{
    // An object whose keys are still being collected; endObject moves dict into the slot reserved
    // at index.
    struct Frame
    {
        quint64 index;
        PlistDict dict;
    };

    // An entry's position is its UID, so during encoding entries are only appended or filled in
    // place, never removed or reordered.
    std::vector<PlistValue> objects;
    PlistDict top;
    std::vector<Frame> frames;

    QHash<const void *, quint64> identity;
    std::vector<Value> keepAlive; // identity keys stay valid while the archive is being made
    QHash<QString, quint64> classRecords;

    QHash<QString, quint64> strings;
    QHash<qint64, quint64> integers;
    QHash<quint64, quint64> reals;
    // -1 means not written yet. Booleans have their own slots, so true never shares an entry with
    // the integer 1.
    qint64 trueIndex = -1;
    qint64 falseIndex = -1;
    QHash<QByteArray, quint64> values; // dates, URLs, colours, fonts, styles, null, data, images

    // Number of encodeWithCoder calls now running; lists and dictionaries do not add to it.
    int objectDepth = 0;
    // Objects whose slot is reserved and already referenced, but whose keys are not written yet.
    // nextDeferred is the position of the next one to encode.
    std::vector<std::pair<ObjectRef, quint64>> deferred;
    size_t nextDeferred = 0;

    bool finished = false;
    QByteArray result;

    quint64 append(PlistValue v)
    {
        objects.push_back(std::move(v));
        return objects.size() - 1;
    }

    // With frames open, the result points into the frames vector, so it must not be held across
    // anything that opens another object.
    PlistDict &current() { return frames.empty() ? top : frames.back().dict; }

    void checkOpen() const
    {
        if (finished)
            throw ProgrammingError(ProgrammingError::InternalInconsistency,
                                   QStringLiteral("encoding into an archive that is already finished"));
    }

    // Lookup is by name alone: the chain that comes with the first object of a name is the one
    // written, and later chains for that name are ignored.
    quint64 classRecord(const QString &name, const QStringList &chain)
    {
        const auto it = classRecords.constFind(name);
        if (it != classRecords.constEnd())
            return *it;
        PlistDict record;
        record.append(QStringLiteral("$classname"), PlistValue(name));
        PlistValue::Array classes;
        classes.reserve(size_t(chain.size()));
        for (const QString &c : chain)
            classes.emplace_back(c);
        record.append(QStringLiteral("$classes"), PlistValue(std::move(classes)));
        const quint64 index = append(PlistValue(std::move(record)));
        classRecords.insert(name, index);
        return index;
    }

    // Reserves the slot before the contents exist, so that children can refer back to this index.
    // Each call needs a matching endObject, innermost object first.
    quint64 beginObject()
    {
        const quint64 index = append(PlistValue());
        frames.push_back(Frame{index, PlistDict()});
        return index;
    }

    void endObject(const QString &className, const QStringList &chain)
    {
        Frame frame = std::move(frames.back());
        frames.pop_back();
        const quint64 cls = classRecord(className, chain);
        frame.dict.append(QStringLiteral("$class"), PlistValue::uid(cls));
        // The slot is reached by index, after classRecord may have grown the vector and moved its
        // storage; a reference taken earlier could dangle.
        objects[size_t(frame.index)] = PlistValue(std::move(frame.dict));
    }

    // On a hit the stored index is answered and v is dropped; on a miss v becomes a new entry.
    template<typename Map, typename K>
    quint64 inlineValue(Map &map, const K &key, PlistValue v)
    {
        const auto it = map.constFind(key);
        if (it != map.constEnd())
            return *it;
        const quint64 index = append(std::move(v));
        map.insert(key, index);
        return index;
    }
};

KeyedArchiver::KeyedArchiver() : d(std::make_unique<Private>())
{
    d->objects.reserve(1024);
    // Occupying entry 0 makes uid(0) the nil reference, so real entries start at 1.
    d->objects.emplace_back(QStringLiteral("$null"));
}

KeyedArchiver::~KeyedArchiver() = default;

// Tries three groups in turn: simple values stored directly as table entries, value classes
// matched by a content key, and finally lists, dictionaries and objects matched by address. New
// entries are appended to the table, but no key is set in the current object; the caller must
// store the returned UID.
PlistValue KeyedArchiver::referenceForValue(const Value &value)
{
    Private &p = *d;
    switch (value.kind()) {
    case Value::Kind::Nothing: return PlistValue::uid(0);
    case Value::Kind::Bool: {
        qint64 &slot = value.toBool() ? p.trueIndex : p.falseIndex;
        if (slot < 0)
            slot = qint64(p.append(PlistValue(value.toBool())));
        return PlistValue::uid(quint64(slot));
    }
    case Value::Kind::Integer:
        return PlistValue::uid(p.inlineValue(p.integers, value.toInteger(), PlistValue(value.toInteger())));
    case Value::Kind::Double: {
        const double v = value.toDouble();
        quint64 bits;
        // Keying on the bit pattern keeps 0.0 and -0.0 as separate entries and lets a NaN match
        // itself, which comparing doubles would not do.
        std::memcpy(&bits, &v, sizeof bits);
        return PlistValue::uid(p.inlineValue(p.reals, bits, PlistValue(v)));
    }
    case Value::Kind::String: {
        const QString s = value.toString();
        return PlistValue::uid(p.inlineValue(p.strings, s, PlistValue(s)));
    }
    case Value::Kind::Data: {
        // Data is written once per shared buffer (its identity), not by content.
        const QByteArray data = value.toData();
        const QByteArray key = "B" + bytesOf(data.constData()) + bytesOf(data.size());
        if (const auto it = p.values.constFind(key); it != p.values.constEnd())
            return PlistValue::uid(*it);
        // Holding the value keeps its buffer allocated; otherwise the address could be reused for
        // other bytes of the same size and wrongly match this key.
        p.keepAlive.push_back(value);
        const quint64 index = p.append(PlistValue(data));
        p.values.insert(key, index);
        return PlistValue::uid(index);
    }
    default: break;
    }

    // Objects written once by value.
    QByteArray key;
    switch (value.kind()) {
    case Value::Kind::Null: key = "N"; break;
    case Value::Kind::Date: {
        const QDateTime date = value.toDate();
        if (!date.isValid())
            return PlistValue::uid(0);
        // Milliseconds since the epoch name an instant, so the same moment expressed in two time
        // zones becomes one entry.
        key = "D" + bytesOf(date.toMSecsSinceEpoch());
        break;
    }
    case Value::Kind::Url: key = "U" + value.toUrl().toString(QUrl::FullyEncoded).toUtf8(); break;
    case Value::Kind::Color: key = "C" + builtin::rgbComponentText(value.toColor()); break;
    case Value::Kind::Font: {
        const Font f = value.toFont();
        // The fixed-width size comes before the variable-length name, so the two cannot run
        // together ambiguously.
        key = "F" + bytesOf(f.pointSize) + f.name.toUtf8();
        break;
    }
    case Value::Kind::ParagraphStyle: key = paragraphStyleKey(value.toParagraphStyle()); break;
    case Value::Kind::Image: key = "I" + bytesOf(value.toImage().cacheKey()); break;
    default: break;
    }
    // An empty key means that none of the value classes matched, and the value is handled by
    // identity further down.
    if (!key.isEmpty()) {
        if (const auto it = p.values.constFind(key); it != p.values.constEnd())
            return PlistValue::uid(*it);
        PlistValue ref;
        switch (value.kind()) {
        case Value::Kind::Null: ref = builtin::encodeNull(*this); break;
        case Value::Kind::Date: ref = builtin::encodeDate(*this, value.toDate()); break;
        case Value::Kind::Url: ref = builtin::encodeUrl(*this, value.toUrl()); break;
        case Value::Kind::Color: ref = builtin::encodeColor(*this, value.toColor()); break;
        case Value::Kind::Font: ref = builtin::encodeFont(*this, value.toFont()); break;
        case Value::Kind::ParagraphStyle: ref = builtin::encodeParagraphStyle(*this, value.toParagraphStyle()); break;
        case Value::Kind::Image:
            p.keepAlive.push_back(value);
            ref = builtin::encodeImage(*this, value.toImage());
            break;
        default: break;
        }
        // Recorded under the same key that was looked up, so the next equal value stops at the
        // lookup above.
        p.values.insert(key, ref.toUid());
        return ref;
    }

    // Lists, dictionaries and objects: written once per identity.
    const void *identity = nullptr;
    ListRef list;
    ObjectRef object;
    if (value.isList()) {
        list = value.toList();
        identity = list.get();
    } else {
        object = value.toObject();
        identity = object.get();
    }
    // A null list or object pointer is written as nil, not as an empty container.
    if (!identity)
        return PlistValue::uid(0);
    if (const auto it = p.identity.constFind(identity); it != p.identity.constEnd())
        return PlistValue::uid(*it);
    p.keepAlive.push_back(value);

    if (list) {
        const quint64 index = p.beginObject();
        // Entered before the items are encoded: a list that contains itself, directly or through a
        // child, then finds this index instead of recursing forever.
        p.identity.insert(identity, index);
        encodeArrayOfObjectsForKey(list->items(), QStringLiteral("NS.objects"));
        QString name;
        if (list->isSet())
            name = list->isMutable() ? QStringLiteral("NSMutableSet") : QStringLiteral("NSSet");
        else
            name = list->isMutable() ? QStringLiteral("NSMutableArray") : QStringLiteral("NSArray");
        p.endObject(name, builtin::chainForClassName(name));
        return PlistValue::uid(index);
    }

    if (auto dict = std::dynamic_pointer_cast<Dictionary>(object)) {
        const quint64 index = p.beginObject();
        p.identity.insert(identity, index);
        // Both loops walk the same entries in the same order, so position i in NS.keys belongs to
        // position i in NS.objects.
        const auto &entries = dict->entries();
        PlistValue::Array keys, objects;
        keys.reserve(size_t(entries.size()));
        objects.reserve(size_t(entries.size()));
        // All keys first, then all values, as the platform writes them.
        for (auto it = entries.cbegin(); it != entries.cend(); ++it)
            keys.push_back(referenceForValue(Value(it.key())));
        for (auto it = entries.cbegin(); it != entries.cend(); ++it)
            objects.push_back(referenceForValue(it.value()));
        encodePlistValueForKey(PlistValue(std::move(keys)), QStringLiteral("NS.keys"));
        encodePlistValueForKey(PlistValue(std::move(objects)), QStringLiteral("NS.objects"));
        const QString name = dict->isMutable() ? QStringLiteral("NSMutableDictionary") : QStringLiteral("NSDictionary");
        p.endObject(name, builtin::chainForClassName(name));
        return PlistValue::uid(index);
    }

    if (auto attachment = std::dynamic_pointer_cast<TextAttachment>(object)) {
        const PlistValue ref = builtin::encodeTextAttachment(*this, *attachment);
        // The attachment coder creates the entry itself, so the index is known only once it
        // returns.
        p.identity.insert(identity, ref.toUid());
        return ref;
    }

    // Checked before a slot is reserved, so a rejected object leaves neither an empty entry nor an
    // identity record of its own.
    if (!dynamic_cast<Coding *>(object.get()))
        throw ProgrammingError(ProgrammingError::InvalidArgument,
                               QStringLiteral("a %1 cannot be archived").arg(object->className()));
    // Only the slot is reserved here, without a frame as beginObject would push, because encoding
    // may be put off until later.
    const quint64 index = p.append(PlistValue());
    p.identity.insert(identity, index);
    // In a chain of Coding objects started at top level, the first 64 are encoded nested; the 65th
    // is met at depth 64 and queued. Its UID is already valid, so the 64th can refer to it at
    // once.
    if (p.objectDepth >= DeferralDepth)
        p.deferred.emplace_back(object, index);
    else
        encodeCodingObject(object, index);
    return PlistValue::uid(index);
}

// Fills a slot reserved earlier. The frame pushed here makes the object's own encode calls write
// into its dictionary until endObject closes it.
void KeyedArchiver::encodeCodingObject(const ObjectRef &object, quint64 index)
{
    Private &p = *d;
    auto *coding = dynamic_cast<Coding *>(object.get());
    p.frames.push_back(Private::Frame{index, PlistDict()});
    ++p.objectDepth;
    coding->encodeWithCoder(*this);
    --p.objectDepth;

    QString name = coding->archiveClassName();
    if (name.isEmpty())
        name = object->className();
    // The chain comes from the first source that has one: the object itself, the class table for
    // registered or built-in names, or the class's own chain with its root renamed to NSObject. A
    // custom name unknown to the table gets just itself and NSObject.
    QStringList chain = coding->archiveClassChain();
    if (chain.isEmpty()) {
        if (ArchiveClassTable::classNamed(name) || ArchiveClassTable::isBuiltInClassName(name)) {
            chain = ArchiveClassTable::chainForName(name);
        } else if (name == object->className()) {
            chain = object->classInfo().classChain();
            if (!chain.isEmpty() && chain.last() == Object::staticClassInfo().name())
                chain.last() = QStringLiteral("NSObject");
        } else {
            chain = QStringList{name, QStringLiteral("NSObject")};
        }
    }
    p.endObject(name, chain);
}

void KeyedArchiver::encodeDeferredObjects()
{
    Private &p = *d;
    // encodeObjectForKey also runs inside encodeWithCoder, where draining the queue would nest
    // deeper again. Only a call with no object open does the work, so each queued object starts
    // again at depth 0.
    if (!p.frames.empty())
        return;
    // Each may defer more; the list grows while it is worked through.
    while (p.nextDeferred < p.deferred.size()) {
        // The pair is copied, not referenced, because encoding it may append to deferred and move
        // its storage.
        const auto [object, index] = p.deferred[p.nextDeferred++];
        encodeCodingObject(object, index);
    }
    p.deferred.clear();
    p.nextDeferred = 0;
}

void KeyedArchiver::encodeObjectForKey(const Value &value, const QString &key)
{
    d->checkOpen();
    // The reference first: encoding it may add frames.
    PlistValue ref = referenceForValue(value);
    d->current().insert(escapedKey(key), std::move(ref));
    encodeDeferredObjects();
}

// This and the other scalar calls put the value straight into the current dictionary. The same
// number passed to encodeObjectForKey becomes a table entry and is stored as a UID.
void KeyedArchiver::encodeBoolForKey(bool value, const QString &key)
{
    encodePlistValueForKey(PlistValue(value), key);
}

void KeyedArchiver::encodeIntForKey(int value, const QString &key)
{
    encodePlistValueForKey(PlistValue(qint64(value)), key);
}

void KeyedArchiver::encodeInt32ForKey(qint32 value, const QString &key)
{
    encodePlistValueForKey(PlistValue(qint64(value)), key);
}

void KeyedArchiver::encodeInt64ForKey(qint64 value, const QString &key)
{
    encodePlistValueForKey(PlistValue(value), key);
}

void KeyedArchiver::encodeDoubleForKey(double value, const QString &key)
{
    encodePlistValueForKey(PlistValue(value), key);
}

void KeyedArchiver::encodeBytesForKey(const QByteArray &bytes, const QString &key)
{
    encodePlistValueForKey(PlistValue(bytes), key);
}

void KeyedArchiver::encodePlistValueForKey(PlistValue value, const QString &key)
{
    d->checkOpen();
    d->current().insert(escapedKey(key), std::move(value));
}

// All references are collected before the key is set; by then the frames opened for the items are
// closed, and the array lands in the object that was current at the call.
void KeyedArchiver::encodeArrayOfObjectsForKey(const ValueList &values, const QString &key)
{
    PlistValue::Array refs;
    refs.reserve(size_t(values.size()));
    for (const Value &v : values)
        refs.push_back(referenceForValue(v));
    encodePlistValueForKey(PlistValue(std::move(refs)), key);
}

// While body runs, the new object is the current one, so its encode calls set that object's keys.
// It may open further objects, provided they are closed before it returns.
PlistValue KeyedArchiver::encodeBuiltInObject(const QString &className, const std::function<void()> &body)
{
    d->checkOpen();
    const quint64 index = d->beginObject();
    body();
    d->endObject(className, ArchiveClassTable::chainForName(className));
    return PlistValue::uid(index);
}

QByteArray KeyedArchiver::finishEncoding()
{
    if (d->finished)
        return d->result;
    // Picks up objects queued by calls that do not drain the queue themselves, such as a top-level
    // encodeArrayOfObjectsForKey. It must precede setting finished, after which their encode calls
    // would throw.
    encodeDeferredObjects();
    d->finished = true;
    PlistDict root;
    root.append(QStringLiteral("$version"), PlistValue(qint64(100000)));
    root.append(QStringLiteral("$archiver"), PlistValue(QStringLiteral("NSKeyedArchiver")));
    root.append(QStringLiteral("$top"), PlistValue(std::move(d->top)));
    root.append(QStringLiteral("$objects"), PlistValue(PlistValue::Array(std::move(d->objects))));
    d->objects.clear();
    Result<QByteArray> bytes = BinaryPlist::serialize(PlistValue(std::move(root)));
    // On failure result stays empty, and later calls answer that same empty data without trying
    // again.
    if (bytes)
        d->result = std::move(bytes).value();
    // Addresses identify objects only while keepAlive holds them, so both are emptied together.
    d->identity.clear();
    d->keepAlive.clear();
    return d->result;
}

// For a mutable list holding the string "a", the table becomes "$null" at 0, the list at 1, the
// string at 2 and the NSMutableArray class record at 3, with "root" in "$top" set to UID 1.
QByteArray KeyedArchiver::archivedDataWithRootObject(const Value &root)
{
    KeyedArchiver archiver;
    archiver.encodeObjectForKey(root, QStringLiteral("root"));
    return archiver.finishEncoding();
}

} // namespace qlry
