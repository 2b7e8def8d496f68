/*
 * Writes model items to a keyed archive, reads them back and checks what survives. Whole views go
 * through roundTrip(), which puts them in one archive so that links between items in different
 * views can be restored; single items go through archived() and readItem(). Small subclasses
 * override what is written under a key to produce archives that the reader cannot take as they
 * are. The items refer to each other in cycles, so the tests break these at the end, through
 * ViewsCloser or by hand.
 */
#include "model/items/modelconstants.h"
#include "model/items/modelregistration.h"
#include "model/items/qlryactor.h"
#include "model/items/qlryannotation.h"
#include "model/items/qlrychapter.h"
#include "model/items/qlrycustomobjectcontainer.h"
#include "model/items/qlryfilter.h"
#include "model/items/qlrylocation.h"
#include "model/items/qlryscene.h"
#include "model/items/qlrytask.h"
#include "model/text/zwwordcountingtextstorage.h"

#include "platform/archive/keyedarchiver.h"
#include "platform/archive/keyedunarchiver.h"
#include "platform/log.h"
#include "platform/notificationcenter.h"

#include <QTest>

using qlry::List;
using qlry::ListRef;
using qlry::Value;

namespace {

using ViewRef = std::shared_ptr<QLRYcustomObjectContainer>;

// Breaks the cycles of every item the views hold when the test ends, as a closing document.
class ViewsCloser
{
public:
    QVector<ViewRef> views;
    ~ViewsCloser()
    {
        // Smart views are passed over because objects() would hand out the list of their source,
        // which gets its own turn when it is among these views.
        for (const ViewRef &view : views)
            if (!view->isFilterSet())
                for (const Value &v : *view->objects())
                    if (auto item = v.as<QLRYbaseModel>())
                        item->breakReferenceCycles();
    }
};

// The view has no document, so filling it registers no undo and counts no change.
ViewRef plainView(const QString &name, const QString &className, const qlry::ValueList &items)
{
    auto view = QLRYcustomObjectContainer::initWithDocument(nullptr);
    view->setDisplayName(Value(name));
    view->setObjectClassName(Value(className));
    view->setObjects(List::make(items));
    return view;
}

// Archives the views as one list under one key and returns what comes back, in the same order. An
// entry that does not decode to a view becomes a null pointer, so callers have to check the
// elements as well as the size.
QVector<ViewRef> roundTrip(const QVector<ViewRef> &views)
{
    qlry::ValueList list;
    for (const ViewRef &v : views)
        list.append(Value(v));
    qlry::KeyedArchiver archiver;
    archiver.encodeObjectForKey(Value(List::make(list)), QStringLiteral("customObjects"));
    const QByteArray bytes = archiver.finishEncoding();
    auto unarchiver = qlry::KeyedUnarchiver::open(bytes);
    // QVERIFY returns without a value and so cannot be used in a function with a result; a failed
    // open ends the test program instead.
    if (!unarchiver)
        qFatal("archive does not open: %s", qPrintable(unarchiver.errorString()));
    QVector<ViewRef> out;
    const ListRef decoded = (*unarchiver)->decodeObjectForKey(QStringLiteral("customObjects")).toList();
    if (decoded)
        for (const Value &v : *decoded)
            out.append(v.as<QLRYcustomObjectContainer>());
    return out;
}

// Counts the entries that are this very object, not ones with equal contents. The comparison adds
// 0 or 1 per entry. The list must not be null.
int occurrences(const ListRef &list, const qlry::ObjectRef &object)
{
    int n = 0;
    for (const Value &v : *list)
        n += v.toObject() == object;
    return n;
}

// Writes an object of a class that nobody registered: reading it fails.
class Stranger : public qlry::Object, public qlry::Coding
{
public:
    void encodeWithCoder(qlry::KeyedArchiver &) override {}
    void initWithCoder(qlry::KeyedUnarchiver &) override {}
    QString archiveClassName() const override { return QStringLiteral("QLRYstranger"); }
};

// Its records are read back as a plain QLRYtask, so the reader meets an ordinary task with one
// unreadable value.
class TaskWithStrangeStatus : public QLRYtask
{
protected:
    Value encodedValueForKey(const QString &key) override
    {
        // Replacing just this key keeps the rest of the record readable, so the test can tell a
        // skipped key from a lost item.
        if (key == QLatin1String("status"))
            return Value(std::make_shared<Stranger>());
        return QLRYtask::encodedValueForKey(key);
    }
};

// A filter as an older writer left it: without "objectVersion".
class FilterWithoutVersion : public QLRYfilter
{
public:
    // The base method is not called, since it would write the version too.
    void encodeWithCoder(qlry::KeyedArchiver &coder) override
    {
        for (const QString &key : {QStringLiteral("propertyName"), QStringLiteral("op"), QStringLiteral("criteria")})
            coder.encodeObjectForKey(valueForKey(key), key);
    }
};

// An item of the given kind that writes its own value under one key.
template<typename Base>
class Storing : public Base
{
public:
    // Both fields have to be set before encoding: once the key matches, calling an empty
    // std::function throws.
    QString storedKey;
    std::function<Value(qlry::Object &)> stored;

protected:
    Value encodedValueForKey(const QString &key) override
    {
        // The function gets the item itself, so a stored value can refer back to the object that
        // holds it.
        return key == storedKey ? stored(*this) : Base::encodedValueForKey(key);
    }
};

// One table row: the class of the item, the key to replace and the value to write there. The value
// is a function because some rows need the finished item to build it.
struct StoredValue
{
    QString itemClass;
    QString key;
    std::function<Value(qlry::Object &)> make;
};

qlry::ObjectRef storingItem(const StoredValue &stored)
{
    // A generic lambda, because the Storing types share no base class that has the two fields set
    // here.
    auto configure = [&](auto item) {
        item->setName(Value("Ann"));
        item->storedKey = stored.key;
        item->stored = stored.make;
        return qlry::ObjectRef(item);
    };
    if (stored.itemClass == QLatin1String("QLRYchapter"))
        return configure(std::make_shared<Storing<QLRYchapter>>());
    if (stored.itemClass == QLatin1String("QLRYscene"))
        return configure(std::make_shared<Storing<QLRYscene>>());
    // Class names other than the two above end up as a task.
    return configure(std::make_shared<Storing<QLRYtask>>());
}

// Gives null both when the archive does not open and when its root is not a model item.
std::shared_ptr<QLRYbaseModel> readItem(const QByteArray &bytes)
{
    auto unarchiver = qlry::KeyedUnarchiver::open(bytes);
    return unarchiver ? (*unarchiver)->decodeObjectForKey(QStringLiteral("item")).as<QLRYbaseModel>() : nullptr;
}

QByteArray archived(const qlry::ObjectRef &item)
{
    qlry::KeyedArchiver archiver;
    archiver.encodeObjectForKey(Value(item), QStringLiteral("item"));
    return archiver.finishEncoding();
}

// Converted means read as the type the key needs, with nothing logged. Kept means logged and held
// in unreadValues() for the next save. Dropped means logged and not held.
enum class Outcome { Converted, Kept, Dropped };

} // namespace

// Lets addColumn and QFETCH carry the two types in a QVariant. The macro specializes a Qt template
// and so has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(StoredValue)
Q_DECLARE_METATYPE(Outcome)

class TestItemArchiving : public QObject
{
    Q_OBJECT

private slots:
    // The reader finds classes by their archived names, so they have to be registered before any
    // item is read.
    void initTestCase() { registerModelClasses(); }

    void sharedGraphRoundTrip();
    void modificationDateAndIdentifiers();
    void smartViewKeepsItsSource();
    void failedKeysAreLoggedAndSkipped();
    void valuesOfTheWrongKind_data();
    void valuesOfTheWrongKind();
};

// Builds scenes, a chapter, a location and characters that point at each other from both sides,
// and checks that reading restores one object for each, not one for each reference.
void TestItemArchiving::sharedGraphRoundTrip()
{
    ViewsCloser original;
    auto s1 = std::make_shared<QLRYscene>();
    auto s2 = std::make_shared<QLRYscene>();
    auto chapter = std::make_shared<QLRYchapter>();
    auto place = std::make_shared<QLRYlocation>();
    auto anna = std::make_shared<QLRYactor>();
    auto ben = std::make_shared<QLRYactor>();
    auto note = std::make_shared<QLRYannotation>();
    s1->setName(Value("Storm"));
    anna->setName(Value("Anna"));
    note->setName(Value("Footnote"));
    s1->setChapterForScene(chapter);
    s2->setChapterForScene(chapter); // the chapter lists s2, s1
    s1->setLocationForScene(place);
    s1->insertObjectInActorsInSceneAtIndex(anna, 0);
    s1->insertObjectInActorsInSceneAtIndex(ben, 1);
    qlry::AttributedString text(QStringLiteral("It was a dark night."));
    // Position 9, length 4 covers the word "dark". The annotation is in none of the views and
    // hangs on this link alone, so it survives only if the text attributes are archived with the
    // items they hold.
    text.addAttribute(qlry::TextAttribute::Link, Value(note), {9, 4});
    chapter->setText(ZWWordCountingTextStorage::make(text));
    s1->setStringValueForKey(Value("weather"), QStringLiteral("tags"));
    s1->setValueForKey(Value("Rain all day"), QStringLiteral("notes"));

    // The order here fixes the indexes used below: scenes 0, chapters 1, locations 2, characters
    // 3.
    original.views = {plainView("Scenes", "QLRYscene", {Value(s1), Value(s2)}),
                      plainView("Chapters", "QLRYchapter", {Value(chapter)}),
                      plainView("Locations", "QLRYlocation", {Value(place)}),
                      plainView("Characters", "QLRYactor", {Value(anna), Value(ben)})};

    ViewsCloser read;
    read.views = roundTrip(original.views);
    QCOMPARE(read.views.size(), 4);
    for (int i = 0; i < 4; ++i) {
        QVERIFY(read.views[i]);
        QCOMPARE(read.views[i]->displayName(), original.views[i]->displayName());
        QCOMPARE(read.views[i]->objectClassName(), original.views[i]->objectClassName());
        QVERIFY(!read.views[i]->owningDoc());
    }
    auto rs1 = read.views[0]->objects()->at(0).as<QLRYscene>();
    auto rs2 = read.views[0]->objects()->at(1).as<QLRYscene>();
    auto rchapter = read.views[1]->objects()->at(0).as<QLRYchapter>();
    auto rplace = read.views[2]->objects()->at(0).as<QLRYlocation>();
    auto ranna = read.views[3]->objects()->at(0).as<QLRYactor>();
    auto rben = read.views[3]->objects()->at(1).as<QLRYactor>();
    QVERIFY(rs1 && rs2 && rchapter && rplace && ranna && rben);
    QVERIFY(rs1 != s1);

    // One scene object, reached from every side, once each, in its stored position.
    QVERIFY(rs1->chapterForScene() == rchapter);
    QVERIFY(rs1->locationForScene() == rplace);
    // The link is stored on both sides. If reading a scene's chapter added the scene again, the
    // count would pass 2, and if it moved the scene to the front, the order s2, s1 would be lost.
    QCOMPARE(rchapter->scenesInChapter()->count(), 2);
    QVERIFY(rchapter->scenesInChapter()->at(0).as<QLRYscene>() == rs2);
    QVERIFY(rchapter->scenesInChapter()->at(1).as<QLRYscene>() == rs1);
    QCOMPARE(occurrences(rplace->scenesForLocation(), rs1), 1);
    QCOMPARE(occurrences(ranna->scenesForActor(), rs1), 1);
    QCOMPARE(occurrences(rben->scenesForActor(), rs1), 1);
    QCOMPARE(rs1->actorsInScene()->count(), 2);
    QVERIFY(rs1->actorsInScene()->at(0).as<QLRYactor>() == ranna);
    QVERIFY(rs1->actorsInScene()->at(1).as<QLRYactor>() == rben);

    QCOMPARE(rs1->name(), Value("Storm"));
    QCOMPARE(rs1->notes(), s1->notes());
    QCOMPARE(Value(rs1->tags()), Value(s1->tags()));
    QCOMPARE(rs1->creationDate(), s1->creationDate());

    // The text comes back as a word-counting storage, its annotation as an item.
    QCOMPARE(rchapter->text()->string(), QStringLiteral("It was a dark night."));
    QCOMPARE(rchapter->annotations()->count(), 1);
    // Annotations are not set on the chapter anywhere above; they come from the links in its text.
    auto rnote = rchapter->annotations()->at(0).as<QLRYannotation>();
    QVERIFY(rnote && rnote != note);
    QCOMPARE(rnote->name(), Value("Footnote"));

    // The read view observes its items (for undo, once a document holds it).
    QVERIFY(rs1->isObservedBy(read.views[0].get(), QStringLiteral("name")));
}

void TestItemArchiving::modificationDateAndIdentifiers()
{
    ViewsCloser original;
    // Seven days are 604800 seconds. Whole seconds keep the exact comparison after reading free of
    // fractions.
    const QDateTime weekAgo = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch() - 7 * 24 * 3600);
    auto scene = std::make_shared<QLRYscene>();
    auto chapter = std::make_shared<QLRYchapter>();
    auto actor = std::make_shared<QLRYactor>();
    auto task = std::make_shared<QLRYtask>();
    scene->setChapterForScene(chapter);
    scene->insertObjectInActorsInSceneAtIndex(actor, 0);
    chapter->setText(ZWWordCountingTextStorage::make(qlry::AttributedString(QStringLiteral("Words"))));
    for (const auto &item : std::initializer_list<std::shared_ptr<QLRYbaseModel>>{scene, chapter, actor}) {
        item->setValueForKey(Value("some notes"), QStringLiteral("notes"));
        item->setStringValueForKey(Value("tagged"), QStringLiteral("tags"));
        // Comes after the other edits, because setting notes or tags by key stamps the date with
        // the current time and would overwrite this one.
        item->setLastModifiedDate(Value(weekAgo));
    }
    original.views
            = {plainView("Scenes", "QLRYscene", {Value(scene)}), plainView("Chapters", "QLRYchapter", {Value(chapter)}),
               plainView("Characters", "QLRYactor", {Value(actor)}), plainView("Tasks", "QLRYtask", {Value(task)})};

    ViewsCloser read;
    read.views = roundTrip(original.views);
    QCOMPARE(read.views.size(), 4);
    // The task in the fourth view is left out: it never got a date and is checked separately.
    for (int i = 0; i < 3; ++i) {
        auto item = read.views[i]->objects()->at(0).as<QLRYbaseModel>();
        QVERIFY(item);
        // Reading sets notes, tags and relationships too. The old date survives only if none of
        // this stamps the item as edited.
        QCOMPARE(item->lastModifiedDate().toDate(), weekAgo);
        QVERIFY(item->uid().isNothing());
    }
    auto readTask = read.views[3]->objects()->at(0).as<QLRYtask>();
    // An item without a date must come back without one, and not with the time of reading.
    QVERIFY(readTask->lastModifiedDate().isNothing());

    // Once read, an item's edits follow the edit rules again: the date is stamped and the
    // change is posted.
    auto readScene = read.views[0]->objects()->at(0).as<QLRYbaseModel>();
    int posted = 0;
    const qlry::NotificationToken token = qlry::NotificationCenter::defaultCenter().addObserver(
            QLRYobjectPropertyChangedNotification, readScene.get(), [&](const qlry::Notification &) { ++posted; });
    readScene->setValueForKey(Value("other notes"), QStringLiteral("notes"));
    QVERIFY(readScene->lastModifiedDate().toDate() > weekAgo);
    readScene->setValueForKey(Value("Renamed"), QStringLiteral("name"));
    // Two edits but one post: a change is not announced for every key, though the notes edit did
    // stamp the date.
    QCOMPARE(posted, 1);
}

// A smart view is stored with a link to its source, not with a copy of the list. Source and smart
// view share one archive, so the link leads to the same object as the first view read.
void TestItemArchiving::smartViewKeepsItsSource()
{
    ViewsCloser original;
    auto scenes = plainView("Scenes", "QLRYscene", {Value(std::make_shared<QLRYscene>())});
    auto smart = QLRYcustomObjectContainer::initWithDocument(nullptr);
    smart->setDisplayName(Value("Night scenes"));
    smart->setIsFilterSet(true);
    smart->setSourceContainer(scenes);
    smart->setSmartViewType(Value("any"));
    auto filter = std::make_shared<QLRYfilter>();
    filter->setPropertyName(Value("name"));
    filter->setOp(Value("Contains"));
    filter->setCriteria(Value("night"));
    // Taken before archiving. A filter gets a new identifier when it is read, so nothing may refer
    // to filters by identifier across a save.
    const QString oldUid = filter->uid();
    smart->setFilters(List::make({Value(filter)}));
    original.views = {scenes, smart};

    ViewsCloser read;
    read.views = roundTrip(original.views);
    QCOMPARE(read.views.size(), 2);
    auto readSmart = read.views[1];
    QVERIFY(readSmart->isFilterSet());
    QVERIFY(readSmart->sourceContainer() == read.views[0]);
    // The same list object, not an equal one: edits through either view still meet after reading.
    QVERIFY(readSmart->objects() == read.views[0]->objects());
    QCOMPARE(readSmart->objectClassName(), Value("QLRYscene"));
    QCOMPARE(readSmart->smartViewType(), QStringLiteral("any"));
    QCOMPARE(readSmart->displayName(), Value("Night scenes"));
    QCOMPARE(readSmart->countOfFilters(), 1);
    auto readFilter = readSmart->objectInFiltersAtIndex(0).as<QLRYfilter>();
    QVERIFY(readFilter);
    QCOMPARE(readFilter->propertyName(), Value("name"));
    QCOMPARE(readFilter->op(), Value("Contains"));
    QCOMPARE(readFilter->criteria(), Value("night"));
    QCOMPARE(readFilter->objectVersion(), 0);
    QVERIFY(readFilter->uid() != oldUid);
}

// Covers two ways a key can fail: a value whose class is not registered, and a key that is absent
// from the record. Either costs that one key and a log line, and the rest of the item is read.
void TestItemArchiving::failedKeysAreLoggedAndSkipped()
{
    auto task = std::make_shared<TaskWithStrangeStatus>();
    task->setName(Value("Query letters"));
    auto filter = std::make_shared<FilterWithoutVersion>();
    filter->setPropertyName(Value("status"));
    filter->setOp(Value("Is"));
    filter->setCriteria(Value("Done"));

    qlry::KeyedArchiver archiver;
    archiver.encodeObjectForKey(Value(task), QStringLiteral("task"));
    archiver.encodeObjectForKey(Value(filter), QStringLiteral("filter"));
    auto unarchiver = qlry::KeyedUnarchiver::open(archiver.finishEncoding());
    QVERIFY(unarchiver);

    // Starts after the archive is written and opened, so it captures just the decoding of the two
    // items.
    qlry::LogCapture log;
    auto readTask = (*unarchiver)->decodeObjectForKey(QStringLiteral("task")).as<QLRYtask>();
    auto readFilter = (*unarchiver)->decodeObjectForKey(QStringLiteral("filter")).as<QLRYfilter>();
    // The comparison is of the whole log, so it also shows that no other key failed. The lines
    // follow the order of the two decode calls above.
    QCOMPARE(log.lines(),
             (QStringList{"An exception occurred decoding status in a QLRYtask\n",
                          "An exception occurred decoding objectVersion in a QLRYfilter\n"}));
    QVERIFY(readTask && readFilter);
    QCOMPARE(readTask->name(), Value("Query letters"));
    QVERIFY(readTask->status().isNothing());
    QCOMPARE(readFilter->criteria(), Value("Done"));
    // With no stored version the filter has the same 0 as a new one.
    QCOMPARE(readFilter->objectVersion(), 0);
    QVERIFY(readFilter->isComplete());
}

void TestItemArchiving::valuesOfTheWrongKind_data()
{
    QTest::addColumn<StoredValue>("stored");
    QTest::addColumn<Outcome>("outcome");
    // Makes a function that ignores the item and returns the same value each time.
    const auto constant = [](const Value &v) { return [v](qlry::Object &) { return v; }; };
    // A dictionary whose one entry is the item it will be stored in. self() gives a shared
    // reference, so item and dictionary form a cycle.
    const auto holdingItself = [](qlry::Object &item) {
        return Value(qlry::Dictionary::make({{QStringLiteral("name"), Value(item.self())}}));
    };
    QTest::newRow("chapter text as a plain string")
            << StoredValue{"QLRYchapter", "text", constant(Value("Once upon a time"))} << Outcome::Converted;
    QTest::newRow("tags as a string") << StoredValue{"QLRYtask", "tags", constant(Value("red blue"))} << Outcome::Kept;
    QTest::newRow("scenes of a chapter as a number")
            << StoredValue{"QLRYchapter", "scenesInChapter", constant(Value(7))} << Outcome::Kept;
    // The function makes a new character at each call, so the one that gets archived and the one
    // the test compares with are different objects of the same name.
    QTest::newRow("chapter of a scene is a character")
            << StoredValue{"QLRYscene", "chapterForScene",
                           [](qlry::Object &) {
                               auto actor = std::make_shared<QLRYactor>();
                               actor->setName(Value("Bea"));
                               return Value(actor);
                           }}
            << Outcome::Kept;
    QTest::newRow("name is a dictionary holding the item")
            << StoredValue{"QLRYtask", "name", holdingItself} << Outcome::Dropped;
    // Captures by copy because the function is called long after this data function has returned.
    QTest::newRow("tag entry holding the item")
            << StoredValue{"QLRYtask", "tags", [=](qlry::Object &item) { return Value(List::make({holdingItself(item)})); }}
            << Outcome::Dropped;
}

// A stored value that a key cannot hold is converted when nothing is lost; otherwise it is
// logged and kept to be written back, unless it holds model objects where only plain values
// belong (it could lead back to the item: dropped).
void TestItemArchiving::valuesOfTheWrongKind()
{
    QFETCH(StoredValue, stored);
    QFETCH(Outcome, outcome);
    const qlry::ObjectRef original = storingItem(stored);
    // Called once here for comparison and again when the item is encoded.
    const Value written = stored.make(*original);

    qlry::LogCapture log;
    const auto item = readItem(archived(original));
    QVERIFY(item);
    // The row that spoils the name itself reads back without one; in the other rows "Ann" shows
    // that the bad key did not harm its neighbours.
    QCOMPARE(item->name(), stored.key == QLatin1String("name") ? Value() : Value("Ann"));
    // The class in the line is the archived one, for example "decoding tags in a QLRYtask", not
    // the Storing template.
    const QStringList expectedLog{
            QStringLiteral("An exception occurred decoding %1 in a %2\n").arg(stored.key, stored.itemClass)};
    QCOMPARE(log.lines(), outcome == Outcome::Converted ? QStringList() : expectedLog);

    switch (outcome) {
    case Outcome::Converted: {
        const auto text = item->valueForKey(stored.key).as<ZWWordCountingTextStorage>();
        QVERIFY(text);
        QCOMPARE(text->string(), written.toString());
        // "Once upon a time" has four words, so the converted text has been counted and not merely
        // stored.
        QCOMPARE(text->wordCount(), 4u);
        break;
    }
    case Outcome::Kept: {
        QVERIFY(item->unreadValues().contains(stored.key));
        // Opening and saving again writes the stored value back.
        const auto again = readItem(archived(item));
        const Value kept = again->unreadValues().value(stored.key);
        // The stored character comes back as a new object, so names are compared; the other kept
        // values are plain and compare by content.
        if (const auto actor = written.as<QLRYactor>())
            QCOMPARE(kept.as<QLRYactor>()->name(), actor->name());
        else
            QCOMPARE(kept, written);
        // A value of the key's own replaces it.
        again->setValueForKey(Value(List::make()), QStringLiteral("tags"));
        // Tags are set on the item in each Kept row, but the entry has to go just where tags was
        // the bad key. For other keys the first half is true and nothing more is asked.
        QVERIFY(stored.key != QLatin1String("tags") || again->unreadValues().isEmpty());
        // This second copy has cycles of its own, separate from those of item.
        again->breakReferenceCycles();
        break;
    }
    case Outcome::Dropped:
        QVERIFY(!item->unreadValues().contains(stored.key));
        // Accepts any empty form, since a dropped name and a dropped tag list need not be empty in
        // the same way.
        QVERIFY(QLRYisEmptyStoredValue(item->valueForKey(stored.key)));
        break;
    }
    item->breakReferenceCycles();
    // The original is held as a general object reference, so a cast is needed to reach the method.
    // Its cycles are apart from those of the item read.
    if (auto base = std::dynamic_pointer_cast<QLRYbaseModel>(original))
        base->breakReferenceCycles();
}

// Supplies main() for this test program; the meta-object code is included below it because the
// test class is defined in a .cpp.
QTEST_MAIN(TestItemArchiving)
#include "tst_itemarchiving.moc"
