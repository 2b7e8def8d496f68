#pragma once

#include "platform/value.h"

namespace qlry {

// An ordered list with identity. Holders share one List through ListRef; a change made here
// directly is not announced to anyone (announced changes go through an owner's accessors).
class List
{
public:
    explicit List(ValueList items = {}) : m_items(std::move(items)) {}

    static ListRef make(ValueList items = {}) { return std::make_shared<List>(std::move(items)); }
    ListRef copy() const { return make(m_items); }

    int count() const { return int(m_items.size()); }
    bool isEmpty() const { return m_items.isEmpty(); }
    const Value &at(int index) const { return m_items.at(index); }
    const Value &first() const { return m_items.first(); }
    const Value &last() const { return m_items.last(); }
    const ValueList &items() const { return m_items; }

    void append(const Value &v) { m_items.append(v); }
    void insert(int index, const Value &v) { m_items.insert(index, v); }
    void removeAt(int index) { m_items.removeAt(index); }
    void replace(int index, const Value &v) { m_items[index] = v; }
    void clear() { m_items.clear(); }
    void setItems(ValueList items) { m_items = std::move(items); }

    // By equality (Value::operator==), like indexOfObject:.
    int indexOf(const Value &v) const { return int(m_items.indexOf(v)); }
    bool contains(const Value &v) const { return m_items.contains(v); }
    // By identity, like indexOfObjectIdenticalTo:.
    int indexOfIdentical(const Value &v) const;
    bool containsIdentical(const Value &v) const { return indexOfIdentical(v) >= 0; }
    // Removes every entry equal to v; answers how many went.
    int removeAll(const Value &v);
    int removeAllIdentical(const Value &v);

    // Lists from archives remember whether they were mutable and whether they were sets,
    // so that they are written back the same way.
    bool isMutable() const { return m_mutable; }
    void setMutable(bool m) { m_mutable = m; }
    bool isSet() const { return m_set; }
    void setIsSet(bool s) { m_set = s; }

    ValueList::const_iterator begin() const { return m_items.cbegin(); }
    ValueList::const_iterator end() const { return m_items.cend(); }

    bool operator==(const List &other) const { return structurallyEqual(*this, other); }

private:
    ValueList m_items;
    bool m_mutable = true;
    bool m_set = false;
};

} // namespace qlry
