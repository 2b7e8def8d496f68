/*
 * Exercises the C interface of the metadata service from C++, through opaque handles. Each object
 * made by a Create call goes straight into a std::unique_ptr whose deleter calls the matching C
 * function, so a check that fails and returns early still gives it back. UUIDs are taken from text
 * to bytes to object and back, while dictionaries are filled with whole lists of strings and read
 * again by name and index. The instance counts belong to no handle and outlast the test that
 * changes them, so that test takes back what it adds.
 */
#include "importer/quilloryimporter.h"

#include <QTest>

#include <memory>

// C linkage keeps the name unmangled, so this binds to a function with C linkage. A nonzero result
// counts as success.
extern "C" int qlryCHeaderRoundTrip(void);

namespace {

// Drops one reference, not necessarily the object itself. std::unique_ptr skips the deleter for
// null, so a refused text, for which the Create call gives null, never reaches QLRYuuidRelease().
struct UuidDeleter
{
    void operator()(const QLRYuuid *u) const { QLRYuuidRelease(u); }
};
using Uuid = std::unique_ptr<const QLRYuuid, UuidDeleter>;

// Unlike a UUID, a dictionary is destroyed outright here, so no raw pointer taken with get() may
// be used after its Attributes is gone.
struct DictionaryDeleter
{
    void operator()(QLRYattributeDictionary *d) const { QLRYattributeDictionaryDestroy(d); }
};
using Attributes = std::unique_ptr<QLRYattributeDictionary, DictionaryDeleter>;

// Reads a list back through the count and index calls. A null value becomes "<null>", because a
// null QString compares equal to "" and the two would look the same in a test. An absent name and
// an empty list both give an empty result, so tests that care also ask
// QLRYattributeDictionaryContains().
QStringList valuesOf(QLRYattributeDictionaryRef d, const char *name)
{
    QStringList out;
    for (size_t i = 0; i < QLRYattributeDictionaryValueCount(d, name); ++i) {
        const char *v = QLRYattributeDictionaryValueAtIndex(d, name, i);
        out << (v ? QString::fromUtf8(v) : QStringLiteral("<null>"));
    }
    return out;
}

} // namespace

// The metadata service: UUID values, the instance registry and the attribute dictionary.
class TestMdService : public QObject
{
    Q_OBJECT

private slots:
    void headersAreC() { QVERIFY(qlryCHeaderRoundTrip()); }

    // Rows with valid set to false leave hex empty, as the test returns before it compares bytes.
    void parsesUuids_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QByteArray>("hex");
        QTest::newRow("factory") << QByteArray(QLRY_IMPORTER_FACTORY_ID) << true
                                 << QByteArray("de54aca8f0e347fe82a8501c69da3ea1");
        QTest::newRow("base interface") << QByteArray(QLRY_IUNKNOWN_INTERFACE_ID) << true
                                        << QByteArray("0000000000000000c000000000000046");
        QTest::newRow("lower case") << QByteArray("6ebc27c4-899c-11d8-84ae-0003936726fc") << true
                                    << QByteArray("6ebc27c4899c11d884ae0003936726fc");
        QTest::newRow("empty") << QByteArray("") << false << QByteArray();
        QTest::newRow("one short") << QByteArray("6EBC27C4-899C-11D8-84AE-0003936726F") << false << QByteArray();
        QTest::newRow("one long") << QByteArray("6EBC27C4-899C-11D8-84AE-0003936726FC0") << false << QByteArray();
        QTest::newRow("braces") << QByteArray("{6EBC27C4-899C-11D8-84AE-0003936726FC}") << false << QByteArray();
        QTest::newRow("dash moved") << QByteArray("6EBC27C-48899C-11D8-84AE-0003936726FC") << false << QByteArray();
        // The text has 32 digits and four more in place of the dashes, 36 characters in all. The
        // length is right, so only a check of the dash positions can refuse it.
        QTest::newRow("no dashes") << QByteArray("6EBC27C4899C11D884AE0003936726FC0000") << false << QByteArray();
        QTest::newRow("not hex") << QByteArray("6EBC27C4-899C-11D8-84AE-0003936726FG") << false << QByteArray();
        // A general number parser such as strtoul() would take the leading plus sign, so each
        // character has to be checked as a hex digit.
        QTest::newRow("sign") << QByteArray("+EBC27C4-899C-11D8-84AE-0003936726FC") << false << QByteArray();
    }

    void parsesUuids()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, valid);
        QFETCH(QByteArray, hex);
        Uuid uuid(QLRYuuidCreateFromString(text.constData()));
        QCOMPARE(bool(uuid), valid);
        QLRYuuidBytes bytes;
        // Both ways of parsing have to agree on each text. For a refused one bytes may stay unset,
        // which is why the test returns before reading it.
        QCOMPARE(QLRYuuidBytesFromString(text.constData(), &bytes), valid);
        if (!valid)
            return;
        // toHex() writes lower case, hence the lower-case expectations in the rows.
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(bytes.byte), 16).toHex(), hex);
        // The text form is upper case, and bytes make the same UUID back.
        char out[QLRY_UUID_STRING_LENGTH + 1];
        // The caller provides the buffer. Its one extra byte is for the terminating zero, which
        // QByteArray(out) needs to find the end.
        QLRYuuidGetString(uuid.get(), out);
        QCOMPARE(QByteArray(out), text.toUpper());
        Uuid fromBytes(QLRYuuidCreateFromBytes(bytes));
        // These are two separate objects, so equality has to come from the bytes and not from the
        // pointers.
        QVERIFY(QLRYuuidEqual(uuid.get(), fromBytes.get()));
        QVERIFY(QLRYuuidBytesEqual(QLRYuuidGetBytes(fromBytes.get()), bytes));
    }

    void comparesUuids()
    {
        Uuid type(QLRYuuidCreateFromString(QLRY_MD_IMPORTER_TYPE_ID));
        Uuid interface(QLRYuuidCreateFromString(QLRY_MD_IMPORTER_INTERFACE_ID));
        QVERIFY(!QLRYuuidEqual(type.get(), interface.get()));
        // Null equals only null, and either side may be null.
        QVERIFY(!QLRYuuidEqual(type.get(), nullptr));
        QVERIFY(QLRYuuidEqual(nullptr, nullptr));
        QVERIFY(!QLRYuuidBytesFromString(nullptr, nullptr));
        // A retained UUID outlives the first release.
        const QLRYuuid *extra = QLRYuuidRetain(type.get());
        // Gives up the reference from creation. The one taken by QLRYuuidRetain() keeps the object
        // alive for the read through extra.
        type.reset();
        char out[QLRY_UUID_STRING_LENGTH + 1];
        QLRYuuidGetString(extra, out);
        QCOMPARE(QByteArray(out), QByteArray(QLRY_MD_IMPORTER_TYPE_ID));
        // The extra reference has no smart pointer, so it is returned by hand.
        QLRYuuidRelease(extra);
    }

    void countsInstancesPerFactory()
    {
        Uuid factory(QLRYuuidCreateFromString(QLRY_IMPORTER_FACTORY_ID));
        // Another object with the same value is the same factory.
        Uuid sameFactory(QLRYuuidCreateFromString("de54aca8-f0e3-47fe-82a8-501c69da3ea1"));
        Uuid other(QLRYuuidCreateFromString(QLRY_MD_IMPORTER_TYPE_ID));
        // Starting from zero relies on no other test in this program leaving an instance
        // registered.
        QCOMPARE(QLRYplugInInstanceCountForFactory(factory.get()), 0u);
        QLRYplugInAddInstanceForFactory(factory.get());
        QLRYplugInAddInstanceForFactory(sameFactory.get());
        QLRYplugInAddInstanceForFactory(other.get());
        QCOMPARE(QLRYplugInInstanceCountForFactory(factory.get()), 2u);
        QCOMPARE(QLRYplugInInstanceCountForFactory(other.get()), 1u);
        // The count for this value went from 0 to 2 through two equal UUID objects. The removals
        // take it to 1, then 0, and the third leaves it at 0. As the count is unsigned, a plain
        // decrement there would give a huge number.
        QLRYplugInRemoveInstanceForFactory(factory.get());
        QCOMPARE(QLRYplugInInstanceCountForFactory(sameFactory.get()), 1u);
        QLRYplugInRemoveInstanceForFactory(factory.get());
        // One withdrawal too many does not wrap around.
        QLRYplugInRemoveInstanceForFactory(factory.get());
        QCOMPARE(QLRYplugInInstanceCountForFactory(factory.get()), 0u);
        // Takes back the one instance of the other factory, so the test leaves nothing registered.
        QLRYplugInRemoveInstanceForFactory(other.get());
        QCOMPARE(QLRYplugInInstanceCountForFactory(nullptr), 0u);
    }

    void setsAndIteratesAttributes()
    {
        Attributes d(QLRYattributeDictionaryCreate());
        const char *scenes[] = {"The Ball", nullptr, "Ünter den Linden"};
        QVERIFY(QLRYattributeDictionarySetStrings(d.get(), sceneNamesKey, scenes, 3));
        // A null array is accepted with a count of 0 and stores an empty list, so the name is
        // present with no values. With a count of 1 it is refused, as acceptsWellFormedUtf8()
        // checks.
        QVERIFY(QLRYattributeDictionarySetStrings(d.get(), actorNamesKey, nullptr, 0));
        QCOMPARE(QLRYattributeDictionaryCount(d.get()), size_t(2));
        QCOMPARE(valuesOf(d.get(), sceneNamesKey),
                 QStringList({QStringLiteral("The Ball"), QStringLiteral("<null>"), QStringLiteral("Ünter den Linden")}));
        QVERIFY(QLRYattributeDictionaryContains(d.get(), actorNamesKey));
        QCOMPARE(QLRYattributeDictionaryValueCount(d.get(), actorNamesKey), size_t(0));
        // Names in byte order.
        QCOMPARE(QByteArray(QLRYattributeDictionaryNameAtIndex(d.get(), 0)), QByteArray(actorNamesKey));
        QCOMPARE(QByteArray(QLRYattributeDictionaryNameAtIndex(d.get(), 1)), QByteArray(sceneNamesKey));
        QCOMPARE(QLRYattributeDictionaryNameAtIndex(d.get(), 2), nullptr);
        // Null is also what a stored null value reads as, such as index 1 of the scenes. Only the
        // value count tells a placeholder from an index past the end.
        QCOMPARE(QLRYattributeDictionaryValueAtIndex(d.get(), sceneNamesKey, 3), nullptr);
        QCOMPARE(QLRYattributeDictionaryValueAtIndex(d.get(), "absent", 0), nullptr);

        // Setting a name again replaces its list; removing it drops it.
        const char *replacement[] = {"Dawn"};
        // One value replaces three, so nothing of the longer list may remain behind it.
        QVERIFY(QLRYattributeDictionarySetStrings(d.get(), sceneNamesKey, replacement, 1));
        QCOMPARE(valuesOf(d.get(), sceneNamesKey), QStringList{QStringLiteral("Dawn")});
        QLRYattributeDictionaryRemove(d.get(), sceneNamesKey);
        QVERIFY(!QLRYattributeDictionaryContains(d.get(), sceneNamesKey));
        // The name left is the one with the empty list, which still counts.
        QCOMPARE(QLRYattributeDictionaryCount(d.get()), size_t(1));
    }

    // Each row spoils either the name or the value and keeps the other good, so a refusal can only
    // come from the spoiled part.
    void refusesBadInput_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("value");
        QTest::newRow("empty name") << QByteArray("") << QByteArray("x");
        QTest::newRow("name not UTF-8") << QByteArray("a\xff") << QByteArray("x");
        QTest::newRow("lone continuation byte") << QByteArray("n") << QByteArray("\x80");
        // 0xC3 opens a two-byte sequence, and the string ends before its second byte.
        QTest::newRow("truncated sequence") << QByteArray("n") << QByteArray("caf\xc3");
        // C0 AF would decode to 0x2F, a slash, which has to be written as one byte.
        QTest::newRow("overlong slash") << QByteArray("n") << QByteArray("\xc0\xaf");
        // ED A0 80 would decode to U+D800, a surrogate, which UTF-8 may not carry.
        QTest::newRow("surrogate") << QByteArray("n") << QByteArray("\xed\xa0\x80");
        // F4 90 80 80 would decode to U+110000, one past the last code point.
        QTest::newRow("above U+10FFFF") << QByteArray("n") << QByteArray("\xf4\x90\x80\x80");
    }

    void refusesBadInput()
    {
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, value);
        Attributes d(QLRYattributeDictionaryCreate());
        const char *kept[] = {"kept"};
        // Rows with a bad value aim at this same name, so a call that cleared the old list before
        // checking the new one would show up below.
        QVERIFY(QLRYattributeDictionarySetStrings(d.get(), "n", kept, 1));
        const char *values[] = {value.constData()};
        QVERIFY(!QLRYattributeDictionarySetStrings(d.get(), name.constData(), values, 1));
        // Nothing changed.
        QCOMPARE(QLRYattributeDictionaryCount(d.get()), size_t(1));
        QCOMPARE(valuesOf(d.get(), "n"), QStringList{QStringLiteral("kept")});
    }

    void acceptsWellFormedUtf8()
    {
        Attributes d(QLRYattributeDictionaryCreate());
        // F4 8F BF BF is U+10FFFF, the last code point and the direct neighbour of the sequence
        // refused above. An empty string is a valid value, though not a valid name.
        const char *values[] = {"\xf0\x9f\x93\x96 \xe2\x80\x9cquoted\xe2\x80\x9d \xf4\x8f\xbf\xbf", ""};
        QVERIFY(QLRYattributeDictionarySetStrings(d.get(), "n", values, 2));
        QVERIFY(!QLRYattributeDictionarySetStrings(d.get(), nullptr, values, 2));
        QVERIFY(!QLRYattributeDictionarySetStrings(d.get(), "m", nullptr, 1));
        QVERIFY(!QLRYattributeDictionarySetStrings(nullptr, "m", values, 1));
    }
};

// The appless main creates no application object, as these plain function calls need no event
// loop.
QTEST_APPLESS_MAIN(TestMdService)
#include "tst_mdservice.moc"
