/*
 * Keeps the fields of an object whose class is not registered, so that they can be looked up and
 * written to an archive again. Reading sorts each key into one of three forms, and the form
 * decides which member of the entry holds the value. Lookup and writing switch on that form, so a
 * new form needs a branch in both. Entries stay in the order in which the coder listed the keys.
 */
#include "platform/archive/unknownarchivedobject.h"

#include "platform/archive/decodeerror.h"
#include "platform/archive/keyedarchiver.h"
#include "platform/archive/keyedunarchiver.h"
#include "platform/log.h"

namespace qlry {

namespace {

// Searches arrays and dictionaries to any depth and stops at the first UID. A UID is an index into
// the archive it was read from, so a value holding one must not be kept as Plain and copied into
// another archive.
bool containsReference(const PlistValue &v)
{
    if (v.isUid())
        return true;
    if (v.isArray()) {
        for (const PlistValue &e : v.toArray())
            if (containsReference(e))
                return true;
    } else if (v.isDict()) {
        for (const auto &e : v.toDict().entries())
            if (containsReference(e.second))
                return true;
    }
    return false;
}

} // namespace

const ClassInfo &UnknownArchivedObject::staticClassInfo()
{
    static const ClassInfo info = ClassInfo::build<UnknownArchivedObject>(
        QStringLiteral("UnknownArchivedObject"), &Object::staticClassInfo(), [](auto &) {});
    return info;
}

Value UnknownArchivedObject::valueForArchivedKey(const QString &key) const
{
    for (const Entry &e : m_entries) {
        if (e.key != key)
            continue;
        switch (e.form) {
        case Entry::Form::Reference: return e.value;
        case Entry::Form::References: return Value(List::make(e.values));
        case Entry::Form::Plain:
            switch (e.plain.type()) {
            case PlistValue::Type::Bool: return Value(e.plain.toBool());
            case PlistValue::Type::Integer: return Value(e.plain.toInteger());
            case PlistValue::Type::Real: return Value(e.plain.toReal());
            case PlistValue::Type::String: return Value(e.plain.toString());
            case PlistValue::Type::Data: return Value(e.plain.toData());
            // Plain arrays, dictionaries and the remaining types read as nothing here, just like a
            // missing key, although encodeWithCoder still writes them.
            default: return {};
            }
        }
    }
    return {};
}

void UnknownArchivedObject::encodeWithCoder(KeyedArchiver &coder)
{
    for (const Entry &e : m_entries) {
        switch (e.form) {
        case Entry::Form::Plain: coder.encodePlistValueForKey(e.plain, e.key); break;
        case Entry::Form::Reference: coder.encodeObjectForKey(e.value, e.key); break;
        case Entry::Form::References: coder.encodeArrayOfObjectsForKey(e.values, e.key); break;
        }
    }
}

void UnknownArchivedObject::initWithCoder(KeyedUnarchiver &coder)
{
    // Decoding replaces earlier entries instead of adding to them.
    m_entries.clear();
    for (const QString &key : coder.allKeys()) {
        const PlistValue *p = coder.plistValueForKey(key);
        if (!p)
            continue;
        Entry e;
        e.key = key;
        try {
            if (p->isUid()) {
                e.form = Entry::Form::Reference;
                e.value = coder.decodeReference(*p);
            } else if (p->isArray() && !p->toArray().empty() && containsReference(*p)) {
                // An empty array never gets here: it holds no reference and is kept as Plain.
                e.form = Entry::Form::References;
                e.values = coder.decodeArrayOfObjectsForKey(key);
            } else if (containsReference(*p)) {
                continue; // references nested in a dictionary: nothing to write them back as
            } else {
                e.plain = *p;
            }
        } catch (const DecodeError &error) {
            // A value that fails to decode costs only its own key: the entry is not appended and
            // the loop goes on with the next one.
            systemLog(QStringLiteral("Dropped %1 of a %2 while reading an archive: %3")
                          .arg(key, archivedClassName(), error.reason()));
            continue;
        }
        m_entries.append(std::move(e));
    }
}

QString UnknownArchivedObject::description() const
{
    return QStringLiteral("<%1>").arg(archivedClassName());
}

} // namespace qlry
