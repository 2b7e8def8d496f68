#pragma once

#include "platform/result.h"
#include "platform/value.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace qlry {

class PlistValue;

// Reads a keyed archive in binary property-list form (see KeyedArchiver for the layout).
//
// Keys are decoded lazily, by name. Inside an object's initWithCoder the decode calls read
// that object's keys; outside, the top-level ("$top") keys. Every referenced entry is decoded
// at most once: a second reference yields the same list, dictionary or object, so shared
// graphs come back shared. Missing keys give nothing / false / 0.
//
// An object of a class that allows cycles may be handed out before its initWithCoder ran: in a
// cycle, and beyond 64 nested objects, where the deeper ones are initialised after the outer
// one (long chains of related items need no deep recursion). Such classes must cope, as the
// model's setters do.
//
// Decoding problems (a reference out of range, an entry of the wrong type, a value of the
// wrong type under a key, an unknown class, nesting deeper than MaximumDepth, a cycle through
// value-like containers, malformed rich-text runs) raise DecodeError; catch it per key to skip
// one value, or use the Result helpers. An entry that failed once fails the same way again.
//
// Values: NSString/NSMutableString → String; NSNumber → Bool/Integer/Double; NSData/NSMutableData
// (NS.data or NS.bytes) → Data; NSDate → Date; NSArray/NSMutableArray (NS.objects or NS.object.N)
// → List (isMutable kept); NSSet/NSMutableSet → List with isSet; NSCountedSet → List with isSet in
// which each object appears as often as its count; NSOrderedSet/NSMutableOrderedSet → List;
// NSDictionary/NSMutableDictionary (NS.keys/NS.objects or NS.key.N/NS.object.N) → Dictionary
// (isMutable kept; number keys become their decimal text, other non-string keys are an error);
// NSURL → Url (NS.relative resolved against NS.base); NSUUID → String (36 upper-case characters);
// NSNull → Value::null(); NSColor → Color; NSFont → Font; NSParagraphStyle → ParagraphStyle;
// NSTextAttachment → TextAttachment; NSImage → Image (nothing when its data is no picture);
// attributed strings and text storages → AttributedStringObject; registered classes → their
// objects through Coding.
//
// Inside the attribute dictionaries of rich text, an object of an unknown class is kept as an
// UnknownArchivedObject (written back as it was) and a value that cannot be decoded drops only
// that attribute (with a system-log line), so the text itself survives.
class KeyedUnarchiver
{
public:
    static inline const QString ErrorDomain = QStringLiteral("qlry.archive");
    enum ErrorCode { NotKeyedArchive = 1, DecodeFailed = 2 };

    // Nested object decodes beyond this depth raise DecodeError.
    static constexpr int MaximumDepth = 256;
    // The pixels (width × height × 4 bytes) that all images of one archive may decode to; an
    // image beyond it raises DecodeError. Images are small when stored and large when decoded.
    static constexpr qint64 MaximumDecodedImageBytes = qint64(256) << 20;

    // Fails, with a one-line reason, for anything that is not a binary keyed archive.
    static Result<std::unique_ptr<KeyedUnarchiver>> open(const QByteArray &data);
    // The bytes of an archive file from outside (RegularFile::read): a regular file only, of at
    // most maximumSize bytes, refused after its first bytes when it is no binary property list.
    static Result<QByteArray> readFile(const QString &path, qint64 maximumSize);
    ~KeyedUnarchiver();
    KeyedUnarchiver(const KeyedUnarchiver &) = delete;
    KeyedUnarchiver &operator=(const KeyedUnarchiver &) = delete;

    bool containsValueForKey(const QString &key) const;
    // The keys of the current object (or the top-level keys), unescaped, without "$class".
    QStringList allKeys() const;
    // "$classname" of the object being decoded; empty at top level.
    QString currentClassName() const;

    Value decodeObjectForKey(const QString &key);
    // Booleans, integers and reals convert among themselves (a real truncates); another kind
    // of value under the key raises DecodeError.
    bool decodeBoolForKey(const QString &key);
    int decodeIntForKey(const QString &key);
    qint32 decodeInt32ForKey(const QString &key);
    qint64 decodeInt64ForKey(const QString &key);
    qint64 decodeIntegerForKey(const QString &key) { return decodeInt64ForKey(key); }
    double decodeDoubleForKey(const QString &key);
    float decodeFloatForKey(const QString &key) { return float(decodeDoubleForKey(key)); }
    QByteArray decodeBytesForKey(const QString &key);

    // Every object decoded so far (Coding::breakReferenceCycles of each), for a reader that
    // gives up on a file halfway or must free all that it read: the graph would otherwise keep
    // itself alive through its cycles.
    std::vector<ObjectRef> decodedObjects() const;
    static void breakReferenceCycles(const std::vector<ObjectRef> &objects);

    // decodeObjectForKey with DecodeError turned into an error value.
    Result<Value> decodeObjectForKeyChecked(const QString &key);

    // The value under the top-level key "root".
    static Result<Value> unarchiveObjectWithData(const QByteArray &data);
    // The value under another top-level key (e.g. "chapter" of an outline chapter file).
    static Result<Value> unarchiveTopLevelObjectWithData(const QByteArray &data, const QString &key);

    // For built-in class coders: the plain property-list value under a key of the current
    // object, nullptr when absent. Not for model code.
    const PlistValue *plistValueForKey(const QString &key) const;
    // For built-in class coders: decodes an array of references (NS.objects) to values.
    ValueList decodeArrayOfObjectsForKey(const QString &key);
    // For built-in class coders: runs `body` with the entry that `reference` (a UID) leads to as
    // the current object, without the generic decoding of its class. Answers false for the nil
    // reference. Raises DecodeError for a bad reference or an entry that is not an object.
    bool enterReference(const PlistValue &reference, const std::function<void()> &body);
    // The value a reference leads to, decoded as decodeObjectForKey would.
    Value decodeReference(const PlistValue &reference);

    struct Private;

private:
    friend class UnarchiverInternals;
    KeyedUnarchiver();
    static Result<std::unique_ptr<KeyedUnarchiver>> openUnguarded(const QByteArray &data);
    std::unique_ptr<Private> d;
};

} // namespace qlry
