#pragma once

#include "platform/object.h"

#include <QSet>

// The items one condition of a smart view selects, by identity. A set can also stand for
// "every item except these" (a negated relationship condition) or "every item" (a condition
// that narrows nothing), so that neither needs a copy of the whole list.
class SmartViewItemSet
{
public:
    SmartViewItemSet() = default;

    static SmartViewItemSet everything() { return SmartViewItemSet({}, true); }
    static SmartViewItemSet only(QSet<const qlry::Object *> items) { return SmartViewItemSet(std::move(items), false); }
    static SmartViewItemSet allExcept(QSet<const qlry::Object *> items)
    {
        return SmartViewItemSet(std::move(items), true);
    }

    bool contains(const qlry::Object *item) const { return m_items.contains(item) != m_complement; }
    // Makes the item a member or not, whatever the form of the set.
    void setContains(const qlry::Object *item, bool member)
    {
        if (member != m_complement)
            m_items.insert(item);
        else
            m_items.remove(item);
    }
    // Forgets the item altogether (it left the list), so that no stale address stays behind.
    void forget(const qlry::Object *item) { m_items.remove(item); }

    bool isComplement() const { return m_complement; }
    // The members, or for a complement the items left out.
    const QSet<const qlry::Object *> &items() const { return m_items; }

private:
    SmartViewItemSet(QSet<const qlry::Object *> items, bool complement)
        : m_items(std::move(items)), m_complement(complement)
    {}

    QSet<const qlry::Object *> m_items;
    bool m_complement = false;
};
