/*
 * Builds small and large projects in memory as model objects and turns them into keyed archive
 * bytes for tests to read. Each project function fills views with items, links the items to one
 * another, gathers the views in a list or dictionary and encodes it under the document keys.
 * Encoding has to come first and the breaking of links between items second, because the links are
 * part of what is archived. The sample project's names, notes and tags are also spelled out in the
 * plug-in test, so a change here needs one there.
 */
#include "importerfixtures.h"

#include "model/items/modelregistration.h"
#include "model/items/qlryactor.h"
#include "model/items/qlrychapter.h"
#include "model/items/qlrycustomobjectcontainer.h"
#include "model/items/qlryfilter.h"
#include "model/items/qlrylocation.h"
#include "model/items/qlryresearch.h"
#include "model/items/qlryscene.h"
#include "model/items/qlrysubmission.h"
#include "model/items/qlrytask.h"
#include "model/text/zwwordcountingtextstorage.h"

#include "platform/archive/keyedarchiver.h"
#include "platform/dictionary.h"
#include "platform/richtext/attributedstring.h"

#include <QSaveFile>

using qlry::Dictionary;
using qlry::List;
using qlry::ListRef;
using qlry::Value;

namespace ImporterFixtures {

namespace {

// Each name becomes a dictionary with the single key "name", since a tag is stored as a dictionary
// and not as a bare string. The order of the names is kept.
ListRef tags(const QStringList &names)
{
    auto list = List::make();
    for (const QString &name : names)
        list->append(Value(Dictionary::make({{QStringLiteral("name"), Value(name)}})));
    return list;
}

// Makes a model item and sets only what was given. The name is tested with isNull, the others with
// isEmpty: a null QString leaves "name" unset, while an empty but non-null one would be stored as
// an empty name. The scene without a name in the sample project depends on this difference.
template<typename T>
std::shared_ptr<T> item(const QString &name, const QString &notes = {}, const QStringList &tagNames = {})
{
    auto object = std::make_shared<T>();
    if (!name.isNull())
        object->setValueForKey(Value(name), QStringLiteral("name"));
    if (!notes.isEmpty())
        object->setValueForKey(Value(notes), QStringLiteral("notes"));
    if (!tagNames.isEmpty())
        object->setTags(tags(tagNames));
    return object;
}

// Inserting at the current count appends, so the items of a view stand in the order of the calls.
void add(const std::shared_ptr<QLRYcustomObjectContainer> &view, const Value &object)
{
    view->insertObjectInObjectsAtIndex(object, view->countOfObjects());
}

// The text goes into a word counting storage, not a plain string, as that is what setText takes
// here.
std::shared_ptr<QLRYchapter> chapter(const QString &name, const QString &text)
{
    auto c = item<QLRYchapter>(name);
    c->setText(ZWWordCountingTextStorage::make(qlry::AttributedString(text)));
    return c;
}

// Makes a view that holds a filter over another view and has no objects added to it. The empty
// class name makes makeView leave the object class unset. The filter set flag matters later too:
// breakCycles uses it to tell these views from ordinary ones.
std::shared_ptr<QLRYcustomObjectContainer> smartView(const QString &name,
                                                     const std::shared_ptr<QLRYcustomObjectContainer> &source)
{
    auto view = makeView(name, QString());
    view->setIsFilterSet(true);
    view->setSourceContainer(source);
    auto filter = std::make_shared<QLRYfilter>();
    filter->setPropertyName(Value(QStringLiteral("tags")));
    filter->setOp(Value(QStringLiteral("Contains")));
    filter->setCriteria(Value(QStringLiteral("red")));
    view->setFilters(List::make({Value(filter)}));
    view->setSmartViewType(Value(QStringLiteral("all")));
    return view;
}

// Items of a file refer to each other; once archived, the fixtures are freed.
void breakCycles(const ListRef &views)
{
    // Goes through ordinary views only; a smart view is passed over, and its source is not
    // followed. A source that is missing from the list therefore keeps its links unless the caller
    // passes it in separately. An item that stands in two views, such as Boris Vell in the sample,
    // is visited twice.
    for (const Value &v : *views) {
        auto view = v.as<QLRYcustomObjectContainer>();
        if (!view || view->isFilterSet())
            continue;
        for (const Value &entry : *view->objects())
            if (auto i = entry.as<QLRYbaseModel>())
                i->breakReferenceCycles();
    }
}

QByteArray archiveViews(const ListRef &views)
{
    // The bytes must be complete before the links are cut. The other way round, scenes could be
    // archived without their chapter, location or characters.
    const QByteArray bytes = archiveWithCustomObjects(Value(views));
    breakCycles(views);
    return bytes;
}

} // namespace

std::shared_ptr<QLRYcustomObjectContainer> makeView(const QString &displayName, const QString &className)
{
    // Registered here and again in archiveWithCustomObjects, because both can be called from
    // outside and either may be the first call. Repeated calls are therefore normal.
    registerModelClasses();
    // The view belongs to no document; the fixtures need only the objects that end up in the
    // archive.
    auto view = QLRYcustomObjectContainer::initWithDocument(nullptr);
    view->setDisplayName(Value(displayName));
    if (!className.isEmpty())
        view->setObjectClassName(Value(className));
    return view;
}

QByteArray archiveWithCustomObjects(const Value &customObjects)
{
    registerModelClasses();
    qlry::KeyedArchiver archiver;
    // The current layout is written as version 6 with a list of views; legacyDictionaryProject
    // writes 5 with a dictionary.
    archiver.encodeInt32ForKey(6, QStringLiteral("docVersion"));
    archiver.encodeObjectForKey(customObjects, QStringLiteral("customObjects"));
    // An empty Value still writes its key, so the image and the header are present but null and
    // not left out.
    archiver.encodeObjectForKey(Value(), QStringLiteral("templateImage"));
    archiver.encodeObjectForKey(Value(), QStringLiteral("headerString"));
    archiver.encodeBoolForKey(false, QStringLiteral("printTitlePage"));
    archiver.encodeInt32ForKey(0, QStringLiteral("progressMeterProjectGoal"));
    return archiver.finishEncoding();
}

QByteArray newProject()
{
    auto views = List::make();
    // The first entry spells out std::pair, and the element type of the list is deduced from it;
    // the bare braces after it rely on that. The order here is the order of the views in the file.
    for (const auto &[name, className] : {std::pair{"Chapters", "QLRYchapter"}, {"Scenes", "QLRYscene"},
                                          {"Characters", "QLRYactor"}, {"Locations", "QLRYlocation"},
                                          {"Research", "QLRYresearch"}, {"Tasks", "QLRYtask"},
                                          {"Submissions", "QLRYsubmission"}})
        views->append(Value(makeView(QString::fromLatin1(name), QString::fromLatin1(className))));
    return archiveViews(views);
}

QByteArray sampleProject()
{
    auto chapters = makeView(QStringLiteral("Chapters"), QStringLiteral("QLRYchapter"));
    auto opening = chapter(QStringLiteral("Opening"), QStringLiteral("Once upon a time"));
    // The line break is part of the fixture: it gives this chapter two paragraphs, where the other
    // has one.
    auto storm = chapter(QStringLiteral("Storm"),
                         QStringLiteral("The storm broke over Ravenholt.\nLightning split the sky."));
    storm->setValueForKey(Value(QStringLiteral("A dark chapter")), QStringLiteral("notes"));
    storm->setTags(tags({QStringLiteral("climax")}));
    add(chapters, Value(opening));
    add(chapters, Value(storm));

    auto characters = makeView(QStringLiteral("Characters"), QStringLiteral("QLRYactor"));
    auto anna = item<QLRYactor>(QStringLiteral("Anna Karsk"));
    auto boris = item<QLRYactor>(QStringLiteral("Boris Vell"), QStringLiteral("Has a secret"));
    add(characters, Value(anna));
    add(characters, Value(boris));

    auto locations = makeView(QStringLiteral("Locations"), QStringLiteral("QLRYlocation"));
    auto ravenholt = item<QLRYlocation>(QStringLiteral("Ravenholt"), QStringLiteral("A harbour town"));
    add(locations, Value(ravenholt));

    auto scenes = makeView(QStringLiteral("Scenes"), QStringLiteral("QLRYscene"));
    auto ball = item<QLRYscene>(QStringLiteral("The Ball"), QStringLiteral("Everyone dances"),
                                {QStringLiteral("red"), QStringLiteral("blue")});
    // The scene holds the same chapter, location and character objects that were added to their
    // own views, so the archive has real references between views and not copies.
    ball->setChapterForScene(opening);
    ball->setLocationForScene(ravenholt);
    ball->insertObjectInActorsInSceneAtIndex(anna, 0);
    ball->insertObjectInActorsInSceneAtIndex(boris, 1);
    add(scenes, Value(ball));
    // The null QString leaves the name unset, and no tags are given. The plug-in test expects this
    // scene to show up as a null name and an empty tag string.
    add(scenes, Value(item<QLRYscene>(QString())));

    auto research = makeView(QStringLiteral("Research"), QStringLiteral("QLRYresearch"));
    add(research, Value(item<QLRYresearch>(QStringLiteral("Tides"))));
    auto tasks = makeView(QStringLiteral("Tasks"), QStringLiteral("QLRYtask"));
    auto submissions = makeView(QStringLiteral("Submissions"), QStringLiteral("QLRYsubmission"));
    add(submissions, Value(item<QLRYsubmission>(QStringLiteral("Agency letter"), QString(), {QStringLiteral("sent")})));

    auto minor = makeView(QStringLiteral("Minor characters"), QStringLiteral("QLRYactor"));
    add(minor, Value(item<QLRYactor>(QStringLiteral("Mila Quorn"))));
    // This is the same object as in the Characters view, not a second Boris. The plug-in test
    // expects his note only once, although two views contain him.
    add(minor, Value(boris));

    auto views = List::make({Value(chapters), Value(scenes), Value(characters), Value(locations), Value(research),
                             Value(tasks), Value(submissions), Value(smartView(QStringLiteral("Red scenes"), scenes)),
                             Value(minor)});
    return archiveViews(views);
}

QByteArray smartViewOnlyProject()
{
    auto scenes = makeView(QStringLiteral("Scenes"), QStringLiteral("QLRYscene"));
    add(scenes, Value(item<QLRYscene>(QStringLiteral("The Ball"))));
    auto views = List::make({Value(smartView(QStringLiteral("Red scenes"), scenes))});
    // archiveViews would not do here: it breaks links only in the views it is given, and the one
    // view in this list is a smart view, which is skipped. The scenes view is handed to
    // breakCycles on its own instead.
    const QByteArray bytes = archiveWithCustomObjects(Value(views));
    breakCycles(List::make({Value(scenes)}));
    return bytes;
}

QByteArray legacyDictionaryProject()
{
    auto scenes = makeView(QStringLiteral("Scenes"), QStringLiteral("QLRYscene"));
    add(scenes, Value(item<QLRYscene>(QStringLiteral("The Ball"))));
    auto characters = makeView(QStringLiteral("Characters"), QStringLiteral("QLRYactor"));
    add(characters, Value(item<QLRYactor>(QStringLiteral("Anna Karsk"))));
    auto dictionary = Dictionary::make({{QStringLiteral("Scenes"), Value(scenes)},
                                        {QStringLiteral("Characters"), Value(characters)},
                                        {QStringLiteral("Red scenes"), Value(smartView(QStringLiteral("Red scenes"), scenes))}});
    qlry::KeyedArchiver archiver;
    archiver.encodeInt32ForKey(5, QStringLiteral("docVersion"));
    archiver.encodeObjectForKey(Value(dictionary), QStringLiteral("customObjects"));
    // A dictionary does not carry the order of the tabs, so this layout stores it as a separate
    // list of names. The smart view is in the dictionary but not in this list.
    archiver.encodeObjectForKey(Value(List::make({Value(QStringLiteral("Scenes")), Value(QStringLiteral("Characters"))})),
                                QStringLiteral("tabOrder"));
    const QByteArray bytes = archiver.finishEncoding();
    breakCycles(List::make({Value(scenes), Value(characters)}));
    return bytes;
}

QString escapesSceneName()
{
    // U+1F4D6 lies outside the BMP and takes two UTF-16 units in a QString, while U+00E9 takes one
    // unit but two bytes in UTF-8.
    return QStringLiteral("Say \"hi\" \\ then\tgo \u0001 \U0001F4D6 \u00E9");
}

QByteArray escapesProject()
{
    auto scenes = makeView(QStringLiteral("Scenes"), QStringLiteral("QLRYscene"));
    add(scenes, Value(item<QLRYscene>(escapesSceneName())));
    return archiveViews(List::make({Value(scenes)}));
}

QByteArray largeProject(int words, int scenes, int characters)
{
    const QStringList vocabulary = QStringLiteral("the storm broke over a quiet harbour while Anna waited "
                                                  "for news of ships that never came home again")
                                           .split(u' ');
    // One chapter for each full 3333 words, and at least one: 100000 words give 30 chapters, 1000
    // words give 1. The scenes below rely on there being a chapter to point to.
    const int chapterCount = qMax(1, words / 3333);
    auto chaptersView = makeView(QStringLiteral("Chapters"), QStringLiteral("QLRYchapter"));
    std::vector<std::shared_ptr<QLRYchapter>> chapters;
    int written = 0;
    for (int c = 0; c < chapterCount; ++c) {
        // The target is a running total for all chapters so far, so rounding never loses words.
        // With 10000 words in 3 chapters the totals are 3333, 6666 and 10000, and the last chapter
        // gets 3334.
        const int target = (words * (c + 1)) / chapterCount;
        QString text;
        for (int w = 0; written < target; ++w, ++written) {
            // The vocabulary has 19 words, and steps of 7 reach each of them before one repeats:
            // the first chapter starts with entries 0, 7, 14 and 2. Adding c shifts the sequence
            // in each chapter. No random numbers are used, so equal arguments give equal text.
            text += vocabulary.at((written * 7 + c) % vocabulary.size());
            // w starts again in each chapter, so the first line break follows its 120th word; the
            // other words are followed by a space.
            text += (w % 120 == 119) ? u'\n' : u' ';
        }
        auto ch = chapter(QStringLiteral("Chapter %1").arg(c + 1), text);
        ch->setValueForKey(Value(QStringLiteral("Notes on chapter %1").arg(c + 1)), QStringLiteral("notes"));
        chapters.push_back(ch);
        add(chaptersView, Value(ch));
    }
    auto charactersView = makeView(QStringLiteral("Characters"), QStringLiteral("QLRYactor"));
    std::vector<std::shared_ptr<QLRYactor>> actors;
    for (int a = 0; a < characters; ++a) {
        auto actor = item<QLRYactor>(QStringLiteral("Character %1").arg(a + 1), QStringLiteral("Notes %1").arg(a),
                                     {QStringLiteral("cast")});
        actors.push_back(actor);
        add(charactersView, Value(actor));
    }
    auto locationsView = makeView(QStringLiteral("Locations"), QStringLiteral("QLRYlocation"));
    auto harbour = item<QLRYlocation>(QStringLiteral("Harbour"), QStringLiteral("Grey water"));
    add(locationsView, Value(harbour));
    auto scenesView = makeView(QStringLiteral("Scenes"), QStringLiteral("QLRYscene"));
    for (int s = 0; s < scenes; ++s) {
        // The second tag cycles through act1, act2 and act3: scene index 5 gives 5 % 3 + 1, which
        // is act3.
        auto scene = item<QLRYscene>(QStringLiteral("Scene %1").arg(s + 1), QStringLiteral("What happens in %1").arg(s),
                                     {QStringLiteral("draft"), QStringLiteral("act%1").arg(s % 3 + 1)});
        scene->setChapterForScene(chapters[size_t(s) % chapters.size()]);
        scene->setLocationForScene(harbour);
        // Zero characters is a valid argument, and the remainder by an empty list's size would
        // divide by zero. Chapters need no such test, as there is at least one.
        if (!actors.empty())
            scene->insertObjectInActorsInSceneAtIndex(actors[size_t(s) % actors.size()], 0);
        add(scenesView, Value(scene));
    }
    auto views = List::make({Value(chaptersView), Value(scenesView), Value(charactersView), Value(locationsView),
                             Value(makeView(QStringLiteral("Research"), QStringLiteral("QLRYresearch"))),
                             Value(makeView(QStringLiteral("Tasks"), QStringLiteral("QLRYtask"))),
                             Value(makeView(QStringLiteral("Submissions"), QStringLiteral("QLRYsubmission"))),
                             Value(smartView(QStringLiteral("Drafts"), scenesView))});
    return archiveViews(views);
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The result of write is not looked at because QSaveFile remembers a failed write and commit
    // then returns false. Until commit succeeds, a file already at this path keeps its old
    // contents.
    file.write(bytes);
    return file.commit();
}

} // namespace ImporterFixtures
