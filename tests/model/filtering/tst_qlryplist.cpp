/*
 * Covers a dictionary kept in a property list file: it is loaded when the object gets its path,
 * and written by sync, by a change of path and when the object goes away. Much of the checking is
 * done by opening the same path with a second object, which shows what really reached the disk.
 * Failed writes and unreadable files must leave the existing bytes alone. The tests share one
 * temporary folder but use different file names, so they do not depend on each other's order.
 */
#include "model/filtering/propertylistcoding.h"
#include "model/filtering/qlryplist.h"
#include "model/filtering/qlrysmartviewoperatorsplist.h"
#include "platform/list.h"
#include "platform/log.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using qlry::Dictionary;
using qlry::List;
using qlry::Value;

class TestQLRYplist : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void missingFileStartsEmptyAndSyncCreatesIt();
    void valuesRoundTrip();
    void readsBinaryPropertyLists();
    void initialValuesOnlyFillMissingKeys();
    void changingFileSyncsThePreviousOne();
    void goingAwaySyncs();
    void failedSyncKeepsTheGoodFile();
    void corruptFile_data();
    void corruptFile();
    void smartViewStringsAreOnlyRead();

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    static QByteArray readAll(const QString &path);
    static void write(const QString &path, const QByteArray &bytes);
    QTemporaryDir m_dir;
};

void TestQLRYplist::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

// A file that cannot be opened gives the same empty result as a file without contents.
QByteArray TestQLRYplist::readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Opening with WriteOnly truncates, so the rows that reuse one path do not see bytes left by an
// earlier row.
void TestQLRYplist::write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

void TestQLRYplist::missingFileStartsEmptyAndSyncCreatesIt()
{
    // A missing file is a normal start and not a load error: the dictionary exists and is empty.
    QLRYplist plist(path("new.plist"));
    QCOMPARE(plist.representedFile(), path("new.plist"));
    QVERIFY(plist.dictionary());
    QVERIFY(plist.dictionary()->isEmpty());
    QVERIFY(!plist.loadError());
    plist.setValueForKey(Value("Ch."), "prefix");
    QVERIFY(plist.sync());
    // The first object is still alive at this point, so the value can have reached the file
    // through sync alone and not through the write on destruction.
    QCOMPARE(QLRYplist(path("new.plist")).valueForKey("prefix"), Value("Ch."));

    // Without a path there is nowhere to write, and sync reports that as a failure.
    QLRYplist unrepresented;
    QVERIFY(unrepresented.representedFile().isNull());
    QVERIFY(!unrepresented.sync());
}

void TestQLRYplist::valuesRoundTrip()
{
    // The 250 milliseconds are there to be lost: what comes back is 23:59:58 exactly.
    const QDateTime when(QDate(1999, 12, 31), QTime(23, 59, 58, 250), Qt::UTC);
    auto nested = Dictionary::make({{"flag", Value(false)}, {"list", Value(List::make({Value(1), Value("two")}))}});
    {
        QLRYplist plist(path("kinds.plist"));
        plist.setValueForKey(Value(true), "bool");
        plist.setValueForKey(Value(-42), "negative");
        // 1 shifted by 40 is 1099511627776, too large for a 32-bit integer.
        plist.setValueForKey(Value(qint64(1) << 40), "large");
        plist.setValueForKey(Value(0.1), "real");
        // The ampersand and the angle brackets must be escaped in XML and restored on reading.
        plist.setValueForKey(Value(QString::fromUtf8("Ünïcødé & <xml>")), "string");
        plist.setValueForKey(Value(QString("")), "empty");
        plist.setValueForKey(Value(when), "date");
        // The length is given explicitly because the first byte is zero, at which a C string would
        // end.
        plist.setValueForKey(Value(QByteArray("\0\1\xff", 3)), "data");
        plist.setValueForKey(Value(nested), "nested");
        QVERIFY(plist.sync());
    }
    QLRYplist back(path("kinds.plist"));
    QCOMPARE(back.dictionary()->count(), 9);
    QCOMPARE(back.valueForKey("bool"), Value(true));
    QCOMPARE(back.valueForKey("negative").toInteger(), -42);
    QCOMPARE(back.valueForKey("large").toInteger(), qint64(1) << 40);
    QCOMPARE(back.valueForKey("real").toDouble(), 0.1);
    QCOMPARE(back.valueForKey("string").toString(), QString::fromUtf8("Ünïcødé & <xml>"));
    QCOMPARE(back.valueForKey("empty"), Value(QString("")));
    // Dates keep whole seconds.
    QCOMPARE(back.valueForKey("date").toDate(), when.addMSecs(-250));
    QCOMPARE(back.valueForKey("data").toData(), QByteArray("\0\1\xff", 3));
    QCOMPARE(back.valueForKey("nested"), Value(nested));
}

void TestQLRYplist::readsBinaryPropertyLists()
{
    // {"name": "Kapitel Ü", "count": -3, "flag": true, "when": 2020-05-17 12:30 UTC,
    //  "data": <0001ff>, "list": ["a", 1.5]} in the binary form.
    write(path("binary.plist"),
          QByteArray::fromHex("62706c6973743030d60102030405060708090a0d0e55636f756e74546461746154666c6167546c697374546e"
                              "616d65547768656e13fffffffffffffffd430001ff09a20b0c5161233ff800000000000069004b0061007000"
                              "6900740065006c002000dc3341c238b2e400000008151b20252a2f343d4142454750630000000000000101"
                              "000000000000000f0000000000000000000000000000006c"));
    // Nothing tells the object which form the file has, so the binary one must be recognised from
    // its contents.
    QLRYplist plist(path("binary.plist"));
    QVERIFY(!plist.loadError());
    QCOMPARE(plist.valueForKey("name").toString(), QString::fromUtf8("Kapitel Ü"));
    QCOMPARE(plist.valueForKey("count").toInteger(), -3);
    QCOMPARE(plist.valueForKey("flag"), Value(true));
    QCOMPARE(plist.valueForKey("when").toDate(), QDateTime(QDate(2020, 5, 17), QTime(12, 30), Qt::UTC));
    QCOMPARE(plist.valueForKey("data").toData(), QByteArray("\0\1\xff", 3));
    QCOMPARE(plist.valueForKey("list"), Value(List::make({Value("a"), Value(1.5)})));
}

void TestQLRYplist::initialValuesOnlyFillMissingKeys()
{
    const QMap<QString, Value> initial = {{"a", Value(1)}, {"b", Value(2)}};
    QLRYplist fresh;
    // Without a path there is no dictionary at all, not an empty one, so setInitialValues has to
    // create it.
    QVERIFY(!fresh.dictionary());
    fresh.setInitialValues(initial);
    QCOMPARE(fresh.dictionary()->entries(), initial);

    QLRYplist plist(path("initial.plist"));
    plist.setValueForKey(Value("mine"), "b");
    // "b" is already set and keeps "mine"; "a" is missing and gets 1.
    plist.setInitialValues(initial);
    QCOMPARE(plist.valueForKey("a"), Value(1));
    QCOMPARE(plist.valueForKey("b"), Value("mine"));
}

void TestQLRYplist::changingFileSyncsThePreviousOne()
{
    QLRYplist plist(path("first.plist"));
    plist.setValueForKey(Value("one"), "k");
    // Written directly, without a second QLRYplist, so the file holds its value before the first
    // object switches to it.
    write(path("second.plist"), PropertyListCoding::toXmlData(Value(Dictionary::make({{"k", Value("two")}}))).value());
    // The pending "one" has to be written to the old path before the new contents replace the
    // dictionary. No sync is called here, so the switch itself must do it.
    plist.setRepresentedFile(path("second.plist"));
    QCOMPARE(plist.valueForKey("k"), Value("two"));
    QCOMPARE(QLRYplist(path("first.plist")).valueForKey("k"), Value("one"));
}

void TestQLRYplist::goingAwaySyncs()
{
    {
        QLRYplist plist(path("released.plist"));
        // The change goes around setValueForKey, so a flag raised only in that method would miss
        // it and the value would be lost on destruction.
        plist.dictionary()->setObjectForKey(Value(7), "changed directly");
    }
    QCOMPARE(QLRYplist(path("released.plist")).valueForKey("changed directly"), Value(7));
}

void TestQLRYplist::failedSyncKeepsTheGoodFile()
{
    QLRYplist plist(path("good.plist"));
    plist.setValueForKey(Value("kept"), "k");
    QVERIFY(plist.sync());
    const QByteArray before = readAll(path("good.plist"));

    // Values a property list cannot hold fail the whole write.
    plist.setValueForKey(Value(QColor(Qt::red)), "colour");
    const qlry::Result<void> unsupported = plist.sync();
    QVERIFY(!unsupported);
    QCOMPARE(unsupported.error().domain, PropertyListCoding::ErrorDomain);
    // The null placeholder sits inside a list, which shows that unsupported values are also found
    // within containers.
    plist.setValueForKey(Value(List::make({Value::null()})), "colour");
    QVERIFY(!plist.sync());
    QCOMPARE(readAll(path("good.plist")), before);

    // A folder that cannot be written to.
    QLRYplist elsewhere(path("no such folder/x.plist"));
    elsewhere.setValueForKey(Value(1), "k");
    QVERIFY(!elsewhere.sync());
    // The object writes once more when it goes away, so the unsupported list is cleared first.
    plist.setValueForKey(Value(), "colour");
}

// The last row is a complete property list whose root is a list, so being readable is not enough:
// the root must be a dictionary. The empty file is an error as well, unlike a missing one.
void TestQLRYplist::corruptFile_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::newRow("garbage") << QByteArray("\x01\x02 this is no property list \xff");
    QTest::newRow("truncated XML") << QByteArray(
            "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>a</key><str");
    // The length covers the eight header characters and three more bytes, after which the file
    // breaks off.
    QTest::newRow("truncated binary") << QByteArray("bplist00\xd1\x01\x02", 11);
    QTest::newRow("empty file") << QByteArray();
    QTest::newRow("list at the root") << QByteArray("<plist version=\"1.0\"><array><string>a</string></array></plist>");
}

void TestQLRYplist::corruptFile()
{
    QFETCH(QByteArray, contents);
    const QString file = path("corrupt.plist");
    write(file, contents);
    // Must exist before the file is loaded to catch the message. A failed load is expected to log
    // a single line.
    qlry::LogCapture log;
    {
        // The inner scope ends the object's life before the bytes are compared, so its write on
        // destruction has had its chance to do harm.
        QLRYplist plist(file);
        QVERIFY(plist.dictionary());
        QVERIFY(plist.dictionary()->isEmpty());
        QVERIFY(plist.loadError());
        QCOMPARE(log.lines().size(), 1);
    }
    // Going away with nothing to write leaves the unreadable file for recovery.
    QCOMPARE(readAll(file), contents);

    QLRYplist plist(file);
    plist.setValueForKey(Value("new"), "k");
    // Once there is something to store, an explicit sync may replace the unreadable file, and
    // success clears the load error.
    QVERIFY(plist.sync());
    QVERIFY(!plist.loadError());
    QCOMPARE(QLRYplist(file).valueForKey("k"), Value("new"));
}

// The strings come from an application resource, so writing is refused: after a value has been
// set, sync must still report failure.
void TestQLRYplist::smartViewStringsAreOnlyRead()
{
    QLRYsmartViewOperatorsPlist strings;
    QCOMPARE(strings.representedFile(), QLRYsmartViewOperatorsPlist::resourcePath());
    QVERIFY(!strings.loadError());
    QVERIFY(strings.isReadOnly());
    QVERIFY(strings.valueForKey("keyFromFriendlyName").isDictionary());
    QVERIFY(strings.valueForKey("friendlyNameFromKey").isDictionary());
    strings.setValueForKey(Value(1), "k");
    QVERIFY(!strings.sync());
}

QTEST_GUILESS_MAIN(TestQLRYplist)
#include "tst_qlryplist.moc"
