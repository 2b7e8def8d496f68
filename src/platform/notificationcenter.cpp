/*
 * Named notifications are delivered through one list of entries, each known by an id that is not
 * used twice. An observer is tied either to a token, which removes the entry when it goes, or to a
 * QObject, whose destroyed signal does. Posting picks the matching ids first and then looks each
 * one up again, so handlers may change the list while they run.
 */
#include "platform/notificationcenter.h"

#include <QObject>

namespace qlry {

NotificationToken &NotificationToken::operator=(NotificationToken &&other) noexcept
{
    // Without this test a move onto itself would remove the registration it should keep.
    if (this != &other) {
        reset();
        m_id = std::exchange(other.m_id, 0);
    }
    return *this;
}

void NotificationToken::reset()
{
    // The id is zeroed before the removal runs, so a second reset finds 0 and does nothing.
    if (m_id)
        NotificationCenter::defaultCenter().remove(std::exchange(m_id, 0));
}

NotificationCenter &NotificationCenter::defaultCenter()
{
    static NotificationCenter center;
    return center;
}

NotificationToken NotificationCenter::addObserver(const QString &name, const Object *object, Handler handler)
{
    const quint64 id = m_nextId++;
    m_entries.push_back({id, name, object, std::move(handler), nullptr, false});
    return NotificationToken(id);
}

void NotificationCenter::addObserver(QObject *context, const QString &name, const Object *object, Handler handler)
{
    const quint64 id = m_nextId++;
    m_entries.push_back({id, name, object, std::move(handler), context, true});
    // The connection outlasts removeObservers; the id then matches no entry, and remove does
    // nothing.
    QObject::connect(context, &QObject::destroyed, [this, id] { remove(id); });
}

void NotificationCenter::removeObservers(QObject *context)
{
    // The hasContext test keeps entries held by tokens, whose context is null too, from matching.
    std::erase_if(m_entries, [&](const Entry &e) { return e.hasContext && e.context == context; });
}

void NotificationCenter::remove(quint64 id)
{
    std::erase_if(m_entries, [&](const Entry &e) { return e.id == id; });
}

void NotificationCenter::postNotificationName(const QString &name, Object *object, DictionaryRef userInfo)
{
    postNotification(Notification{name, object, std::move(userInfo)});
}

void NotificationCenter::postNotification(const Notification &notification)
{
    // Observers may come and go while a notification is delivered: deliver to those
    // registered when it was posted and still registered when their turn comes.
    std::vector<quint64> ids;
    for (const Entry &e : m_entries)
        if ((e.name.isEmpty() || e.name == notification.name) && (!e.object || e.object == notification.object))
            ids.push_back(e.id);
    for (quint64 id : ids) {
        auto it = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry &e) { return e.id == id; });
        if (it == m_entries.end() || (it->hasContext && !it->context))
            continue;
        Handler handler = it->handler; // the entry may be erased while the handler runs
        handler(notification);
    }
}

int NotificationCenter::observerCount() const
{
    return int(m_entries.size());
}

} // namespace qlry
