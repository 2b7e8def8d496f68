#pragma once

#include "platform/object.h"

#include <QMap>

namespace qlry {

// A mutable dictionary with string keys. It is an Object, so its entries can be read, set and
// observed by key (a tag's "name", a status entry's "color"). Equality is by content.
class Dictionary : public Object
{
    QLRY_OBJECT(Dictionary)
public:
    Dictionary() = default;
    explicit Dictionary(QMap<QString, Value> entries) : m_entries(std::move(entries)) {}

    static DictionaryRef make(QMap<QString, Value> entries = {})
    {
        return std::make_shared<Dictionary>(std::move(entries));
    }
    DictionaryRef copy() const;

    int count() const { return int(m_entries.size()); }
    bool isEmpty() const { return m_entries.isEmpty(); }
    bool contains(const QString &key) const { return m_entries.contains(key); }
    Value objectForKey(const QString &key) const { return m_entries.value(key); }
    // Announced: observers of the key learn of the change.
    void setObjectForKey(const Value &value, const QString &key);
    void removeObjectForKey(const QString &key);
    QStringList keys() const { return m_entries.keys(); }
    const QMap<QString, Value> &entries() const { return m_entries; }

    bool isMutable() const { return m_mutable; }
    void setMutable(bool m) { m_mutable = m; }

    // Key-value access reads and writes entries; any key is defined.
    Value valueForKey(const QString &key) override;
    void setValueForKey(const Value &value, const QString &key) override;

    bool isEqual(const Object &other) const override;
    size_t hash() const override;
    QString description() const override;

private:
    QMap<QString, Value> m_entries;
    bool m_mutable = true;
};

} // namespace qlry
