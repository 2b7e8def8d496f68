/*
 * Keeps the process-wide table of archive classes by name, seeded with the attributed string
 * classes on first use. Registration and lookup take the same mutex, and lookups return plain
 * pointers that stay valid after a class is registered again. Chains for unregistered names come
 * from the built-in table or a default.
 */
#include "platform/archive/archiveclasstable.h"

#include "platform/archive/attributedstringobject.h"
#include "platform/archive/builtincoding.h"

#include <QHash>

#include <mutex>
#include <vector>

namespace qlry {

namespace {

struct Table
{
    std::mutex mutex;
    QHash<QString, std::shared_ptr<const ArchiveClass>> classes;
    // Replaced records stay alive: callers may still hold pointers to them.
    std::vector<std::shared_ptr<const ArchiveClass>> retired;

    // Takes no lock itself: registerClass holds the mutex, and the seeding in table() runs before
    // anyone else can reach the table.
    void add(ArchiveClass c)
    {
        auto record = std::make_shared<const ArchiveClass>(std::move(c));
        auto &slot = classes[record->name];
        // The old record moves to retired before its slot is overwritten; otherwise the last owner
        // would go and pointers already handed out would dangle.
        if (slot)
            retired.push_back(slot);
        slot = std::move(record);
    }
};

Table &table()
{
    // Allocated once and never deleted, so records also outlive static destruction at exit.
    static Table *t = [] {
        auto *t = new Table;
        // Attributed strings are objects; a text-storage subclass nobody registered degrades to one.
        const auto factory = [] { return ObjectRef(std::make_shared<AttributedStringObject>()); };
        // The two flags are acceptsSubclasses and allowsCycles: these classes stand in for unknown
        // subclasses but do not allow cycles.
        t->add({QStringLiteral("NSAttributedString"), {QStringLiteral("NSAttributedString"), QStringLiteral("NSObject")},
                factory, true, false});
        t->add({QStringLiteral("NSMutableAttributedString"),
                {QStringLiteral("NSMutableAttributedString"), QStringLiteral("NSAttributedString"), QStringLiteral("NSObject")},
                factory, true, false});
        t->add({QStringLiteral("NSTextStorage"),
                {QStringLiteral("NSTextStorage"), QStringLiteral("NSMutableAttributedString"),
                 QStringLiteral("NSAttributedString"), QStringLiteral("NSObject")},
                factory, true, false});
        return t;
    }();
    return *t;
}

} // namespace

void ArchiveClassTable::registerClass(ArchiveClass archiveClass)
{
    Table &t = table();
    std::lock_guard lock(t.mutex);
    // An empty chain is filled in before the record is stored, because stored records are const.
    if (archiveClass.chain.isEmpty())
        archiveClass.chain = QStringList{archiveClass.name, QStringLiteral("NSObject")};
    t.add(std::move(archiveClass));
}

void ArchiveClassTable::registerClass(const QString &name, const QStringList &chain, std::function<ObjectRef()> factory,
                                      bool acceptsSubclasses, bool allowsCycles)
{
    registerClass(ArchiveClass{name, chain, std::move(factory), acceptsSubclasses, allowsCycles});
}

const ArchiveClass *ArchiveClassTable::classNamed(const QString &name)
{
    Table &t = table();
    std::lock_guard lock(t.mutex);
    const auto it = t.classes.constFind(name);
    return it == t.classes.constEnd() ? nullptr : it->get();
}

// An exact name wins, whatever its flags. Otherwise the first listed class that is registered and
// accepts subclasses is used: an unregistered "X" with classes X, NSTextStorage, NSObject gets the
// NSTextStorage record. Null means nothing matched.
const ArchiveClass *ArchiveClassTable::classForRecord(const QString &className, const QStringList &classes)
{
    Table &t = table();
    std::lock_guard lock(t.mutex);
    if (const auto it = t.classes.constFind(className); it != t.classes.constEnd())
        return it->get();
    for (const QString &name : classes) {
        const auto it = t.classes.constFind(name);
        if (it != t.classes.constEnd() && (*it)->acceptsSubclasses)
            return it->get();
    }
    return nullptr;
}

QStringList ArchiveClassTable::chainForName(const QString &name)
{
    // classNamed locks the mutex, which is not recursive, so this must not be called with it held.
    // The chain can be read after unlocking because records are never changed or freed.
    if (const ArchiveClass *c = classNamed(name))
        return c->chain;
    const QStringList builtIn = builtin::chainForClassName(name);
    if (!builtIn.isEmpty())
        return builtIn;
    return {name, QStringLiteral("NSObject")};
}

bool ArchiveClassTable::isBuiltInClassName(const QString &name)
{
    // Only the built-in kinds are asked, so registering a class here does not change the answer.
    return builtin::kindForClassName(name) != builtin::Kind::None;
}

} // namespace qlry
