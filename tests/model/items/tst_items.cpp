/*
 * Checks the model item classes through their public behaviour: default values, key-value access,
 * change posts, name validation, annotations and the filtering tables. The editing tests make an
 * item, attach a PropertyChangeCounter or an observer, set a value through its key, then compare
 * the stored value, the number of posts and the last-modified date. Items are made directly or by
 * class name through the registry, which initTestCase fills before the first test runs. Methods
 * ending in _data supply rows, and the test of the same name runs once for each row with its own
 * items.
 */
#include "fakedocument.h"

#include "model/items/filteroperatornames.h"
#include "model/items/modelclassoperations.h"
#include "model/items/modelregistration.h"
#include "model/items/qlryactor.h"
#include "model/items/qlryannotation.h"
#include "model/items/qlrychapter.h"
#include "model/items/qlrylocation.h"
#include "model/items/qlryresearch.h"
#include "model/items/qlryscene.h"
#include "model/items/qlrysubmission.h"
#include "model/items/qlrytask.h"
#include "model/text/zwwordcountingtextstorage.h"

#include "platform/programmingerror.h"
#include "platform/rtf/rtfd.h"

#include <QRegularExpression>
#include <QTest>
#include <QThread>

using qlry::List;
using qlry::Value;

namespace {

// Both newItemDefaults and everyListedKeyIsReachable walk this list, so a class added here gets
// both checks. A name has to be one the registry knows, since makeItem gives null for any other.
const QStringList allItemClasses
        = {QStringLiteral("QLRYbaseModel"), QStringLiteral("QLRYactor"),    QStringLiteral("QLRYchapter"),
           QStringLiteral("QLRYscene"),     QStringLiteral("QLRYlocation"), QStringLiteral("QLRYsubmission"),
           QStringLiteral("QLRYtask"),      QStringLiteral("QLRYresearch"), QStringLiteral("QLRYannotation")};

// Goes through the registry instead of a constructor, so a table row can choose the class by its
// name. The result is null for an unregistered name and also for a created object that is not a
// QLRYbaseModel, because the dynamic cast then fails.
std::shared_ptr<QLRYbaseModel> makeItem(const QString &className)
{
    const qlry::ClassInfo *info = qlry::ClassRegistry::classNamed(className);
    return info ? std::dynamic_pointer_cast<QLRYbaseModel>(info->create()) : nullptr;
}

// Builds the value expected under "tags": a list with one dictionary per name, holding just a
// "name" entry. Duplicates are kept, so {"red", "red"} gives two equal dictionaries, and no names
// give an empty list.
Value tagList(const QStringList &names)
{
    qlry::ValueList tags;
    for (const QString &n : names)
        tags.append(Value(qlry::Dictionary::make({{QStringLiteral("name"), Value(n)}})));
    return List::make(tags);
}

} // namespace

// Qt Test finds the tests through the private slots, so a new test has to be declared here, and a
// table is paired with its test only if it has the same name plus _data.
class TestItems : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { registerModelClasses(); }

    void newItemDefaults_data();
    void newItemDefaults();
    void everyListedKeyIsReachable();
    void nameEditSequence();
    void settingNothingAlwaysPosts();
    void notesNeverNotifyAndBecomeRtfd();
    void creationDateEditSetsModifiedDateSilently();
    void setStringValueForKey_data();
    void setStringValueForKey();
    void tagListChangesAreAnnouncedOnlyThroughAccessors();
    void chapterNameValidation_data();
    void chapterNameValidation();
    void annotationsFromLinkRuns();
    void compareNames();
    void descriptionFormat();
    void dateSubmittedFillsOnce();
    void filteringTables_data();
    void filteringTables();
};

void TestItems::newItemDefaults_data()
{
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("listKey"); // a list that init makes empty, or ""
    for (const QString &c : allItemClasses) {
        QString list;
        if (c == QLatin1String("QLRYactor"))
            list = QStringLiteral("scenesForActor");
        else if (c == QLatin1String("QLRYchapter"))
            list = QStringLiteral("scenesInChapter");
        else if (c == QLatin1String("QLRYscene"))
            list = QStringLiteral("actorsInScene");
        else if (c == QLatin1String("QLRYlocation"))
            list = QStringLiteral("scenesForLocation");
        // The class name doubles as the row name, so a failure shows which class broke. Classes
        // without a branch above keep an empty listKey, and the test then skips the list check.
        QTest::newRow(qPrintable(c)) << c << list;
    }
}

void TestItems::newItemDefaults()
{
    QFETCH(QString, className);
    QFETCH(QString, listKey);
    // Taken before the items are made: the creation date must lie between this moment and the time
    // of the check, so a date from a fixed default would fail.
    const QDateTime before = QDateTime::currentDateTime();
    auto item = makeItem(className);
    // The second item is there only to show that two items of one class get different uids.
    auto other = makeItem(className);
    QVERIFY(item && other);
    QCOMPARE(item->className(), className);

    // Upper-case hexadecimal digits in groups of 8-4-4-4-12, with no braces. Both ends are
    // anchored, so extra characters around the uid fail as well.
    static const QRegularExpression uuid(
            QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
    QVERIFY(uuid.match(item->uid().toString()).hasMatch());
    QVERIFY(item->uid() != other->uid());
    const QDateTime created = item->creationDate().toDate();
    QVERIFY(created >= before && created <= QDateTime::currentDateTime());
    QVERIFY(item->name().isNothing());
    QVERIFY(item->notes().isNothing());
    QVERIFY(item->status().isNothing());
    QVERIFY(item->lastModifiedDate().isNothing());
    QCOMPARE(item->tags()->count(), 0);
    if (!listKey.isEmpty()) {
        // The null check comes before the count because the list has to exist from the start,
        // empty; a missing list is a failure here and not the same as an empty one.
        const qlry::ListRef list = item->valueForKey(listKey).toList();
        QVERIFY(list);
        QCOMPARE(list->count(), 0);
    }
}

// Reads each listed key and writes the value straight back. This needs no knowledge of the value's
// type, yet it fails for a key that is named in one of the four lists but has no working getter or
// setter.
void TestItems::everyListedKeyIsReachable()
{
    for (const QString &className : allItemClasses) {
        auto item = makeItem(className);
        // The lists may overlap; a key that occurs twice is simply tried twice.
        const QStringList keys = item->mutableKeysOfClass() + item->searchKeysOfClass() + item->filteringKeysOfClass()
                + item->noPropertyChangeNotificationKeysOfClass();
        for (const QString &key : keys) {
            try {
                item->valueForKey(key);
                item->setValueForKey(item->valueForKey(key), key);
            } catch (const qlry::ProgrammingError &e) {
                // Turning the exception into a test failure lets the message name the class and
                // the key. QFAIL also returns, so the first bad key ends the test.
                QFAIL(qPrintable(className + QLatin1Char('.') + key + QLatin1String(": ") + e.reason()));
            }
        }
    }
}

// Follows three edits of one name. Nothing to "Ben" by way of "Anna" gives two posts, but only the
// second edit replaces an existing value, so only that one sets the modified date. The third edit
// stores an equal value and must change neither the count nor the date.
void TestItems::nameEditSequence()
{
    auto item = std::make_shared<QLRYtask>();
    PropertyChangeCounter posts(item.get());

    item->setValueForKey(Value("Anna"), QStringLiteral("name"));
    QCOMPARE(posts.count(), 1);
    QVERIFY(item->lastModifiedDate().isNothing());

    const QDateTime beforeRename = QDateTime::currentDateTime();
    item->setValueForKey(Value("Ben"), QStringLiteral("name"));
    QCOMPARE(posts.count(), 2);
    const Value modified = item->lastModifiedDate();
    QVERIFY(modified.toDate() >= beforeRename);

    // Lets the clock move on, so that a modified date written again by the next edit would differ
    // from the saved one.
    QThread::msleep(2);
    item->setValueForKey(Value("Ben"), QStringLiteral("name"));
    QCOMPARE(posts.count(), 2);
    QCOMPARE(item->lastModifiedDate(), modified);
    QCOMPARE(item->name(), Value("Ben"));
}

// Nothing set over nothing still posts, unlike an equal name in nameEditSequence, where the repeat
// is silent. Two such edits therefore give two posts, and since no earlier value was replaced, the
// modified date stays empty.
void TestItems::settingNothingAlwaysPosts()
{
    auto item = std::make_shared<QLRYscene>();
    PropertyChangeCounter posts(item.get());
    item->setValueForKey(Value(), QStringLiteral("name"));
    item->setValueForKey(Value(), QStringLiteral("startDate"));
    QCOMPARE(posts.count(), 2);
    QVERIFY(item->lastModifiedDate().isNothing());
}

// Three edits of the notes with the counter at zero throughout. A plain string is converted to
// RTFD data on the way in, which is why the text is read back with plainTextOfRtfd.
void TestItems::notesNeverNotifyAndBecomeRtfd()
{
    auto item = std::make_shared<QLRYresearch>();
    PropertyChangeCounter posts(item.get());

    item->setValueForKey(Value("Remember the lighthouse"), QStringLiteral("notes"));
    QCOMPARE(item->notes().kind(), Value::Kind::Data);
    QVERIFY(item->lastModifiedDate().isNothing()); // there were no notes before
    QCOMPARE(qlry::plainTextOfRtfd(item->notes().toData()), QStringLiteral("Remember the lighthouse"));

    // These bytes are no RTFD, which shows that data passes through without conversion or
    // checking. Notes exist by now, so this edit does set the modified date.
    const QByteArray stored("stored as given");
    item->setValueForKey(Value(stored), QStringLiteral("notes"));
    QCOMPARE(item->notes().toData(), stored);
    QVERIFY(item->lastModifiedDate().toDate().isValid());

    // The null placeholder is stored as nothing, so the getter does not hand the placeholder back.
    item->setValueForKey(Value::null(), QStringLiteral("notes"));
    QVERIFY(item->notes().isNothing());
    QCOMPARE(posts.count(), 0);
}

// A new item already has a creation date, so this edit counts as a replacement and sets the
// modified date, but it posts nothing.
void TestItems::creationDateEditSetsModifiedDateSilently()
{
    auto item = std::make_shared<QLRYtask>();
    PropertyChangeCounter posts(item.get());
    const QDateTime lastYear = QDateTime::currentDateTime().addYears(-1);
    item->setValueForKey(Value(lastYear), QStringLiteral("creationDate"));
    QCOMPARE(item->creationDate().toDate(), lastYear);
    QVERIFY(item->lastModifiedDate().toDate() > lastYear);
    QCOMPARE(posts.count(), 0);

    // The null placeholder clears the date; the getter then fills it again.
    item->setCreationDate(Value::null());
    // The refilled date is the current time, so it must be later than the one set a year back.
    QVERIFY(item->creationDate().toDate() > lastYear);
}

void TestItems::setStringValueForKey_data()
{
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("key");
    QTest::addColumn<Value>("value");
    QTest::addColumn<int>("times");
    QTest::addColumn<Value>("expected");
    QTest::addColumn<int>("expectedPosts");

    // Typing a tag appends it, so the same word twice gives two entries. Tag edits are not counted
    // as posts, hence the 0; observers do hear them, as
    // tagListChangesAreAnnouncedOnlyThroughAccessors shows.
    QTest::newRow("tag red twice") << "QLRYtask"
                                   << "tags" << Value("red") << 2 << tagList({"red", "red"}) << 0;
    QTest::newRow("name") << "QLRYchapter"
                          << "name" << Value("One") << 1 << Value("One") << 1;
    QTest::newRow("status") << "QLRYscene"
                            << "status" << Value("Draft") << 1 << Value("Draft") << 1;
    // Only strings are taken. A number leaves the name at nothing and, in the next row, the tag
    // list empty, without a post in either case.
    QTest::newRow("number ignored") << "QLRYtask"
                                    << "name" << Value(42) << 1 << Value() << 0;
    QTest::newRow("number tag ignored") << "QLRYtask"
                                        << "tags" << Value(7) << 1 << tagList({}) << 0;
    // The class does have this key, as the filtering table below lists it, but a typed string does
    // not reach it: the value stays nothing and nothing is posted.
    QTest::newRow("unknown key ignored") << "QLRYsubmission"
                                         << "city" << Value("Paris") << 1 << Value() << 0;
}

void TestItems::setStringValueForKey()
{
    QFETCH(QString, className);
    QFETCH(QString, key);
    QFETCH(Value, value);
    QFETCH(int, times);
    QFETCH(Value, expected);
    QFETCH(int, expectedPosts);

    auto item = makeItem(className);
    PropertyChangeCounter posts(item.get());
    for (int i = 0; i < times; ++i)
        item->setStringValueForKey(value, key);
    const Value now = item->valueForKey(key);
    // The description is passed along so that a failing row prints the value that was found.
    QVERIFY2(now == expected, qPrintable(now.description()));
    QCOMPARE(posts.count(), expectedPosts);
}

// Three changes, two announcements. The list goes from zero tags to "red", then to "red" and
// "quiet", then back to one when the first is removed.
void TestItems::tagListChangesAreAnnouncedOnlyThroughAccessors()
{
    auto item = std::make_shared<QLRYtask>();
    QVector<qlry::ChangeKind> heard;
    qlry::FunctionObserver observer(
            [&](const QString &, qlry::Object *, const qlry::KeyValueChange &c) { heard.append(c.kind); });
    item->addObserver(&observer, QStringLiteral("tags"));

    item->setStringValueForKey(Value("red"), QStringLiteral("tags"));
    // Appending to the list itself bypasses the item, so the observer hears nothing. The next line
    // removes through the proxy, which does announce it.
    item->tags()->append(Value(qlry::Dictionary::make({{QStringLiteral("name"), Value("quiet")}})));
    item->mutableArrayValueForKey(QStringLiteral("tags")).removeAt(0);
    QCOMPARE(heard, (QVector<qlry::ChangeKind>{qlry::ChangeKind::Insertion, qlry::ChangeKind::Removal}));
    QCOMPARE(item->tags()->count(), 1);
    // Changes inside the tag list do not touch the modified date, even when they are announced.
    QVERIFY(item->lastModifiedDate().isNothing());
}

void TestItems::chapterNameValidation_data()
{
    QTest::addColumn<Value>("name");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("slash") << Value("Act/Two") << false;
    QTest::newRow("hyphen") << Value("Act-Two") << true;
    // A missing name passes validation: the rule is about slashes and does not require a name.
    QTest::newRow("nothing") << Value() << true;
}

void TestItems::chapterNameValidation()
{
    QFETCH(Value, name);
    QFETCH(bool, accepted);
    auto chapter = std::make_shared<QLRYchapter>();
    const qlry::Result<void> r = chapter->validateNameError(name);
    QCOMPARE(r.ok(), accepted);
    if (!accepted) {
        QCOMPARE(
                r.error(),
                (qlry::Error{QStringLiteral("Quillory"), 101, QStringLiteral("Chapter Names cannot contain slashes")}));
        // The generic validation hook answers the same.
        QCOMPARE(chapter->validateValueForKey(name, QStringLiteral("name")).error().code, 101);
        // A scene takes the very name that the chapter refused, so the rule must stay with
        // chapters and not move to a shared base.
        QVERIFY(std::make_shared<QLRYscene>()->validateValueForKey(name, QStringLiteral("name")).ok());
    }
}

// Annotations are listed in text order, one entry per passage linked to an annotation. The marks
// below cover "One", " two", "three" and "five six"; the URL on "three" is no annotation, which
// leaves first, second, first.
void TestItems::annotationsFromLinkRuns()
{
    auto first = std::make_shared<QLRYannotation>();
    auto second = std::make_shared<QLRYannotation>();
    //                         0         1         2         3
    //                         0123456789012345678901234567890123456
    qlry::AttributedString text(QStringLiteral("One two three four five six seven"));
    text.addAttribute(qlry::TextAttribute::Link, Value(first), {0, 3});
    // Starts at 3, exactly where the first mark ends, so neighbouring passages must be told apart
    // by their annotation and not by a gap between them.
    text.addAttribute(qlry::TextAttribute::Link, Value(second), {3, 4});                      // adjacent run
    text.addAttribute(qlry::TextAttribute::Link, Value(QUrl("https://example.org")), {8, 5}); // plain link
    // One passage of the first annotation again, across a change of another attribute.
    text.addAttribute(qlry::TextAttribute::Link, Value(first), {19, 8});
    // Underlining 23 to 26 splits the link at 19 to 26 into two attribute runs. Both carry the
    // same annotation and touch, so they still count as one passage and the total stays at 3.
    text.addAttribute(qlry::TextAttribute::Underline, Value(1), {23, 4});

    auto chapter = std::make_shared<QLRYchapter>();
    chapter->setText(ZWWordCountingTextStorage::make(text));
    const qlry::ListRef list = chapter->annotations();
    QCOMPARE(list->count(), 3);
    QVERIFY(list->at(0).as<QLRYannotation>() == first);
    QVERIFY(list->at(1).as<QLRYannotation>() == second);
    QVERIFY(list->at(2).as<QLRYannotation>() == first);

    // Rebuilding after the text lost its marks replaces the list, announced as a setting.
    int settings = 0;
    qlry::FunctionObserver observer([&](const QString &, qlry::Object *, const qlry::KeyValueChange &c) {
        settings += c.kind == qlry::ChangeKind::Setting;
    });
    chapter->addObserver(&observer, QStringLiteral("annotations"));
    // The count of settings is compared only after the marks are removed, the list is rebuilt and
    // the getter has been read, so all three together may announce just one setting.
    chapter->text()->removeAttribute(qlry::TextAttribute::Link, {0, chapter->text()->length()});
    chapter->buildAnnotations();
    QCOMPARE(chapter->annotations()->count(), 0);
    QCOMPARE(settings, 1);
}

// The order ignores case. By character code "Ben" would come before "anna", because capitals sort
// before small letters, so this pair would expose a plain comparison; "anna" and "ANNA" have to
// count as equal.
void TestItems::compareNames()
{
    auto anna = std::make_shared<QLRYactor>();
    auto ben = std::make_shared<QLRYactor>();
    auto annaAgain = std::make_shared<QLRYactor>();
    anna->setName(Value("anna"));
    ben->setName(Value("Ben"));
    annaAgain->setName(Value("ANNA"));
    QVERIFY(anna->compareNames(*ben) < 0);
    QVERIFY(ben->compareNames(*anna) > 0);
    QCOMPARE(anna->compareNames(*annaAgain), 0);
}

void TestItems::descriptionFormat()
{
    auto item = std::make_shared<QLRYtask>();
    item->setName(Value("Call the agent"));
    // Notes that were never set print as (null) instead of being left out, and the text ends with
    // a line break.
    QCOMPARE(item->description(), QStringLiteral("name: Call the agent\n\tnotes: (null)\n"));
}

// The date is filled by the first read, not when the submission is made, and later reads through
// the key or the getter return that same value.
void TestItems::dateSubmittedFillsOnce()
{
    auto submission = std::make_shared<QLRYsubmission>();
    // Separates construction from beforeRead, so a date stamped in the constructor would be too
    // early to pass.
    QThread::msleep(5);
    const QDateTime beforeRead = QDateTime::currentDateTime();
    const Value first = submission->valueForKey(QStringLiteral("dateSubmitted"));
    QVERIFY(first.toDate() >= beforeRead);
    // Without this pause a date filled anew at each read could happen to equal the first one.
    QThread::msleep(5);
    QCOMPARE(submission->dateSubmitted(), first);
}

void TestItems::filteringTables_data()
{
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("operators");
    QTest::addColumn<QString>("defaultOperator");

    // The order counts, since the test compares whole lists. The scene chapter row has four of
    // these operators with "is" first, so it cannot reuse this list.
    const QStringList all = {QLRYcontainsOperator, QLRYdoesNotContainOperator, QLRYisOperator,
                             QLRYisNotOperator,    QLRYstartsWithOperator,     QLRYendsWithOperator};
    const QStringList contains = {QLRYcontainsOperator, QLRYdoesNotContainOperator};
    QTest::newRow("scene chapter") << "QLRYscene"
                                   << "chapterForScene"
                                   << QStringList{QLRYisOperator, QLRYisNotOperator, QLRYcontainsOperator,
                                                  QLRYdoesNotContainOperator}
                                   << QLRYisOperator;
    QTest::newRow("scene actors") << "QLRYscene"
                                  << "actorsInScene" << contains << QLRYcontainsOperator;
    QTest::newRow("scene start date") << "QLRYscene"
                                      << "startDate" << all << QLRYisOperator;
    // No operators means the key cannot be filtered, but a default operator is still returned.
    // Compare startDate, which takes all six.
    QTest::newRow("scene end date") << "QLRYscene"
                                    << "endDate" << QStringList() << QLRYisOperator;
    QTest::newRow("scene name") << "QLRYscene"
                                << "name" << all << QLRYisOperator;
    QTest::newRow("actor scenes") << "QLRYactor"
                                  << "scenesForActor" << contains << QLRYcontainsOperator;
    QTest::newRow("task tags") << "QLRYtask"
                               << "tags" << contains << QLRYcontainsOperator;
    QTest::newRow("chapter notes") << "QLRYchapter"
                                   << "notes" << all << QLRYcontainsOperator;
    QTest::newRow("chapter scenes") << "QLRYchapter"
                                    << "scenesInChapter" << QStringList() << QLRYisOperator;
    QTest::newRow("submission city") << "QLRYsubmission"
                                     << "city" << all << QLRYisOperator;
    QTest::newRow("submission homepage") << "QLRYsubmission"
                                         << "homepage" << QStringList() << QLRYisOperator;
}

void TestItems::filteringTables()
{
    QFETCH(QString, className);
    QFETCH(QString, key);
    QFETCH(QStringList, operators);
    QFETCH(QString, defaultOperator);
    const QLRYmodelClassOperations *ops = QLRYmodelClassOperations::forClassName(className);
    QVERIFY(ops);
    QCOMPARE(ops->filteringOperatorsForKey(key), operators);
    QCOMPARE(ops->defaultOperatorForKey(key), defaultOperator);
    // Ties two tables together: a key is listed as a filtering key exactly when it has operators.
    // Adding a key to one table alone fails here.
    QCOMPARE(ops->filteringKeys().contains(key), !operators.isEmpty());
}

QTEST_MAIN(TestItems)
#include "tst_items.moc"
