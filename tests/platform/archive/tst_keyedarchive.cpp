/*
 * Tests keyed archiving in both directions: stored sample files and hand-built archives go to the
 * reader, object graphs are written and read back, and the object table of written archives is
 * checked entry by entry. decodeRoot turns a failed decode into an empty Value plus its error
 * text, so accepted and refused input can be tested in the same shape. Malformed archives are put
 * together with ArchiveBuilder, whose add and reserve hand back the number by which other entries
 * refer to the new one. The bag class names have to be registered in initTestCase before a test
 * decodes them.
 */
#include "archivetesthelpers.h"

#include "platform/dictionary.h"
#include "platform/list.h"
#include "platform/programmingerror.h"

#include <QTest>

using namespace qlry;
using namespace archivetest;

namespace {

// Failure comes back as a default Value, which the tests recognise with isNothing(), and its
// reason goes to error if the caller passed one. On success error is left untouched, so it can be
// handed to QVERIFY2 either way.
Value decodeRoot(const QByteArray &archive, QString *error = nullptr)
{
    Result<Value> r = KeyedUnarchiver::unarchiveObjectWithData(archive);
    if (!r) {
        if (error)
            *error = r.errorString();
        return {};
    }
    return *r;
}

QDateTime utc(qint64 msecs)
{
    return QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC);
}

// Nested NSArrays, `depth` of them, the innermost holding a string.
QByteArray nestedArrays(int depth)
{
    ArchiveBuilder b;
    // One class record serves all levels, so a deeper nesting adds just the arrays themselves.
    const quint64 cls = b.classRecord(QStringLiteral("NSArray"));
    const quint64 leaf = b.add(PlistValue(QStringLiteral("leaf")));
    // Works from the inside out: each new array holds the uid of the one made before it, and after
    // the loop inner names the outermost array. With depth 2 that gives array → array → "leaf";
    // with depth 0 the root would be the string itself.
    quint64 inner = leaf;
    for (int i = 0; i < depth; ++i)
        inner = b.add(ArchiveBuilder::object(cls, {{QStringLiteral("NS.objects"), ArchiveBuilder::uids({inner})}}));
    b.setTop(QStringLiteral("root"), PlistValue::uid(inner));
    return b.bytes();
}

} // namespace

class TestKeyedArchive : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Qt Test runs this slot before the test functions, which matters because decoding looks
        // classes up by name. QLRYgadget is left unregistered on purpose of
        // failingKeyIsSkippedAndFailsAgain, which needs a class the reader does not know.
        registerBag(QStringLiteral("QLRYtestItem"), {QStringLiteral("QLRYtestItem"), QStringLiteral("QLRYbaseModel"),
                                                     QStringLiteral("NSObject")});
        registerBag(QStringLiteral("Note"), {QStringLiteral("Note"), QStringLiteral("NSObject")});
    }

    // These archives come from sample files and not from KeyedArchiver, so a mistake made alike in
    // the writer and the reader would still show up here.
    void samplesDecode()
    {
        // Containers, null, URL relative to a URL, UUID.
        QString error;
        const Value complex = decodeRoot(sampleBytes(QStringLiteral("scf_NSKeyedUnarchiver-ComplexTest.plist")), &error);
        QVERIFY2(complex.isDictionary(), qPrintable(error));
        const DictionaryRef d = complex.toDictionary();
        QVERIFY(!d->isMutable());
        QCOMPARE(d->objectForKey(QStringLiteral("string")), Value("hello"));
        // The archive keeps the URL as a base and a relative part; the reader has to hand back the
        // resolved, absolute one.
        QCOMPARE(d->objectForKey(QStringLiteral("url")).toUrl(), QUrl(QStringLiteral("https://www.swift.org/index.xml")));
        QCOMPARE(d->objectForKey(QStringLiteral("uuid")), Value("71DC068E-3420-45FF-919E-3A267D55EC22"));
        const ListRef array = d->objectForKey(QStringLiteral("array")).toList();
        // The pointer is tested first because the flags and elements below are read through it. An
        // ordinary array must come back with neither the mutable nor the set flag.
        QVERIFY(array && !array->isMutable() && !array->isSet());
        QCOMPARE(array->count(), 4);
        QVERIFY(array->at(0).isNull());
        QCOMPARE(array->at(1), Value("hello"));
        QCOMPARE(array->at(2), Value(34545));
        QCOMPARE(array->at(3).toDictionary()->objectForKey(QStringLiteral("key")), Value("val"));

        // Counted set: each number as often as its count.
        const Value counted = decodeRoot(sampleBytes(QStringLiteral("scf_macOS-10.14_NSCountedSet-NumbersAppearingSeveralTimes.archive")));
        QVERIFY(counted.isList());
        QVERIFY(counted.toList()->isSet());
        // The numbers 1 to 5, five times each, make 25 elements. The list carries the set flag and
        // yet keeps its duplicates, since the repeats are how the counts survive.
        QCOMPARE(counted.toList()->count(), 25);
        for (int n = 1; n <= 5; ++n)
            QCOMPARE(std::count(counted.toList()->begin(), counted.toList()->end(), Value(n)), 5);

        // A custom class with inline integer and boolean keys.
        const auto note = decodeRoot(sampleBytes(QStringLiteral("nska-rust_note.plist"))).as<Bag>();
        QVERIFY(note);
        QCOMPARE(note->get(QStringLiteral("title")), Value("Some cool title"));
        QCOMPARE(note->get(QStringLiteral("author")), Value("Michael Wright"));
        QCOMPARE(note->get(QStringLiteral("date")), Value(2025));
        // The kind is checked apart from the value: an integer 1 read in place of the boolean
        // could pass a mere truth test.
        QCOMPARE(note->get(QStringLiteral("published")).kind(), Value::Kind::Bool);
        QVERIFY(note->get(QStringLiteral("published")).toBool());
        const ListRef items = note->get(QStringLiteral("array")).toList();
        QCOMPARE(items->items(), (ValueList{Value("Hello, World!"), Value(42), Value(true)}));
    }

    void arrayContainingItselfIsRefused()
    {
        QString error;
        // A list that reaches itself is an error, whereas a cycle that passes through bags is
        // expected to decode, as sharedGraphRoundTrip shows.
        QVERIFY(decodeRoot(sampleBytes(QStringLiteral("nska-rust_circularReference.plist")), &error).isNothing());
        QVERIFY2(error.contains(QLatin1String("cycle")), qPrintable(error));
    }

    void sharedGraphRoundTrip()
    {
        // Two items sharing a third; the shared one points back at the first (a cycle through
        // objects, as scenes and chapters do); tags, dates, data, null, numbers, URL.
        auto a = Bag::make(), b = Bag::make(), shared = Bag::make();
        auto tag = Dictionary::make({{QStringLiteral("name"), Value("draft")}});
        a->set(QStringLiteral("name"), Value("A"));
        a->set(QStringLiteral("tags"), Value(List::make({Value(tag)})));
        a->set(QStringLiteral("related"), Value(List::make({Value(shared)})));
        a->set(QStringLiteral("creationDate"), Value(utc(1700000000123)));
        // The explicit length of 8 keeps the four zero bytes after "rtfd"; without it QByteArray
        // would stop at the first zero.
        a->set(QStringLiteral("notes"), Value(QByteArray("rtfd\0\0\0\0", 8)));
        b->set(QStringLiteral("name"), Value("B"));
        b->set(QStringLiteral("related"), Value(List::make({Value(shared), Value(a)})));
        b->set(QStringLiteral("tags"), Value(List::make({Value(tag)})));
        b->set(QStringLiteral("status"), Value());
        shared->set(QStringLiteral("owner"), Value(a));
        // The last string holds a NUL and a character that takes two UTF-16 units, so it survives
        // neither as a C string nor where one unit is taken for one character. The URL has an
        // encoded space, which must not be decoded or encoded a second time.
        shared->set(QStringLiteral("misc"), Value(List::make({Value::null(), Value(-5), Value(2.5), Value(true),
                                                               Value(QUrl(QStringLiteral("file:///tmp/a%20b.txt"))),
                                                               Value(QString(QStringLiteral("nul:")) + QChar(0) + QStringLiteral("\U0001F600"))})));
        const ListRef view = List::make({Value(a), Value(b), Value(shared)});

        KeyedArchiver archiver;
        archiver.encodeInt32ForKey(6, QStringLiteral("docVersion"));
        archiver.encodeObjectForKey(Value(view), QStringLiteral("customObjects"));
        archiver.encodeObjectForKey(Value(), QStringLiteral("templateImage"));
        archiver.encodeBoolForKey(true, QStringLiteral("printTitlePage"));
        const QByteArray first = archiver.finishEncoding();
        QVERIFY(!first.isEmpty());
        // The cycle is ours to break; leave nothing behind for the leak checker.
        shared->set(QStringLiteral("owner"), Value());

        auto opened = KeyedUnarchiver::open(first);
        QVERIFY(opened);
        // The first star opens the Result and the second follows the pointer inside it; u is a
        // plain reference and is valid only while opened lives.
        KeyedUnarchiver &u = **opened;
        QCOMPARE(u.decodeIntForKey(QStringLiteral("docVersion")), 6);
        QVERIFY(u.decodeBoolForKey(QStringLiteral("printTitlePage")));
        QVERIFY(u.decodeObjectForKey(QStringLiteral("templateImage")).isNothing());
        // A key written with nothing is present and one never written is absent. Decoding
        // templateImage gives nothing, so containsValueForKey is the call that reveals the key was
        // there.
        QVERIFY(u.containsValueForKey(QStringLiteral("templateImage")));
        QVERIFY(!u.containsValueForKey(QStringLiteral("headerString")));
        const ListRef views = u.decodeObjectForKey(QStringLiteral("customObjects")).toList();
        QVERIFY(views && views->isMutable());
        QCOMPARE(views->count(), 3);
        auto ra = views->at(0).as<Bag>(), rb = views->at(1).as<Bag>(), rs = views->at(2).as<Bag>();
        QVERIFY(ra && rb && rs);
        // One object reached from several places comes back as one object, decoded once.
        QCOMPARE(ra->get(QStringLiteral("related")).toList()->at(0).as<Bag>(), rs);
        // These compare shared pointers and therefore identity: a second bag with the same
        // contents would fail.
        QCOMPARE(rb->get(QStringLiteral("related")).toList()->at(0).as<Bag>(), rs);
        QCOMPARE(rb->get(QStringLiteral("related")).toList()->at(1).as<Bag>(), ra);
        QCOMPARE(rs->get(QStringLiteral("owner")).as<Bag>(), ra);
        // rs is reached from the top list, from ra and from rb, yet its initialiser may run just
        // once; later references have to find the finished or half-built object.
        QCOMPARE(rs->initCount(), 1);
        QCOMPARE(ra->get(QStringLiteral("tags")).toList()->at(0).toDictionary(),
                 rb->get(QStringLiteral("tags")).toList()->at(0).toDictionary());
        QCOMPARE(ra->get(QStringLiteral("creationDate")).toDate(), utc(1700000000123));
        QCOMPARE(ra->get(QStringLiteral("notes")).toData(), QByteArray("rtfd\0\0\0\0", 8));
        QVERIFY(rb->get(QStringLiteral("status")).isNothing());
        // shared still has its "misc" list, as only its owner was cleared above, so the original
        // can serve as the expected value.
        QCOMPARE(rs->get(QStringLiteral("misc")).toList()->items(), shared->get(QStringLiteral("misc")).toList()->items());

        // Writing what was read gives the same bytes.
        KeyedArchiver again;
        // The calls repeat the keys and the order used for the first archive. Entries are numbered
        // as they are met, so another order would give different bytes even for equal content.
        again.encodeInt32ForKey(u.decodeInt32ForKey(QStringLiteral("docVersion")), QStringLiteral("docVersion"));
        again.encodeObjectForKey(Value(views), QStringLiteral("customObjects"));
        again.encodeObjectForKey(Value(), QStringLiteral("templateImage"));
        again.encodeBoolForKey(true, QStringLiteral("printTitlePage"));
        QCOMPARE(again.finishEncoding(), first);
        // The decoded graph has the same owner cycle as the original one. Clearing it before
        // finishEncoding would change the bytes just compared.
        rs->set(QStringLiteral("owner"), Value());
    }

    void longChainsOfObjects()
    {
        // Items that lead to one another, as scenes, chapters and characters do: far deeper than
        // the nesting limit, and too deep to recurse once per item.
        const int n = 20000;
        QVector<std::shared_ptr<Bag>> chain;
        for (int i = 0; i < n; ++i) {
            chain.append(Bag::make());
            chain.last()->set(QStringLiteral("name"), Value(QString::number(i)));
        }
        // Stops one short of the end, so the last bag has no "next" key; that is what ends the
        // walk below.
        for (int i = 0; i + 1 < n; ++i)
            chain[i]->set(QStringLiteral("next"), Value(List::make({Value(chain[i + 1])})));
        const QByteArray archive = KeyedArchiver::archivedDataWithRootObject(Value(chain.first()));
        chain.clear();

        // A key that fails to decode is logged and skipped instead of failing the whole archive,
        // so a chain broken halfway would leave a line here as well as a short count.
        LogCapture log;
        auto item = decodeRoot(archive).as<Bag>();
        int count = 0;
        while (item) {
            QCOMPARE(item->get(QStringLiteral("name")), Value(QString::number(count)));
            ++count;
            const ListRef next = item->get(QStringLiteral("next")).toList();
            // item takes hold of the next bag before the previous one is released, so the chain is
            // let go link by link as it is walked. The last bag yields a null list, which ends the
            // loop.
            item = next ? next->at(0).as<Bag>() : nullptr;
        }
        QCOMPARE(count, n);
        QVERIFY(log.lines().isEmpty());
    }

    void writerLayout()
    {
        // Root at 1, children appended while it encodes, class records after the children.
        const ListRef list = List::make({Value("a"), Value(7), Value(utc(978307200000 + 1500)), Value("a")});
        const QByteArray archive = KeyedArchiver::archivedDataWithRootObject(Value(list));
        const Result<PlistValue> root = BinaryPlist::parse(archive);
        QVERIFY(root);
        QCOMPARE(root->find(QStringLiteral("$archiver"))->toString(), QStringLiteral("NSKeyedArchiver"));
        QCOMPARE(root->find(QStringLiteral("$version"))->toInteger(), qint64(100000));
        QCOMPARE(root->find(QStringLiteral("$top"))->find(QStringLiteral("root"))->toUid(), quint64(1));
        const PlistValue::Array objects = objectTable(archive);
        // The seven entries are $null, the array, "a", 7, the date and two class records. The
        // second "a" adds none.
        QCOMPARE(objects.size(), size_t(7));
        QCOMPARE(objects[0].toString(), QStringLiteral("$null"));
        QCOMPARE(classNameOfEntry(objects, 1), QStringLiteral("NSMutableArray"));
        // Both ends of the list point to entry 2: equal strings are stored once and referred to
        // twice.
        QCOMPARE(*objects[1].find(QStringLiteral("NS.objects")), ArchiveBuilder::uids({2, 3, 4, 2}));
        QCOMPARE(objects[2].toString(), QStringLiteral("a"));
        QCOMPARE(objects[3].toInteger(), qint64(7));
        QCOMPARE(classNameOfEntry(objects, 4), QStringLiteral("NSDate"));
        // NSDate counts seconds from the start of 2001 in UTC, which is 978307200000 ms after the
        // Unix epoch. The 1500 ms added to that in the list therefore become 1.5.
        QCOMPARE(objects[4].find(QStringLiteral("NS.time"))->toReal(), 1.5);
        // The date is finished before the array around it, so its class record lands first, at 5,
        // and the array's own record comes last, at 6.
        QCOMPARE(objects[5].find(QStringLiteral("$classname"))->toString(), QStringLiteral("NSDate"));
        QCOMPARE(objects[6].find(QStringLiteral("$classname"))->toString(), QStringLiteral("NSMutableArray"));
        // The chain runs from the class itself up to NSObject, nearest ancestor first.
        QCOMPARE(*objects[6].find(QStringLiteral("$classes")),
                 PlistValue(PlistValue::Array{PlistValue(QStringLiteral("NSMutableArray")), PlistValue(QStringLiteral("NSArray")),
                                              PlistValue(QStringLiteral("NSObject"))}));
    }

    void containerClassesFollowTheirFlags_data()
    {
        QTest::addColumn<bool>("isMutable");
        QTest::addColumn<bool>("isSet");
        QTest::addColumn<QString>("listClass");
        QTest::addColumn<QString>("dictionaryClass");
        // The set flag changes just the list class. The dictionary class follows isMutable alone,
        // which is why the two set rows repeat the dictionary names of the rows above them.
        QTest::newRow("mutable") << true << false << "NSMutableArray" << "NSMutableDictionary";
        QTest::newRow("immutable") << false << false << "NSArray" << "NSDictionary";
        QTest::newRow("mutable set") << true << true << "NSMutableSet" << "NSMutableDictionary";
        QTest::newRow("set") << false << true << "NSSet" << "NSDictionary";
    }

    void containerClassesFollowTheirFlags()
    {
        QFETCH(bool, isMutable);
        QFETCH(bool, isSet);
        QFETCH(QString, listClass);
        QFETCH(QString, dictionaryClass);
        auto dict = Dictionary::make({{QStringLiteral("k"), Value(1)}});
        // Dictionary and list get the same mutability, so one row covers both, and a flag lost at
        // the inner level is noticed as well.
        dict->setMutable(isMutable);
        auto list = List::make({Value(dict)});
        list->setMutable(isMutable);
        list->setIsSet(isSet);
        const QByteArray archive = KeyedArchiver::archivedDataWithRootObject(Value(list));
        const PlistValue::Array objects = objectTable(archive);
        // The root takes entry 1 and its single element entry 2, as the numbering in writerLayout
        // shows.
        QCOMPARE(classNameOfEntry(objects, 1), listClass);
        QCOMPARE(classNameOfEntry(objects, 2), dictionaryClass);
        const ListRef back = decodeRoot(archive).toList();
        QVERIFY(back);
        QCOMPARE(back->isMutable(), isMutable);
        QCOMPARE(back->isSet(), isSet);
        QCOMPARE(back->at(0).toDictionary()->isMutable(), isMutable);
        QCOMPARE(back->at(0).toDictionary()->objectForKey(QStringLiteral("k")), Value(1));
    }

    void dollarKeysAreEscaped()
    {
        auto bag = Bag::make();
        // "$class" is the key under which an archived object refers to its class record. Stored as
        // it stands, this value would collide with that reference.
        bag->set(QStringLiteral("$class"), Value("not a class"));
        bag->set(QStringLiteral("plain"), Value(1));
        const QByteArray archive = KeyedArchiver::archivedDataWithRootObject(Value(bag));
        const PlistValue::Array objects = objectTable(archive);
        // One more dollar sign is put in front on writing. The entry's real "$class" stays free
        // for the class reference, which the next check resolves to the bag's name.
        QVERIFY(objects[1].find(QStringLiteral("$$class")));
        QCOMPARE(classNameOfEntry(objects, 1), QStringLiteral("QLRYtestItem"));
        const auto back = decodeRoot(archive).as<Bag>();
        QVERIFY(back);
        // Reading takes the extra dollar sign off again, and the class reference itself does not
        // show up among the bag's keys.
        QCOMPARE(back->keys(), (QStringList{QStringLiteral("$class"), QStringLiteral("plain")}));
        QCOMPARE(back->get(QStringLiteral("$class")), Value("not a class"));
    }

    void scalarKeys()
    {
        ArchiveBuilder b;
        const quint64 number = b.add(PlistValue(qint64(12)));
        const quint64 text = b.add(PlistValue(QStringLiteral("text")));
        // Scalars can sit directly in the top dictionary or be reached through a uid, and the keys
        // here cover both forms. "boxed" points to a number entry, "ref" to a string entry and
        // "nil" to entry 0, which is $null.
        b.setTop(QStringLiteral("int"), PlistValue(qint64(-3)));
        b.setTop(QStringLiteral("big"), PlistValue(qint64(1) << 40));
        b.setTop(QStringLiteral("real"), PlistValue(3.75));
        b.setTop(QStringLiteral("bool"), PlistValue(true));
        b.setTop(QStringLiteral("boxed"), PlistValue::uid(number));
        b.setTop(QStringLiteral("string"), PlistValue(QStringLiteral("7")));
        b.setTop(QStringLiteral("ref"), PlistValue::uid(text));
        b.setTop(QStringLiteral("nil"), PlistValue::uid(0));
        b.setTop(QStringLiteral("data"), PlistValue(QByteArray("xy")));
        auto u = KeyedUnarchiver::open(b.bytes()).value();
        // A missing key is no error: it reads as zero, false or empty. Callers that must tell it
        // from a stored zero need containsValueForKey.
        QCOMPARE(u->decodeIntForKey(QStringLiteral("missing")), 0);
        QCOMPARE(u->decodeDoubleForKey(QStringLiteral("missing")), 0.0);
        QVERIFY(!u->decodeBoolForKey(QStringLiteral("missing")));
        QVERIFY(u->decodeBytesForKey(QStringLiteral("missing")).isEmpty());
        QCOMPARE(u->decodeIntForKey(QStringLiteral("int")), -3);
        // A number too big for the type is held at the limit: 2^40 gives 2147483647. Simply
        // keeping the low 32 bits would give 0.
        QCOMPARE(u->decodeInt32ForKey(QStringLiteral("big")), std::numeric_limits<qint32>::max());
        QCOMPARE(u->decodeInt64ForKey(QStringLiteral("big")), qint64(1) << 40);
        // A real is cut towards zero, so 3.75 reads as 3 and is not rounded to 4.
        QCOMPARE(u->decodeIntForKey(QStringLiteral("real")), 3);
        QCOMPARE(u->decodeDoubleForKey(QStringLiteral("int")), -3.0);
        QCOMPARE(u->decodeIntForKey(QStringLiteral("bool")), 1);
        QCOMPARE(u->decodeIntForKey(QStringLiteral("boxed")), 12);
        QCOMPARE(u->decodeIntForKey(QStringLiteral("nil")), 0);
        QCOMPARE(u->decodeBytesForKey(QStringLiteral("data")), QByteArray("xy"));
        QCOMPARE(u->decodeObjectForKey(QStringLiteral("string")), Value("7"));
        // Text is not converted even when it looks like a number. A value of the wrong kind
        // throws, unlike a missing key or a null reference, both of which give zero.
        QVERIFY_THROWS_EXCEPTION(DecodeError, u->decodeIntForKey(QStringLiteral("string")));
        QVERIFY_THROWS_EXCEPTION(DecodeError, u->decodeBoolForKey(QStringLiteral("ref")));
        QVERIFY_THROWS_EXCEPTION(DecodeError, u->decodeBytesForKey(QStringLiteral("int")));
        // Nine keys were set above; asking for "missing" must not have added a tenth.
        QCOMPARE(u->allKeys().size(), 9);
        // No object is being decoded at this point, so there is no class to name.
        QVERIFY(u->currentClassName().isEmpty());
    }

    void nestingIsBounded()
    {
        // One level under the limit has to decode and ten above it has to fail. The depths in
        // between are not pinned down here.
        QVERIFY(decodeRoot(nestedArrays(KeyedUnarchiver::MaximumDepth - 1)).isList());
        QString error;
        QVERIFY(decodeRoot(nestedArrays(KeyedUnarchiver::MaximumDepth + 10), &error).isNothing());
        QVERIFY2(error.contains(QLatin1String("deep")), qPrintable(error));
    }

    void failingKeyIsSkippedAndFailsAgain()
    {
        ArchiveBuilder b;
        // reserve hands out a number before the entry has contents, so item can point to unknown
        // although that one is filled in later.
        const quint64 item = b.reserve();
        const quint64 unknown = b.reserve();
        const quint64 good = b.add(PlistValue(QStringLiteral("kept")));
        const quint64 itemClass = b.classRecord(QStringLiteral("QLRYtestItem"));
        const quint64 unknownClass = b.classRecord(QStringLiteral("QLRYgadget"));
        // One key is good and two are bad in different ways: "gadget" leads to an unregistered
        // class, and "range" to uid 999, far past the end of this small table.
        b.set(item, ArchiveBuilder::object(itemClass, {{QStringLiteral("name"), PlistValue::uid(good)},
                                                       {QStringLiteral("gadget"), PlistValue::uid(unknown)},
                                                       {QStringLiteral("range"), PlistValue::uid(999)}}));
        b.set(unknown, ArchiveBuilder::object(unknownClass, {}));
        b.setTop(QStringLiteral("root"), PlistValue::uid(item));
        b.setTop(QStringLiteral("again"), PlistValue::uid(unknown));

        LogCapture log;
        auto u = KeyedUnarchiver::open(b.bytes()).value();
        const auto bag = u->decodeObjectForKey(QStringLiteral("root")).as<Bag>();
        QVERIFY(bag);
        QCOMPARE(bag->get(QStringLiteral("name")), Value("kept"));
        // Failed keys are left out of the bag altogether and are not stored as null; the keys
        // around them still decode.
        QCOMPARE(bag->keys(), QStringList{QStringLiteral("name")});
        // One line is logged per failed key, in the order of the keys, naming the key and the
        // class that was being decoded.
        QCOMPARE(log.lines(), (QStringList{QStringLiteral("An exception occurred decoding gadget in a QLRYtestItem\n"),
                                           QStringLiteral("An exception occurred decoding range in a QLRYtestItem\n")}));
        // The same broken entry is now asked for directly. The first failure must not have left a
        // half-made object behind that a second request could pick up, so the same lookup fails
        // again, this time as an error result.
        const Result<Value> again = u->decodeObjectForKeyChecked(QStringLiteral("again"));
        QVERIFY(!again);
        QCOMPARE(again.errorString(), QStringLiteral("unknown class QLRYgadget"));
    }

    void hostileArchives_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("reason");

        // Lets a row build its archive inside one expression: fill adds entries and sets the root,
        // and the finished bytes come back. The builder is gone afterwards, so rows share nothing.
        auto single = [](const std::function<void(ArchiveBuilder &)> &fill) {
            ArchiveBuilder b;
            fill(b);
            return b.bytes();
        };
        QTest::newRow("not a plist") << QByteArray("hello world") << "not a binary property list";
        {
            PlistDict plain;
            plain.append(QStringLiteral("key"), PlistValue(QStringLiteral("value")));
            // A perfectly valid property list, just not an archive, so parsing succeeds and the
            // check of the archiver name has to stop it.
            QTest::newRow("plain plist") << *BinaryPlist::serialize(PlistValue(plain)) << "NSKeyedArchiver";
        }
        QTest::newRow("other archiver") << ArchiveBuilder().bytes(QStringLiteral("NSArchiver")) << "NSKeyedArchiver";
        QTest::newRow("other version") << ArchiveBuilder().bytes(QStringLiteral("NSKeyedArchiver"), 5) << "$version";
        QTest::newRow("root out of range") << single([](ArchiveBuilder &b) { b.setTop("root", PlistValue::uid(40)); })
                                           << "out of range";
        // A uid has to lead to an object. Here entry 1 is itself a uid, and following it further
        // would allow chains of references.
        QTest::newRow("entry is a reference") << single([](ArchiveBuilder &b) {
            b.setTop("root", PlistValue::uid(b.add(PlistValue::uid(0))));
        }) << "not an object";
        QTest::newRow("root is inline array") << single([](ArchiveBuilder &b) {
            b.setTop("root", PlistValue(PlistValue::Array{}));
        }) << "not an object";
        QTest::newRow("no class") << single([](ArchiveBuilder &b) { b.setTop("root", PlistValue::uid(b.add(PlistValue(PlistDict())))); })
                                  << "no class";
        QTest::newRow("class out of range") << single([](ArchiveBuilder &b) {
            b.setTop("root", PlistValue::uid(b.add(ArchiveBuilder::object(77, {}))));
        }) << "out of range";
        // The class reference points to the bare string "NSArray" and not to a record with a
        // $classname. Having the right text in it does not make it a class record.
        QTest::newRow("class record without name") << single([](ArchiveBuilder &b) {
            const quint64 cls = b.add(PlistValue(QStringLiteral("NSArray")));
            b.setTop("root", PlistValue::uid(b.add(ArchiveBuilder::object(cls, {}))));
        }) << "no class name";
        QTest::newRow("unknown class") << single([](ArchiveBuilder &b) {
            const quint64 cls = b.classRecord(QStringLiteral("NSWindow"), {QStringLiteral("NSWindow"), QStringLiteral("NSResponder")});
            b.setTop("root", PlistValue::uid(b.add(ArchiveBuilder::object(cls, {}))));
        }) << "unknown class NSWindow";
        // Two keys face a single value, so pairing them by index would run past the end of the
        // values.
        QTest::newRow("keys and values differ") << single([](ArchiveBuilder &b) {
            const quint64 cls = b.classRecord(QStringLiteral("NSDictionary"));
            const quint64 k = b.add(PlistValue(QStringLiteral("k")));
            b.setTop("root", PlistValue::uid(b.add(ArchiveBuilder::object(
                                 cls, {{"NS.keys", ArchiveBuilder::uids({k, k})}, {"NS.objects", ArchiveBuilder::uids({k})}}))));
        }) << "do not match";
        QTest::newRow("list as dictionary key") << single([](ArchiveBuilder &b) {
            const quint64 dcls = b.classRecord(QStringLiteral("NSDictionary"));
            const quint64 acls = b.classRecord(QStringLiteral("NSArray"));
            // The empty array serves as both key and value. As a value it would be fine, so the
            // error has to come from its use as a key.
            const quint64 key = b.add(ArchiveBuilder::object(acls, {{"NS.objects", ArchiveBuilder::uids({})}}));
            b.setTop("root", PlistValue::uid(b.add(ArchiveBuilder::object(
                                 dcls, {{"NS.keys", ArchiveBuilder::uids({key})}, {"NS.objects", ArchiveBuilder::uids({key})}}))));
        }) << "key is not a string";
        QTest::newRow("elements not references") << single([](ArchiveBuilder &b) {
            const quint64 cls = b.classRecord(QStringLiteral("NSArray"));
            b.setTop("root", PlistValue::uid(b.add(ArchiveBuilder::object(
                                 cls, {{"NS.objects", PlistValue(PlistValue::Array{PlistValue(qint64(1))})}}))));
        }) << "not a reference";
        QTest::newRow("elements not an array") << single([](ArchiveBuilder &b) {
            const quint64 cls = b.classRecord(QStringLiteral("NSMutableArray"));
            b.setTop("root", PlistValue::uid(b.add(ArchiveBuilder::object(cls, {{"NS.objects", PlistValue(qint64(1))}}))));
        }) << "not an array";
        QTest::newRow("cycle through dictionaries") << single([](ArchiveBuilder &b) {
            const quint64 dcls = b.classRecord(QStringLiteral("NSDictionary"));
            const quint64 acls = b.classRecord(QStringLiteral("NSArray"));
            const quint64 k = b.add(PlistValue(QStringLiteral("k")));
            // The dictionary and the array refer to each other, so one of the two numbers must
            // exist before its entry does. This checks that the cycle guard also works across two
            // kinds of container.
            const quint64 d = b.reserve();
            const quint64 a = b.add(ArchiveBuilder::object(acls, {{"NS.objects", ArchiveBuilder::uids({d})}}));
            b.set(d, ArchiveBuilder::object(dcls, {{"NS.keys", ArchiveBuilder::uids({k})}, {"NS.objects", ArchiveBuilder::uids({a})}}));
            b.setTop("root", PlistValue::uid(d));
        }) << "cycle";
        // The reader repeats each element as often as its count says, as samplesDecode shows. A
        // count of 2^40 has to be refused before the list is filled, or a few bytes of input would
        // use up the memory.
        QTest::newRow("huge counted set") << single([](ArchiveBuilder &b) {
            const quint64 cls = b.classRecord(QStringLiteral("NSCountedSet"));
            const quint64 n = b.add(PlistValue(qint64(1)));
            b.setTop("root", PlistValue::uid(b.add(ArchiveBuilder::object(
                                 cls, {{"NS.count", PlistValue(qint64(1))}, {"NS.object0", PlistValue::uid(n)},
                                       {"NS.count0", PlistValue(qint64(1) << 40)}}))));
        }) << "bad count";
        // 1e300 is a valid double, but that many seconds do not fit into the 64-bit milliseconds a
        // QDateTime is made from.
        QTest::newRow("date out of range") << single([](ArchiveBuilder &b) {
            const quint64 cls = b.classRecord(QStringLiteral("NSDate"));
            b.setTop("root", PlistValue::uid(b.add(ArchiveBuilder::object(cls, {{"NS.time", PlistValue(1e300)}}))));
        }) << "date out of range";
        QTest::newRow("short uuid") << single([](ArchiveBuilder &b) {
            const quint64 cls = b.classRecord(QStringLiteral("NSUUID"));
            b.setTop("root", PlistValue::uid(b.add(ArchiveBuilder::object(cls, {{"NS.uuidbytes", PlistValue(QByteArray("abc"))}}))));
        }) << "16 bytes";
        // The base is a null reference, which is allowed for an absolute URL; what is missing is
        // the text of the URL itself.
        QTest::newRow("url without text") << single([](ArchiveBuilder &b) {
            const quint64 cls = b.classRecord(QStringLiteral("NSURL"));
            b.setTop("root", PlistValue::uid(b.add(ArchiveBuilder::object(cls, {{"NS.base", PlistValue::uid(0)}}))));
        }) << "NSURL";
        QTest::newRow("string without characters") << single([](ArchiveBuilder &b) {
            const quint64 cls = b.classRecord(QStringLiteral("NSMutableString"));
            b.setTop("root", PlistValue::uid(b.add(ArchiveBuilder::object(cls, {}))));
        }) << "without its characters";
        QTest::newRow("too deep") << nestedArrays(KeyedUnarchiver::MaximumDepth * 2) << "deep";
    }

    void hostileArchives()
    {
        QFETCH(QByteArray, input);
        QFETCH(QString, reason);
        QString error;
        // Bad input has to come back as an error result. An exception that escaped from the reader
        // would fail the row even if its text were right.
        QVERIFY(decodeRoot(input, &error).isNothing());
        // reason is only a part of the message, so the wording around it can change without
        // breaking the rows.
        QVERIFY2(error.contains(reason), qPrintable(error));
    }

    void finishedArchiveAnswersTheSameBytes()
    {
        KeyedArchiver archiver;
        archiver.encodeObjectForKey(Value("x"), QStringLiteral("root"));
        const QByteArray bytes = archiver.finishEncoding();
        // Finishing twice must neither append a second trailer nor number the objects anew; the
        // second call answers with what the first one made.
        QCOMPARE(archiver.finishEncoding(), bytes);
        // The bytes have already been handed out, so a late key could not reach them. It throws
        // instead of being dropped in silence.
        QVERIFY_THROWS_EXCEPTION(ProgrammingError, archiver.encodeIntForKey(1, QStringLiteral("late")));
    }

    void objectsThatCannotBeArchivedAreAProgrammingError()
    {
        // Derives from Object but adds nothing that tells the archiver how to encode it.
        class Plain : public Object
        {};
        KeyedArchiver archiver;
        // Unlike bad input, which gives a decode error, this is a mistake in the calling code and
        // therefore throws ProgrammingError.
        QVERIFY_THROWS_EXCEPTION(ProgrammingError,
                                 archiver.encodeObjectForKey(Value(std::make_shared<Plain>()), QStringLiteral("root")));
    }
};

// Starts a QCoreApplication without a GUI, so no display is needed. The .moc include after it is
// required because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestKeyedArchive)
#include "tst_keyedarchive.moc"
