#pragma once

#include "platform/value.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace qlry {

class Object;

// How one archived class is written and read.
struct ArchiveClass
{
    QString name;             // "$classname"
    QStringList chain;        // "$classes": the class and its superclasses, ending with "NSObject"
    std::function<ObjectRef()> factory; // bare object, initWithCoder fills it
    // A record whose own class is unknown but which lists this class in its "$classes" is read
    // as this class (an unknown text-storage subclass read as an attributed string).
    bool acceptsSubclasses = false;
    // Whether a reference back to an object of this class while it is still being decoded is
    // allowed (model objects point at each other); such objects may also be handed out before
    // their initWithCoder ran when nested deeply (see KeyedUnarchiver). Value-like classes
    // refuse both, so that no value can end up containing itself or be seen half made.
    bool allowsCycles = true;
};

// Archive names of the classes that can be written and read. The platform's containers and
// values (strings, numbers, data, dates, arrays, sets, dictionaries, URLs, UUIDs, null) and
// its rich-text values (fonts, colours, paragraph styles, attachments, images) are built
// into the archiver and unarchiver; attributed strings ("NSAttributedString",
// "NSMutableAttributedString", "NSTextStorage") are registered here as AttributedStringObject.
class ArchiveClassTable
{
public:
    // Replaces an earlier registration of the same name.
    static void registerClass(ArchiveClass archiveClass);
    static void registerClass(const QString &name, const QStringList &chain, std::function<ObjectRef()> factory,
                              bool acceptsSubclasses = false, bool allowsCycles = true);
    template<typename T>
    static void registerClass(const QString &name, const QStringList &chain, bool acceptsSubclasses = false,
                              bool allowsCycles = true)
    {
        registerClass(name, chain, [] { return ObjectRef(std::make_shared<T>()); }, acceptsSubclasses, allowsCycles);
    }

    // nullptr when unknown. The returned record stays valid until it is registered again.
    static const ArchiveClass *classNamed(const QString &name);

    // The class to read a record with: "$classname" when registered, else the first class of
    // "$classes" that is registered with acceptsSubclasses. nullptr when none fits.
    static const ArchiveClass *classForRecord(const QString &className, const QStringList &classes);

    // The "$classes" chain written for a class name: the registered chain, else the name followed
    // by "NSObject".
    static QStringList chainForName(const QString &name);

    // Whether a "$classname" is one of the platform classes built into the coders.
    static bool isBuiltInClassName(const QString &name);
};

} // namespace qlry
