/*
 * Exercises keyed access and change observation on a small Object subclass, and briefly on a
 * Dictionary. The subclass registers its accessors under key strings, and the tests then change
 * values by setter, by key, through the mutable array proxy or directly on the list. Observers
 * attached with addObserver receive the announced changes, and a recording observer keeps them so
 * that count, kind, old value and new value can be compared afterwards. Later tests follow key
 * paths through an intermediate object and let observer and observed object die in either order.
 */
#include "platform/object.h"
#include "platform/programmingerror.h"

#include <QTest>

using namespace qlry;

namespace {

// A small observable class: a plain key, a scalar key, a list with indexed accessors, a list
// without them, a derived key and a to-one key to another object.
class Person : public Object
{
    QLRY_OBJECT(Person)
public:
    QString name() const { return m_name; }
    // The write and its announcement are one step in setAnnounced. The string given here has to be
    // the key registered in staticClassInfo, because observers subscribe under that string.
    void setName(const QString &n) { setAnnounced(QStringLiteral("name"), m_name, n); }
    int age() const { return m_age; }
    void setAge(int a) { setAnnounced(QStringLiteral("age"), m_age, a); }

    // Hands out the very list the person holds, not a copy. A caller that appends to it changes
    // the friends without passing through insertObjectInFriendsAtIndex, so nothing is announced;
    // the "direct list change" row depends on this.
    ListRef friends() { return m_friends; }
    // A null list is replaced by an empty one, because countOfFriends, isLonely and the indexed
    // accessors dereference m_friends without checking it.
    void setFriends(ListRef l) { setAnnounced(QStringLiteral("friends"), m_friends, l ? l : List::make()); }
    int countOfFriends() { return m_friends->count(); }
    Value objectInFriendsAtIndex(int i) { return m_friends->at(i); }
    void insertObjectInFriendsAtIndex(Value v, int i)
    {
        // The derived key is announced as the outer pair, around the list's own pair. Its
        // will-change call has to come before the insert, while isLonely() still answers from the
        // old list: for a first friend the old value is true and the new one false.
        willChangeValueForKey(QStringLiteral("isLonely"));
        // Both calls of the pair name the same kind, index and key. The index is the place the new
        // entry will take, so it stays valid after the insert.
        willChange(ChangeKind::Insertion, {i}, QStringLiteral("friends"));
        m_friends->insert(i, v);
        didChange(ChangeKind::Insertion, {i}, QStringLiteral("friends"));
        didChangeValueForKey(QStringLiteral("isLonely"));
    }
    void removeObjectFromFriendsAtIndex(int i)
    {
        willChangeValueForKey(QStringLiteral("isLonely"));
        // This must run before removeAt: observers asking for old values are given the removed
        // entry, and after the removal it can no longer be read from the list.
        willChange(ChangeKind::Removal, {i}, QStringLiteral("friends"));
        m_friends->removeAt(i);
        didChange(ChangeKind::Removal, {i}, QStringLiteral("friends"));
        didChangeValueForKey(QStringLiteral("isLonely"));
    }
    // Computed from m_friends, with no storage and no setter that could announce it. Whatever
    // changes the emptiness of the list therefore has to announce this key too, as the insert and
    // remove accessors do.
    bool isLonely() const { return m_friends->isEmpty(); }

    ListRef notes() { return m_notes; }
    void setNotes(ListRef l) { setAnnounced(QStringLiteral("notes"), m_notes, l); }

    std::shared_ptr<Person> partner() const { return m_partner; }
    void setPartner(std::shared_ptr<Person> p) { setAnnounced(QStringLiteral("partner"), m_partner, p); }

private:
    QString m_name;
    int m_age = 0;
    ListRef m_friends = List::make();
    ListRef m_notes = List::make();
    std::shared_ptr<Person> m_partner;
};

const ClassInfo &Person::staticClassInfo()
{
    // Built once, on the first call, and shared by all persons. Passing the class info of Object
    // links this table to that of the base class.
    static const ClassInfo info =
        ClassInfo::build<Person>(QStringLiteral("Person"), &Object::staticClassInfo(), [](PropertyBuilder<Person> &b) {
            // The key "friends" is registered twice on purpose: as a property for replacing the
            // whole list, and as a to-many key for single entries. "notes" has just the property,
            // which gives the proxy a list without indexed accessors to work on. "isLonely" can be
            // read by key but has no setter.
            b.property(QStringLiteral("name"), &Person::name, &Person::setName)
                .property(QStringLiteral("age"), &Person::age, &Person::setAge)
                .property(QStringLiteral("friends"), &Person::friends, &Person::setFriends)
                .toMany(QStringLiteral("friends"), &Person::countOfFriends, &Person::objectInFriendsAtIndex,
                        &Person::insertObjectInFriendsAtIndex, &Person::removeObjectFromFriendsAtIndex)
                .readOnly(QStringLiteral("isLonely"), &Person::isLonely)
                .property(QStringLiteral("notes"), &Person::notes, &Person::setNotes)
                .property(QStringLiteral("partner"), &Person::partner, &Person::setPartner);
        });
    return info;
}

// Keeps a record of each delivery in order of arrival. An entry holds its own copy of the key path
// and the change, so tests can inspect it after the delivery has returned.
struct Recorder : Observer
{
    struct Entry
    {
        QString keyPath;
        // A plain pointer that does not keep the object alive; the tests compare it with the
        // expected sender and do not follow it.
        Object *object;
        KeyValueChange change;
    };
    QVector<Entry> entries;
    void observeValueForKeyPath(const QString &keyPath, Object *object, const KeyValueChange &change, void *) override
    {
        entries.append({keyPath, object, change});
    }
};

} // namespace

// QTest runs the private slots as separate test functions and feeds announcementRules from the
// slot with the _data suffix. The functions build their own objects, so none relies on what
// another left behind.
class TestKeyValue : public QObject
{
    Q_OBJECT
private slots:
    void accessByKey();
    void undefinedKeyIsProgrammingError();
    void scalarRefusesNothing();
    void announcementRules_data();
    void announcementRules();
    void oldAndNewValues();
    void derivedKeyAnnouncedAroundListChange();
    void keyPathFollowsIntermediateObjects();
    void keyPathOperators();
    void observerGoesFirst();
    void observedGoesFirst();
    void observerRemovedDuringDelivery();
    void dictionaryEntriesObservable();
};

void TestKeyValue::accessByKey()
{
    // Crosses the two ways of access: the name is written by key and read by getter, the age is
    // both written and read by key. A new person has an empty friends list, so the derived key
    // answers true.
    auto p = std::make_shared<Person>();
    p->setValueForKey(Value("Anna"), QStringLiteral("name"));
    p->setValueForKey(Value(41), QStringLiteral("age"));
    QCOMPARE(p->name(), QStringLiteral("Anna"));
    QCOMPARE(p->valueForKey(QStringLiteral("age")).toInt(), 41);
    QVERIFY(p->valueForKey(QStringLiteral("isLonely")).toBool());
}

void TestKeyValue::undefinedKeyIsProgrammingError()
{
    auto p = std::make_shared<Person>();
    try {
        p->valueForKey(QStringLiteral("shoeSize"));
        // Reached when the lookup returns normally. Without this line a missing exception would
        // let the test pass unnoticed. The first case uses try and catch, unlike the two below,
        // because it also inspects the name and reason of the error.
        QFAIL("no exception");
    } catch (const ProgrammingError &e) {
        QCOMPARE(e.name(), ProgrammingError::UnknownKey);
        QVERIFY(e.reason().contains(QStringLiteral("shoeSize")));
    }
    QVERIFY_THROWS_EXCEPTION(ProgrammingError, p->setValueForKey(Value(1), QStringLiteral("shoeSize")));
    QVERIFY_THROWS_EXCEPTION(ProgrammingError, p->mutableArrayValueForKey(QStringLiteral("shoeSize")));
}

void TestKeyValue::scalarRefusesNothing()
{
    auto p = std::make_shared<Person>();
    p->setAge(3);
    // An int has no way to hold "nothing", so the keyed write throws, and the age must still be 3
    // afterwards. The QString key below accepts the same value and ends up as a null string.
    QVERIFY_THROWS_EXCEPTION(ProgrammingError, p->setValueForKey(Value(), QStringLiteral("age")));
    QCOMPARE(p->age(), 3);
    // A non-scalar key takes nothing.
    p->setValueForKey(Value(), QStringLiteral("name"));
    QVERIFY(p->name().isNull());
}

// Which ways of changing a key reach its observers.
void TestKeyValue::announcementRules_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("how");
    QTest::addColumn<int>("expectedKind"); // 0: nothing announced

    // These enumerators are stored as plain ints and matched by the case labels 0 to 3 in
    // announcementRules, so both places must change together. Likewise 0 can stand for "nothing
    // announced" just as long as no expected ChangeKind has that number.
    enum { Setter, KeyValueSet, Proxy, Direct };
    QTest::newRow("setter") << "name" << int(Setter) << int(ChangeKind::Setting);
    QTest::newRow("setValueForKey") << "name" << int(KeyValueSet) << int(ChangeKind::Setting);
    QTest::newRow("proxy with accessors") << "friends" << int(Proxy) << int(ChangeKind::Insertion);
    QTest::newRow("proxy without accessors") << "notes" << int(Proxy) << int(ChangeKind::Insertion);
    QTest::newRow("direct list change") << "friends" << int(Direct) << 0;
    QTest::newRow("direct change, no accessors") << "notes" << int(Direct) << 0;
}

void TestKeyValue::announcementRules()
{
    QFETCH(QString, key);
    QFETCH(int, how);
    QFETCH(int, expectedKind);
    auto p = std::make_shared<Person>();
    Recorder r;
    p->addObserver(&r, key, ObserveOld | ObserveNew);
    switch (how) {
    case 0: p->setName(QStringLiteral("Ben")); break;
    case 1: p->setValueForKey(Value("Ben"), key); break;
    // The append goes to the proxy, which has to announce it whether or not the key has indexed
    // accessors. Both list rows expect one insertion.
    case 2: p->mutableArrayValueForKey(key).append(Value("x")); break;
    // toList() yields the person's own list, so the entry really is added, yet no announcing code
    // is passed on the way.
    case 3: p->valueForKey(key).toList()->append(Value("x")); break;
    }
    if (expectedKind == 0) {
        // The silent rows stop here, since the checks below read entries[0], which does not exist
        // for them.
        QCOMPARE(r.entries.size(), 0);
        return;
    }
    QCOMPARE(r.entries.size(), 1);
    QCOMPARE(int(r.entries[0].change.kind), expectedKind);
    QCOMPARE(r.entries[0].object, p.get());
    QCOMPARE(r.entries[0].keyPath, key);
    // The list was empty before the append, so the new entry lands at index 0. Setting rows have
    // no index to compare.
    if (expectedKind == int(ChangeKind::Insertion))
        QCOMPARE(r.entries[0].change.indexes, QVector<int>{0});
}

void TestKeyValue::oldAndNewValues()
{
    auto p = std::make_shared<Person>();
    p->setName(QStringLiteral("Anna"));
    // Two observers of the same change differ in their options. The one registered without options
    // is still called, but finds nothing in both the old and the new value.
    Recorder withOld, plain;
    p->addObserver(&withOld, QStringLiteral("name"), ObserveOld | ObserveNew);
    p->addObserver(&plain, QStringLiteral("name"));
    p->setName(QStringLiteral("Ben"));
    QCOMPARE(withOld.entries[0].change.oldValue.toString(), QStringLiteral("Anna"));
    QCOMPARE(withOld.entries[0].change.newValue.toString(), QStringLiteral("Ben"));
    QVERIFY(plain.entries[0].change.oldValue.isNothing());
    QVERIFY(plain.entries[0].change.newValue.isNothing());

    // Removed entries are reported as the old value of a removal.
    p->mutableArrayValueForKey(QStringLiteral("friends")).append(Value("Cleo"));
    // Attached after "Cleo" was added, so the removal is the one change it can record.
    Recorder list;
    p->addObserver(&list, QStringLiteral("friends"), ObserveOld);
    p->mutableArrayValueForKey(QStringLiteral("friends")).removeAt(0);
    QCOMPARE(list.entries.size(), 1);
    QCOMPARE(list.entries[0].change.kind, ChangeKind::Removal);
    // The old value of a removal is a list of the removed entries, so "Cleo" is at position 0 of
    // that list whatever its index in friends was.
    QCOMPARE(list.entries[0].change.oldValue.toList()->at(0).toString(), QStringLiteral("Cleo"));
}

void TestKeyValue::derivedKeyAnnouncedAroundListChange()
{
    auto p = std::make_shared<Person>();
    Recorder r;
    p->addObserver(&r, QStringLiteral("isLonely"), ObserveOld | ObserveNew);
    // The test never touches isLonely itself. The proxy's append ends in
    // insertObjectInFriendsAtIndex, whose outer announcement turns true into false and yields one
    // entry here.
    p->mutableArrayValueForKey(QStringLiteral("friends")).append(Value("Dan"));
    QCOMPARE(r.entries.size(), 1);
    QCOMPARE(r.entries[0].change.oldValue.toBool(), true);
    QCOMPARE(r.entries[0].change.newValue.toBool(), false);
}

void TestKeyValue::keyPathFollowsIntermediateObjects()
{
    auto p = std::make_shared<Person>();
    auto first = std::make_shared<Person>();
    auto second = std::make_shared<Person>();
    first->setName(QStringLiteral("Eve"));
    second->setName(QStringLiteral("Fay"));
    p->setPartner(first);

    Recorder r;
    // The observer is attached to p, though the name belongs to the partner. Deliveries must
    // therefore report p and the whole path, not the partner and "name".
    p->addObserver(&r, QStringLiteral("partner.name"), ObserveOld | ObserveNew);
    first->setName(QStringLiteral("Eva"));
    QCOMPARE(r.entries.size(), 1);
    QCOMPARE(r.entries[0].keyPath, QStringLiteral("partner.name"));
    QCOMPARE(r.entries[0].object, p.get());
    QCOMPARE(r.entries[0].change.oldValue.toString(), QStringLiteral("Eve"));

    // Replacing the intermediate object moves the observation to the new one.
    p->setPartner(second);
    QCOMPARE(r.entries.size(), 2);
    QCOMPARE(r.entries[1].change.oldValue.toString(), QStringLiteral("Eva"));
    QCOMPARE(r.entries[1].change.newValue.toString(), QStringLiteral("Fay"));
    first->setName(QStringLiteral("ignored"));
    QCOMPARE(r.entries.size(), 2);
    second->setName(QStringLiteral("Gil"));
    QCOMPARE(r.entries.size(), 3);

    p->removeObserver(&r, QStringLiteral("partner.name"));
    second->setName(QStringLiteral("Hal"));
    QCOMPARE(r.entries.size(), 3);
    // Removing the path observer from p must also undo the registration it placed on the current
    // partner.
    QVERIFY(!second->hasObservers());
}

void TestKeyValue::keyPathOperators()
{
    auto p = std::make_shared<Person>();
    for (int age : {30, 12}) {
        auto f = std::make_shared<Person>();
        f->setAge(age);
        p->mutableArrayValueForKey(QStringLiteral("friends")).append(Value(f));
    }
    // With the ages 30 and 12 the sum is 42, the count 2 and the maximum 30. A path through a list
    // without an operator collects one value per entry in list order, so index 1 holds 12.
    QCOMPARE(p->valueForKeyPath(QStringLiteral("friends.@sum.age")).toInt(), 42);
    QCOMPARE(p->valueForKeyPath(QStringLiteral("friends.@count")).toInt(), 2);
    QCOMPARE(p->valueForKeyPath(QStringLiteral("friends.@max.age")).toInt(), 30);
    const ListRef ages = p->valueForKeyPath(QStringLiteral("friends.age")).toList();
    QCOMPARE(ages->count(), 2);
    QCOMPARE(ages->at(1).toInt(), 12);
    p->setValueForKeyPath(Value("Ivy"), QStringLiteral("partner.name")); // no partner: nothing happens
}

void TestKeyValue::observerGoesFirst()
{
    auto p = std::make_shared<Person>();
    auto partner = std::make_shared<Person>();
    p->setPartner(partner);
    {
        // Leaves the scope without removeObserver, so its end has to cancel both registrations:
        // the direct one on p and the one that the key path placed on partner.
        Recorder r;
        p->addObserver(&r, QStringLiteral("name"));
        p->addObserver(&r, QStringLiteral("partner.name"));
        QVERIFY(partner->hasObservers());
    }
    QVERIFY(!p->hasObservers());
    QVERIFY(!partner->hasObservers());
    p->setName(QStringLiteral("safe")); // nobody to call
    partner->setName(QStringLiteral("safe"));
}

void TestKeyValue::observedGoesFirst()
{
    // Declared outside the block so that it outlives p. After p is gone the same recorder must
    // still work with another object, and its one entry comes from q.
    Recorder r;
    {
        auto p = std::make_shared<Person>();
        p->addObserver(&r, QStringLiteral("name"));
    }
    auto q = std::make_shared<Person>();
    q->addObserver(&r, QStringLiteral("name"));
    q->setName(QStringLiteral("x"));
    QCOMPARE(r.entries.size(), 1);
}

void TestKeyValue::observerRemovedDuringDelivery()
{
    auto p = std::make_shared<Person>();
    Recorder later;
    // Registered first and so called first, it removes the second observer while the change is
    // still being delivered. The second one must then be skipped in that same round, not merely
    // from the next change on.
    FunctionObserver remover([&](const QString &, Object *, const KeyValueChange &) {
        p->removeObserver(&later, QStringLiteral("name"));
    });
    p->addObserver(&remover, QStringLiteral("name"));
    p->addObserver(&later, QStringLiteral("name"));
    p->setName(QStringLiteral("x"));
    QCOMPARE(later.entries.size(), 0);
}

void TestKeyValue::dictionaryEntriesObservable()
{
    auto tag = Dictionary::make({{QStringLiteral("name"), Value("red")}});
    Recorder r;
    tag->addObserver(&r, QStringLiteral("name"), ObserveOld | ObserveNew);
    // A dictionary announces its entries under their own keys, with no registered accessors.
    // Reading an absent key gives nothing here, whereas on a Person an unknown key throws.
    tag->setValueForKey(Value("blue"), QStringLiteral("name"));
    QCOMPARE(r.entries.size(), 1);
    QCOMPARE(r.entries[0].change.oldValue.toString(), QStringLiteral("red"));
    QCOMPARE(tag->valueForKey(QStringLiteral("missing")).kind(), Value::Kind::Nothing);
}

QTEST_GUILESS_MAIN(TestKeyValue)
#include "tst_keyvalue.moc"
