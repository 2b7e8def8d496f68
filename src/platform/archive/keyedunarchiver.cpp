/*
 * Turns the flat object table of a binary keyed archive back into a graph of values and objects,
 * on demand. Opening parses and checks the property list, then puts the "$top" dictionary at the
 * bottom of a stack of frames; the key methods read from whichever frame is on top. A reference
 * passes through decodeIndex and decodeEntry, which remembers results by entry number, to
 * decodeObjectEntry, which pushes a frame and runs a container decoder, a built-in decoder or the
 * object's own initWithCoder; these call the key methods again. Failures travel as DecodeError,
 * and guards restore the frame stack and the leniency on the way out.
 */
#include "platform/archive/keyedunarchiver.h"

#include "platform/archive/archiveclasstable.h"
#include "platform/archive/builtincoding.h"
#include "platform/archive/coding.h"
#include "platform/archive/decodeerror.h"
#include "platform/archive/unarchiverinternals.h"
#include "platform/archive/unknownarchivedobject.h"
#include "platform/list.h"
#include "platform/log.h"
#include "platform/object.h"
#include "platform/plist/binaryplist.h"
#include "platform/regularfile.h"

#include <QHash>
#include <QTimeZone>

#include <cmath>
#include <new>
#include <vector>

namespace qlry {

namespace {

// Seconds from the start of 1970 to the start of 2001, both UTC: 11323 days of 86400 seconds.
// Property-list dates count from 2001, QDateTime's epoch functions from 1970.
constexpr double ReferenceEpoch = 978307200.0;

// An NSCountedSet repeats each object by its count; more than this in one set is refused.
constexpr qint64 MaximumCountedSetSize = 1 << 20;

// The archive keeps "$" names such as "$class" for itself, so a caller's key that starts with "$"
// is stored with one more: asking for "$class" looks up "$$class" and cannot reach the class
// reference. allKeys() undoes this.
QString escapedKey(const QString &key)
{
    return key.startsWith(QLatin1Char('$')) ? QLatin1Char('$') + key : key;
}

// Being noreturn, it can end a function that returns a value, as in backReference(), without a
// dummy return after it.
[[noreturn]] void fail(const QString &reason)
{
    throw DecodeError(reason);
}

// Converts a value that is stored directly, without a class. Arrays, dictionaries and references
// would silently become nothing in the default branch, so callers deal with those types first.
Value inlineValue(const PlistValue &p)
{
    switch (p.type()) {
    case PlistValue::Type::Bool: return Value(p.toBool());
    case PlistValue::Type::Integer: return Value(p.toInteger());
    case PlistValue::Type::Real: return Value(p.toReal());
    case PlistValue::Type::String: return Value(p.toString());
    case PlistValue::Type::Data: return Value(p.toData());
    case PlistValue::Type::Date: {
        const double s = p.toDate().seconds;
        // Checked before rounding, because llround has no defined result for NaN or for a value
        // outside its range. At the limit of 1e13 seconds the milliseconds are about 1e16, which
        // still fits a qint64. A date of 0.5 gives 978307200500 ms.
        if (!std::isfinite(s) || std::abs(s) > 1e13)
            fail(QStringLiteral("date out of range"));
        return Value(QDateTime::fromMSecsSinceEpoch(qint64(std::llround((s + ReferenceEpoch) * 1000.0)), Qt::UTC));
    }
    default: return {};
    }
}

} // namespace

struct KeyedUnarchiver::Private
{
    // An entry goes from Fresh to InProgress and then to Done or Failed. A deferred object is Done
    // as soon as it is made, so it can still go from Done to Failed when filling it fails later.
    enum State : uchar { Fresh, InProgress, Done, Failed };

    // What a "$class" reference leads to, worked out once per class entry. A built-in kind takes
    // precedence; archiveClass is looked up only when kind is None, and when that finds nothing
    // either the class is unknown.
    struct ClassRecord
    {
        QString name;
        QStringList chain;
        builtin::Kind kind = builtin::Kind::None;
        const ArchiveClass *archiveClass = nullptr;
    };

    // One object whose keys are being read. The dictionary pointer leads into root, which must
    // therefore stay unchanged once frames exist.
    struct Frame
    {
        const PlistDict *dict;
        qint64 index; // -1 for the top level
        // Whether a reference back to an unfinished entry may pass through this object; read by
        // backReference().
        bool permitsCycles;
        QString className;
    };

    PlistValue root;
    // Points into root, and so is valid only as long as root is neither replaced nor modified.
    const PlistValue::Array *objects = nullptr;
    // Runs parallel to objects, as does states. A list, dictionary or object is stored here before
    // its contents are decoded, so a value here does not mean that the entry is finished; states
    // tells that.
    std::vector<Value> values;
    std::vector<uchar> states;
    // The reason for each Failed entry, repeated for every later reference to it.
    QHash<quint64, QString> failures;
    QHash<quint64, ClassRecord> classRecords;
    // Never empty after opening: the "$top" frame stays at the bottom, and each other frame is
    // pushed and popped by a FrameGuard.
    std::vector<Frame> frames;
    // While true, an unknown class is kept as an UnknownArchivedObject and a dictionary drops a
    // value that fails to decode. Switched on from outside through
    // UnarchiverInternals::setLenient.
    bool lenient = false;
    // Units that may still be charged for data that grows when shared references are expanded.
    // Opening sets it to 16 per byte of input plus 4194304, so 1000 bytes of archive start with
    // 4210304.
    qint64 budget = 0;
    qint64 imageBudget = MaximumDecodedImageBytes;
    std::vector<ObjectRef> abandoned;

    // Objects whose class allows cycles (the model's items and views) are linked in long chains:
    // a scene leads to its chapter, the chapter to its other scenes, those to their characters,
    // and so on. Past this depth such an object is handed out as soon as it is made and filled
    // in once the top-level decode that reached it is over, so that a large, well-formed project
    // neither reaches MaximumDepth nor exhausts the stack.
    static constexpr int DeferralDepth = 64;

    // An object already handed out whose initWithCoder has yet to run. The object reference keeps
    // it alive until then, and coding is the same object seen through its Coding interface.
    struct Deferred
    {
        quint64 index;
        const PlistDict *dict;
        ObjectRef object;
        Coding *coding;
        QString className;
    };
    std::vector<Deferred> deferred;

    KeyedUnarchiver *q = nullptr;

    const PlistDict &current() const { return *frames.back().dict; }

    const PlistValue *find(const QString &key) const { return current().find(escapedKey(key)); }

    // Called before a frame is pushed, with the "$top" frame included in the count. At 256 frames
    // there are 255 objects open and one more may enter; at 257 the next is refused.
    void checkDepth() const
    {
        if (int(frames.size()) > MaximumDepth)
            fail(QStringLiteral("archive nested more than %1 objects deep").arg(MaximumDepth));
    }

    const PlistValue &entry(quint64 index) const
    {
        if (index >= objects->size())
            fail(QStringLiteral("object reference %1 out of range (%2 objects)").arg(index).arg(objects->size()));
        return (*objects)[size_t(index)];
    }

    // The reference returned points into the hash, where a later insertion may move the record.
    // Callers therefore copy the name they need before they decode nested entries, which may add
    // records.
    const ClassRecord &classRecordFor(const PlistDict &dict, quint64 index)
    {
        // Looked up directly rather than with find(), which would escape the key to "$$class".
        const PlistValue *cls = dict.find(QStringLiteral("$class"));
        if (!cls)
            fail(QStringLiteral("entry %1 has no class").arg(index));
        if (!cls->isUid())
            fail(QStringLiteral("the class of entry %1 is not a reference").arg(index));
        const quint64 c = cls->toUid();
        if (const auto it = classRecords.constFind(c); it != classRecords.constEnd())
            return *it;
        const PlistValue &record = entry(c);
        const PlistValue *name = record.find(QStringLiteral("$classname"));
        if (!name || !name->isString())
            fail(QStringLiteral("class record %1 has no class name").arg(c));
        ClassRecord r;
        r.name = name->toString();
        if (const PlistValue *classes = record.find(QStringLiteral("$classes")); classes && classes->isArray()) {
            for (const PlistValue &n : classes->toArray())
                if (n.isString())
                    r.chain.append(n.toString());
        }
        r.kind = builtin::kindForClassName(r.name);
        if (r.kind == builtin::Kind::None)
            r.archiveClass = ArchiveClassTable::classForRecord(r.name, r.chain);
        return *classRecords.insert(c, std::move(r));
    }

    // A reference to an entry still being decoded: allowed only when an object whose class
    // permits cycles lies on the way back to it, so that no value ends up containing itself.
    Value backReference(quint64 index) const
    {
        // Walks from the innermost frame out to the entry itself. If item A, which permits cycles,
        // holds list L and L refers to A, the walk passes L, reaches A and returns it. If L
        // contains itself, or reaches itself through another list, the walk stops at L and fails,
        // even when a cycle-permitting object encloses L.
        for (auto it = frames.rbegin(); it != frames.rend(); ++it) {
            if (it->permitsCycles && values[size_t(index)].isSomething())
                return values[size_t(index)];
            if (it->index == qint64(index))
                break;
        }
        fail(QStringLiteral("reference cycle through entry %1").arg(index));
    }

    Value decodeIndex(quint64 index)
    {
        // Only the "$top" frame below: a top-level decode, which also fills the deferred objects.
        if (frames.size() > 1)
            return decodeEntry(index);
        // The result is fixed before the deferred objects are filled. They are filled in place, so
        // objects within v gain their contents without v changing, and a failure among them does
        // not withdraw v.
        Value v = decodeEntry(index);
        finishDeferred();
        return v;
    }

    // Fills the deferred objects; filling one may defer more. Each runs from the top level, one
    // at a time. A failure can no longer reach the key that referred to the object (that decode
    // is over): it is logged, and later references to the entry fail.
    void finishDeferred()
    {
        // Goes by index and reads the size anew each time, because initWithCoder may append to the
        // vector and move its storage.
        for (size_t next = 0; next < deferred.size(); ++next) {
            // A copy, since a reference into the vector would dangle once another object is
            // deferred during this one's decoding.
            const Deferred job = deferred[next];
            try {
                // This second frame keeps decodeIndex() from starting finishDeferred() again from
                // inside a job. It also restarts the depth count, so each job has nearly the whole
                // of MaximumDepth to itself.
                FrameGuard frame(*this, Frame{job.dict, qint64(job.index), true, job.className});
                LenientGuard strict(*this, false);
                job.coding->initWithCoder(*q);
            } catch (const DecodeError &error) {
                // The value stays in place: objects linked earlier keep their pointer to it, and
                // decodedObjects() still lists it.
                states[size_t(job.index)] = Failed;
                failures.insert(job.index, error.reason());
                systemLog(QStringLiteral("An exception occurred decoding entry %1 in a %2: %3")
                              .arg(job.index)
                              .arg(job.className, error.reason()));
            } catch (...) {
                // Anything but a DecodeError ends the whole run, and the remaining jobs are
                // dropped so that the next top-level decode does not pick them up.
                deferred.clear();
                throw;
            }
        }
        deferred.clear();
    }

    // An object whose decoding failed may already be linked from others; it stays known, so
    // that decodedObjects() can break its cycles.
    void abandon(size_t i)
    {
        if (values[i].kind() == Value::Kind::Object)
            if (ObjectRef object = values[i].toObject())
                abandoned.push_back(std::move(object));
        // Cleared so that decodedObjects() does not list the object a second time, next to its
        // place in abandoned.
        values[i] = Value();
    }

    // The central step for references: answers from the stored state where it can and decodes the
    // entry only when it is Fresh.
    Value decodeEntry(quint64 index)
    {
        // Reference 0 stands for nil and gives nothing, whatever the table holds in that place.
        if (index == 0)
            return {};
        // This range check must come before states and values are indexed, as those accesses are
        // unchecked.
        const PlistValue &e = entry(index);
        const size_t i = size_t(index);
        switch (states[i]) {
        case Done: return values[i];
        case Failed: fail(failures.value(index));
        case InProgress: return backReference(index);
        default: break;
        }
        if (!e.isDict()) {
            if (e.isUid() || e.isArray() || e.isNone())
                fail(QStringLiteral("entry %1 is not an object").arg(index));
            Value v = inlineValue(e);
            values[i] = v;
            states[i] = Done;
            return v;
        }
        // Must be set before decoding starts: a reference back to this entry then ends in
        // backReference() instead of recursing without end.
        states[i] = InProgress;
        try {
            Value v = decodeObjectEntry(index, e.toDict());
            values[i] = v;
            states[i] = Done;
            return v;
        } catch (const DecodeError &error) {
            abandon(i);
            states[i] = Failed;
            failures.insert(index, error.reason());
            // Each enclosing entry that the exception passes through is marked Failed in the same
            // way, until something catches it: setEntry() in lenient mode, a coder that guards one
            // key, or decodeObjectForKeyChecked().
            throw;
        } catch (...) {
            // Other exceptions, such as bad_alloc, must not leave the entry InProgress, or later
            // references would be taken for cycles.
            abandon(i);
            states[i] = Failed;
            failures.insert(index, QStringLiteral("decoding entry %1 failed").arg(index));
            throw;
        }
    }

    Value decodeReference(const PlistValue &ref)
    {
        if (!ref.isUid())
            fail(QStringLiteral("expected an object reference in a %1").arg(frames.back().className));
        return decodeIndex(ref.toUid());
    }

    // Pops the frame on an exception too. Without that, a coder that catches a DecodeError for one
    // key would go on reading the keys of the wrong object.
    struct FrameGuard
    {
        Private &p;
        FrameGuard(Private &p, Frame f) : p(p) { p.frames.push_back(std::move(f)); }
        ~FrameGuard() { p.frames.pop_back(); }
    };

    struct LenientGuard
    {
        Private &p;
        bool saved;
        LenientGuard(Private &p, bool lenient) : p(p), saved(p.lenient) { p.lenient = lenient; }
        ~LenientGuard() { p.lenient = saved; }
    };

    Value decodeObjectEntry(quint64 index, const PlistDict &dict)
    {
        const ClassRecord &rec = classRecordFor(dict, index);
        checkDepth();
        const size_t i = size_t(index);

        // Containers take a separate path because they store themselves in values before decoding
        // their elements; the value of another built-in class is stored by decodeEntry() only when
        // it is complete.
        if (builtin::isContainer(rec.kind)) {
            FrameGuard frame(*this, Frame{&dict, qint64(index), false, rec.name});
            return decodeContainer(i, rec.kind);
        }
        if (rec.kind != builtin::Kind::None) {
            FrameGuard frame(*this, Frame{&dict, qint64(index), false, rec.name});
            return builtin::decodeValue(*q, rec.kind);
        }
        if (rec.archiveClass) {
            ObjectRef object = rec.archiveClass->factory ? rec.archiveClass->factory() : nullptr;
            auto *coding = dynamic_cast<Coding *>(object.get());
            if (!coding)
                fail(QStringLiteral("the class %1 cannot be decoded").arg(rec.name));
            // Stored before initWithCoder runs, so that a reference back to this object finds it.
            values[i] = Value(object);
            // With 64 frames open, "$top" and 63 objects, the next object that allows cycles is
            // queued. Classes that do not allow cycles are never deferred, since their users may
            // rely on a finished object; they count on towards MaximumDepth.
            if (rec.archiveClass->allowsCycles && int(frames.size()) >= DeferralDepth) {
                deferred.push_back(Deferred{index, &dict, object, coding, rec.name});
                return Value(object);
            }
            FrameGuard frame(*this, Frame{&dict, qint64(index), rec.archiveClass->allowsCycles, rec.name});
            // Attribute leniency belongs to the attribute dictionaries, not to objects inside them.
            LenientGuard strict(*this, false);
            // May decode further entries to any depth and come back to this object through
            // backReference() while it is only partly filled.
            coding->initWithCoder(*q);
            return Value(object);
        }
        // A chain that is empty or does not start with the class's own name is replaced: for class
        // "Foo" it becomes "Foo", "NSObject".
        if (lenient) {
            auto object = std::make_shared<UnknownArchivedObject>();
            object->setArchivedClassChain(rec.chain.isEmpty() || rec.chain.first() != rec.name
                                              ? QStringList{rec.name, QStringLiteral("NSObject")}
                                              : rec.chain);
            values[i] = Value(object);
            FrameGuard frame(*this, Frame{&dict, qint64(index), false, rec.name});
            // Leniency stays on here, unlike for registered classes, so unknown objects nested in
            // this one are kept as well.
            object->initWithCoder(*q);
            return Value(object);
        }
        fail(QStringLiteral("unknown class %1").arg(rec.name));
    }

    // One element of NS.objects-style arrays and NS.object.N keys.
    Value element(const PlistValue &p)
    {
        if (!p.isUid())
            fail(QStringLiteral("an element of a %1 is not a reference").arg(frames.back().className));
        return decodeIndex(p.toUid());
    }

    // Stops at the first gap: with the numbers 0, 1 and 3 present, two elements are returned.
    ValueList numberedElements(const QString &prefix)
    {
        ValueList items;
        // Bounded by the number of keys the entry has.
        for (int n = 0; n < current().count(); ++n) {
            const PlistValue *p = current().find(prefix + QString::number(n));
            if (!p)
                break;
            items.append(element(*p));
        }
        return items;
    }

    // Expects the array itself, not a reference to one, with a reference in each place. Reference
    // 0 adds a nothing value, so later elements keep their positions.
    ValueList arrayElements(const PlistValue &array)
    {
        if (!array.isArray())
            fail(QStringLiteral("the elements of a %1 are not an array").arg(frames.back().className));
        ValueList items;
        items.reserve(qsizetype(array.toArray().size()));
        for (const PlistValue &p : array.toArray())
            items.append(element(p));
        return items;
    }

    // Numbers become text, so the integer 7 and the string "7" lead to the same key. Seventeen
    // significant digits tell any two doubles apart; 0.1 becomes "0.10000000000000001".
    QString dictionaryKey(const Value &key) const
    {
        switch (key.kind()) {
        case Value::Kind::String: return key.toString();
        case Value::Kind::Integer:
        case Value::Kind::Bool: return QString::number(key.toInteger());
        case Value::Kind::Double: return QString::number(key.toDouble(), 'g', 17);
        default: fail(QStringLiteral("a dictionary key is not a string"));
        }
    }

    Value decodeContainer(size_t i, builtin::Kind kind)
    {
        using builtin::Kind;
        if (kind == Kind::Dictionary || kind == Kind::MutableDictionary)
            return decodeDictionary(i, kind == Kind::MutableDictionary);

        auto list = List::make();
        list->setMutable(kind == Kind::MutableArray || kind == Kind::MutableSet || kind == Kind::CountedSet
                         || kind == Kind::MutableOrderedSet);
        list->setIsSet(kind == Kind::Set || kind == Kind::MutableSet || kind == Kind::CountedSet);
        // Stored while still empty. If the list holds an item that permits cycles and that item
        // refers back to the list, the item receives this same list, which setItems fills
        // afterwards.
        values[i] = Value(list);

        ValueList items;
        if (kind == Kind::CountedSet) {
            const qint64 distinct = q->decodeInt64ForKey(QStringLiteral("NS.count"));
            // Each distinct object needs a key of its own, so a count above the number of keys
            // cannot be right. A missing count reads as 0 and gives an empty set.
            if (distinct < 0 || distinct > current().count())
                fail(QStringLiteral("bad count in an NSCountedSet"));
            qint64 total = 0;
            for (qint64 n = 0; n < distinct; ++n) {
                const PlistValue *obj = find(QStringLiteral("NS.object") + QString::number(n));
                if (!obj)
                    fail(QStringLiteral("an NSCountedSet lacks object %1").arg(n));
                const Value v = element(*obj);
                const qint64 count = q->decodeInt64ForKey(QStringLiteral("NS.count") + QString::number(n));
                // Compared by subtraction, because total + count could overflow for a huge count.
                // With a total of 1000000 so far, a further count of up to 48576 is accepted.
                if (count < 0 || count > MaximumCountedSetSize - total)
                    fail(QStringLiteral("bad count in an NSCountedSet"));
                total += count;
                // Charged before the copies are made, so that a refused count uses no memory.
                budgetCharge(count);
                for (qint64 k = 0; k < count; ++k)
                    items.append(v);
            }
        } else if (const PlistValue *objs = find(QStringLiteral("NS.objects"))) {
            items = arrayElements(*objs);
        } else {
            items = numberedElements(QStringLiteral("NS.object."));
        }
        list->setItems(std::move(items));
        return Value(list);
    }

    Value decodeDictionary(size_t i, bool isMutable)
    {
        auto dict = std::make_shared<Dictionary>();
        dict->setMutable(isMutable);
        // Stored before the entries are decoded, for the same reason as a list in
        // decodeContainer().
        values[i] = Value(dict);

        ValueList keys, objectsList;
        const PlistValue *keyArray = find(QStringLiteral("NS.keys"));
        const PlistValue *objectArray = find(QStringLiteral("NS.objects"));
        // Either array alone is enough to select this form; both must then be arrays of equal
        // length, as they are paired by position.
        if (keyArray || objectArray) {
            if (!keyArray || !objectArray || !keyArray->isArray() || !objectArray->isArray()
                || keyArray->toArray().size() != objectArray->toArray().size())
                fail(QStringLiteral("the keys and values of a %1 do not match").arg(frames.back().className));
            const auto &ka = keyArray->toArray();
            const auto &oa = objectArray->toArray();
            for (size_t n = 0; n < ka.size(); ++n)
                setEntry(*dict, ka[n], oa[n]);
        } else {
            // The numbered form ends at the first number that lacks its key or its object, so an
            // incomplete pair ends the dictionary without an error.
            for (int n = 0; n < current().count(); ++n) {
                const PlistValue *k = find(QStringLiteral("NS.key.") + QString::number(n));
                const PlistValue *o = find(QStringLiteral("NS.object.") + QString::number(n));
                if (!k || !o)
                    break;
                setEntry(*dict, *k, *o);
            }
        }
        return Value(dict);
    }

    void setEntry(Dictionary &dict, const PlistValue &keyRef, const PlistValue &objectRef)
    {
        // Decoded outside the try block: a bad key fails the whole dictionary, even when lenient,
        // since only values may be dropped.
        const QString key = dictionaryKey(element(keyRef));
        if (!lenient) {
            dict.setObjectForKey(element(objectRef), key);
            return;
        }
        try {
            dict.setObjectForKey(element(objectRef), key);
        } catch (const DecodeError &error) {
            systemLog(QStringLiteral("Dropped the text attribute %1 while reading an archive: %2").arg(key, error.reason()));
        }
    }

    void budgetCharge(qint64 units)
    {
        // A negative charge would raise the budget, so it is refused. Comparing before subtracting
        // keeps the budget from going below zero.
        if (units < 0 || units > budget)
            fail(QStringLiteral("archive expands too far"));
        budget -= units;
    }

    // Leaves values and states of the entry alone, so the body runs afresh on each call and
    // nothing is shared between calls. As the entry is not marked InProgress, a loop made only of
    // such calls is ended by checkDepth().
    bool enterReference(const PlistValue &ref, const std::function<void()> &body)
    {
        if (!ref.isUid())
            fail(QStringLiteral("expected an object reference in a %1").arg(frames.back().className));
        const quint64 index = ref.toUid();
        if (index == 0)
            return false;
        const PlistValue &e = entry(index);
        if (!e.isDict())
            fail(QStringLiteral("entry %1 is not an object").arg(index));
        checkDepth();
        QString className;
        // The class is optional here and only supplies the name for currentClassName() and
        // messages, but a class reference that is present must lead to a usable record.
        if (const PlistValue *cls = e.find(QStringLiteral("$class")); cls && cls->isUid())
            className = classRecordFor(e.toDict(), index).name;
        FrameGuard frame(*this, Frame{&e.toDict(), qint64(index), false, className});
        body();
        return true;
    }
};

KeyedUnarchiver::KeyedUnarchiver() : d(std::make_unique<Private>())
{
    // Coders are given this pointer. It stays valid because a KeyedUnarchiver can be neither
    // copied nor moved.
    d->q = this;
}

// Defined here because unique_ptr needs the complete Private type to delete it, and the header
// only declares that type.
KeyedUnarchiver::~KeyedUnarchiver() = default;

Result<std::unique_ptr<KeyedUnarchiver>> KeyedUnarchiver::open(const QByteArray &data)
{
    // A hostile file may ask for more than there is; that makes it unreadable, not an abort.
    try {
        return openUnguarded(data);
    } catch (const std::bad_alloc &) {
        return Result<std::unique_ptr<KeyedUnarchiver>>::failure(ErrorDomain, NotKeyedArchive,
                                                                 QStringLiteral("not enough memory to read the archive"));
    }
}

// Checks the outer structure only. Entries of the table are checked when a reference first leads
// to them, so an archive with a damaged entry still opens.
Result<std::unique_ptr<KeyedUnarchiver>> KeyedUnarchiver::openUnguarded(const QByteArray &data)
{
    auto failure = [](const QString &reason) {
        return Result<std::unique_ptr<KeyedUnarchiver>>::failure(ErrorDomain, NotKeyedArchive,
                                                                 QStringLiteral("not a keyed archive: ") + reason);
    };
    if (!BinaryPlist::hasBinaryPlistHeader(data))
        return failure(QStringLiteral("not a binary property list"));
    Result<PlistValue> parsed = BinaryPlist::parse(data);
    if (!parsed)
        return failure(parsed.error().description);

    std::unique_ptr<KeyedUnarchiver> u(new KeyedUnarchiver);
    Private &p = *u->d;
    p.root = std::move(parsed).value();
    const PlistValue *archiver = p.root.find(QStringLiteral("$archiver"));
    if (!p.root.isDict())
        return failure(QStringLiteral("the property list is not a dictionary"));
    if (!archiver || archiver->toString() != QLatin1String("NSKeyedArchiver"))
        return failure(QStringLiteral("no \"$archiver\" \"NSKeyedArchiver\""));
    const PlistValue *version = p.root.find(QStringLiteral("$version"));
    if (!version || !version->isInteger() || version->toInteger() != 100000)
        return failure(QStringLiteral("unsupported \"$version\""));
    const PlistValue *top = p.root.find(QStringLiteral("$top"));
    if (!top || !top->isDict())
        return failure(QStringLiteral("no \"$top\" dictionary"));
    const PlistValue *objects = p.root.find(QStringLiteral("$objects"));
    if (!objects || !objects->isArray() || objects->toArray().empty())
        return failure(QStringLiteral("no \"$objects\" table"));

    // These pointers into root survive the return, because Private lives on the heap and only the
    // pointer to it changes hands.
    p.objects = &objects->toArray();
    p.values.resize(p.objects->size());
    p.states.assign(p.objects->size(), Private::Fresh);
    // Index -1 matches no entry, so backReference() never takes the top level for the entry it is
    // looking for.
    p.frames.push_back(Private::Frame{&top->toDict(), -1, false, QString()});
    // What shared references may multiply (runs, copied characters, tab stops), in proportion
    // to the size of the file.
    p.budget = 16 * qint64(data.size()) + (qint64(1) << 22);
    return u;
}

Result<QByteArray> KeyedUnarchiver::readFile(const QString &path, qint64 maximumSize)
{
    RegularFile::Options options;
    options.maximumSize = maximumSize;
    options.headerSize = 8;
    // The check answers with an empty string to accept the file, or with the reason for refusing
    // it.
    options.checkHeader = [](const QByteArray &header) {
        return BinaryPlist::hasBinaryPlistHeader(header) ? QString()
                                                         : QStringLiteral("not a keyed archive: not a binary property list");
    };
    return RegularFile::read(path, options);
}

// Covers objects from failed entries as well as those in the table, including ones that are only
// partly filled.
std::vector<ObjectRef> KeyedUnarchiver::decodedObjects() const
{
    std::vector<ObjectRef> objects = d->abandoned;
    for (const Value &value : d->values)
        if (value.kind() == Value::Kind::Object)
            if (ObjectRef object = value.toObject())
                objects.push_back(std::move(object));
    return objects;
}

void KeyedUnarchiver::breakReferenceCycles(const std::vector<ObjectRef> &objects)
{
    // The vector holds a reference to each object, so none is destroyed while others are still
    // being unlinked from it.
    for (const ObjectRef &object : objects)
        if (auto *coding = dynamic_cast<Coding *>(object.get()))
            coding->breakReferenceCycles();
}

// Also true for a key that holds the nil reference, although decodeObjectForKey() gives nothing
// for it.
bool KeyedUnarchiver::containsValueForKey(const QString &key) const
{
    return d->find(key) != nullptr;
}

QStringList KeyedUnarchiver::allKeys() const
{
    QStringList keys;
    for (const auto &e : d->current().entries()) {
        if (e.first == QLatin1String("$class"))
            continue;
        // Removes the one "$" that escapedKey() adds: "$$name" is reported as "$name", which can
        // be passed back to the decode methods.
        keys.append(e.first.startsWith(QLatin1String("$$")) ? e.first.mid(1) : e.first);
    }
    return keys;
}

QString KeyedUnarchiver::currentClassName() const
{
    return d->frames.back().className;
}

// An absent key and a nil reference both give nothing; containsValueForKey() tells them apart.
Value KeyedUnarchiver::decodeObjectForKey(const QString &key)
{
    const PlistValue *p = d->find(key);
    if (!p)
        return {};
    if (p->isUid())
        return d->decodeIndex(p->toUid());
    if (p->isArray() || p->isDict())
        fail(QStringLiteral("the value for key %1 is not an object").arg(key));
    return inlineValue(*p);
}

// Converts DecodeError only; other exceptions still reach the caller.
Result<Value> KeyedUnarchiver::decodeObjectForKeyChecked(const QString &key)
{
    try {
        return decodeObjectForKey(key);
    } catch (const DecodeError &error) {
        return Result<Value>::failure(ErrorDomain, DecodeFailed, error.reason());
    }
}

namespace {

// Finds a number stored directly or as a referenced object. A referenced number is copied into
// holder and the result points there, so holder must outlive the use of the pointer. An absent key
// or a nil reference gives nullptr, which the callers turn into false or 0.
const PlistValue *scalar(KeyedUnarchiver::Private &p, const QString &key, PlistValue &holder)
{
    const PlistValue *v = p.find(key);
    if (!v)
        return nullptr;
    if (v->isNumber())
        return v;
    // A number written as an object.
    if (v->isUid()) {
        const Value decoded = p.decodeIndex(v->toUid());
        if (decoded.isNothing())
            return nullptr;
        if (decoded.isNumber()) {
            holder = decoded.kind() == Value::Kind::Double ? PlistValue(decoded.toDouble())
                                                           : PlistValue(decoded.toInteger());
            return &holder;
        }
    }
    fail(QStringLiteral("the value for key %1 is not a number").arg(key));
}

} // namespace

bool KeyedUnarchiver::decodeBoolForKey(const QString &key)
{
    PlistValue holder;
    const PlistValue *v = scalar(*d, key, holder);
    return v && v->toBool();
}

int KeyedUnarchiver::decodeIntForKey(const QString &key)
{
    // Clamped rather than cut to the low bits: 5000000000 gives 2147483647.
    return int(std::clamp<qint64>(decodeInt64ForKey(key), std::numeric_limits<int>::min(),
                                  std::numeric_limits<int>::max()));
}

qint32 KeyedUnarchiver::decodeInt32ForKey(const QString &key)
{
    return qint32(decodeIntForKey(key));
}

qint64 KeyedUnarchiver::decodeInt64ForKey(const QString &key)
{
    PlistValue holder;
    const PlistValue *v = scalar(*d, key, holder);
    return v ? v->toInteger() : 0;
}

double KeyedUnarchiver::decodeDoubleForKey(const QString &key)
{
    PlistValue holder;
    const PlistValue *v = scalar(*d, key, holder);
    return v ? v->toReal() : 0.0;
}

// Accepts data stored directly or as a referenced object. An empty result may mean empty data, an
// absent key or nil.
QByteArray KeyedUnarchiver::decodeBytesForKey(const QString &key)
{
    const PlistValue *v = d->find(key);
    if (!v)
        return {};
    if (v->isData())
        return v->toData();
    if (v->isUid()) {
        const Value decoded = d->decodeIndex(v->toUid());
        if (decoded.isNothing())
            return {};
        if (decoded.kind() == Value::Kind::Data)
            return decoded.toData();
    }
    fail(QStringLiteral("the value for key %1 is not data").arg(key));
}

Result<Value> KeyedUnarchiver::unarchiveObjectWithData(const QByteArray &data)
{
    return unarchiveTopLevelObjectWithData(data, QStringLiteral("root"));
}

// The unarchiver is gone on return, and decodedObjects() with it; a caller that must break
// reference cycles needs open() instead.
Result<Value> KeyedUnarchiver::unarchiveTopLevelObjectWithData(const QByteArray &data, const QString &key)
{
    auto u = open(data);
    if (!u)
        return u.error();
    return (*u)->decodeObjectForKeyChecked(key);
}

// The pointer leads into the parsed property list and must not be used after the unarchiver is
// destroyed.
const PlistValue *KeyedUnarchiver::plistValueForKey(const QString &key) const
{
    return d->find(key);
}

ValueList KeyedUnarchiver::decodeArrayOfObjectsForKey(const QString &key)
{
    const PlistValue *p = d->find(key);
    if (!p)
        return {};
    return d->arrayElements(*p);
}

bool KeyedUnarchiver::enterReference(const PlistValue &reference, const std::function<void()> &body)
{
    return d->enterReference(reference, body);
}

Value KeyedUnarchiver::decodeReference(const PlistValue &reference)
{
    return d->decodeReference(reference);
}

// Returns the previous setting for the caller to restore, which must happen on an exception as
// well, because nothing here does it.
bool UnarchiverInternals::setLenient(KeyedUnarchiver &coder, bool lenient)
{
    const bool old = coder.d->lenient;
    coder.d->lenient = lenient;
    return old;
}

void UnarchiverInternals::charge(KeyedUnarchiver &coder, qint64 units)
{
    coder.d->budgetCharge(units);
}

void UnarchiverInternals::chargeImage(KeyedUnarchiver &coder, qint64 bytes)
{
    // A reference, so that the subtraction below lasts for the whole archive. The total of
    // 268435456 bytes admits five images of 4000 by 3000 pixels at 48000000 bytes each; the sixth
    // is refused.
    qint64 &left = coder.d->imageBudget;
    if (bytes < 0 || bytes > left)
        fail(QStringLiteral("the images of the archive decode to more than %1 MB")
                     .arg(KeyedUnarchiver::MaximumDecodedImageBytes >> 20));
    left -= bytes;
}

} // namespace qlry
