/*
 * Checks how notifications travel from a post to the registered callbacks: filtered by name and
 * sender, in order of registration, and before the post returns. A registration lasts as long as
 * its token or its context object. The tests share the default center and reuse names, so they
 * depend on registrations ending with their scope.
 */
#include "platform/notificationcenter.h"

#include <QTest>

using namespace qlry;

class TestNotificationCenter : public QObject
{
    Q_OBJECT
private slots:
    void deliveryBySenderAndName();
    void orderAndSynchronousDelivery();
    void removedWhenTokenGoes();
    void removedWhenContextGoes();
    void observerRemovedWhileDelivering();
};

void TestNotificationCenter::deliveryBySenderAndName()
{
    auto &nc = NotificationCenter::defaultCenter();
    auto a = Dictionary::make();
    auto b = Dictionary::make();
    // Declared ahead of the tokens, so it is destroyed after them and the callbacks that refer to
    // it are gone first.
    QStringList seen;
    NotificationToken any = nc.addObserver(QStringLiteral("Changed"), nullptr,
                                           [&](const Notification &n) { seen << (n.object == a.get() ? "any:a" : "any:b"); });
    NotificationToken onlyA = nc.addObserver(QStringLiteral("Changed"), a.get(), [&](const Notification &) { seen << "a"; });
    NotificationToken other = nc.addObserver(QStringLiteral("Other"), nullptr, [&](const Notification &) { seen << "other"; });
    nc.postNotificationName(QStringLiteral("Changed"), a.get());
    nc.postNotificationName(QStringLiteral("Changed"), b.get());
    // A null sender matches both posts, while the registration for a hears just the first. That
    // gives two entries for a, in order of registration, then one for b.
    QCOMPARE(seen, (QStringList{"any:a", "a", "any:b"}));
}

void TestNotificationCenter::orderAndSynchronousDelivery()
{
    auto &nc = NotificationCenter::defaultCenter();
    QStringList seen;
    NotificationToken t1 = nc.addObserver(QStringLiteral("N"), nullptr, [&](const Notification &n) {
        seen << QStringLiteral("1:%1").arg(n.userInfo->objectForKey(QStringLiteral("k")).toInt());
    });
    NotificationToken t2 = nc.addObserver(QStringLiteral("N"), nullptr, [&](const Notification &) { seen << "2"; });
    nc.postNotificationName(QStringLiteral("N"), nullptr, Dictionary::make({{QStringLiteral("k"), Value(7)}}));
    // Added after the post, so its place at the end of the list proves that both callbacks ran
    // before the post returned.
    seen << "after";
    QCOMPARE(seen, (QStringList{"1:7", "2", "after"}));
}

void TestNotificationCenter::removedWhenTokenGoes()
{
    auto &nc = NotificationCenter::defaultCenter();
    // Taken as a baseline, because the center is shared and its count need not start at zero.
    const int before = nc.observerCount();
    int calls = 0;
    {
        NotificationToken t = nc.addObserver(QStringLiteral("N"), nullptr, [&](const Notification &) { ++calls; });
        // Moving must hand the registration over: the post inside the block is counted, the one
        // after it is not.
        NotificationToken moved = std::move(t);
        nc.postNotificationName(QStringLiteral("N"));
    }
    nc.postNotificationName(QStringLiteral("N"));
    QCOMPARE(calls, 1);
    QCOMPARE(nc.observerCount(), before);
}

void TestNotificationCenter::removedWhenContextGoes()
{
    auto &nc = NotificationCenter::defaultCenter();
    int calls = 0;
    auto *context = new QObject;
    // No token is kept; the registration lives as long as the context object, and deleting that
    // ends it.
    nc.addObserver(context, QStringLiteral("N"), nullptr, [&](const Notification &) { ++calls; });
    nc.postNotificationName(QStringLiteral("N"));
    delete context;
    nc.postNotificationName(QStringLiteral("N"));
    QCOMPARE(calls, 1);
}

void TestNotificationCenter::observerRemovedWhileDelivering()
{
    auto &nc = NotificationCenter::defaultCenter();
    int secondCalls = 0;
    // Declared before the first callback, which refers to it, and filled in afterwards. Resetting
    // it during the post must keep the second callback from running in that same round.
    NotificationToken second;
    NotificationToken first = nc.addObserver(QStringLiteral("N"), nullptr, [&](const Notification &) { second.reset(); });
    second = nc.addObserver(QStringLiteral("N"), nullptr, [&](const Notification &) { ++secondCalls; });
    nc.postNotificationName(QStringLiteral("N"));
    QCOMPARE(secondCalls, 0);
}

QTEST_GUILESS_MAIN(TestNotificationCenter)
#include "tst_notificationcenter.moc"
