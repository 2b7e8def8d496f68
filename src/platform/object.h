#pragma once

#include "platform/classinfo.h"
#include "platform/value.h"

#include <QString>
#include <QVector>

#include <memory>
#include <vector>

namespace qlry {

class Object;
class Observer;
class MutableListProxy;
struct ObservationInfo;

enum class ChangeKind { Setting = 1, Insertion = 2, Removal = 3, Replacement = 4 };

enum ObservingOption : unsigned {
    ObserveNew = 0x1,
    ObserveOld = 0x2,
    ObserveInitial = 0x4,
    ObservePrior = 0x8,
};
using ObservingOptions = unsigned;

// What an observer is told. For a setting, oldValue/newValue are the values of the key (when
// asked for). For list changes, indexes name the positions and oldValue/newValue hold lists of
// the removed/inserted entries (when asked for).
struct KeyValueChange
{
    ChangeKind kind = ChangeKind::Setting;
    Value oldValue;
    Value newValue;
    QVector<int> indexes;
    bool isPrior = false;
};

// Receives change announcements. An observer that goes away removes all its registrations,
// and an observed object that goes away drops its observers, so neither side can dangle.
class Observer
{
public:
    Observer() = default;
    Observer(const Observer &) = delete;
    Observer &operator=(const Observer &) = delete;
    virtual ~Observer();

    virtual void observeValueForKeyPath(const QString &keyPath, Object *object, const KeyValueChange &change,
                                        void *context) = 0;

    // Removes every registration this observer holds.
    void stopObservingAll();

private:
    friend class Object;
    friend struct ObservationInfo;
    std::vector<Object *> m_observed; // one entry per registration
};

// The root of every key-value object: string-keyed access, key paths, list proxies and
// change announcements. Objects live in shared pointers (shared_from_this must work).
class Object : public std::enable_shared_from_this<Object>
{
public:
    Object();
    Object(const Object &) = delete;
    Object &operator=(const Object &) = delete;
    virtual ~Object();

    static const ClassInfo &staticClassInfo();
    virtual const ClassInfo &classInfo() const { return staticClassInfo(); }
    QString className() const { return classInfo().name(); }
    bool isKindOf(const ClassInfo &info) const { return classInfo().isSubclassOf(info); }

    virtual bool isEqual(const Object &other) const { return this == &other; }
    virtual size_t hash() const;
    virtual QString description() const;

    ObjectRef self() { return shared_from_this(); }

    // Key-value coding.
    virtual Value valueForKey(const QString &key);
    virtual void setValueForKey(const Value &value, const QString &key);
    Value valueForKeyPath(const QString &keyPath);
    void setValueForKeyPath(const Value &value, const QString &keyPath);
    // Raise a ProgrammingError; a class may answer undefined keys itself.
    virtual Value valueForUndefinedKey(const QString &key);
    virtual void setValueForUndefinedKey(const Value &value, const QString &key);
    virtual void setNilValueForKey(const QString &key);
    // A list proxy whose changes go through the key's indexed accessors (announced).
    MutableListProxy mutableArrayValueForKey(const QString &key);
    bool respondsToKey(const QString &key) const { return classInfo().findProperty(key) != nullptr; }

    // Key-value observing. A key path with dots follows every object on the path, and
    // observers hear of changes anywhere along it.
    void addObserver(Observer *observer, const QString &keyPath, ObservingOptions options = 0,
                     void *context = nullptr);
    // Removes one registration of the observer for the key path (with the context, when
    // given): the most recent, so an observer registered twice stays registered once.
    void removeObserver(Observer *observer, const QString &keyPath, void *context = nullptr);
    bool hasObservers() const;
    bool isObservedBy(const Observer *observer, const QString &keyPath) const;

    // Announcements around a change of a key. Every will must be followed by its did.
    void willChangeValueForKey(const QString &key);
    void didChangeValueForKey(const QString &key);
    void willChange(ChangeKind kind, const QVector<int> &indexes, const QString &key);
    void didChange(ChangeKind kind, const QVector<int> &indexes, const QString &key);

protected:
    // Stores a plain field and announces the setting.
    template<typename T>
    void setAnnounced(const QString &key, T &field, T value)
    {
        willChangeValueForKey(key);
        field = std::move(value);
        didChangeValueForKey(key);
    }

private:
    friend class Observer;
    friend struct ObservationInfo;
    friend class KeyPathRelay;
    friend class MutableListProxy;

    void notifyObservers(const QString &key, const KeyValueChange &change);
    Value listSnapshot(const QString &key, const PropertyAccessors &acc);

    std::unique_ptr<ObservationInfo> m_observation;
};

// The mutable list proxy of a key. Insertions and removals go through the object's indexed
// accessors when it has them (so they are announced and keep relationships), otherwise they
// change the list the key holds and announce the change.
class MutableListProxy
{
public:
    MutableListProxy(ObjectRef object, QString key);

    int count() const;
    Value at(int index) const;
    ListRef snapshot() const;
    void insert(int index, const Value &value);
    void append(const Value &value) { insert(count(), value); }
    void removeAt(int index);
    void removeLast() { removeAt(count() - 1); }
    void replace(int index, const Value &value);
    int indexOf(const Value &value) const;
    void removeObject(const Value &value); // every entry equal to it
    void removeAll();

private:
    ObjectRef m_object;
    QString m_key;
};

// An observer that calls a function; handy for controllers and tests.
class FunctionObserver : public Observer
{
public:
    using Function = std::function<void(const QString &keyPath, Object *object, const KeyValueChange &change)>;
    explicit FunctionObserver(Function f) : m_function(std::move(f)) {}
    void observeValueForKeyPath(const QString &keyPath, Object *object, const KeyValueChange &change,
                                void *) override
    {
        if (m_function)
            m_function(keyPath, object, change);
    }

private:
    Function m_function;
};

// Key-value coding on any value: a list answers the list of its entries' values, and the
// collection operators @count, @sum, @avg, @max and @min work on lists.
Value valueForKeyOnValue(const Value &value, const QString &key);
Value valueForKeyPathOnValue(const Value &value, const QString &keyPath);

} // namespace qlry

#include "platform/dictionary.h"
#include "platform/list.h"
