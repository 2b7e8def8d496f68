/*
 * Properties are read, set and observed here by their string keys, through accessors that each
 * class keeps in its ClassInfo. A change is bracketed: willChange stores the old value as pending,
 * didChange takes it back, adds the new value and tells the observers. A dotted key path is
 * followed by a relay that observes the rest of the path on the object the first key holds. Every
 * registration is listed twice, on the object and in the observer's m_observed, so that whichever
 * goes first can undo the other's side. MutableListProxy edits list properties through their
 * accessors or, lacking those, directly within the same brackets.
 */
#include "platform/object.h"

#include "platform/programmingerror.h"

#include <QHash>
#include <QStringList>

#include <algorithm>

namespace qlry {

// ---------------------------------------------------------------------------------------------
// Class descriptions

ClassInfo::ClassInfo(QString name, const ClassInfo *superclass, std::function<std::shared_ptr<Object>()> factory)
    : m_name(std::move(name)), m_super(superclass), m_factory(std::move(factory))
{}

// A class counts as a subclass of itself. Descriptions are compared by address, so a class must
// have a single ClassInfo.
bool ClassInfo::isSubclassOf(const ClassInfo &other) const
{
    for (const ClassInfo *c = this; c; c = c->m_super)
        if (c == &other)
            return true;
    return false;
}

QStringList ClassInfo::classChain() const
{
    QStringList chain;
    for (const ClassInfo *c = this; c; c = c->m_super)
        chain << c->m_name;
    return chain;
}

// The search goes from the class upward, so a subclass's property hides an inherited one with the
// same key. The answer points into the class's hash and holds only until a property is added to
// that class.
const PropertyAccessors *ClassInfo::findProperty(const QString &key) const
{
    for (const ClassInfo *c = this; c; c = c->m_super) {
        auto it = c->m_properties.constFind(key);
        if (it != c->m_properties.constEnd())
            return &it.value();
    }
    return nullptr;
}

void ClassInfo::addProperty(const QString &key, PropertyAccessors accessors)
{
    // A key added twice keeps the later accessors.
    m_properties.insert(key, std::move(accessors));
}

namespace {
QHash<QString, const ClassInfo *> &classTable()
{
    // Made at the first call, so a class that registers during static initialization finds the
    // table ready.
    static QHash<QString, const ClassInfo *> table;
    return table;
}
} // namespace

void ClassRegistry::registerClass(const ClassInfo &info)
{
    // Only the address is kept, so the description must outlive the table. A name registered again
    // replaces the earlier class.
    classTable().insert(info.name(), &info);
}

const ClassInfo *ClassRegistry::classNamed(const QString &name)
{
    return classTable().value(name, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Observation bookkeeping

class KeyPathRelay;

// One observer on one key path. It is held by unique_ptr so that its address stays the same when
// the list grows, since a relay keeps a plain pointer to it.
struct Registration
{
    quint64 id = 0;
    Observer *observer = nullptr;
    QString keyPath; // as registered
    QString key;     // its first component
    ObservingOptions options = 0;
    void *context = nullptr;
    std::unique_ptr<KeyPathRelay> relay; // for key paths with more than one component
};

// What willChange noted, waiting for the didChange with the same key and kind.
struct PendingChange
{
    QString key;
    ChangeKind kind = ChangeKind::Setting;
    QVector<int> indexes;
    Value oldValue;
};

// An object's observation state, made when its first observer is added. Ids only count up, so an
// id noted before a round of delivery can't come to mean a registration made during it.
struct ObservationInfo
{
    std::vector<std::unique_ptr<Registration>> registrations;
    std::vector<PendingChange> pending;
    quint64 nextId = 1;

    // Compares the first component only: an observer of "a.b" makes this true for "a".
    bool hasKey(const QString &key) const
    {
        return std::any_of(registrations.begin(), registrations.end(),
                           [&](const auto &r) { return r->key == key; });
    }
    ObservingOptions optionsForKey(const QString &key) const;
    Registration *find(quint64 id) const
    {
        for (const auto &r : registrations)
            if (r->id == id)
                return r.get();
        return nullptr;
    }
};

// Follows the objects along a key path: observes the rest of the path on whatever object the
// first key currently holds, and moves when that key changes.
class KeyPathRelay : public Observer
{
public:
    KeyPathRelay(Object *root, Registration *registration, QString rest)
        : m_root(root), m_registration(registration), m_rest(std::move(rest))
    {
        // Reads the registration's key, key path and options, so those must be set before the
        // relay is made.
        attach();
        if (m_registration->options & ObserveOld)
            m_cached = currentValue();
    }

    ~KeyPathRelay() override { detach(); }

    // The first key changed on the root.
    void rootChanged()
    {
        // Leaves the old object before m_target is overwritten; otherwise the registration there
        // would remain and go on reporting.
        detach();
        attach();
        KeyValueChange change;
        change.kind = ChangeKind::Setting;
        // Read along the whole path, since the observer asked for the value at its end, not for
        // the object the first key holds.
        const Value now = currentValue();
        if (m_registration->options & ObserveNew)
            change.newValue = now;
        if (m_registration->options & ObserveOld)
            change.oldValue = m_cached;
        // The cache moves on before the observer is told, so the relay touches none of its members
        // after the call, in which the observer may remove the registration and the relay with it.
        if (m_registration->options & ObserveOld)
            m_cached = now;
        m_registration->observer->observeValueForKeyPath(m_registration->keyPath, m_root, change,
                                                         m_registration->context);
    }

    // Something further down the path changed.
    void observeValueForKeyPath(const QString &, Object *, const KeyValueChange &change, void *) override
    {
        // The change passes through as it came, but under the full key path and the root object,
        // which are what the observer registered with. The cache is renewed so that a later change
        // of the first key reports the right old value.
        if (m_registration->options & ObserveOld)
            m_cached = currentValue();
        m_registration->observer->observeValueForKeyPath(m_registration->keyPath, m_root, change,
                                                         m_registration->context);
    }

private:
    Value currentValue() const
    {
        // A key that some object on the path does not know reads as no value, so a notification
        // does not end in an exception.
        try {
            return m_root->valueForKeyPath(m_registration->keyPath);
        } catch (const ProgrammingError &) {
            return Value();
        }
    }

    // Each relay handles one step: for "a.b.c" it observes "b.c" on the object under "a", and that
    // registration gets a relay of its own for "c". When the first key is unknown or holds no
    // object, nothing is attached until rootChanged tries again.
    void attach()
    {
        Value v;
        try {
            v = m_root->valueForKey(m_registration->key);
        } catch (const ProgrammingError &) {
            return;
        }
        ObjectRef target = v.toObject();
        if (!target)
            return;
        m_target = target;
        // Initial and prior notices are not asked for: an initial one would call back during every
        // attach.
        target->addObserver(this, m_rest, m_registration->options & (ObserveOld | ObserveNew), nullptr);
    }

    void detach()
    {
        // If the target is already gone, its destructor has taken it out of m_observed, and there
        // is nothing to remove.
        if (ObjectRef t = m_target.lock())
            t->removeObserver(this, m_rest);
        m_target.reset();
    }

    Object *m_root;
    Registration *m_registration;
    QString m_rest;
    // Weak, so that observing a path does not keep the objects along it alive.
    std::weak_ptr<Object> m_target;
    Value m_cached;
};

// Drops one entry for the object from an observer's list. Searching from the back makes
// tearing down many registrations linear: the newest are usually removed first.
static void forgetOne(std::vector<Object *> &observed, const Object *object)
{
    // A reverse iterator's base lies one past its element, hence the std::next: in [A, B, A] the
    // search for A stops at index 2, whose base is 3, and the next one's base is 2, the entry to
    // erase. The A at index 0 stays, as it stands for another registration.
    auto pos = std::find(observed.rbegin(), observed.rend(), object);
    if (pos != observed.rend())
        observed.erase(std::next(pos).base());
}

ObservingOptions ObservationInfo::optionsForKey(const QString &key) const
{
    // The options of all the key's observers joined, so that a change reads old or new values only
    // if at least one of them wants them.
    ObservingOptions o = 0;
    for (const auto &r : registrations)
        if (r->key == key)
            o |= r->options;
    return o;
}

// Without this, objects would keep registrations that point to a destroyed observer.
Observer::~Observer()
{
    stopObservingAll();
}

void Observer::stopObservingAll()
{
    // Each turn deals with one object and takes all of this observer's registrations there,
    // however many key paths they cover.
    while (!m_observed.empty()) {
        Object *o = m_observed.back();
        auto &regs = o->m_observation->registrations;
        const auto before = m_observed.size();
        // The registrations are moved here and destroyed at the end of the turn. Destroying one
        // may destroy a relay, which calls removeObserver on its target; if that is this same
        // object, the list must not be in the middle of the loop below.
        std::vector<std::unique_ptr<Registration>> gone;
        for (auto it = regs.begin(); it != regs.end();) {
            if ((*it)->observer == this) {
                gone.push_back(std::move(*it));
                it = regs.erase(it);
            } else {
                ++it;
            }
        }
        for (size_t i = 0; i < gone.size(); ++i)
            forgetOne(m_observed, o);
        if (m_observed.size() == before) // cannot happen; never loop forever
            m_observed.pop_back();
    }
}

// ---------------------------------------------------------------------------------------------
// Object

Object::Object() = default;

Object::~Object()
{
    if (!m_observation)
        return;
    // Taken out first, so that a relay torn down below finds an empty list and not the one being
    // walked.
    auto regs = std::move(m_observation->registrations);
    for (auto &r : regs)
        forgetOne(r->observer->m_observed, this);
    regs.clear();
}

const ClassInfo &Object::staticClassInfo()
{
    // No superclass: this is where the walks up the class chain end.
    static const ClassInfo info(QStringLiteral("Object"), nullptr);
    return info;
}

size_t Object::hash() const
{
    // By address, so two objects with equal contents hash differently.
    return ::qHash(quintptr(this));
}

QString Object::description() const
{
    return QStringLiteral("<%1: 0x%2>").arg(className()).arg(quintptr(this), 0, 16);
}

// A getter comes first. A property with only count and objectAt is read as a new list, so editing
// that list does not edit the property. A property with neither is treated like an unknown key.
Value Object::valueForKey(const QString &key)
{
    if (const PropertyAccessors *p = classInfo().findProperty(key)) {
        if (p->get)
            return p->get(*this);
        if (p->count && p->objectAt)
            return listSnapshot(key, *p);
    }
    return valueForUndefinedKey(key);
}

// A property without a setter counts as undefined here, even if it can be read. This method sends
// no change notices itself; they are up to the setter.
void Object::setValueForKey(const Value &value, const QString &key)
{
    const PropertyAccessors *p = classInfo().findProperty(key);
    if (!p || !p->set) {
        setValueForUndefinedKey(value, key);
        return;
    }
    // A scalar has no way to hold "nothing", so the setter is not called.
    if (p->scalar && value.isNothingOrNull()) {
        setNilValueForKey(key);
        return;
    }
    p->set(*this, value);
}

Value Object::valueForKeyPath(const QString &keyPath)
{
    // Split at the first dot: "a.b.c" reads "a" here and leaves "b.c" to be read on its value.
    const int dot = int(keyPath.indexOf(QLatin1Char('.')));
    if (dot < 0)
        return valueForKey(keyPath);
    return valueForKeyPathOnValue(valueForKey(keyPath.left(dot)), keyPath.mid(dot + 1));
}

void Object::setValueForKeyPath(const Value &value, const QString &keyPath)
{
    // Split at the last dot: "a.b.c" reads "a.b" and sets "c" on the object found there. If there
    // is no object, the value is dropped without an error.
    const int dot = int(keyPath.lastIndexOf(QLatin1Char('.')));
    if (dot < 0) {
        setValueForKey(value, keyPath);
        return;
    }
    ObjectRef target = valueForKeyPath(keyPath.left(dot)).toObject();
    if (target)
        target->setValueForKey(value, keyPath.mid(dot + 1));
}

Value Object::valueForUndefinedKey(const QString &key)
{
    throw ProgrammingError(ProgrammingError::UnknownKey,
                           QStringLiteral("[<%1> valueForUndefinedKey:]: this class is not key value "
                                          "coding-compliant for the key %2.")
                               .arg(className(), key));
}

void Object::setValueForUndefinedKey(const Value &, const QString &key)
{
    throw ProgrammingError(ProgrammingError::UnknownKey,
                           QStringLiteral("[<%1> setValue:forUndefinedKey:]: this class is not key value "
                                          "coding-compliant for the key %2.")
                               .arg(className(), key));
}

void Object::setNilValueForKey(const QString &key)
{
    throw ProgrammingError(ProgrammingError::InvalidArgument,
                           QStringLiteral("[<%1> setNilValueForKey]: could not set nil as the value for the key %2.")
                               .arg(className(), key));
}

MutableListProxy Object::mutableArrayValueForKey(const QString &key)
{
    if (!classInfo().findProperty(key))
        valueForUndefinedKey(key); // throws
    // The proxy holds a reference to the object and looks up the key at each call, so it shows the
    // property's present contents.
    return MutableListProxy(self(), key);
}

Value Object::listSnapshot(const QString &, const PropertyAccessors &acc)
{
    ValueList items;
    const int n = acc.count(*this);
    items.reserve(n);
    for (int i = 0; i < n; ++i)
        items.append(acc.objectAt(*this, i));
    return List::make(std::move(items));
}

// The same observer may register more than once for the same path; each call adds a registration
// and needs a removal of its own.
void Object::addObserver(Observer *observer, const QString &keyPath, ObservingOptions options, void *context)
{
    if (!observer || keyPath.isEmpty())
        return;
    if (!m_observation)
        m_observation = std::make_unique<ObservationInfo>();
    auto reg = std::make_unique<Registration>();
    reg->id = m_observation->nextId++;
    reg->observer = observer;
    reg->keyPath = keyPath;
    reg->options = options;
    reg->context = context;
    const int dot = int(keyPath.indexOf(QLatin1Char('.')));
    reg->key = dot < 0 ? keyPath : keyPath.left(dot);
    Registration *raw = reg.get();
    m_observation->registrations.push_back(std::move(reg));
    observer->m_observed.push_back(this);
    // Comes after both lists have the registration, because the relay is handed a pointer to it
    // and may call addObserver on this same object when a path leads back to it.
    if (dot >= 0)
        raw->relay = std::make_unique<KeyPathRelay>(this, raw, keyPath.mid(dot + 1));

    // Sent at once, before this call returns, with the arguments and not the registration, which
    // the observer may already remove in the call.
    if (options & ObserveInitial) {
        KeyValueChange change;
        if (options & ObserveNew)
            change.newValue = valueForKeyPath(keyPath);
        observer->observeValueForKeyPath(keyPath, this, change, context);
    }
}

void Object::removeObserver(Observer *observer, const QString &keyPath, void *context)
{
    if (!m_observation || !observer)
        return;
    // One registration, the most recent: an observer registered twice (an item listed twice
    // in a view) still observes through the other.
    auto &regs = m_observation->registrations;
    for (auto it = regs.rbegin(); it != regs.rend(); ++it) {
        const Registration &r = **it;
        // The whole key path must match; a null context matches any.
        if (r.observer == observer && r.keyPath == keyPath && (!context || r.context == context)) {
            // Kept until the return, so that a relay is destroyed only after both lists are in
            // order; its destructor may come back into this method.
            std::unique_ptr<Registration> gone = std::move(*it);
            regs.erase(std::next(it).base());
            forgetOne(observer->m_observed, this);
            return;
        }
    }
}

bool Object::hasObservers() const
{
    return m_observation && !m_observation->registrations.empty();
}

bool Object::isObservedBy(const Observer *observer, const QString &keyPath) const
{
    if (!m_observation)
        return false;
    return std::any_of(m_observation->registrations.begin(), m_observation->registrations.end(),
                       [&](const auto &r) { return r->observer == observer && r->keyPath == keyPath; });
}

void Object::willChangeValueForKey(const QString &key)
{
    // Call it before the value is altered, as the old value is read now, and follow it with
    // didChangeValueForKey for the same key.
    willChange(ChangeKind::Setting, {}, key);
}

void Object::didChangeValueForKey(const QString &key)
{
    didChange(ChangeKind::Setting, {}, key);
}

// The entries at the given indexes, in that order. Indexes outside the list are passed over: {1,
// 5} on a list of three gives one entry.
static Value entriesAt(Object &object, const QString &key, const QVector<int> &indexes)
{
    Value whole = object.valueForKey(key);
    ListRef list = whole.toList();
    ValueList items;
    if (list)
        for (int i : indexes)
            if (i >= 0 && i < list->count())
                items.append(list->at(i));
    return List::make(std::move(items));
}

void Object::willChange(ChangeKind kind, const QVector<int> &indexes, const QString &key)
{
    // With no observer of the key nothing is noted, and the matching didChange then finds nothing
    // pending and stays silent, even if an observer was added in between.
    if (!m_observation || !m_observation->hasKey(key))
        return;
    const ObservingOptions options = m_observation->optionsForKey(key);
    PendingChange pending;
    pending.key = key;
    pending.kind = kind;
    pending.indexes = indexes;
    // A relay needs the old value to tell its observer, whatever the options say.
    if (options & ObserveOld) {
        // A setting keeps the whole old value, a removal or replacement just the entries
        // concerned. An insertion has no old entries.
        if (kind == ChangeKind::Setting)
            pending.oldValue = valueForKey(key);
        else if (kind != ChangeKind::Insertion)
            pending.oldValue = entriesAt(*this, key, indexes);
    }
    m_observation->pending.push_back(pending);

    if (options & ObservePrior) {
        KeyValueChange change;
        change.kind = kind;
        change.indexes = indexes;
        change.isPrior = true;
        change.oldValue = pending.oldValue;
        // Ids and not pointers, since an observer may remove registrations while it is told.
        // Relays get no prior notice.
        std::vector<quint64> ids;
        for (const auto &r : m_observation->registrations)
            if (r->key == key && (r->options & ObservePrior) && !r->relay)
                ids.push_back(r->id);
        for (quint64 id : ids)
            if (Registration *r = m_observation->find(id))
                r->observer->observeValueForKeyPath(r->keyPath, this, change, r->context);
    }
}

void Object::didChange(ChangeKind kind, const QVector<int> &indexes, const QString &key)
{
    if (!m_observation)
        return;
    auto &pendingList = m_observation->pending;
    // Searched from the newest, so nested changes of the same key and kind close from the inside
    // out.
    auto it = std::find_if(pendingList.rbegin(), pendingList.rend(), [&](const PendingChange &p) {
        return p.key == key && p.kind == kind;
    });
    if (it == pendingList.rend())
        return;
    PendingChange pending = std::move(*it);
    // Taken off the list before anyone is told: an observer that changes the same key again then
    // pairs with its own entry.
    pendingList.erase(std::next(it).base());

    KeyValueChange change;
    change.kind = kind;
    change.indexes = indexes;
    change.oldValue = pending.oldValue;
    const ObservingOptions options = m_observation->optionsForKey(key);
    // Read now, after the change was made. A removal has no new entries to show.
    if (options & ObserveNew) {
        if (kind == ChangeKind::Setting)
            change.newValue = valueForKey(key);
        else if (kind != ChangeKind::Removal)
            change.newValue = entriesAt(*this, key, indexes);
    }
    // The one notice built here goes to all observers of the key; notifyObservers trims it for
    // each of them.
    notifyObservers(key, change);
}

void Object::notifyObservers(const QString &key, const KeyValueChange &change)
{
    // An observer may release the last reference to this object while it is told.
    std::shared_ptr<Object> guard = weak_from_this().lock();
    // Fixes who is told: observers added during delivery wait for the next change, and removed
    // ones are passed over below.
    std::vector<quint64> ids;
    for (const auto &r : m_observation->registrations)
        if (r->key == key)
            ids.push_back(r->id);
    for (quint64 id : ids) {
        if (!m_observation)
            return;
        Registration *r = m_observation->find(id);
        if (!r)
            continue; // removed by an earlier observer
        // The change describes the first key only, so the relay builds its own from the value at
        // the end of the path.
        if (r->relay) {
            r->relay->rootChanged();
            continue;
        }
        // The change was filled for the joined options. If one observer asked for old values and
        // another for new ones, each gets only its own half.
        KeyValueChange delivered = change;
        if (!(r->options & ObserveOld))
            delivered.oldValue = Value();
        if (!(r->options & ObserveNew))
            delivered.newValue = Value();
        r->observer->observeValueForKeyPath(r->keyPath, this, delivered, r->context);
    }
}

// ---------------------------------------------------------------------------------------------
// Mutable list proxy

MutableListProxy::MutableListProxy(ObjectRef object, QString key) : m_object(std::move(object)), m_key(std::move(key))
{}

static const PropertyAccessors &accessorsOf(Object &o, const QString &key)
{
    const PropertyAccessors *p = o.classInfo().findProperty(key);
    if (!p)
        o.valueForUndefinedKey(key); // throws
    return *p;
}

int MutableListProxy::count() const
{
    // The count accessor is preferred; without it the value is read as a list, and a property that
    // holds none counts 0.
    const PropertyAccessors &acc = accessorsOf(*m_object, m_key);
    if (acc.count)
        return acc.count(*m_object);
    ListRef l = m_object->valueForKey(m_key).toList();
    return l ? l->count() : 0;
}

Value MutableListProxy::at(int index) const
{
    const PropertyAccessors &acc = accessorsOf(*m_object, m_key);
    // With an accessor, the range check is left to it.
    if (acc.objectAt)
        return acc.objectAt(*m_object, index);
    ListRef l = m_object->valueForKey(m_key).toList();
    if (!l || index < 0 || index >= l->count())
        throw ProgrammingError(ProgrammingError::RangeError,
                               QStringLiteral("index %1 beyond bounds for key %2").arg(index).arg(m_key));
    return l->at(index);
}

ListRef MutableListProxy::snapshot() const
{
    // Copies the entries into a new list, which later edits through the proxy do not touch.
    ValueList items;
    const int n = count();
    for (int i = 0; i < n; ++i)
        items.append(at(i));
    return List::make(std::move(items));
}

// The limit itself is allowed. Insertion passes the count, so 3 entries accept index 3, an append.
// Removal and replacement pass the count less one, which is -1 for an empty list and refuses every
// index.
static void checkIndex(int index, int limit, const QString &key)
{
    if (index < 0 || index > limit)
        throw ProgrammingError(ProgrammingError::RangeError,
                               QStringLiteral("index %1 beyond bounds [0 .. %2] for key %3").arg(index).arg(limit).arg(key));
}

void MutableListProxy::insert(int index, const Value &value)
{
    const PropertyAccessors &acc = accessorsOf(*m_object, m_key);
    checkIndex(index, count(), m_key);
    // With an accessor the proxy sends no change notices; they are the accessor's part.
    if (acc.insertAt) {
        acc.insertAt(*m_object, value, index);
        return;
    }
    ListRef l = m_object->valueForKey(m_key).toList();
    if (!l) {
        // No list yet: store a new one holding the entry (a setting of the key).
        m_object->setValueForKey(List::make({value}), m_key);
        return;
    }
    // Without an accessor the list itself is edited, and this pair is what tells the observers.
    m_object->willChange(ChangeKind::Insertion, {index}, m_key);
    l->insert(index, value);
    m_object->didChange(ChangeKind::Insertion, {index}, m_key);
}

void MutableListProxy::removeAt(int index)
{
    const PropertyAccessors &acc = accessorsOf(*m_object, m_key);
    checkIndex(index, count() - 1, m_key);
    if (acc.removeAt) {
        acc.removeAt(*m_object, index);
        return;
    }
    ListRef l = m_object->valueForKey(m_key).toList();
    if (!l)
        return;
    // Must come before the removal, while the entry can still be read as the old value.
    m_object->willChange(ChangeKind::Removal, {index}, m_key);
    l->removeAt(index);
    m_object->didChange(ChangeKind::Removal, {index}, m_key);
}

void MutableListProxy::replace(int index, const Value &value)
{
    const PropertyAccessors &acc = accessorsOf(*m_object, m_key);
    checkIndex(index, count() - 1, m_key);
    if (acc.replaceAt) {
        acc.replaceAt(*m_object, index, value);
        return;
    }
    // Removal and insertion at one index make a replacement: in [a, b, c] at 1, first [a, c], then
    // [a, x, c]. The last index works too, as it has become the end of the list.
    if (acc.removeAt && acc.insertAt) {
        acc.removeAt(*m_object, index);
        acc.insertAt(*m_object, value, index);
        return;
    }
    ListRef l = m_object->valueForKey(m_key).toList();
    if (!l)
        return;
    // The index is the same before and after, so the old entry is read here and the new one in
    // didChange.
    m_object->willChange(ChangeKind::Replacement, {index}, m_key);
    l->replace(index, value);
    m_object->didChange(ChangeKind::Replacement, {index}, m_key);
}

int MutableListProxy::indexOf(const Value &value) const
{
    const int n = count();
    for (int i = 0; i < n; ++i)
        if (at(i) == value)
            return i;
    return -1;
}

void MutableListProxy::removeObject(const Value &value)
{
    // From the back, so a removal shifts only entries that were already compared; going forward
    // would skip the one after each match.
    for (int i = count() - 1; i >= 0; --i)
        if (at(i) == value)
            removeAt(i);
}

void MutableListProxy::removeAll()
{
    // One removal per entry, each with its own index, and not a single change for the whole list.
    for (int i = count() - 1; i >= 0; --i)
        removeAt(i);
}

// ---------------------------------------------------------------------------------------------
// Key-value coding on plain values

static Value collectionOperator(const ListRef &list, const QString &op, const QString &rest)
{
    // Needs no values, so whatever follows it in the path is ignored; no list counts 0.
    if (op == QLatin1String("@count"))
        return Value(qint64(list ? list->count() : 0));
    // The operator works on what the rest of the path gives for each entry: "@sum.pages" adds up
    // the "pages" of the entries.
    ValueList values;
    if (list)
        for (const Value &v : *list)
            values.append(rest.isEmpty() ? v : valueForKeyPathOnValue(v, rest));
    if (op == QLatin1String("@sum") || op == QLatin1String("@avg")) {
        double sum = 0;
        bool allIntegers = true;
        // Summed as integers alongside the double, which would lose digits past 2^53. 1 and 2 give
        // the integer 3; 1 and 2.5 give the real 3.5.
        qint64 isum = 0;
        for (const Value &v : values) {
            if (v.isNothingOrNull())
                continue;
            sum += v.toDouble();
            isum += v.toInteger();
            allIntegers = allIntegers && v.kind() != Value::Kind::Double;
        }
        // Empty entries add nothing but are counted in the divisor: 2, null and 4 average 6 / 3 =
        // 2. With no entries there is no average.
        if (op == QLatin1String("@avg"))
            return values.isEmpty() ? Value() : Value(sum / double(values.size()));
        return allIntegers ? Value(isum) : Value(sum);
    }
    if (op == QLatin1String("@max") || op == QLatin1String("@min")) {
        Value best;
        for (const Value &v : values) {
            // Entries that are not numbers are passed over; if none is left, the answer is
            // nothing. Of equal numbers the first is kept.
            if (!v.isNumber())
                continue;
            if (best.isNothing() || (op == QLatin1String("@max") ? v.toDouble() > best.toDouble()
                                                                 : v.toDouble() < best.toDouble()))
                best = v;
        }
        return best;
    }
    throw ProgrammingError(ProgrammingError::UnknownKey,
                           QStringLiteral("unsupported collection operator %1").arg(op));
}

Value valueForKeyOnValue(const Value &value, const QString &key)
{
    if (ObjectRef o = value.toObject())
        return o->valueForKey(key);
    // A key asked of a list is asked of each entry, and the answers make a new list.
    if (ListRef list = value.toList()) {
        if (key.startsWith(QLatin1Char('@')))
            return collectionOperator(list, key, QString());
        ValueList out;
        out.reserve(list->count());
        for (const Value &v : *list) {
            Value r = valueForKeyOnValue(v, key);
            // An entry without a value gives null, so that the answers stay in step with the
            // entries.
            out.append(r.isNothing() ? Value::null() : r);
        }
        return List::make(std::move(out));
    }
    // Neither an object nor a list: a path through a missing value ends in nothing, not in an
    // error.
    return Value();
}

Value valueForKeyPathOnValue(const Value &value, const QString &keyPath)
{
    if (keyPath.isEmpty())
        return value;
    const int dot = int(keyPath.indexOf(QLatin1Char('.')));
    const QString first = dot < 0 ? keyPath : keyPath.left(dot);
    const QString rest = dot < 0 ? QString() : keyPath.mid(dot + 1);
    // An operator takes the whole rest of the path with it, so nothing is looked up on its result.
    // A value that is no list is passed as an empty reference: "@count" is then 0.
    if (first.startsWith(QLatin1Char('@')))
        return collectionOperator(value.toList(), first, rest);
    if (ObjectRef o = value.toObject())
        return valueForKeyPathOnValue(o->valueForKey(first), rest);
    if (value.isList()) {
        if (rest.isEmpty())
            return valueForKeyOnValue(value, first);
        // The first key gives a list of answers, and the rest of the path is followed on that
        // list, so an operator may still come later, as in "chapters.notes.@count".
        return valueForKeyPathOnValue(valueForKeyOnValue(value, first), rest);
    }
    return Value();
}

} // namespace qlry
