#pragma once

#include "platform/object.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QObject;

namespace qlry {

struct Notification
{
    QString name;
    Object *object = nullptr; // the poster, or nothing
    DictionaryRef userInfo;
};

// Removes its registration when it goes; keep it as a member of the observing object.
class NotificationToken
{
public:
    NotificationToken() = default;
    NotificationToken(NotificationToken &&other) noexcept : m_id(std::exchange(other.m_id, 0)) {}
    NotificationToken &operator=(NotificationToken &&other) noexcept;
    NotificationToken(const NotificationToken &) = delete;
    NotificationToken &operator=(const NotificationToken &) = delete;
    ~NotificationToken() { reset(); }

    bool isActive() const { return m_id != 0; }
    void reset();

private:
    friend class NotificationCenter;
    explicit NotificationToken(quint64 id) : m_id(id) {}
    quint64 m_id = 0;
};

// Named notifications, delivered synchronously in the order observers registered.
class NotificationCenter
{
public:
    using Handler = std::function<void(const Notification &)>;

    static NotificationCenter &defaultCenter();

    // Observe a name (an empty name: every notification) from one object, or from any when
    // object is nothing. The registration lives as long as the token.
    [[nodiscard]] NotificationToken addObserver(const QString &name, const Object *object, Handler handler);
    // The same, tied to a QObject: removed when the context is destroyed.
    void addObserver(QObject *context, const QString &name, const Object *object, Handler handler);
    void removeObservers(QObject *context);

    void postNotificationName(const QString &name, Object *object = nullptr, DictionaryRef userInfo = nullptr);
    void postNotification(const Notification &notification);

    int observerCount() const;

private:
    friend class NotificationToken;
    struct Entry
    {
        quint64 id;
        QString name;
        const Object *object;
        Handler handler;
        QPointer<QObject> context;
        bool hasContext;
    };
    void remove(quint64 id);

    std::vector<Entry> m_entries;
    quint64 m_nextId = 1;
};

} // namespace qlry
