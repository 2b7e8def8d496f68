/*
 * Checks the two-way conversion between filtering keys and the names shown for them. Most tests
 * pass in small dictionaries, or null ones, so that a lookup and its fallback can be told apart.
 * The last one builds the transformer without arguments and holds it against the strings resource.
 * Single strings go through the direct lookups and through the Value-based calls, which must
 * agree.
 */
#include "model/filtering/qlrydisplaynameforfilteringkeyvaluetransformer.h"
#include "model/filtering/qlrysmartviewoperatorsplist.h"
#include "platform/list.h"

#include <QTest>

using qlry::Dictionary;
using qlry::List;
using qlry::Value;

class TestDisplayNameTransformer : public QObject
{
    Q_OBJECT
private slots:
    void fallbacks_data();
    void fallbacks();
    void entriesWin();
    void stringsListsAndOthers();
    void resourceCoversEveryFilteringKey();
};

// The keyBack column is the lower-cased display name, not the original key, because the fallback
// loses inner capitals: "dateSubmitted" becomes "Datesubmitted", and that becomes "datesubmitted".
void TestDisplayNameTransformer::fallbacks_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("displayName");
    QTest::addColumn<QString>("keyBack");
    QTest::newRow("name") << "name"
                          << "Name"
                          << "name";
    QTest::newRow("camel case") << "dateSubmitted"
                                << "Datesubmitted"
                                << "datesubmitted";
    QTest::newRow("words") << "the city"
                           << "The City"
                           << "the city";
    QTest::newRow("upper case") << "ZIP"
                                << "Zip"
                                << "zip";
    QTest::newRow("empty") << ""
                           << ""
                           << "";
}

void TestDisplayNameTransformer::fallbacks()
{
    QFETCH(QString, key);
    QFETCH(QString, displayName);
    QFETCH(QString, keyBack);
    // Null dictionaries are accepted and leave the fallbacks alone at work: capitalising towards
    // the display name, lower-casing towards the key.
    const QLRYdisplayNameForFilteringKeyValueTransformer t(nullptr, nullptr);
    QCOMPARE(t.friendlyNameFromKey(key), displayName);
    QCOMPARE(t.keyFromFriendlyName(displayName), keyBack);
    QCOMPARE(t.transformedValue(key), Value(displayName));
    QCOMPARE(t.reverseTransformedValue(displayName), Value(keyBack));
}

void TestDisplayNameTransformer::entriesWin()
{
    // The first dictionary maps display names to keys, the second maps keys to display names.
    // Swapping them would make both lookups miss.
    const QLRYdisplayNameForFilteringKeyValueTransformer t(
            Dictionary::make({{"Characters", Value("actorsInScene")}, {"Broken", Value(3)}}),
            Dictionary::make({{"actorsInScene", Value("Characters")}}));
    QCOMPARE(t.friendlyNameFromKey("actorsInScene"), QString("Characters"));
    QCOMPARE(t.keyFromFriendlyName("Characters"), QString("actorsInScene"));
    // The lookup is exact; other spellings fall back.
    QCOMPARE(t.keyFromFriendlyName("CHARACTERS"), QString("characters"));
    // The entry for "Broken" holds the number 3, and an entry that is not a string counts as
    // missing, so the lower-case fallback answers.
    QCOMPARE(t.keyFromFriendlyName("Broken"), QString("broken"));
}

void TestDisplayNameTransformer::stringsListsAndOthers()
{
    const QLRYdisplayNameForFilteringKeyValueTransformer t(nullptr, Dictionary::make({{"zip", Value("Postcode")}}));
    QCOMPARE(t.transformedValueClass(), Value::Kind::String);
    QVERIFY(t.allowsReverseTransformation());
    // The number is dropped rather than kept or replaced, so three elements become two. "zip" is
    // found in the dictionary and "city" takes the fallback.
    QCOMPARE(t.transformedValue(Value(List::make({Value("zip"), Value(5), Value("city")}))),
             Value(List::make({Value("Postcode"), Value("City")})));
    // The directions are independent: the reverse dictionary is null here, so "Postcode" falls
    // back to "postcode" and does not return to "zip".
    QCOMPARE(t.reverseTransformedValue(Value(List::make({Value("Postcode"), Value("City")}))),
             Value(List::make({Value("postcode"), Value("city")})));
    QVERIFY(t.transformedValue(Value()).isNothing());
    QVERIFY(t.transformedValue(Value(12)).isNothing());
    QVERIFY(t.reverseTransformedValue(Value::null()).isNothing());
}

void TestDisplayNameTransformer::resourceCoversEveryFilteringKey()
{
    const QStringList keys = {"name",
                              "notes",
                              "status",
                              "tags",
                              "scenesForActor",
                              "actorsInScene",
                              "startDate",
                              "locationForScene",
                              "chapterForScene",
                              "address",
                              "address2",
                              "city",
                              "state",
                              "zip",
                              "email",
                              "dateSubmitted",
                              "response",
                              "agency"};
    const QLRYsmartViewOperatorsPlist strings;
    const qlry::DictionaryRef fromKey = strings.valueForKey("friendlyNameFromKey").toDictionary();
    const qlry::DictionaryRef toKey = strings.valueForKey("keyFromFriendlyName").toDictionary();
    QVERIFY(fromKey && toKey);
    // Equal counts plus the loop below make the two dictionaries exact inverses. If two keys
    // shared a display name, that name could lead back to just one of them and the other would
    // fail.
    QCOMPARE(fromKey->count(), toKey->count());
    for (const QString &key : fromKey->keys())
        QCOMPARE(toKey->objectForKey(fromKey->objectForKey(key).toString()), Value(key));

    const QLRYdisplayNameForFilteringKeyValueTransformer t;
    for (const QString &key : keys) {
        // The round trip alone would not notice a missing entry, since "city" gives "City" and
        // then "city" through the fallbacks too.
        QVERIFY2(fromKey->contains(key), qPrintable(key));
        QCOMPARE(t.reverseTransformedValue(t.transformedValue(key)), Value(key));
    }
    QCOMPARE(t.friendlyNameFromKey("scenesForActor"), QString("Scenes"));
    QCOMPARE(t.friendlyNameFromKey("actorsInScene"), QString("Characters"));
    QCOMPARE(t.friendlyNameFromKey("dateSubmitted"), QString("Date Submitted"));
}

QTEST_GUILESS_MAIN(TestDisplayNameTransformer)
#include "tst_displaynametransformer.moc"
