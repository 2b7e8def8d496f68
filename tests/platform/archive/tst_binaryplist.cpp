/*
 * Checks the binary plist reader and writer from three sides: values written and read back, the
 * exact bytes produced, and exchange with libplist as an independent implementation. Rejection
 * cases come from byte-level builders that can put wrong sizes, counts and offsets into an
 * otherwise well-formed file. Those inputs travel through a Qt Test data table of input and
 * expected error code, and one test function parses each row. The sample tree feeds both the round
 * trip and the libplist exchange, so a value type added there is covered by the round trip at
 * once.
 */
#include "platform/plist/binaryplist.h"

#include <plist/plist.h>

#include <QTest>

#include <cstdlib>

using namespace qlry;

namespace {

// A hand-made binary plist: objects given as raw bytes, references one byte wide.
QByteArray makeBplist(const QList<QByteArray> &objects, int top = 0, int offsetSize = 1, int refSize = 1,
                      qint64 numObjects = -1, qint64 tableOffset = -1)
{
    // Layout is an 8-byte header, the objects, the offset table, then a 32-byte trailer. The first
    // object therefore starts at offset 8, and each offset is noted before its object is appended.
    QByteArray out("bplist00");
    QList<int> offsets;
    for (const QByteArray &o : objects) {
        offsets.append(int(out.size()));
        out += o;
    }
    const int table = int(out.size());
    // Offsets are written high byte first. An offsetSize of 0 writes no table at all, and a size
    // of 1 holds offsets only up to 255, so larger inputs must pass 2.
    for (int off : offsets) {
        for (int i = offsetSize - 1; i >= 0; --i)
            out.append(char((off >> (8 * i)) & 0xFF));
    }
    QByteArray trailer(32, '\0');
    // Both sizes are only declared here. refSize does not alter the objects, so the caller must
    // already have encoded references at that width.
    trailer[6] = char(offsetSize);
    trailer[7] = char(refSize);
    // Fills eight bytes from the last to the first, giving big-endian order: put(24, 10) leaves 10
    // in trailer[31] and zeros before it.
    auto put = [&](int at, quint64 v) {
        for (int i = 7; i >= 0; --i) {
            trailer[at + i] = char(v & 0xFF);
            v >>= 8;
        }
    };
    // A negative numObjects or tableOffset means "use the true value"; anything else goes into the
    // trailer unchanged, even when it contradicts the contents.
    put(8, quint64(numObjects < 0 ? objects.size() : numObjects));
    put(16, quint64(top));
    put(24, quint64(tableOffset < 0 ? table : tableOffset));
    return out + trailer;
}

// Taking int lets callers write 0xFF or computed values such as (i + 1) >> 8 inside braces, where
// a list of char would reject the narrowing.
QByteArray bytes(std::initializer_list<int> b)
{
    QByteArray out;
    for (int c : b)
        out.append(char(c));
    return out;
}

PlistValue sampleTree()
{
    PlistDict dict;
    dict.append(QStringLiteral("ascii"), PlistValue(QStringLiteral("hello")));
    dict.append(QStringLiteral("again"), PlistValue(QStringLiteral("hello")));
    dict.append(QStringLiteral("unicode"), PlistValue(QStringLiteral("Stra\u00dfe \u20ac \U0001F600")));
    // The embedded zero character would cut the value down to "a" if any step treated it as a C
    // string.
    dict.append(QStringLiteral("nul"), PlistValue(QStringLiteral("a") + QChar(0) + QStringLiteral("b")));
    // A length of 300 does not fit the marker's low four bits or a single byte, so the count has
    // to go into a separate two-byte integer.
    dict.append(QStringLiteral("long"), PlistValue(QString(300, QLatin1Char('x'))));
    dict.append(QStringLiteral("empty"), PlistValue(QString()));
    dict.append(QStringLiteral("true"), PlistValue(true));
    dict.append(QStringLiteral("false"), PlistValue(false));
    dict.append(QStringLiteral("small"), PlistValue(qint64(7)));
    dict.append(QStringLiteral("big"), PlistValue(qint64(5000000000LL)));
    dict.append(QStringLiteral("negative"), PlistValue(qint64(-1)));
    dict.append(QStringLiteral("real"), PlistValue(0.1));
    dict.append(QStringLiteral("date"), PlistValue(PlistDate{600000000.0}));
    dict.append(QStringLiteral("data"), PlistValue(QByteArray("\x00\x01\x02", 3)));
    // The three UIDs cross the width limits: 5 fits one byte, 300 needs two, and 70000 is above
    // 65535 and needs more than two.
    dict.append(QStringLiteral("uid1"), PlistValue::uid(5));
    dict.append(QStringLiteral("uid2"), PlistValue::uid(300));
    dict.append(QStringLiteral("uid4"), PlistValue::uid(70000));
    PlistValue::Array array;
    for (int i = 0; i < 20; ++i)
        array.emplace_back(qint64(i));
    dict.append(QStringLiteral("array"), PlistValue(std::move(array)));
    dict.append(QStringLiteral("nested"), PlistValue(PlistValue::Array{PlistValue(PlistDict()), PlistValue(PlistValue::Array())}));
    return PlistValue(std::move(dict));
}

} // namespace

class TestBinaryPlist : public QObject
{
    Q_OBJECT

private slots:
    void roundTripKeepsEveryType()
    {
        const PlistValue tree = sampleTree();
        Result<QByteArray> written = BinaryPlist::serialize(tree);
        QVERIFY(written);
        Result<PlistValue> read = BinaryPlist::parse(*written);
        QVERIFY2(read, qPrintable(read.errorString()));
        // Going entry by entry first makes a failure name the offending key. The loop visits only
        // keys that were written, so an extra key in the result is left to the whole-tree
        // comparison below.
        for (const auto &e : tree.toDict().entries()) {
            const PlistValue *back = read->find(e.first);
            QVERIFY2(back && *back == e.second, qPrintable(e.first));
        }
        QVERIFY(*read == tree);
        // Writing what was read gives the same bytes.
        QCOMPARE(*BinaryPlist::serialize(*read), *written);
    }

    void writerSharesEqualStringsAndUsesShortestSizes()
    {
        PlistValue::Array a{PlistValue(QStringLiteral("same")), PlistValue(QStringLiteral("same")), PlistValue::uid(300),
                            PlistValue(qint64(-2))};
        // The positions checked below follow from the sizes: the array takes 5 bytes from 8, the
        // string 5 from 13, the UID 3 from 18, and the integer 9 from 21. A change in object order
        // or width moves them all.
        const QByteArray out = *BinaryPlist::serialize(PlistValue(std::move(a)));
        // Array of four references to three objects: "same" once, the UID in two bytes, -2 in eight.
        QCOMPARE(out.mid(8, 5), bytes({0xA4, 1, 1, 2, 3}));
        QCOMPARE(out.mid(13, 5), QByteArray("Tsame"));
        // For a UID the low four bits hold the byte count minus one, so 0x81 means two bytes, and
        // 0x012C is 300.
        QCOMPARE(out.mid(18, 3), bytes({0x81, 0x01, 0x2C}));
        // For an integer the low four bits are a power of two, so 0x13 means 2^3 = 8 bytes.
        // Shorter integers are read as unsigned, which is why even a small negative number takes
        // all eight.
        QCOMPARE(out.mid(21, 9), bytes({0x13, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE}));
    }

    void libplistReadsWhatWeWriteAndWeReadWhatItWrites()
    {
        const QByteArray ours = *BinaryPlist::serialize(sampleTree());
        plist_t node = nullptr;
        plist_from_bin(ours.constData(), uint32_t(ours.size()), &node);
        QVERIFY(node);
        char *xml = nullptr;
        uint32_t xmlLength = 0;
        plist_to_xml(node, &xml, &xmlLength);
        // The text is copied with its explicit length, so the buffer allocated by libplist can be
        // freed straight away.
        const QByteArray text(xml, xmlLength);
        std::free(xml);
        // The literal is split after \x9f because a hex escape takes in every hex digit that
        // follows, and the "e" would become part of it.
        QVERIFY(text.contains("<string>Stra\xc3\x9f" "e \xe2\x82\xac \xf0\x9f\x98\x80</string>"));
        QVERIFY(text.contains("<integer>-1</integer>"));
        QVERIFY(text.contains("<integer>70000</integer>"));

        char *bin = nullptr;
        uint32_t binLength = 0;
        plist_to_bin(node, &bin, &binLength);
        // The node can go before the binary output is used, since plist_to_bin has put that into a
        // buffer of its own, released separately below.
        plist_free(node);
        const QByteArray theirs(bin, binLength);
        std::free(bin);
        Result<PlistValue> back = BinaryPlist::parse(theirs);
        QVERIFY2(back, qPrintable(back.errorString()));
        const PlistValue *unicode = back->find(QStringLiteral("unicode"));
        QVERIFY(unicode);
        QCOMPARE(unicode->toString(), QStringLiteral("Stra\u00dfe \u20ac \U0001F600"));
        QCOMPARE(back->find(QStringLiteral("uid4"))->toUid(), quint64(70000));
        QCOMPARE(back->find(QStringLiteral("negative"))->toInteger(), qint64(-1));
    }

    void largeDictionariesAreLookedUpByIndex()
    {
        PlistDict dict;
        for (int i = 0; i < 1000; ++i)
            dict.append(QString::number(i), PlistValue(qint64(i)));
        QCOMPARE(dict.find(QStringLiteral("999"))->toInteger(), qint64(999));
        QVERIFY(!dict.find(QStringLiteral("1000")));
        // Key "5" already exists from the loop, so this checks that lookup yields the new value
        // and not the appended one.
        dict.insert(QStringLiteral("5"), PlistValue(qint64(-5)));
        QCOMPARE(dict.find(QStringLiteral("5"))->toInteger(), qint64(-5));
        // Lookup has to work in a copy as well, not just in the dictionary that was filled.
        PlistDict copy = dict;
        QCOMPARE(copy.find(QStringLiteral("998"))->toInteger(), qint64(998));
    }

    void hostileInput_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("code");

        const QByteArray one = bytes({0x10, 0x01});
        QTest::newRow("empty") << QByteArray() << int(BinaryPlist::NotBinaryPlist);
        // The trailing spaces make the input longer than the 40 bytes of header and trailer, so it
        // cannot be turned down merely for being short.
        QTest::newRow("xml") << QByteArray("<?xml version=\"1.0\"?><plist></plist>                              ")
                             << int(BinaryPlist::NotBinaryPlist);
        QTest::newRow("truncated") << makeBplist({one}).left(30) << int(BinaryPlist::NotBinaryPlist);
        // At 48 bytes this is still long enough, but the last 32 bytes now start one byte early.
        // The offset size is then read from a zero byte, and its real value 1 lands in the
        // reference size.
        QTest::newRow("truncated trailer") << makeBplist({one, one, one}).chopped(1) << int(BinaryPlist::Corrupt);
        QTest::newRow("zero offset size") << makeBplist({one}, 0, 0) << int(BinaryPlist::Corrupt);
        QTest::newRow("zero objects") << makeBplist({one}, 0, 1, 1, 0) << int(BinaryPlist::Corrupt);
        QTest::newRow("top out of range") << makeBplist({one}, 1) << int(BinaryPlist::Corrupt);
        QTest::newRow("huge object count") << makeBplist({one}, 0, 1, 1, 0x7FFFFFFFFFFFLL) << int(BinaryPlist::Corrupt);
        QTest::newRow("table past trailer") << makeBplist({one}, 0, 1, 1, -1, 0x7FFFFFFF) << int(BinaryPlist::Corrupt);
        // Declaring the table at 8 makes the first object's bytes 0xA1 and 0x01 act as offsets 161
        // and 1: one past the end of the 46-byte file, the other inside the header.
        QTest::newRow("offset into table") << makeBplist({bytes({0xA1, 0x01}), one}, 0, 1, 1, -1, 8) << int(BinaryPlist::Corrupt);
        QTest::newRow("reference out of range") << makeBplist({bytes({0xA1, 0x05}), one}) << int(BinaryPlist::Corrupt);
        QTest::newRow("reference cycle") << makeBplist({bytes({0xA1, 0x00})}) << int(BinaryPlist::Corrupt);
        // The count is 2^63 - 1, so adding it to a position can overflow; a bounds check must
        // compare it with the bytes that remain.
        QTest::newRow("count past end") << makeBplist({bytes({0x5F, 0x13, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 'a'})})
                                        << int(BinaryPlist::Corrupt);
        // Claims 0x10000000 references with none present, so the count has to be checked before
        // memory is reserved for it.
        QTest::newRow("array past end") << makeBplist({bytes({0xAF, 0x12, 0x10, 0, 0, 0})}) << int(BinaryPlist::Corrupt);
        QTest::newRow("bad count marker") << makeBplist({bytes({0x5F, 0x55, 'a'})}) << int(BinaryPlist::Corrupt);
        QTest::newRow("non-string key") << makeBplist({bytes({0xD1, 0x01, 0x01}), one}) << int(BinaryPlist::Corrupt);
        QTest::newRow("null object") << makeBplist({bytes({0x00})}) << int(BinaryPlist::Unsupported);
        QTest::newRow("set object") << makeBplist({bytes({0xC1, 0x01}), one}) << int(BinaryPlist::Unsupported);
        QTest::newRow("unknown type") << makeBplist({bytes({0x70})}) << int(BinaryPlist::Unsupported);
        // Marker 0x14 means 2^4 = 16 bytes, and the leading 1 makes the value 2^120, far beyond a
        // 64-bit integer.
        QTest::newRow("huge 16-byte integer") << makeBplist({bytes({0x14, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})})
                                              << int(BinaryPlist::Unsupported);
        QTest::newRow("bad real size") << makeBplist({bytes({0x21, 0, 0})}) << int(BinaryPlist::Corrupt);
        QTest::newRow("bad uid size") << makeBplist({bytes({0x8F, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})})
                                      << int(BinaryPlist::Corrupt);

        // 2000 nested arrays: libplist would recurse once per level.
        {
            const int n = 2000;
            QByteArray out("bplist00");
            QList<int> offsets;
            for (int i = 0; i < n; ++i) {
                offsets.append(int(out.size()));
                // Each array holds only the next object, with the integer innermost. Indexes run
                // to 1999, so references need two bytes.
                if (i < n - 1)
                    out += bytes({0xA1, (i + 1) >> 8, (i + 1) & 0xFF});
                else
                    out += one;
            }
            const int table = int(out.size());
            for (int off : offsets)
                out += bytes({(off >> 8) & 0xFF, off & 0xFF});
            QByteArray trailer(32, '\0');
            trailer[6] = 2;
            trailer[7] = 2;
            trailer[14] = char(n >> 8);
            trailer[15] = char(n & 0xFF);
            trailer[30] = char(table >> 8);
            trailer[31] = char(table & 0xFF);
            QTest::newRow("deep nesting") << (out + trailer) << int(BinaryPlist::TooLarge);
        }
        // 40 arrays each holding the next one twice: a few hundred bytes expanding to 2^40 nodes.
        {
            QList<QByteArray> objects;
            // No array contains itself, so cycle detection alone does not stop this; the limit has
            // to count nodes as they are expanded.
            for (int i = 0; i < 40; ++i)
                objects.append(bytes({0xA2, i + 1, i + 1}));
            objects.append(one);
            QTest::newRow("exponential sharing") << makeBplist(objects) << int(BinaryPlist::TooLarge);
        }
        // One long string referenced many times.
        {
            QList<QByteArray> objects;
            // The count 0x0FFF gives 4095 references to one string of 4096 characters: about 16.7
            // million characters from a file of roughly 8 KB.
            QByteArray array = bytes({0xAF, 0x11, 0x0F, 0xFF});
            array += QByteArray(0x0FFF, char(1));
            objects.append(array);
            objects.append(bytes({0x5F, 0x11, 0x10, 0x00}) + QByteArray(0x1000, 'x'));
            // The string starts at offset 4107, which needs two-byte table entries.
            QTest::newRow("string fan-out") << makeBplist(objects, 0, 2) << int(BinaryPlist::TooLarge);
        }
    }

    // Runs once for each row of hostileInput_data, which Qt Test pairs with it by name. Failure is
    // verified before the error is read, and the message must not be empty.
    void hostileInput()
    {
        QFETCH(QByteArray, input);
        QFETCH(int, code);
        Result<PlistValue> r = BinaryPlist::parse(input);
        QVERIFY(!r);
        QCOMPARE(r.error().code, code);
        QVERIFY(!r.errorString().isEmpty());
    }

    void validFilesOfOtherWritersAreRead()
    {
        // Two-byte references, a count in an extra integer, a 4-byte real.
        QList<QByteArray> objects;
        // The count 2 would fit in the marker itself, yet it is given as a separate integer (0x10
        // 0x02); the references 1 and 2 follow as two bytes each.
        objects.append(bytes({0xAF, 0x10, 0x02, 0x00, 0x01, 0x00, 0x02}));
        objects.append(bytes({0x22, 0x3F, 0x80, 0x00, 0x00}));
        // 0x61 is a UTF-16 string of one unit, stored big-endian, so 0x20 0xAC is the euro sign.
        objects.append(bytes({0x61, 0x20, 0xAC}));
        Result<PlistValue> r = BinaryPlist::parse(makeBplist(objects, 0, 1, 2));
        QVERIFY2(r, qPrintable(r.errorString()));
        QCOMPARE(r->toArray().size(), size_t(2));
        QCOMPARE(r->toArray()[0].toReal(), 1.0);
        QCOMPARE(r->toArray()[1].toString(), QStringLiteral("\u20ac"));
    }
};

// Runs without a GUI application object, so no display is needed. The moc output is included
// afterwards because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestBinaryPlist)
#include "tst_binaryplist.moc"
