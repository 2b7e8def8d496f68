#pragma once

#include "platform/object.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// Follows some keys of the item a detail area shows, so that its fields reflect changes made
// elsewhere (an undo, an item editor, a relationship made from a menu).
class QLRYitemFieldBinding
{
public:
    using Changed = std::function<void(const QString &key)>;

    QLRYitemFieldBinding(QStringList keys, Changed changed);

    // Stops following the item shown before; nothing follows nothing.
    void setItem(const qlry::ObjectRef &item);
    qlry::ObjectRef item() const { return m_item.lock(); }

private:
    QStringList m_keys;
    Changed m_changed;
    std::weak_ptr<qlry::Object> m_item;
    qlry::FunctionObserver m_observer;
};
