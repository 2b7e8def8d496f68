#pragma once

#include "platform/value.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

namespace qlry {

class PlistValue;

// Writes an object graph as a keyed archive in binary property-list form, the layout that
// existing project files have: "$archiver" "NSKeyedArchiver", "$version" 100000, "$top",
// "$objects" with "$null" at 0, one class record per class, UID references.
//
// Every list, dictionary and object is written once, keyed on its identity, and referenced from
// every place it is reached; equal strings, numbers, dates, URLs, colours, fonts and paragraph
// styles are written once as well. An object's slot is reserved when it is first met, its
// children follow while it encodes itself, and its class record comes after the children the
// first time the class is used. Strings, numbers and data are stored as themselves; dates,
// lists (NSMutableArray / NSArray, NSMutableSet / NSSet by List::isMutable/isSet), dictionaries
// (NSMutableDictionary / NSDictionary), URLs, null, colours (NSColorSpace 1, "NSRGB"), fonts,
// paragraph styles, attachments and images are objects. Model objects must implement Coding.
//
// Objects are written depth first; beyond 64 nested objects the deeper ones are written after the
// outer ones, so that long chains of related items need no deep recursion.
//
// Keys starting with "$" are written with the "$" doubled. Inside encodeWithCoder the encode
// calls write keys of that object; outside, they write top-level keys.
class KeyedArchiver
{
public:
    KeyedArchiver();
    ~KeyedArchiver();
    KeyedArchiver(const KeyedArchiver &) = delete;
    KeyedArchiver &operator=(const KeyedArchiver &) = delete;

    // Nothing is written as the nil reference. An Object that is neither a Dictionary, a
    // built-in kind nor Coding raises ProgrammingError (InvalidArgument).
    void encodeObjectForKey(const Value &value, const QString &key);
    void encodeBoolForKey(bool value, const QString &key);
    void encodeIntForKey(int value, const QString &key);
    void encodeInt32ForKey(qint32 value, const QString &key);
    void encodeInt64ForKey(qint64 value, const QString &key);
    void encodeIntegerForKey(qint64 value, const QString &key) { encodeInt64ForKey(value, key); }
    void encodeDoubleForKey(double value, const QString &key);
    void encodeFloatForKey(float value, const QString &key) { encodeDoubleForKey(double(value), key); }
    void encodeBytesForKey(const QByteArray &bytes, const QString &key);

    // Ends the archive and answers its bytes (binary plist); later calls answer the same bytes
    // and further encoding is a programming error. Answers empty data only if the property-list
    // writer fails, which callers treat as a failed save.
    QByteArray finishEncoding();

    // The archive of one value under the top-level key "root".
    static QByteArray archivedDataWithRootObject(const Value &root);

    // For built-in class coders: writes a plain property-list value under a key of the
    // current object (e.g. "NS.string" inline). Not for model code.
    void encodePlistValueForKey(PlistValue value, const QString &key);
    // For built-in class coders: writes the list's entries as an array of references under a
    // key of the current object ("NS.objects").
    void encodeArrayOfObjectsForKey(const ValueList &values, const QString &key);
    // For built-in class coders: writes a new object of a built-in class; `body` encodes its keys.
    // Answers the reference (a UID) to put under a key with encodePlistValueForKey.
    PlistValue encodeBuiltInObject(const QString &className, const std::function<void()> &body);
    // For built-in class coders: the reference to a value (written now if it is new).
    PlistValue referenceForValue(const Value &value);

    struct Private;

private:
    void encodeCodingObject(const ObjectRef &object, quint64 index);
    void encodeDeferredObjects();

    std::unique_ptr<Private> d;
};

} // namespace qlry
