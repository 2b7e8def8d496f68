/*
 * Helpers shared by keyed-archive tests: they load sample files, produce archives and take written
 * ones apart. Bag travels through the real archiver and unarchiver, while ArchiveBuilder assembles
 * the property list by hand. In the builder everything refers to everything else by index into one
 * object table, so an index must come from add, reserve or classRecord before another entry can
 * use it. objectTable and classNameOfEntry do the opposite job and follow such indexes through
 * finished bytes.
 */
#pragma once

#include "platform/archive/archiveclasstable.h"
#include "platform/archive/coding.h"
#include "platform/archive/decodeerror.h"
#include "platform/archive/keyedarchiver.h"
#include "platform/archive/keyedunarchiver.h"
#include "platform/log.h"
#include "platform/object.h"
#include "platform/plist/binaryplist.h"

#include <QFile>
#include <QTest>

namespace archivetest {

inline QByteArray sampleBytes(const QString &name)
{
    // The environment variable wins; otherwise the root is found by going three levels up from the
    // test's own source directory, as in tests/platform/archive.
    QString root = qEnvironmentVariable("QUILLORY_SOURCE_DIR");
    if (root.isEmpty())
        root = QStringLiteral(QT_TESTCASE_SOURCEDIR "/../../..");
    QFile f(root + QStringLiteral("/tests/data/archive/") + name);
    // A missing sample ends the whole run, so callers never have to tell an absent file from an
    // empty one.
    if (!f.open(QIODevice::ReadOnly))
        qFatal("missing test file %s", qPrintable(f.fileName()));
    return f.readAll();
}

// A model-like archivable object: named keys written in order, read back with the model's
// per-key catching (a failing key is logged and skipped).
class Bag : public qlry::Object, public qlry::Coding
{
    QLRY_OBJECT(Bag)

public:
    Bag() = default;
    explicit Bag(QString className) : m_className(std::move(className)) {}

    static std::shared_ptr<Bag> make(const QString &className = QStringLiteral("QLRYtestItem"))
    {
        return std::make_shared<Bag>(className);
    }

    void set(const QString &key, const qlry::Value &value)
    {
        // Setting a key again replaces its value but keeps its first position, so the order of
        // encoding stays stable.
        if (!m_keys.contains(key))
            m_keys.append(key);
        m_values.insert(key, value);
    }
    qlry::Value get(const QString &key) const { return m_values.value(key); }
    const QStringList &keys() const { return m_keys; }
    int initCount() const { return m_initCount; }

    void encodeWithCoder(qlry::KeyedArchiver &coder) override
    {
        // Goes by the key list because the map is sorted by key and would lose the order of
        // insertion.
        for (const QString &k : m_keys)
            coder.encodeObjectForKey(m_values.value(k), k);
    }
    void initWithCoder(qlry::KeyedUnarchiver &coder) override
    {
        // Counts calls so that a test can tell whether a shared object was initialised once or
        // several times.
        ++m_initCount;
        // The keys come from the archive, not from a fixed set, so a Bag restores whatever was
        // stored.
        for (const QString &k : coder.allKeys()) {
            try {
                set(k, coder.decodeObjectForKey(k));
            } catch (const qlry::DecodeError &) {
                // The failed key is never set, so get() returns a default Value for it and the
                // loop goes on with the next key.
                qlry::systemLog(QStringLiteral("An exception occurred decoding %1 in a %2\n").arg(k, m_className));
            }
        }
    }
    // Taken from the instance, so one C++ type can stand in for many archived classes.
    QString archiveClassName() const override { return m_className; }

private:
    QString m_className;
    QStringList m_keys;
    QMap<QString, qlry::Value> m_values;
    int m_initCount = 0;
};

inline const qlry::ClassInfo &Bag::staticClassInfo()
{
    static const qlry::ClassInfo info =
        qlry::ClassInfo::build<Bag>(QStringLiteral("Bag"), &qlry::Object::staticClassInfo(), [](auto &) {});
    return info;
}

inline void registerBag(const QString &name, const QStringList &chain)
{
    // The name is captured by value because the factory is called after this function has
    // returned.
    qlry::ArchiveClassTable::registerClass(name, chain, [name] { return qlry::ObjectRef(Bag::make(name)); });
}

// Builds keyed archives entry by entry, for layouts the archiver would never write.
class ArchiveBuilder
{
public:
    // Entry 0 is the null marker, so a reference to 0 means nil and the first added entry gets
    // index 1.
    ArchiveBuilder() { m_objects.emplace_back(QStringLiteral("$null")); }

    quint64 add(qlry::PlistValue v)
    {
        m_objects.push_back(std::move(v));
        return m_objects.size() - 1;
    }
    // Reserves an entry to fill later (for cycles).
    quint64 reserve() { return add(qlry::PlistValue(QStringLiteral("placeholder"))); }
    // The index must come from an earlier add or reserve; it is not checked here.
    void set(quint64 index, qlry::PlistValue v) { m_objects[size_t(index)] = std::move(v); }

    quint64 classRecord(const QString &name, QStringList chain = {})
    {
        // Without a chain, a class such as NSColor is recorded as NSColor followed by NSObject.
        if (chain.isEmpty())
            chain = {name, QStringLiteral("NSObject")};
        qlry::PlistDict d;
        d.append(QStringLiteral("$classname"), qlry::PlistValue(name));
        qlry::PlistValue::Array classes;
        for (const QString &c : chain)
            classes.emplace_back(c);
        d.append(QStringLiteral("$classes"), qlry::PlistValue(std::move(classes)));
        return add(qlry::PlistValue(std::move(d)));
    }

    // An object entry: keys given as (key, value) pairs, then "$class".
    static qlry::PlistValue object(quint64 classIndex, std::initializer_list<std::pair<QString, qlry::PlistValue>> keys)
    {
        qlry::PlistDict d;
        for (const auto &k : keys)
            d.append(k.first, k.second);
        // References are UID values, not integers; the class index has to be one returned by
        // classRecord.
        d.append(QStringLiteral("$class"), qlry::PlistValue::uid(classIndex));
        return qlry::PlistValue(std::move(d));
    }

    static qlry::PlistValue uids(std::initializer_list<quint64> list)
    {
        qlry::PlistValue::Array a;
        for (quint64 u : list)
            a.push_back(qlry::PlistValue::uid(u));
        return qlry::PlistValue(std::move(a));
    }

    void setTop(const QString &key, qlry::PlistValue v) { m_top.insert(key, std::move(v)); }

    // Works on copies of the table and the top dictionary, so it can be called again after more
    // entries are added. The parameters let a test vary the header.
    QByteArray bytes(const QString &archiver = QStringLiteral("NSKeyedArchiver"), qint64 version = 100000) const
    {
        qlry::PlistDict root;
        root.append(QStringLiteral("$version"), qlry::PlistValue(version));
        root.append(QStringLiteral("$archiver"), qlry::PlistValue(archiver));
        root.append(QStringLiteral("$top"), qlry::PlistValue(m_top));
        root.append(QStringLiteral("$objects"), qlry::PlistValue(m_objects));
        return *qlry::BinaryPlist::serialize(qlry::PlistValue(std::move(root)));
    }

private:
    qlry::PlistValue::Array m_objects;
    qlry::PlistDict m_top;
};

// The "$objects" table of an archive, for checking what the archiver wrote.
inline qlry::PlistValue::Array objectTable(const QByteArray &archive)
{
    qlry::Result<qlry::PlistValue> r = qlry::BinaryPlist::parse(archive);
    // Bytes that do not parse, or that lack the table, give an empty array.
    if (!r)
        return {};
    const qlry::PlistValue *objects = r->find(QStringLiteral("$objects"));
    return objects ? objects->toArray() : qlry::PlistValue::Array();
}

inline QString classNameOfEntry(const qlry::PlistValue::Array &objects, size_t index)
{
    // Two steps: the entry's class reference leads to the class record, which holds the name.
    // Entries without a class, such as plain strings, give an empty name, so a caller can scan the
    // whole table.
    const qlry::PlistValue *cls = objects.at(index).find(QStringLiteral("$class"));
    if (!cls)
        return {};
    return objects.at(size_t(cls->toUid())).find(QStringLiteral("$classname"))->toString();
}

} // namespace archivetest
