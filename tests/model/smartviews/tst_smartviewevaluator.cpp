/*
 * Checks which items a smart view picks from its source view, how a search narrows them further,
 * and that both results follow later edits. The tests build a small book, add a smart view with
 * conditions to its document and put a SmartViewEvaluator on it; selectedItems() gives what the
 * conditions leave, arrangedItems() what the search then leaves of that. Results are compared as
 * names in the order of the source view, so the order in which the items were added matters. Many
 * tests edit the book after the evaluator was made and read the same evaluator again, without
 * telling it of the edit.
 */
#include "model/items/documentservices.h"
#include "model/items/qlryactor.h"
#include "model/items/qlrychapter.h"
#include "model/items/qlrycustomobjectcontainer.h"
#include "model/items/qlryfilter.h"
#include "model/items/qlrylocation.h"
#include "model/items/qlryscene.h"
#include "model/items/qlrysubmission.h"
#include "model/items/qlrytask.h"
#include "model/smartviews/smartviewevaluator.h"
#include "model/smartviews/smartviewselection.h"
#include "model/text/zwwordcountingtextstorage.h"

#include "platform/log.h"
#include "platform/undomanager.h"

#include <QSignalSpy>
#include <QTest>

using qlry::Value;

namespace {

// The least a view needs as its document: there is no undo manager, change counts are ignored and
// a lookup by name finds nothing. The list of views is the one service with real content. Views
// are made with a plain pointer to this object, so it has to outlive their use.
class Document : public QLRYdocumentServices
{
public:
    qlry::UndoManager *undoManager() override { return nullptr; }
    void updateChangeCount(ChangeType) override {}
    QVector<std::shared_ptr<QLRYcustomObjectContainer>> customObjectsList() override { return views; }
    qlry::ObjectRef objectNamedOfType(const QString &, const QString &) override { return nullptr; }

    // A plain view holds its items itself; the class name says which kind of item that is.
    std::shared_ptr<QLRYcustomObjectContainer> addView(const QString &name, const QString &className)
    {
        auto view = QLRYcustomObjectContainer::initWithDocument(this);
        view->setDisplayName(name);
        view->setObjectClassName(className);
        views.append(view);
        return view;
    }

    // A smart view is marked as a filter and takes its items from source. The type is "all" or
    // "any", for conditions that must hold together or one at least. The number in the name is the
    // count of views so far: the first one added to a Book is "Smart 4".
    std::shared_ptr<QLRYcustomObjectContainer> addSmartView(const std::shared_ptr<QLRYcustomObjectContainer> &source,
                                                            const QString &type = QStringLiteral("all"))
    {
        auto view = QLRYcustomObjectContainer::initWithDocument(this);
        view->setDisplayName(QStringLiteral("Smart %1").arg(views.size()));
        view->setIsFilterSet(true);
        view->setSourceContainer(source);
        view->setSmartViewType(type);
        views.append(view);
        return view;
    }

    // Plain and smart views together, in the order they were added.
    QVector<std::shared_ptr<QLRYcustomObjectContainer>> views;
};

// The condition is complete before it goes to the end of the view's list, so an evaluator already
// watching the view does not meet it half filled. It is returned so that a test can edit it later
// or ask for its result by uniqueID().
std::shared_ptr<QLRYfilter> addFilter(const std::shared_ptr<QLRYcustomObjectContainer> &view, const QString &property,
                                      const QString &op, const Value &criteria)
{
    auto filter = std::make_shared<QLRYfilter>();
    filter->setPropertyName(property);
    filter->setOp(op);
    filter->setCriteria(criteria);
    view->insertObjectInFiltersAtIndex(Value(filter), view->countOfFilters());
    return filter;
}

// setValueForKey() takes the value first, then the key. The name is set before the item joins the
// view, and the item goes to the end, which fixes its place in the expected results.
template<typename T>
std::shared_ptr<T> addItem(const std::shared_ptr<QLRYcustomObjectContainer> &view, const QString &name)
{
    auto item = std::make_shared<T>();
    item->setValueForKey(name, QStringLiteral("name"));
    view->insertObjectInObjectsAtIndex(Value(item), view->countOfObjects());
    return item;
}

// A tag is a dictionary with a "name", not a model item. A new one is made for each call, so
// renaming a tag of one item leaves equal tags of others as they are.
void addTag(const std::shared_ptr<QLRYbaseModel> &item, const QString &name)
{
    item->insertObjectInTagsAtIndex(Value(qlry::Dictionary::make({{QStringLiteral("name"), name}})), item->countOfTags());
}

// Keeps the order of the items, so the comparisons test order as well as membership.
QStringList names(const qlry::ValueList &items)
{
    QStringList result;
    for (const Value &entry : items)
        result.append(entry.as<QLRYbaseModel>()->name().toString());
    return result;
}

// Splitting an empty string would give a list with one empty name, which is not equal to an empty
// result. Names in an expected list must be free of spaces.
QStringList split(const QString &list)
{
    return list.isEmpty() ? QStringList() : list.split(QLatin1Char(' '));
}

// Scenes of a small book: who is in which scene, where and in which chapter, and when.
struct Book
{
    // The members below are initialised in the order they are declared: the document has to come
    // first, then the views, then the items put into them. Scenes are added as Ball, Duel,
    // Wedding, the order seen in the expected results.
    Document document;
    std::shared_ptr<QLRYcustomObjectContainer> scenes = document.addView(QStringLiteral("Scenes"), QStringLiteral("QLRYscene"));
    std::shared_ptr<QLRYcustomObjectContainer> actors = document.addView(QStringLiteral("Characters"), QStringLiteral("QLRYactor"));
    std::shared_ptr<QLRYcustomObjectContainer> places = document.addView(QStringLiteral("Locations"), QStringLiteral("QLRYlocation"));
    std::shared_ptr<QLRYcustomObjectContainer> chapters = document.addView(QStringLiteral("Chapters"), QStringLiteral("QLRYchapter"));
    std::shared_ptr<QLRYactor> anna = addItem<QLRYactor>(actors, QStringLiteral("Anna"));
    std::shared_ptr<QLRYactor> ben = addItem<QLRYactor>(actors, QStringLiteral("Ben"));
    std::shared_ptr<QLRYlocation> manor = addItem<QLRYlocation>(places, QStringLiteral("Manor"));
    std::shared_ptr<QLRYchapter> one = addItem<QLRYchapter>(chapters, QStringLiteral("One"));
    std::shared_ptr<QLRYscene> ball = addItem<QLRYscene>(scenes, QStringLiteral("Ball"));
    std::shared_ptr<QLRYscene> duel = addItem<QLRYscene>(scenes, QStringLiteral("Duel"));
    std::shared_ptr<QLRYscene> wedding = addItem<QLRYscene>(scenes, QStringLiteral("Wedding"));

    Book()
    {
        // Ball has Anna, Ben, the Manor, a date, a status, notes and a tag; Duel has Ben, chapter
        // One, a date, a status and a tag. Wedding has nothing but the Manor, so it shows how
        // conditions treat missing values. Relationships are set from the scene's side alone.
        ball->insertObjectInActorsInSceneAtIndex(anna, 0);
        ball->insertObjectInActorsInSceneAtIndex(ben, 1);
        duel->insertObjectInActorsInSceneAtIndex(ben, 0);
        ball->setValueForKey(Value(manor), QStringLiteral("locationForScene"));
        wedding->setValueForKey(Value(manor), QStringLiteral("locationForScene"));
        duel->setValueForKey(Value(one), QStringLiteral("chapterForScene"));
        ball->setValueForKey(QDateTime(QDate(2021, 3, 4), QTime(12, 0)), QStringLiteral("startDate"));
        duel->setValueForKey(QDateTime(QDate(2019, 3, 30), QTime(12, 0)), QStringLiteral("startDate"));
        ball->setValueForKey(QStringLiteral("Final"), QStringLiteral("status"));
        duel->setValueForKey(QStringLiteral("First Draft"), QStringLiteral("status"));
        ball->setValueForKey(QStringLiteral("Anna meets Kathleen at the ball."), QStringLiteral("notes"));
        addTag(ball, QStringLiteral("Plot twist"));
        addTag(duel, QStringLiteral("Romance"));
    }
    // Scenes and the items they are tied to hold each other, as in a document until it closes.
    ~Book()
    {
        // The cycles have to be broken here, while the views still hold their items, since shared
        // pointers that refer to each other would not free them. Smart views are passed over
        // because their items belong to a source view.
        for (const auto &view : document.views)
            if (!view->isFilterSet())
                for (const Value &item : *view->objects())
                    item.as<QLRYbaseModel>()->breakReferenceCycles();
    }
};

} // namespace

// The evaluators under test live no longer than one test function, and each function makes its own
// Book, so an edit in one test cannot reach another.
class TestSmartViewEvaluator : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs this with conditions() by the _data suffix and runs that slot once for each
    // row.
    void conditions_data();
    void conditions();
    void relationshipNameTakesTheLastMatch();
    void unknownPropertyIsLoggedAndNarrowsNothing();
    void allAndAnyNarrowedBySearch();
    void searchFindsNotesAndChapterText();
    void searchBackAndForthSeesEdits();
    void editsReevaluateOnlyWhatTheyTouch();
    void listChangesFollowTheSourceView();
    void conditionEditsApplyAtOnce();
    void relationshipChangesAreFollowed();
    void selectionForTheDump();
};

// A row is one condition on the book's scenes or actors and the names it should leave, separated
// by spaces. An empty expected string means that nothing matches, which is different from a
// condition that is not applied and leaves the whole list.
void TestSmartViewEvaluator::conditions_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("criteria");
    QTest::addColumn<QString>("expected");

    // Case is ignored: the "D" is found in the middle of "Wedding" too.
    QTest::newRow("name contains") << "scenes" << "name" << "Contains" << "D" << "Duel Wedding";
    // Not complete without a criteria: not applied, the list is not narrowed.
    QTest::newRow("name starts with, empty") << "scenes" << "name" << "Starts With" << "" << "Ball Duel Wedding";
    // If this were applied as a comparison with "final", it would leave Ball alone or nothing; the
    // full list shows that it is passed over.
    QTest::newRow("no operator yet") << "scenes" << "status" << "" << "final" << "Ball Duel Wedding";
    QTest::newRow("status is, any case") << "scenes" << "status" << "Is" << "final" << "Ball";
    // Wedding has no status and counts as different from "final".
    QTest::newRow("status is not") << "scenes" << "status" << "Is Not" << "final" << "Duel Wedding";
    QTest::newRow("notes as plain text") << "scenes" << "notes" << "Contains" << "LEEN" << "Ball";
    // An operator that is filled in but not known matches nothing, whereas a missing one leaves
    // the list as it is.
    QTest::newRow("unknown operator") << "scenes" << "name" << "Resembles" << "Ball" << "";
    QTest::newRow("tag contains") << "scenes" << "tags" << "Contains" << "plot" << "Ball";
    QTest::newRow("tag does not contain") << "scenes" << "tags" << "Does Not Contain" << "plot" << "Duel Wedding";
    // Ball has a tag of just this name if case is ignored, yet "Is" does not find it: for tags,
    // the "Contains" operators are the ones that work.
    QTest::newRow("tag is matches nothing") << "scenes" << "tags" << "Is" << "plot twist" << "";
    QTest::newRow("actor contains") << "scenes" << "actorsInScene" << "Contains" << "Anna" << "Ball";
    QTest::newRow("actor does not contain") << "scenes" << "actorsInScene" << "Does Not Contain" << "anna"
                                            << "Duel Wedding";
    // "All Actors" in any case stands for no restriction, so Wedding stays although it has no
    // actors.
    QTest::newRow("all actors") << "scenes" << "actorsInScene" << "Contains" << "ALL ACTORS" << "Ball Duel Wedding";
    // A name that no actor has gives an empty set of scenes: "Contains" leaves none, and "Does Not
    // Contain" in the next row leaves them all.
    QTest::newRow("no such actor, contains") << "scenes" << "actorsInScene" << "Contains" << "Zed" << "";
    QTest::newRow("no such actor, does not contain") << "scenes" << "actorsInScene" << "Does Not Contain" << "Zed"
                                                     << "Ball Duel Wedding";
    QTest::newRow("empty criteria") << "scenes" << "actorsInScene" << "Contains" << "" << "Ball Duel Wedding";
    QTest::newRow("chapter is all chapters") << "scenes" << "chapterForScene" << "Is" << "all chapters"
                                             << "Ball Duel Wedding";
    QTest::newRow("chapter is") << "scenes" << "chapterForScene" << "Is" << "one" << "Duel";
    // Ball and Wedding have no chapter, and a scene without one passes "Is Not".
    QTest::newRow("chapter is not") << "scenes" << "chapterForScene" << "Is Not" << "One" << "Ball Wedding";
    QTest::newRow("location contains") << "scenes" << "locationForScene" << "Contains" << "Manor" << "Ball Wedding";
    // Dates are compared as text of month, day and two-digit year: Ball is 03/04/21 and Duel is
    // 03/30/19. Wedding has no date and does not match.
    QTest::newRow("date in March") << "scenes" << "startDate" << "Starts With" << "03/" << "Ball Duel";
    QTest::newRow("date of a year") << "scenes" << "startDate" << "Ends With" << "/21" << "Ball";
    // Unlike a missing status, a missing date does not pass "Is Not": Wedding is left out and Duel
    // alone remains.
    QTest::newRow("date is not") << "scenes" << "startDate" << "Is Not" << "03/04/21" << "Duel";
    QTest::newRow("all dates") << "scenes" << "startDate" << "Is" << "All Dates" << "Ball Duel Wedding";
    // The book put actors into scenes and not the reverse, so this row also needs the inverse
    // relationship to be kept. Ben is in Duel; Anna is in Ball alone.
    QTest::newRow("scenes of an actor") << "actors" << "scenesForActor" << "Contains" << "duel" << "Ben";
    // The "All Scenes" criteria lifts the restriction for the negative operator too, instead of
    // turning it into an empty result.
    QTest::newRow("all scenes") << "actors" << "scenesForActor" << "Does Not Contain" << "All Scenes" << "Anna Ben";
}

void TestSmartViewEvaluator::conditions()
{
    QFETCH(QString, kind);
    QFETCH(QString, property);
    QFETCH(QString, op);
    QFETCH(QString, criteria);
    QFETCH(QString, expected);

    // The condition is in place before the evaluator is made, so this tests the first evaluation;
    // changes to a live evaluator have tests of their own below.
    Book book;
    auto smart = book.document.addSmartView(kind == QLatin1String("actors") ? book.actors : book.scenes);
    addFilter(smart, property, op, criteria);
    SmartViewEvaluator evaluator(smart);
    QCOMPARE(names(evaluator.selectedItems()), split(expected));
}

// Two actors have the same name apart from case. The criteria stands for one of them, the last in
// the list, and not for both: "anna" was added after "Anna", so Wedding is found and Ball, with
// the first Anna, is not.
void TestSmartViewEvaluator::relationshipNameTakesTheLastMatch()
{
    Book book;
    auto otherAnna = addItem<QLRYactor>(book.actors, QStringLiteral("anna"));
    book.wedding->insertObjectInActorsInSceneAtIndex(otherAnna, 0);
    auto smart = book.document.addSmartView(book.scenes);
    addFilter(smart, QStringLiteral("actorsInScene"), QStringLiteral("Contains"), QStringLiteral("ANNA"));
    SmartViewEvaluator evaluator(smart);
    QCOMPARE(names(evaluator.selectedItems()), QStringList{QStringLiteral("Wedding")});
}

void TestSmartViewEvaluator::unknownPropertyIsLoggedAndNarrowsNothing()
{
    Book book;
    auto smart = book.document.addSmartView(book.scenes);
    auto known = addFilter(smart, QStringLiteral("name"), QStringLiteral("Is"), QStringLiteral("Ball"));
    auto unknown = addFilter(smart, QStringLiteral("endDate"), QStringLiteral("Is"), QStringLiteral("x"));
    auto incomplete = addFilter(smart, QString(), QStringLiteral("Is"), QStringLiteral("x"));
    // Capturing starts before the evaluator exists, so that a message from its construction is
    // caught too. The exact list below shows that the unknown property is reported once and that
    // the condition without a property is passed over in silence.
    qlry::LogCapture log;
    SmartViewEvaluator evaluator(smart);
    QCOMPARE(names(evaluator.selectedItems()), QStringList{QStringLiteral("Ball")});
    QCOMPARE(log.lines(), QStringList{QStringLiteral("Filter by unknown property endDate")});
    // A result set is kept for an applied condition alone. The other two have none, so filterSet()
    // gives null for them and callers must check before using it.
    QCOMPARE(evaluator.filterSetNames(), QStringList{known->uniqueID()});
    QVERIFY(!evaluator.filterSet(unknown->uniqueID()));
    QVERIFY(!evaluator.filterSet(incomplete->uniqueID()));

    // The keys a kind offers for filtering are tested as text, so the editor offers nothing dead.
    Document document;
    // A city is a key of submissions that scenes lack, so this needs a view of another kind, in a
    // document without the book. "leeds" finds "Leeds": the text comparison ignores case here as
    // well.
    auto submissions = document.addView(QStringLiteral("Submissions"), QStringLiteral("QLRYsubmission"));
    auto leeds = addItem<QLRYsubmission>(submissions, QStringLiteral("One"));
    leeds->setValueForKey(QStringLiteral("Leeds"), QStringLiteral("city"));
    addItem<QLRYsubmission>(submissions, QStringLiteral("Two"))->setValueForKey(QStringLiteral("York"), QStringLiteral("city"));
    auto byCity = document.addSmartView(submissions);
    addFilter(byCity, QStringLiteral("city"), QStringLiteral("Is"), QStringLiteral("leeds"));
    SmartViewEvaluator cities(byCity);
    QCOMPARE(names(cities.selectedItems()), QStringList{QStringLiteral("One")});
}

void TestSmartViewEvaluator::allAndAnyNarrowedBySearch()
{
    Book book;
    auto all = book.document.addSmartView(book.scenes, QStringLiteral("all"));
    auto any = book.document.addSmartView(book.scenes, QStringLiteral("any"));
    // The Manor condition matches Ball and Wedding, the March condition Ball and Duel. Joined by
    // "all" they leave Ball; joined by "any" they leave the three scenes.
    for (const auto &view : {all, any}) {
        addFilter(view, QStringLiteral("locationForScene"), QStringLiteral("Contains"), QStringLiteral("Manor"));
        addFilter(view, QStringLiteral("startDate"), QStringLiteral("Starts With"), QStringLiteral("03/"));
    }
    SmartViewEvaluator both(all);
    SmartViewEvaluator either(any);
    QCOMPARE(names(both.arrangedItems()), QStringList{QStringLiteral("Ball")});
    QCOMPARE(names(either.arrangedItems()), split(QStringLiteral("Ball Duel Wedding")));
    QVERIFY(!both.combinesAny());
    QVERIFY(either.combinesAny());

    // The spy is attached after the first results were read, so the count below belongs to the new
    // search text alone.
    QSignalSpy changed(&either, &SmartViewEvaluator::changed);
    either.setSearchText(QStringLiteral("D"));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(names(either.arrangedItems()), split(QStringLiteral("Duel Wedding")));
    either.setSearchText(QStringLiteral("Du"));
    QCOMPARE(names(either.arrangedItems()), QStringList{QStringLiteral("Duel")});
    // The search works on top of the conditions and leaves selectedItems() as it was.
    QCOMPARE(names(either.selectedItems()), split(QStringLiteral("Ball Duel Wedding")));
    // "wed" would find Wedding, but the "all" view had already excluded it: a search cannot bring
    // back what the conditions removed.
    both.setSearchText(QStringLiteral("wed"));
    QVERIFY(both.arrangedItems().isEmpty());
    // An empty search text lifts the search and shows the selected items again.
    either.setSearchText(QString());
    QCOMPARE(names(either.arrangedItems()), split(QStringLiteral("Ball Duel Wedding")));
}

void TestSmartViewEvaluator::searchFindsNotesAndChapterText()
{
    Book book;
    // An evaluator also works on a plain view, where there are no conditions and the search
    // narrows the view's own objects. "lee" is found in "Kathleen" in the notes of Ball.
    SmartViewEvaluator scenes(book.scenes);
    scenes.setSearchText(QStringLiteral("lee"));
    QCOMPARE(names(scenes.arrangedItems()), QStringList{QStringLiteral("Ball")});

    auto two = addItem<QLRYchapter>(book.chapters, QStringLiteral("Two"));
    two->setValueForKey(Value(ZWWordCountingTextStorage::make(qlry::AttributedString(QStringLiteral("It rained.")))),
                        QStringLiteral("text"));
    SmartViewEvaluator chapters(book.chapters);
    // Chapters are searched in their text as well as in name and notes.
    QCOMPARE(chapters.searchKeys(), (QStringList{QStringLiteral("name"), QStringLiteral("notes"), QStringLiteral("text")}));
    chapters.setSearchText(QStringLiteral("SNOW"));
    QVERIFY(chapters.arrangedItems().isEmpty());
    // Typing in the chapter's text is seen without any property edit.
    two->text()->replaceCharactersInRange(qlry::TextRange{3, 6}, QStringLiteral("snowed"));
    QCOMPARE(names(chapters.arrangedItems()), QStringList{QStringLiteral("Two")});
}

// Typing and deleting letters reuses what earlier search texts found, but never past an edit,
// also one that arrives before the new text was searched.
void TestSmartViewEvaluator::searchBackAndForthSeesEdits()
{
    Book book;
    SmartViewEvaluator scenes(book.scenes);
    // Sets the text and reads the result at once, so that the result of each step has been
    // computed before the next step or edit.
    const auto typed = [&](const char *text) {
        scenes.setSearchText(QString::fromLatin1(text));
        return names(scenes.arrangedItems());
    };
    QCOMPARE(typed("we"), QStringList{QStringLiteral("Wedding")});
    QCOMPARE(typed("wed"), QStringList{QStringLiteral("Wedding")});
    QCOMPARE(typed("we"), QStringList{QStringLiteral("Wedding")});
    QCOMPARE(typed("wed"), QStringList{QStringLiteral("Wedding")});

    // Results for "we" and "wed" are already known and lack Duel. The edit makes both outdated:
    // "Wedged" must now be found although the search text itself is one used before.
    book.duel->setValueForKey(QStringLiteral("Wedged in a corner"), QStringLiteral("notes"));
    QCOMPARE(typed("we"), split(QStringLiteral("Duel Wedding")));
    // The opposite case: Wedding was a match for both texts and must drop out of both after its
    // renaming.
    book.wedding->setValueForKey(QStringLiteral("Feast"), QStringLiteral("name"));
    QCOMPARE(typed("wed"), QStringList{QStringLiteral("Duel")});
    QCOMPARE(typed("we"), QStringList{QStringLiteral("Duel")});

    // The text is set but nothing is read before the edit. The last result read, for "we", was
    // Duel alone, so looking for "wel" just within that result would miss Ball.
    scenes.setSearchText(QStringLiteral("wel"));
    book.ball->setValueForKey(QStringLiteral("Welcome"), QStringLiteral("notes"));
    QCOMPARE(names(scenes.arrangedItems()), QStringList{QStringLiteral("Ball")});
    QCOMPARE(typed("we"), split(QStringLiteral("Ball Duel")));
}

void TestSmartViewEvaluator::editsReevaluateOnlyWhatTheyTouch()
{
    Book book;
    auto smart = book.document.addSmartView(book.scenes);
    // An "e" is in Duel and Wedding, and the tag condition leaves out Duel, so Wedding alone is
    // selected. The search text is found in the notes of Ball, which the name condition excludes;
    // hence the empty arranged list at the start.
    auto byName = addFilter(smart, QStringLiteral("name"), QStringLiteral("Contains"), QStringLiteral("e"));
    auto byTag = addFilter(smart, QStringLiteral("tags"), QStringLiteral("Does Not Contain"), QStringLiteral("romance"));
    SmartViewEvaluator evaluator(smart);
    evaluator.setSearchText(QStringLiteral("kathleen"));
    QCOMPARE(names(evaluator.arrangedItems()), QStringList());
    QCOMPARE(names(evaluator.selectedItems()), QStringList{QStringLiteral("Wedding")});

    QSignalSpy changed(&evaluator, &SmartViewEvaluator::changed);
    QSignalSpy values(&evaluator, &SmartViewEvaluator::itemValueChanged);
    // The new name "Bale" contains an "e", so Ball enters the result of the name condition. It
    // passes the tag condition already, and with its notes unchanged the search finds it.
    book.ball->setValueForKey(QStringLiteral("Bale"), QStringLiteral("name"));
    QVERIFY(changed.count() > 0);
    // The set is asked for again after each edit instead of being kept in a variable, and
    // membership is tested by the address of the item, not by its name.
    QVERIFY(evaluator.filterSet(byName->uniqueID())->contains(book.ball.get()));
    QCOMPARE(names(evaluator.arrangedItems()), QStringList{QStringLiteral("Bale")});

    // Notes post no property-change notification; the search still sees the edit.
    book.ball->setValueForKey(QStringLiteral("Nothing to find."), QStringLiteral("notes"));
    // The scene is still selected by the conditions, but its notes no longer hold the search text.
    QCOMPARE(names(evaluator.arrangedItems()), QStringList());
    book.wedding->setValueForKey(QStringLiteral("Kathleen again"), QStringLiteral("notes"));
    QCOMPARE(names(evaluator.arrangedItems()), QStringList{QStringLiteral("Wedding")});

    // Wedding now has the excluded tag. It leaves the set of the tag condition, and so the
    // arranged list, although its name and notes still match.
    addTag(book.wedding, QStringLiteral("Romance"));
    QVERIFY(!evaluator.filterSet(byTag->uniqueID())->contains(book.wedding.get()));
    QCOMPARE(names(evaluator.arrangedItems()), QStringList());

    // A tag renamed in place is announced by a property-change notification from an item of
    // the kind outside the list: every condition is computed again.
    auto tag = book.wedding->tags()->at(0).toDictionary();
    // This changes the dictionary itself and not the item holding it, so the set checked on the
    // next line is still the old one until a notification arrives.
    tag->setObjectForKey(QStringLiteral("Comedy"), QStringLiteral("name"));
    QVERIFY(!evaluator.filterSet(byTag->uniqueID())->contains(book.wedding.get()));
    // The new scene belongs to no view and serves just to send the notification. With the tag now
    // "Comedy", Wedding passes the tag condition again.
    std::make_shared<QLRYscene>()->postPropertyChangedNotification();
    QVERIFY(evaluator.filterSet(byTag->uniqueID())->contains(book.wedding.get()));
    QCOMPARE(names(evaluator.arrangedItems()), QStringList{QStringLiteral("Wedding")});
    QVERIFY(values.count() > 0);
}

void TestSmartViewEvaluator::listChangesFollowTheSourceView()
{
    Book book;
    auto smart = book.document.addSmartView(book.scenes, QStringLiteral("any"));
    addFilter(smart, QStringLiteral("name"), QStringLiteral("Starts With"), QStringLiteral("w"));
    SmartViewEvaluator evaluator(smart);
    QSignalSpy content(&evaluator, &SmartViewEvaluator::contentChanged);

    auto walk = std::make_shared<QLRYscene>();
    // The name is set before the insertion, so the one contentChanged counted below is that of the
    // list and no edit of the item is mixed in.
    walk->setValueForKey(QStringLiteral("Walk"), QStringLiteral("name"));
    book.scenes->insertObjectInObjectsAtIndex(Value(walk), 0);
    QCOMPARE(content.count(), 1);
    QVERIFY(evaluator.contentContains(walk.get()));
    // Walk was inserted at position 0 and so comes before Wedding: the result follows the order of
    // the source, not the order in which matches were found.
    QCOMPARE(names(evaluator.selectedItems()), split(QStringLiteral("Walk Wedding")));

    // The position is looked up by identity, so an equal but different item could not be removed
    // by mistake. The test's own pointer keeps the scene alive for the check that follows.
    book.scenes->removeObjectFromObjectsAtIndex(book.scenes->objects()->indexOfIdentical(Value(book.wedding)));
    QVERIFY(!evaluator.contentContains(book.wedding.get()));
    QCOMPARE(names(evaluator.selectedItems()), QStringList{QStringLiteral("Walk")});

    // Replacing the whole list must bring in what is new as well as drop what is gone: Wedding
    // returns and matches, Walk disappears, and Duel is in the content without matching.
    book.scenes->setObjects(qlry::List::make({Value(book.wedding), Value(book.duel)}));
    QCOMPARE(names(evaluator.selectedItems()), QStringList{QStringLiteral("Wedding")});
    QVERIFY(!evaluator.contentContains(walk.get()));
}

void TestSmartViewEvaluator::conditionEditsApplyAtOnce()
{
    Book book;
    auto smart = book.document.addSmartView(book.scenes);
    auto filter = addFilter(smart, QStringLiteral("name"), QStringLiteral("Is"), QStringLiteral("Ball"));
    SmartViewEvaluator evaluator(smart);
    QCOMPARE(names(evaluator.selectedItems()), QStringList{QStringLiteral("Ball")});

    QSignalSpy changed(&evaluator, &SmartViewEvaluator::changed);
    filter->setCriteria(QStringLiteral("duel"));
    // One edit of a criteria gives one signal, not one for each item whose result changes.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(names(evaluator.selectedItems()), QStringList{QStringLiteral("Duel")});
    addFilter(smart, QStringLiteral("name"), QStringLiteral("Is"), QStringLiteral("Wedding"));
    // No scene has both names, so joining the two conditions by "all" leaves nothing; switching to
    // "any" on the next line leaves both scenes.
    QVERIFY(evaluator.selectedItems().isEmpty());
    smart->setSmartViewType(QStringLiteral("any"));
    QCOMPARE(names(evaluator.selectedItems()), split(QStringLiteral("Duel Wedding")));
    // The second condition moves to position 0 once the first is gone, hence the same index twice.
    // With no conditions left the whole source is selected, also in an "any" view, where no
    // condition is there to match.
    smart->removeObjectFromFiltersAtIndex(0);
    smart->removeObjectFromFiltersAtIndex(0);
    QCOMPARE(names(evaluator.selectedItems()), split(QStringLiteral("Ball Duel Wedding")));
    // A new source replaces the content of the same evaluator; the actors come in the order of
    // their own view.
    smart->setSourceContainer(book.actors);
    QCOMPARE(names(evaluator.selectedItems()), split(QStringLiteral("Anna Ben")));
}

void TestSmartViewEvaluator::relationshipChangesAreFollowed()
{
    Book book;
    auto smart = book.document.addSmartView(book.scenes);
    addFilter(smart, QStringLiteral("actorsInScene"), QStringLiteral("Contains"), QStringLiteral("Anna"));
    SmartViewEvaluator evaluator(smart);
    QCOMPARE(names(evaluator.selectedItems()), QStringList{QStringLiteral("Ball")});

    // The actor is added through the array proxy here, not by the insert method the book uses, so
    // that this way of changing a relationship is covered as well.
    book.wedding->mutableArrayValueForKey(QStringLiteral("actorsInScene")).append(Value(book.anna));
    QCOMPARE(names(evaluator.selectedItems()), split(QStringLiteral("Ball Wedding")));
    // Ball loses its ties to Anna and to Ben, which also decides the last result of this test.
    book.ball->removeRelationships();
    QCOMPARE(names(evaluator.selectedItems()), QStringList{QStringLiteral("Wedding")});

    // Renaming the characters changes which one the criteria names.
    book.anna->setValueForKey(QStringLiteral("Hanna"), QStringLiteral("name"));
    // "Hanna" contains "anna", but the criteria must equal an actor's whole name. No actor is
    // called Anna now, so no scene is left.
    QVERIFY(evaluator.selectedItems().isEmpty());
    // The criteria now stands for the former Ben. He was in Ball and Duel, but the ties of Ball
    // were removed above, so Duel remains.
    book.ben->setValueForKey(QStringLiteral("Anna"), QStringLiteral("name"));
    QCOMPARE(names(evaluator.selectedItems()), QStringList{QStringLiteral("Duel")});
}

void TestSmartViewEvaluator::selectionForTheDump()
{
    Book book;
    auto smart = book.document.addSmartView(book.scenes);
    addFilter(smart, QStringLiteral("status"), QStringLiteral("Contains"), QStringLiteral("f"));
    // Both "Final" and "First Draft" contain an "f" if case is ignored; Wedding has no status and
    // is left out.
    QCOMPARE(smartViewSelection(smart), split(QStringLiteral("Ball Duel")));
    // A plain view has no conditions, so its selection is the names of its items in order.
    QCOMPARE(smartViewSelection(book.actors), split(QStringLiteral("Anna Ben")));
    QCOMPARE(smartViewSelectionJson(smart).size(), 2);
}

// Nothing is drawn here, so the tests run with a core application and need no display.
QTEST_GUILESS_MAIN(TestSmartViewEvaluator)
#include "tst_smartviewevaluator.moc"
