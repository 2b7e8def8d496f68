#pragma once

#include "platform/value.h"

#include <QMap>
#include <QString>

namespace qlry {
class KeyedUnarchiver;
class Object;
} // namespace qlry

// Values read from a file that their key cannot hold (tags stored as a string, a list where a
// chapter belongs): kept as they were, so that opening and saving a file writes them back
// unchanged instead of an empty value. A kept value is written while the key's own value is
// still empty; giving the key a value of its own drops it.
class QLRYunreadValues
{
public:
    void keep(const QString &key, const qlry::Value &value) { m_values.insert(key, value); }
    void forget(const QString &key) { m_values.remove(key); }
    void clear() { m_values.clear(); }
    bool isEmpty() const { return m_values.isEmpty(); }
    bool contains(const QString &key) const { return m_values.contains(key); }
    qlry::Value value(const QString &key) const { return m_values.value(key); }
    // What to write for the key, given what the key holds now.
    qlry::Value valueToWrite(const QString &key, const qlry::Value &own) const;

private:
    QMap<QString, qlry::Value> m_values;
};

// Whether a value holds nothing a writer put there: nothing, the null placeholder, an empty
// list or an empty text.
bool QLRYisEmptyStoredValue(const qlry::Value &value);

// Whether model objects (items, views, filters, texts) occur in the value, through its lists
// and dictionaries. Each shared part is looked at once.
bool QLRYvalueHoldsObjects(const qlry::Value &value);

// Reads one key of an item or filter being decoded and assigns it through setValueForKey.
// A failure of that one key is logged ("An exception occurred decoding %@ in a %@\n") and the
// key keeps no value, so the rest of the object and of the project is still read. Keys that
// hold plain values (mayHoldObjects false: names, tags, dates) drop a value that holds model
// objects, which could lead back to the object itself. A value of a kind the key's setter
// would lose is logged the same way and kept in `unread` (when given) for writing back.
void QLRYdecodeKey(qlry::Object &object, qlry::KeyedUnarchiver &coder, const QString &key, bool mayHoldObjects,
                   QLRYunreadValues *unread);
