#pragma once

#include "platform/value.h"
#include "platform/valuecast.h"

#include <QHash>
#include <QStringList>

#include <functional>

namespace qlry {

class Object;

// How one key of a class is reached. A to-one key has get/set; a to-many key may add the
// indexed accessors, through which the mutable list proxy works. Setters registered here are
// the class's own setters: they announce their changes themselves.
struct PropertyAccessors
{
    std::function<Value(Object &)> get;
    std::function<void(Object &, const Value &)> set;
    // A scalar key (a number or bool field) cannot take nothing: setting nothing is an error.
    bool scalar = false;
    // Whether the setter takes a value without losing it (see valueFits); unset: anything.
    std::function<bool(const Value &)> accepts;

    std::function<int(Object &)> count;
    std::function<Value(Object &, int)> objectAt;
    std::function<void(Object &, const Value &, int)> insertAt;
    std::function<void(Object &, int)> removeAt;
    std::function<void(Object &, int, const Value &)> replaceAt;

    bool isToMany() const { return bool(insertAt) && bool(removeAt); }
};

// Run-time class description: name, superclass, keys, and a factory for decoding.
class ClassInfo
{
public:
    ClassInfo(QString name, const ClassInfo *superclass, std::function<std::shared_ptr<Object>()> factory = {});

    const QString &name() const { return m_name; }
    const ClassInfo *superclass() const { return m_super; }
    bool isSubclassOf(const ClassInfo &other) const; // true for the class itself
    // The class and its superclasses, most derived first.
    QStringList classChain() const;

    // Looks the key up in this class, then in its superclasses.
    const PropertyAccessors *findProperty(const QString &key) const;
    void addProperty(const QString &key, PropertyAccessors accessors);

    bool canCreate() const { return bool(m_factory); }
    std::shared_ptr<Object> create() const { return m_factory ? m_factory() : nullptr; }

    template<typename T, typename Setup>
    static ClassInfo build(QString name, const ClassInfo *superclass, Setup setup);

private:
    QString m_name;
    const ClassInfo *m_super;
    std::function<std::shared_ptr<Object>()> m_factory;
    QHash<QString, PropertyAccessors> m_properties;
};

// Registers a class's keys from its member functions. Getters and setters may use any type
// that valueCast knows (QString, bool, integers, double, QDateTime, QByteArray, ListRef,
// DictionaryRef, Value, or a shared pointer to an Object kind).
template<typename T>
class PropertyBuilder
{
public:
    explicit PropertyBuilder(ClassInfo &info) : m_info(info) {}

    template<typename R, typename A>
    PropertyBuilder &property(const QString &key, R (T::*getter)(), void (T::*setter)(A))
    {
        PropertyAccessors acc;
        acc.get = [getter](Object &o) { return Value((static_cast<T &>(o).*getter)()); };
        acc.set = [setter](Object &o, const Value &v) {
            (static_cast<T &>(o).*setter)(valueCast<std::decay_t<A>>(v));
        };
        acc.scalar = isScalar<std::decay_t<A>>();
        acc.accepts = &valueFits<std::decay_t<A>>;
        m_info.addProperty(key, std::move(acc));
        return *this;
    }

    template<typename R, typename A>
    PropertyBuilder &property(const QString &key, R (T::*getter)() const, void (T::*setter)(A))
    {
        PropertyAccessors acc;
        acc.get = [getter](Object &o) { return Value((static_cast<T &>(o).*getter)()); };
        acc.set = [setter](Object &o, const Value &v) {
            (static_cast<T &>(o).*setter)(valueCast<std::decay_t<A>>(v));
        };
        acc.scalar = isScalar<std::decay_t<A>>();
        acc.accepts = &valueFits<std::decay_t<A>>;
        m_info.addProperty(key, std::move(acc));
        return *this;
    }

    template<typename R>
    PropertyBuilder &readOnly(const QString &key, R (T::*getter)())
    {
        PropertyAccessors acc;
        acc.get = [getter](Object &o) { return Value((static_cast<T &>(o).*getter)()); };
        m_info.addProperty(key, std::move(acc));
        return *this;
    }

    template<typename R>
    PropertyBuilder &readOnly(const QString &key, R (T::*getter)() const)
    {
        PropertyAccessors acc;
        acc.get = [getter](Object &o) { return Value((static_cast<T &>(o).*getter)()); };
        m_info.addProperty(key, std::move(acc));
        return *this;
    }

    // Indexed accessors of a to-many key; combine with property() for the whole-list getter.
    template<typename E>
    PropertyBuilder &toMany(const QString &key, int (T::*count)(), E (T::*objectAt)(int),
                            void (T::*insertAt)(E, int), void (T::*removeAt)(int))
    {
        PropertyAccessors acc = existing(key);
        acc.count = [count](Object &o) { return (static_cast<T &>(o).*count)(); };
        acc.objectAt = [objectAt](Object &o, int i) { return Value((static_cast<T &>(o).*objectAt)(i)); };
        acc.insertAt = [insertAt](Object &o, const Value &v, int i) {
            (static_cast<T &>(o).*insertAt)(valueCast<std::decay_t<E>>(v), i);
        };
        acc.removeAt = [removeAt](Object &o, int i) { (static_cast<T &>(o).*removeAt)(i); };
        m_info.addProperty(key, std::move(acc));
        return *this;
    }

    // What a key whose setter takes any value accepts from a file without loss.
    PropertyBuilder &accepting(const QString &key, std::function<bool(const Value &)> accepts)
    {
        PropertyAccessors acc = existing(key);
        acc.accepts = std::move(accepts);
        m_info.addProperty(key, std::move(acc));
        return *this;
    }

    PropertyBuilder &custom(const QString &key, PropertyAccessors acc)
    {
        m_info.addProperty(key, std::move(acc));
        return *this;
    }

private:
    template<typename A>
    static constexpr bool isScalar()
    {
        return std::is_arithmetic_v<A>;
    }
    PropertyAccessors existing(const QString &key)
    {
        const PropertyAccessors *p = m_info.findProperty(key);
        return p ? *p : PropertyAccessors{};
    }

    ClassInfo &m_info;
};

template<typename T, typename Setup>
ClassInfo ClassInfo::build(QString name, const ClassInfo *superclass, Setup setup)
{
    std::function<std::shared_ptr<Object>()> factory;
    if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
        factory = [] { return std::static_pointer_cast<Object>(std::make_shared<T>()); };
    ClassInfo info(std::move(name), superclass, std::move(factory));
    PropertyBuilder<T> builder(info);
    setup(builder);
    return info;
}

// Classes known by name, for looking a class up from a stored class name.
class ClassRegistry
{
public:
    static void registerClass(const ClassInfo &info);
    static const ClassInfo *classNamed(const QString &name);
};

} // namespace qlry

// Declares a class's run-time description. Put it first in the class body; define
// staticClassInfo() in the .cpp with ClassInfo::build.
#define QLRY_OBJECT(Class)                                                                       \
public:                                                                                          \
    static const qlry::ClassInfo &staticClassInfo();                                             \
    const qlry::ClassInfo &classInfo() const override { return staticClassInfo(); }              \
                                                                                                 \
private:
