/*
 * Checks the value type that the keyed access is built on: equality, identity, conversion to
 * numbers and booleans, hashing and text description. Lists and dictionaries are held by
 * reference, so values can share parts or contain themselves, and walks over them must still come
 * to an end. Equality and hash have to agree, because values are used as entries of a QSet.
 */
#include "platform/object.h"

#include <QSet>
#include <QTest>

using namespace qlry;

class TestValue : public QObject
{
    Q_OBJECT
private slots:
    void equality_data();
    void equality();
    void receiverEquality();
    void listsShareIdentity();
    void tagsCompareByName();
    void conversions_data();
    void conversions();
    void hashAgreesWithEquality();
    void walksEndOnCyclesAndSharedParts_data();
    void walksEndOnCyclesAndSharedParts();
};

void TestValue::equality_data()
{
    QTest::addColumn<Value>("a");
    QTest::addColumn<Value>("b");
    QTest::addColumn<bool>("equal");

    QTest::newRow("nothing/nothing") << Value() << Value() << true;
    QTest::newRow("nothing/null") << Value() << Value::null() << false;
    QTest::newRow("null/null") << Value::null() << Value::null() << true;
    // Booleans and numbers compare by numeric value across kinds, but text is not converted: "1"
    // and 1 differ.
    QTest::newRow("true/1") << Value(true) << Value(1) << true;
    QTest::newRow("2/2.0") << Value(2) << Value(2.0) << true;
    QTest::newRow("2/2.5") << Value(2) << Value(2.5) << false;
    QTest::newRow("string case") << Value("Red") << Value("red") << false;
    QTest::newRow("string/number") << Value("1") << Value(1) << false;
    QTest::newRow("lists by content") << Value(List::make({1, "a"})) << Value(List::make({1, "a"})) << true;
    QTest::newRow("lists by order") << Value(List::make({1, "a"})) << Value(List::make({"a", 1})) << false;
    QTest::newRow("data") << Value(QByteArray("ab")) << Value(QByteArray("ab")) << true;
}

void TestValue::equality()
{
    QFETCH(Value, a);
    QFETCH(Value, b);
    QFETCH(bool, equal);
    QCOMPARE(a == b, equal);
    // Asked both ways round, since the operands can be of different kinds and the answer must not
    // depend on which comes first.
    QCOMPARE(b == a, equal);
}

void TestValue::receiverEquality()
{
    // A receiver that is nothing never equals anything: setting nothing always counts as a change.
    QVERIFY(!Value().isEqualTo(Value()));
    QVERIFY(Value("x").isEqualTo(Value("x")));
    QVERIFY(!Value("x").isEqualTo(Value()));
}

void TestValue::listsShareIdentity()
{
    ListRef list = List::make({1});
    Value a(list);
    // Copying a value copies the reference. The append made through the original list is therefore
    // visible through b, whereas list->copy() gives an equal list with an identity of its own.
    Value b = a;
    list->append(2);
    QCOMPARE(b.toList()->count(), 2);
    QVERIFY(a.isIdenticalTo(b));
    QVERIFY(!a.isIdenticalTo(Value(list->copy())));
    QVERIFY(a == Value(list->copy()));
}

void TestValue::tagsCompareByName()
{
    auto red1 = Dictionary::make({{QStringLiteral("name"), Value("red")}});
    auto red2 = Dictionary::make({{QStringLiteral("name"), Value("red")}});
    auto blue = Dictionary::make({{QStringLiteral("name"), Value("blue")}});
    QVERIFY(Value(red1) == Value(red2));
    QVERIFY(!(Value(red1) == Value(blue)));
    ListRef tags = List::make({red1, blue});
    // red2 is not in the list, but red1 equals it, so the search by equality finds index 0 while
    // the search by identity finds nothing and returns -1.
    QCOMPARE(tags->indexOf(Value(red2)), 0);
    QCOMPARE(tags->indexOfIdentical(Value(red2)), -1);
    QCOMPARE(Value(red1).kind(), Value::Kind::Dictionary);
    QVERIFY(Value(red1).isObject());
}

void TestValue::conversions_data()
{
    QTest::addColumn<Value>("value");
    QTest::addColumn<qint64>("integer");
    QTest::addColumn<double>("real");
    QTest::addColumn<bool>("boolean");

    QTest::newRow("nothing") << Value() << qint64(0) << 0.0 << false;
    QTest::newRow("percent text") << Value("25%") << qint64(25) << 25.0 << true;
    // The leading blank is skipped and reading stops at the first character that does not fit. The
    // integer reading stops at the point and gives 1; the real one takes in the exponent and gives
    // 150.
    QTest::newRow("decimal text") << Value(" 1.5e2x") << qint64(1) << 150.0 << true;
    // A word without digits is 0 as a number but still true as a boolean.
    QTest::newRow("yes") << Value("YES") << qint64(0) << 0.0 << true;
    // Conversion to an integer cuts towards zero, giving -2 and not -3.
    QTest::newRow("negative real") << Value(-2.75) << qint64(-2) << -2.75 << true;
    QTest::newRow("bool") << Value(true) << qint64(1) << 1.0 << true;
}

void TestValue::conversions()
{
    QFETCH(Value, value);
    QFETCH(qint64, integer);
    QFETCH(double, real);
    QFETCH(bool, boolean);
    QCOMPARE(value.toInteger(), integer);
    QCOMPARE(value.toDouble(), real);
    QCOMPARE(value.toBool(), boolean);
}

void TestValue::hashAgreesWithEquality()
{
    QSet<Value> set;
    set.insert(Value(1));
    set.insert(Value(1.0));
    set.insert(Value(true));
    set.insert(Value(Dictionary::make({{QStringLiteral("name"), Value("red")}})));
    set.insert(Value(Dictionary::make({{QStringLiteral("name"), Value("red")}})));
    // Five inserts leave two entries: 1, 1.0 and true fall together, and so do the two
    // dictionaries. This works just if equal values also have equal hashes.
    QCOMPARE(set.size(), 2);
}

namespace {
// Lists of lists that share their halves: 2^depth paths to the one leaf.
Value sharedHalves(int depth, const QString &leaf)
{
    // Each round puts the same value into a new list twice, so depth 40 creates 41 lists but 2^40
    // paths, about a trillion. A walk that followed each path separately would not finish in
    // useful time.
    Value v(List::make({Value(leaf)}));
    for (int i = 0; i < depth; ++i)
        v = Value(List::make({v, v}));
    return v;
}

// A dictionary whose entry holds a list that holds the dictionary.
Value selfContaining(const QString &name)
{
    auto dictionary = Dictionary::make({{QStringLiteral("name"), Value(name)}});
    // Closes the circle from dictionary to list and back. The dictionary thereby keeps itself
    // alive until the entry "again" is removed, which the test does at its end.
    dictionary->setObjectForKey(Value(List::make({Value(dictionary)})), QStringLiteral("again"));
    return Value(dictionary);
}
} // namespace

void TestValue::walksEndOnCyclesAndSharedParts_data()
{
    QTest::addColumn<Value>("a");
    QTest::addColumn<Value>("b"); // built apart, equal to a
    QTest::addColumn<Value>("other");
    QTest::newRow("shared halves, 40 deep") << sharedHalves(40, "x") << sharedHalves(40, "x") << sharedHalves(40, "y");
    QTest::newRow("dictionary containing itself") << selfContaining("red") << selfContaining("red")
                                                  << selfContaining("blue");
}

void TestValue::walksEndOnCyclesAndSharedParts()
{
    QFETCH(Value, a);
    QFETCH(Value, b);
    QFETCH(Value, other);
    QVERIFY(a == b);
    QVERIFY(!(a == other));
    QCOMPARE(qHash(a), qHash(b));
    // The first two are equal though built apart, so they merge and two entries remain. Inserting
    // them runs the hash and the comparison over the cyclic or shared structure.
    QSet<Value> set{a, b, other};
    QCOMPARE(set.size(), 2);
    const QString text = a.description();
    // The limit is a bound on the walk and not an exact length, so the checks leave room above it:
    // twice the default limit here, and 300 characters for a limit of 100 below.
    QVERIFY(text.size() < 2 * Value::DescriptionLimit);
    QVERIFY(text.endsWith(QStringLiteral("…)")) || text.contains(QStringLiteral("…")));
    QVERIFY(a.description(100).size() < 300);
    // The cycles built here are broken by hand.
    for (const Value &v : {a, b, other})
        if (DictionaryRef d = v.toDictionary())
            d->removeObjectForKey(QStringLiteral("again"));
}

QTEST_GUILESS_MAIN(TestValue)
#include "tst_value.moc"
