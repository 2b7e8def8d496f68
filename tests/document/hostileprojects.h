/*
 * Builds keyed archives object by object and returns them as bytes, each with a name and the
 * verdict expected from a reader. The helpers add an object to an ArchiveBuilder and hand back its
 * index, and other objects refer to it by that index. Where a shape needs a cycle, an index is
 * reserved first, used in references, and filled in afterwards. project() closes an archive by
 * naming its list of views, and projects() collects the shapes. Readable shapes may still hold
 * nonsense: the verdict says whether the project opens, not whether its values make sense.
 */
#pragma once

// Project files made by hand the way a hostile or damaged file may be shaped, shared by the
// command-line checks (each shape through check, dump and wordcount) and the in-process reads
// of the document layer and the importer (which the sanitizers watch for leaks).

#include "../platform/archive/archivetesthelpers.h"

#include <QBuffer>
#include <QImage>
#include <QVector>

namespace hostile {

using archivetest::ArchiveBuilder;
using qlry::PlistValue;

// The name is a pointer to a string literal, so it stays valid and can serve directly as a test
// row name. The command-line test expects exit code 0 from a readable shape and 1 from the others.
struct Project
{
    const char *name;
    QByteArray bytes;
    bool readable;
};

// Takes indexes, not values, and does not check them: an index that is reserved but not yet filled
// is fine, which is what lets a list take part in a cycle. An empty vector gives a valid empty
// list.
inline quint64 array(ArchiveBuilder &b, const QVector<quint64> &entries)
{
    PlistValue::Array refs;
    for (quint64 e : entries)
        refs.push_back(PlistValue::uid(e));
    qlry::PlistDict d;
    d.append(QStringLiteral("NS.objects"), PlistValue(std::move(refs)));
    d.append(QStringLiteral("$class"), PlistValue::uid(b.classRecord(QStringLiteral("NSMutableArray"))));
    return b.add(PlistValue(std::move(d)));
}

// Keys and values go into two parallel lists, so position i in one belongs to position i in the
// other. Each key is stored here as a string object of its own, while the values have to be
// indexes already.
inline quint64 dictionary(ArchiveBuilder &b, const QVector<QPair<QString, quint64>> &entries)
{
    PlistValue::Array keys, objects;
    for (const auto &[key, value] : entries) {
        keys.push_back(PlistValue::uid(b.add(PlistValue(key))));
        objects.push_back(PlistValue::uid(value));
    }
    qlry::PlistDict d;
    d.append(QStringLiteral("NS.keys"), PlistValue(std::move(keys)));
    d.append(QStringLiteral("NS.objects"), PlistValue(std::move(objects)));
    d.append(QStringLiteral("$class"), PlistValue::uid(b.classRecord(QStringLiteral("NSMutableDictionary"))));
    return b.add(PlistValue(std::move(d)));
}

inline quint64 string(ArchiveBuilder &b, const QString &text)
{
    return b.add(PlistValue(text));
}

// Lists the class with its base classes, nearest first, so an item is recorded as a QLRYbaseModel
// too.
inline quint64 itemClass(ArchiveBuilder &b, const QString &name)
{
    return b.classRecord(name, {name, QStringLiteral("QLRYbaseModel"), QStringLiteral("NSObject")});
}

// An item entry at a reserved index, so that values can refer back to it.
inline void setItem(ArchiveBuilder &b, quint64 at, const QString &className,
                    std::initializer_list<std::pair<QString, PlistValue>> keys)
{
    b.set(at, ArchiveBuilder::object(itemClass(b, className), keys));
}

// Adds a view that lists its items itself (isFilterSet is false). The objects index is not checked
// to be a list, and the class name is plain text that need not match the items.
inline quint64 plainView(ArchiveBuilder &b, const QString &name, const QString &className, quint64 objects)
{
    return b.add(ArchiveBuilder::object(b.classRecord(QStringLiteral("QLRYcustomObjectContainer")),
                                        {{"isFilterSet", PlistValue(false)},
                                         {"displayName", PlistValue::uid(string(b, name))},
                                         {"objectClassName", PlistValue::uid(string(b, className))},
                                         {"objects", PlistValue::uid(objects)}}));
}

// Returns the entry without adding it, unlike plainView, so the caller can either add it or put it
// at a reserved index. The two views that name each other as source need the second way.
inline PlistValue smartViewEntry(ArchiveBuilder &b, const QString &name, quint64 source)
{
    return ArchiveBuilder::object(b.classRecord(QStringLiteral("QLRYcustomObjectContainer")),
                                  {{"filters", PlistValue::uid(array(b, {}))},
                                   {"sourceContainer", PlistValue::uid(source)},
                                   {"smartViewType", PlistValue::uid(string(b, QStringLiteral("all")))},
                                   {"isFilterSet", PlistValue(true)},
                                   {"objectClassName", PlistValue::uid(string(b, QStringLiteral("QLRYactor")))},
                                   {"displayName", PlistValue::uid(string(b, name))}});
}

// Call it last: it sets the two top-level keys and serializes the builder as it stands, so objects
// added later are missing from the bytes.
inline QByteArray project(ArchiveBuilder &b, quint64 views)
{
    b.setTop(QStringLiteral("docVersion"), PlistValue(qint64(6)));
    b.setTop(QStringLiteral("customObjects"), PlistValue::uid(views));
    return b.bytes();
}

// Lists of two halves that are one list, `depth` levels deep: 2^depth paths to one leaf.
inline quint64 sharedHalves(ArchiveBuilder &b, int depth)
{
    // Each round adds one list that names the previous index twice, so the file grows by one
    // object while the paths double. Depth 3 gives 3 lists and 8 paths; depth 40 gives 40 lists
    // and about 1.1 trillion paths, which a reader that does not remember visited objects would
    // not finish. Depth 0 gives the bare string.
    quint64 inner = string(b, QStringLiteral("leaf"));
    for (int i = 0; i < depth; ++i)
        inner = array(b, {inner, inner});
    return inner;
}

// A project of one character whose keys the caller fills, in a view of characters.
inline QByteArray oneCharacter(const std::function<void(ArchiveBuilder &, quint64 actor)> &fill)
{
    // The index is reserved before fill runs, so the keys can refer back to the character itself.
    // The callback has to set that index, because the view built afterwards lists it.
    ArchiveBuilder b;
    const quint64 actor = b.reserve();
    fill(b, actor);
    return project(b, array(b, {plainView(b, QStringLiteral("Characters"), QStringLiteral("QLRYactor"), array(b, {actor}))}));
}

// One colour, compressed hard: about a thousandth of the side × side × 4 bytes it decodes to.
inline QByteArray pngOfSize(int side)
{
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // For PNG, Qt takes quality 0 as the strongest compression, which a one-colour image rewards
    // most.
    image.save(&buffer, "PNG", 0);
    return png;
}

// `chainLength` smart views, each the source of the next, over one plain view.
inline QVector<Project> projects(int chainLength)
{
    QVector<Project> all;
    all.append({"item name is a dictionary that leads back to the item", oneCharacter([](ArchiveBuilder &b, quint64 actor) {
                    // The cycle is character, name, dictionary, character. A reader that turns the
                    // name into text by walking it would not come to an end.
                    const quint64 back = dictionary(b, {{QStringLiteral("back"), actor}});
                    setItem(b, actor, QStringLiteral("QLRYactor"), {{"name", PlistValue::uid(back)}});
                }),
                true});
    all.append({"tag that leads back to the item", oneCharacter([](ArchiveBuilder &b, quint64 actor) {
                    // Here the loop runs through the tag list and the tag's own name, one level
                    // deeper than in the shape before.
                    const quint64 tag = dictionary(b, {{QStringLiteral("name"), actor}});
                    setItem(b, actor, QStringLiteral("QLRYactor"), {{"tags", PlistValue::uid(array(b, {tag}))}});
                }),
                true});
    {
        // The second entry of the view list is no view but the shared lists. The project still
        // counts as readable because a proper view stands beside it.
        ArchiveBuilder b;
        const quint64 actor = b.reserve();
        setItem(b, actor, QStringLiteral("QLRYactor"), {});
        const quint64 view = plainView(b, QStringLiteral("Characters"), QStringLiteral("QLRYactor"), array(b, {actor}));
        all.append({"view list with lists sharing their halves 40 deep", project(b, array(b, {view, sharedHalves(b, 40)})), true});
    }
    all.append({"tag sharing its halves 40 deep", oneCharacter([](ArchiveBuilder &b, quint64 actor) {
                    // The tag has a usable name; the expensive part hangs under a key beside it,
                    // so a reader pays for it only if it expands the whole dictionary.
                    const quint64 tag = dictionary(b, {{QStringLiteral("name"), string(b, QStringLiteral("red"))},
                                                       {QStringLiteral("more"), sharedHalves(b, 40)}});
                    setItem(b, actor, QStringLiteral("QLRYactor"),
                            {{"name", PlistValue::uid(string(b, QStringLiteral("Ann")))}, {"tags", PlistValue::uid(array(b, {tag}))}});
                }),
                true});
    all.append({"item keys sharing their halves 40 deep", oneCharacter([](ArchiveBuilder &b, quint64 actor) {
                    // One index serves four keys, so the cost would arise for each key anew, and
                    // none of them holds the kind of value it should.
                    const quint64 halves = sharedHalves(b, 40);
                    setItem(b, actor, QStringLiteral("QLRYactor"),
                            {{"name", PlistValue::uid(halves)}, {"status", PlistValue::uid(halves)},
                             {"tags", PlistValue::uid(halves)}, {"scenesForActor", PlistValue::uid(halves)}});
                }),
                true});
    {
        ArchiveBuilder b;
        const quint64 actor = b.reserve();
        setItem(b, actor, QStringLiteral("QLRYactor"), {});
        const quint64 view = plainView(b, QStringLiteral("Characters"), QStringLiteral("QLRYactor"), array(b, {actor}));
        // Both indexes are reserved first, since each entry names the other one.
        const quint64 first = b.reserve();
        const quint64 second = b.reserve();
        b.set(first, smartViewEntry(b, QStringLiteral("One"), second));
        b.set(second, smartViewEntry(b, QStringLiteral("Two"), first));
        all.append({"smart views that are each other's source", project(b, array(b, {view, first, second})), true});
    }
    {
        ArchiveBuilder b;
        const quint64 actor = b.reserve();
        setItem(b, actor, QStringLiteral("QLRYactor"), {});
        QVector<quint64> views{plainView(b, QStringLiteral("Characters"), QStringLiteral("QLRYactor"), array(b, {actor}))};
        // The source is the last view appended so far. With a chainLength of 3, "Smart 0" reads
        // from the plain view, "Smart 1" from "Smart 0" and "Smart 2" from "Smart 1", four views
        // in all. Resolving the last one by recursion would take a stack frame or more per link.
        for (int i = 0; i < chainLength; ++i)
            views.append(b.add(smartViewEntry(b, QStringLiteral("Smart %1").arg(i), views.last())));
        all.append({"long chain of smart views", project(b, array(b, views)), true});
    }
    all.append({"images that decode far larger than they are stored", oneCharacter([](ArchiveBuilder &b, quint64 actor) {
                    // Static, so the image is encoded once however often projects() runs. 5600 ×
                    // 5600 × 4 is 125,440,000 bytes. The 24 images below share this one stored
                    // PNG, yet decoding and keeping them all would take about 3.0 GB, close to the
                    // 3 GiB address space the command-line tests allow.
                    static const QByteArray png = pngOfSize(5600); // 125 MB each when decoded
                    const quint64 data = b.add(PlistValue(png));
                    QVector<quint64> images;
                    for (int i = 0; i < 24; ++i) {
                        const quint64 rep = b.add(ArchiveBuilder::object(b.classRecord(QStringLiteral("NSBitmapImageRep")),
                                                                         {{"NSTIFFRepresentation", PlistValue::uid(data)}}));
                        images.append(b.add(ArchiveBuilder::object(b.classRecord(QStringLiteral("NSImage")),
                                                                   {{"NSReps", PlistValue::uid(array(b, {rep}))}})));
                    }
                    setItem(b, actor, QStringLiteral("QLRYactor"), {{"status", PlistValue::uid(array(b, images))}});
                }),
                true});
    {
        ArchiveBuilder b;
        const quint64 chapter = b.reserve();
        // The text is a bare string instead of a text storage, and the tags are a string instead
        // of a list. Such values must not cost the user the project.
        setItem(b, chapter, QStringLiteral("QLRYchapter"),
                {{"name", PlistValue::uid(string(b, QStringLiteral("Plain")))},
                 {"text", PlistValue::uid(string(b, QStringLiteral("one two three")))},
                 {"tags", PlistValue::uid(string(b, QStringLiteral("red")))}});
        all.append({"values of the wrong type",
                    project(b, array(b, {plainView(b, QStringLiteral("Chapters"), QStringLiteral("QLRYchapter"), array(b, {chapter}))})),
                    true});
    }
    all.append({"view that lists one item twice", [] {
                    ArchiveBuilder b;
                    // The view names one index twice, so both entries stand for one and the same
                    // character, not for two equal ones.
                    const quint64 actor = b.reserve();
                    setItem(b, actor, QStringLiteral("QLRYactor"), {{"name", PlistValue::uid(string(b, QStringLiteral("Ann")))}});
                    return project(b, array(b, {plainView(b, QStringLiteral("Characters"), QStringLiteral("QLRYactor"),
                                                          array(b, {actor, actor}))}));
                }(),
                true});
    all.append({"empty view list", [] {
                    ArchiveBuilder b;
                    return project(b, array(b, {}));
                }(),
                false});
    // The list has entries, but a string and a number are no views, so it is refused like the
    // empty one above.
    all.append({"view list without views", [] {
                    ArchiveBuilder b;
                    return project(b, array(b, {string(b, QStringLiteral("text")), b.add(PlistValue(qint64(12)))}));
                }(),
                false});
    // Scenes and chapters that hold each other are decoded before the reference that breaks
    // the list: what was decoded must still be freed.
    all.append({"linked items before a broken reference", [] {
                    ArchiveBuilder b;
                    const quint64 scene = b.reserve();
                    const quint64 chapter = b.reserve();
                    setItem(b, scene, QStringLiteral("QLRYscene"), {{"chapterForScene", PlistValue::uid(chapter)}});
                    setItem(b, chapter, QStringLiteral("QLRYchapter"), {{"scenesInChapter", PlistValue::uid(array(b, {scene}))}});
                    const quint64 view = plainView(b, QStringLiteral("Scenes"), QStringLiteral("QLRYscene"), array(b, {scene}));
                    // The good view comes first and the bad reference second. Index 90000 lies far
                    // beyond the few objects of this archive.
                    PlistValue::Array refs{PlistValue::uid(view), PlistValue::uid(90000)};
                    const quint64 views = b.add(ArchiveBuilder::object(b.classRecord(QStringLiteral("NSMutableArray")),
                                                                       {{"NS.objects", PlistValue(std::move(refs))}}));
                    return project(b, views);
                }(),
                false});
    return all;
}

} // namespace hostile
