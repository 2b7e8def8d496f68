/*
 * Passes on changes to a chosen set of keys of one item at a time, held weakly, so that following
 * it does not keep it alive.
 */
#include "projectwindow/qlryitemfieldbinding.h"

QLRYitemFieldBinding::QLRYitemFieldBinding(QStringList keys, Changed changed)
    : m_keys(std::move(keys)), m_changed(std::move(changed)),
      m_observer([this](const QString &keyPath, qlry::Object *, const qlry::KeyValueChange &change) {
          // Announcements sent before a change are dropped, as the old value would still be read
          // then.
          if (!change.isPrior && m_changed)
              m_changed(keyPath);
      })
{
}

void QLRYitemFieldBinding::setItem(const qlry::ObjectRef &item)
{
    // Null goes on even when nothing is held, because an item that has died also locks to null and
    // its observation still has to be cleared.
    if (item == m_item.lock() && item)
        return;
    m_observer.stopObservingAll();
    m_item = item;
    if (!item)
        return;
    for (const QString &key : std::as_const(m_keys))
        if (item->respondsToKey(key))
            item->addObserver(&m_observer, key);
}
