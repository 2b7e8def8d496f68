/*
 * Decodes single keys of a model object so that one bad entry does not stop the rest. A value
 * passes a search for model objects and then the property's own accepts check before it reaches
 * setValueForKey; a rejection or a caught exception ends at the one log line. Values turned down
 * by the accepts check go to QLRYunreadValues, and valueToWrite later chooses between them and
 * what the key holds.
 */
#include "model/items/keydecoding.h"

#include "model/items/modelformat.h"

#include "platform/archive/decodeerror.h"
#include "platform/archive/keyedunarchiver.h"
#include "platform/log.h"
#include "platform/object.h"
#include "platform/programmingerror.h"
#include "platform/richtext/textstorage.h"

#include <QSet>

#include <vector>

using qlry::Value;

Value QLRYunreadValues::valueToWrite(const QString &key, const Value &own) const
{
    const auto it = m_values.constFind(key);
    // With a string kept for a tags key, an empty list in own gives the string back. Once own has
    // one entry, own is written, even if the kept string is still in the map.
    return it != m_values.constEnd() && QLRYisEmptyStoredValue(own) ? it.value() : own;
}

bool QLRYisEmptyStoredValue(const Value &value)
{
    if (value.isNothingOrNull())
        return true;
    if (const qlry::ListRef list = value.toList())
        return list->isEmpty();
    if (const auto text = value.as<qlry::TextStorage>())
        return text->length() == 0;
    // An empty string gets here and counts as a value, so it is written in preference to a kept
    // one.
    return false;
}

bool QLRYvalueHoldsObjects(const Value &value)
{
    // An explicit stack keeps deep nesting from using up the call stack, and the set of visited
    // addresses ends the walk when a list or dictionary contains itself.
    std::vector<Value> pending{value};
    QSet<const void *> seen;
    while (!pending.empty()) {
        const Value v = std::move(pending.back());
        pending.pop_back();
        if (v.kind() == Value::Kind::Object)
            return true;
        if (const qlry::ListRef list = v.toList()) {
            if (!seen.contains(list.get())) {
                seen.insert(list.get());
                pending.insert(pending.end(), list->begin(), list->end());
            }
        } else if (const qlry::DictionaryRef dictionary = v.toDictionary()) {
            if (!seen.contains(dictionary.get())) {
                seen.insert(dictionary.get());
                for (const Value &entry : dictionary->entries())
                    pending.push_back(entry);
            }
        }
    }
    return false;
}

void QLRYdecodeKey(qlry::Object &object, qlry::KeyedUnarchiver &coder, const QString &key, bool mayHoldObjects,
                   QLRYunreadValues *unread)
{
    try {
        const Value value = coder.decodeObjectForKey(key);
        if (mayHoldObjects || !QLRYvalueHoldsObjects(value)) {
            // A key with no declared property, or with no accepts check, goes straight to the
            // setter; a ProgrammingError thrown there is caught below.
            const qlry::PropertyAccessors *accessors = object.classInfo().findProperty(key);
            if (!accessors || !accessors->accepts || accessors->accepts(value)) {
                object.setValueForKey(value, key);
                return;
            }
            if (unread)
                unread->keep(key, value);
        }
    } catch (const qlry::DecodeError &) {
    } catch (const qlry::ProgrammingError &) {
    }
    qlry::systemLog(QLRYformat(QStringLiteral("An exception occurred decoding %@ in a %@\n"), {key, object.className()}));
}
