/*
 * Turns a project's contents into the bytes of a keyed archive and back. Writing puts the settings
 * and the list of views under fixed top-level keys and reports a failure as an Error instead of an
 * exception. Reading opens the archive, picks the layout from the version and the kind of value
 * stored for the views, converts older layouts to a plain list, leaves out entries that are not
 * views and cuts overlong chains of smart views. The public functions register the model's classes
 * before they touch an archiver or unarchiver, because the classes are looked up by their archived
 * names.
 */
#include "document/qlryprojectarchive.h"

#include "model/items/modelregistration.h"
#include "model/items/qlryactor.h"
#include "model/items/qlryannotation.h"
#include "model/items/qlrybasemodel.h"
#include "model/items/qlrychapter.h"
#include "model/items/qlrycustomobjectcontainer.h"
#include "model/items/qlryfilter.h"
#include "model/items/qlrylocation.h"
#include "model/items/qlryresearch.h"
#include "model/items/qlryscene.h"
#include "model/items/qlrysubmission.h"
#include "model/items/qlrytask.h"
#include "model/text/zwwordcountbatch.h"
#include "model/text/zwwordcountingtextstorage.h"

#include "platform/archive/archiveclasstable.h"
#include "platform/archive/attributedstringcoding.h"
#include "platform/archive/attributedstringobject.h"
#include "platform/archive/coding.h"
#include "platform/archive/decodeerror.h"
#include "platform/archive/keyedarchiver.h"
#include "platform/archive/keyedunarchiver.h"
#include "platform/log.h"
#include "platform/programmingerror.h"

#include <QHash>
#include <QSet>

using namespace qlry;

namespace QLRYprojectArchive {

namespace {

// Shared by write and readContents, which must agree on it for a saved project to open again.
const QString customObjectsKey = QStringLiteral("customObjects");

// ---------------------------------------------------------------------------------------
// Reading the top level

QStringList stringsOf(const Value &value)
{
    // A value that is not a list gives an empty result, which legacyViews takes as "no usable
    // order" and moves on to its next source.
    QStringList names;
    if (ListRef list = value.toList())
        for (const Value &entry : *list)
            if (entry.isString() && !entry.toString().isEmpty())
                names.append(entry.toString());
    return names;
}

// Wraps a bare list of items from the oldest layout in a view, so that the rest of the reading
// meets views alone. Entries that are not model items are dropped, and a new list is filled so
// that the stored one stays as it was read.
std::shared_ptr<QLRYcustomObjectContainer> makeLegacyView(const QString &name, const QString &className,
                                                          const ListRef &items)
{
    auto view = std::make_shared<QLRYcustomObjectContainer>();
    view->setDisplayName(name);
    view->setObjectClassName(className);
    ListRef objects = List::make();
    for (const Value &item : *items)
        if (item.as<QLRYbaseModel>())
            objects->append(item);
    view->setObjects(objects);
    return view;
}

// Versions 5 and lower: a dictionary of views by name, in the order of "tabOrder". Without a
// usable order the dictionary's entry "displayName" gives it; when that names nothing either,
// views are built from the item lists of the oldest layout. Views that no order names follow
// in the order of their names, so nothing that was read is dropped.
ListRef legacyViews(KeyedUnarchiver &archive, const DictionaryRef &dictionary)
{
    ListRef views = List::make();
    // Views are told apart by identity, not by name. One that is stored under two names, or listed
    // twice in the order, is taken once, at its first place.
    QSet<const Object *> taken;
    // A name that the dictionary does not hold, or that stands for something other than a view,
    // adds nothing. The order may therefore name views that are gone.
    auto take = [&](const Value &value) {
        auto view = value.as<QLRYcustomObjectContainer>();
        if (!view || taken.contains(view.get()))
            return;
        taken.insert(view.get());
        views->append(Value(view));
    };

    // With the order Scenes, Chapters, Scenes and the entries Chapters, Notes and Scenes, the
    // result is Scenes, Chapters, Notes: the repeated name is ignored and the unnamed view comes
    // last.
    QStringList order = stringsOf((archive.decodeObjectForKey(QStringLiteral("tabOrder"))));
    if (order.isEmpty())
        order = stringsOf(dictionary->objectForKey(QStringLiteral("displayName")));
    if (order.isEmpty()) {
        static const QVector<QPair<QString, QString>> oldest{
            {QStringLiteral("actors"), QStringLiteral("Actors")},
            {QStringLiteral("chapters"), QStringLiteral("Chapters")},
            {QStringLiteral("scenes"), QStringLiteral("Scenes")},
            {QStringLiteral("tasks"), QStringLiteral("Tasks")}};
        for (const auto &[key, name] : oldest) {
            // The item lists may lie at the top level of the archive or inside the dictionary; the
            // top level is asked first.
            Value stored = (archive.decodeObjectForKey(key));
            if (!stored.isList())
                stored = dictionary->objectForKey(key);
            // A view already stored under the display name wins over the bare list. It is not lost
            // by the skip, since the last loop over the dictionary's keys picks it up.
            ListRef items = stored.toList();
            if (!items || dictionary->objectForKey(name).as<QLRYcustomObjectContainer>())
                continue;
            // The class name comes from the key without its plural letter: "chapters" becomes
            // "chapter" and then "QLRYchapter". A key added to the table must follow the same
            // pattern.
            const QString className = QStringLiteral("QLRY") + key.left(key.size() - 1);
            // The new view goes into the dictionary because the loop over the order below finds
            // views there by name.
            dictionary->setObjectForKey(Value(makeLegacyView(name, className, items)), name);
            order.append(name);
        }
    }
    for (const QString &name : order)
        take(dictionary->objectForKey(name));
    for (const QString &name : dictionary->keys()) // QMap: sorted by name
        take(dictionary->objectForKey(name));
    return views;
}

// A smart view shows the items of the plain view its sources lead to. One whose sources do not
// reach a plain view within a few steps (a long chain, or one that ends in a smart view without
// a source) loses its source, so no walk over a file's sources runs long. The views are judged
// first and cut after, so the result does not depend on their order. (Cycles never form: a
// view refuses a source that would close one.)
void cutSourceChains(const ListRef &views)
{
    QVector<std::shared_ptr<QLRYcustomObjectContainer>> cut;
    for (const Value &entry : *views) {
        auto view = entry.as<QLRYcustomObjectContainer>();
        // Plain views, and smart views without a source, are passed over: they have nothing to
        // cut.
        if (view && view->isFilterSet() && view->sourceContainer()
            && !view->leadsToPlainViewWithin(QLRYcustomObjectContainer::MaximumSourceDepth))
            cut.append(view);
    }
    for (const auto &view : cut) {
        systemLog(QStringLiteral("The smart view %1 of a project does not lead to a plain view within %2 steps; its "
                                 "source was removed.")
                      .arg(view->displayName().description(80))
                      .arg(QLRYcustomObjectContainer::MaximumSourceDepth));
        // Done in a second loop, since removing a source changes the answer for every view whose
        // chain runs through this one.
        view->setSourceContainer(nullptr);
    }
}

} // namespace

void registerArchiveClasses()
{
    registerModelClasses();
}

Result<QByteArray> write(const QLRYprojectContents &contents)
{
    registerArchiveClasses();
    try {
        KeyedArchiver archiver;
        archiver.encodeInt32ForKey(contents.docVersion, QStringLiteral("docVersion"));
        // A missing list is written as an empty one. Such an archive can be written but not opened
        // as a project: readContents answers NotAProject when it finds no views.
        archiver.encodeObjectForKey((Value(contents.customObjects ? contents.customObjects : List::make())),
                                    customObjectsKey);
        archiver.encodeObjectForKey(contents.templateImage, QStringLiteral("templateImage"));
        archiver.encodeObjectForKey(contents.headerString, QStringLiteral("headerString"));
        archiver.encodeBoolForKey(contents.printTitlePage, QStringLiteral("printTitlePage"));
        // The archive takes a signed number, so a goal above 2147483647 is stored as a negative
        // one. Reading casts it back: 3000000000 is written as -1294967296 and returns as
        // 3000000000.
        archiver.encodeInt32ForKey(qint32(contents.progressMeterProjectGoal), QStringLiteral("progressMeterProjectGoal"));
        QByteArray bytes = archiver.finishEncoding();
        // An encoder that ends without bytes counts as a failure, so the caller never gets an
        // empty project file to write.
        if (bytes.isEmpty())
            return Error{errorDomain, WriteFailed, QStringLiteral("The project could not be encoded.")};
        return bytes;
    } catch (const std::exception &e) {
        // Exceptions from the encoder end here; callers see a failed Result and need no handler of
        // their own.
        return Error{errorDomain, WriteFailed,
                     QStringLiteral("The project could not be encoded: %1").arg(QString::fromUtf8(e.what()))};
    }
}

Result<QByteArray> writeTopLevel(const QVector<QPair<QString, Value>> &entries)
{
    registerArchiveClasses();
    try {
        KeyedArchiver archiver;
        for (const auto &[key, value] : entries) {
            // The kind decides how an entry is encoded, because readContents asks for version and
            // goal as 32-bit integers and for the title page as a bool. Integers given here have
            // to fit into 32 bits.
            if (value.kind() == Value::Kind::Integer)
                archiver.encodeInt32ForKey(qint32(value.toInteger()), key);
            else if (value.kind() == Value::Kind::Bool)
                archiver.encodeBoolForKey(value.toBool(), key);
            else
                archiver.encodeObjectForKey((value), key);
        }
        QByteArray bytes = archiver.finishEncoding();
        if (bytes.isEmpty())
            return Error{errorDomain, WriteFailed, QStringLiteral("The archive could not be encoded.")};
        return bytes;
    } catch (const std::exception &e) {
        return Error{errorDomain, WriteFailed,
                     QStringLiteral("The archive could not be encoded: %1").arg(QString::fromUtf8(e.what()))};
    }
}

namespace {

// Decodes the top level in two steps: first the views, whose layout depends on the version, then
// the settings. The type matters for one case alone, version 1 of a "quilloryproj" file. Failures
// come back as NotAProject when there are no views and as Damaged when decoding throws.
Result<QLRYprojectContents> readContents(KeyedUnarchiver &archive, const QString &type)
{
    QLRYprojectContents contents;
    // Opened before the first object is decoded and finished after the last key, so that it spans
    // the whole reading.
    ZWWordCountBatch wordCounts;
    try {
        qint32 version = archive.decodeInt32ForKey(QStringLiteral("docVersion"));
        // In a "quilloryproj" file the number 1 is taken as the current version, so a list of
        // views is read directly. In the outline types 1 stays an old version.
        if (version == 1 && type == QLatin1String("quilloryproj"))
            version = 6;
        const Value stored = (archive.decodeObjectForKey(customObjectsKey));
        ListRef views;
        // Both the number and the stored kind are checked. A list under version 7 keeps the 7, a
        // dictionary under version 4 is converted and becomes 6, and a dictionary under version 7
        // is converted too but keeps the 7.
        if (version > 5 && stored.isList()) {
            views = stored.toList();
        } else if (DictionaryRef dictionary = stored.toDictionary()) {
            views = legacyViews(archive, dictionary);
            version = std::max(version, qint32(6));
        } else if (stored.isList()) {
            // An old version number over the current layout: the list is what there is.
            views = stored.toList();
            version = 6;
        } else {
            return Error{errorDomain, NotAProject, QStringLiteral("Not a Quillory project: it holds no views.")};
        }
        // Opening a project without views and saving it (auto-save does) would replace the
        // file with an empty project.
        ListRef checked = List::make();
        // The filtered copy is what the project gets, so later code can rely on each entry being a
        // view when the document takes the list over.
        for (const Value &entry : *views)
            if (entry.as<QLRYcustomObjectContainer>())
                checked->append(entry);
        if (checked->isEmpty())
            return Error{errorDomain, NotAProject, QStringLiteral("Not a Quillory project: it holds no views.")};
        // Logged only once the project is accepted. QLRYprojectDocument::readFromFileOfType
        // tallies the log while reading, so a line here counts as an entry that was left out.
        for (const Value &entry : *views)
            if (!entry.as<QLRYcustomObjectContainer>())
                systemLog(QStringLiteral("A project held a %1 among its views; it was left out.").arg(entry.description()));
        // Runs on the filtered list and before anything asks a smart view for its items.
        cutSourceChains(checked);
        contents.docVersion = version;
        contents.customObjects = checked;
        const Value image = (archive.decodeObjectForKey(QStringLiteral("templateImage")));
        // An archived null object and a missing key both become the empty Value, so the document
        // has one form of "none" to compare with.
        contents.templateImage = image.isNull() ? Value() : image;
        const Value header = (archive.decodeObjectForKey(QStringLiteral("headerString")));
        contents.headerString = header.isNull() ? Value() : header;
        contents.printTitlePage = archive.decodeBoolForKey(QStringLiteral("printTitlePage"));
        contents.progressMeterProjectGoal = quint32(archive.decodeInt32ForKey(QStringLiteral("progressMeterProjectGoal")));
        wordCounts.finish();
    } catch (const DecodeError &e) {
        // Caught ahead of the general case so that the message carries the decoder's own reason.
        return Error{errorDomain, Damaged, QStringLiteral("The project file is damaged: %1").arg(e.reason())};
    } catch (const std::exception &e) {
        return Error{errorDomain, Damaged,
                     QStringLiteral("The project file is damaged: %1").arg(QString::fromUtf8(e.what()))};
    }
    return contents;
}

} // namespace

Result<QLRYprojectContents> read(QByteArray data, const QString &type)
{
    registerArchiveClasses();
    auto opened = KeyedUnarchiver::open(data);
    // Drops this function's hold on the bytes before the objects are decoded. The memory is really
    // released only when the caller moved its array in; a caller that keeps a copy keeps the
    // bytes.
    data = QByteArray();
    if (!opened)
        return Error{errorDomain, NotAnArchive,
                     QStringLiteral("Not a Quillory project (%1).").arg(opened.error().description)};
    Result<QLRYprojectContents> contents = readContents(**opened, type);
    // What was decoded before the failure holds itself in cycles (scenes and chapters, …).
    if (!contents)
        KeyedUnarchiver::breakReferenceCycles((*opened)->decodedObjects());
    return contents;
}

// Chapter files hold their text in more than one form, so the value is tried as an attributed
// string object, then as a text storage, then as a plain string. Anything else is reported as
// Damaged.
Result<AttributedString> readOutlineChapter(const QByteArray &data)
{
    registerArchiveClasses();
    Result<Value> value = KeyedUnarchiver::unarchiveTopLevelObjectWithData(data, QStringLiteral("chapter"));
    if (!value)
        return value.error();
    // An archive that holds nothing for the chapter is an empty chapter, not an error.
    if (!value->isSomething())
        return AttributedString();
    if (auto plain = value->as<AttributedStringObject>())
        return plain->attributedString();
    if (auto storage = value->as<TextStorage>())
        return storage->attributedString();
    if (value->isString())
        return AttributedString(value->toString());
    return Error{errorDomain, Damaged, QStringLiteral("The chapter file holds no text.")};
}

QByteArray archivedDataWithRootObject(const Value &root)
{
    // Registered here as well, so that items can be archived before any project has been read or
    // written.
    registerArchiveClasses();
    return KeyedArchiver::archivedDataWithRootObject(root);
}

Result<Value> unarchiveObjectWithData(const QByteArray &data)
{
    registerArchiveClasses();
    return KeyedUnarchiver::unarchiveObjectWithData(data);
}

} // namespace QLRYprojectArchive
