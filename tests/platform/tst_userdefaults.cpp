/*
 * Checks the stored preferences and the controller that lays initial values over them. A read
 * through the controller's values gives the stored value or else the initial one, and a write goes
 * to the JSON file at once. Many tests therefore open a second UserDefaults on the same path to
 * see what really reached the disk. The store and the controller are shared, so a new file and the
 * initial values are set up before each test.
 */
#include "platform/log.h"
#include "platform/userdefaults.h"

#include <QDir>

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace qlry;

class TestUserDefaults : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void initialValuesAreNeverWritten();
    void storedValuesKeepTheirKinds_data();
    void storedValuesKeepTheirKinds();
    void keysWithSlashes();
    void proxyObservableByKeyPath();
    void writesBypassingProxyAreAnnounced();
    void storingTheStoredValueAnnouncesNothing();
    void corruptStoreReadsEmpty();

private:
    // Deletes itself with its contents when the test object is destroyed.
    QTemporaryDir m_dir;
    int m_file = 0;
};

void TestUserDefaults::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

void TestUserDefaults::init()
{
    // Runs before each test function and each data row. The counter is raised first, giving
    // defaults-1.json, defaults-2.json and so on, so that no test reads what another one stored.
    UserDefaults::setStandardPath(m_dir.filePath(QStringLiteral("defaults-%1.json").arg(++m_file)));
    UserDefaultsController::shared()->setInitialValues({{QStringLiteral("autoSaveTimeInterval"), Value(10)},
                                                        {QStringLiteral("defaultTemplate"), Value("Novel")}});
}

void TestUserDefaults::initialValuesAreNeverWritten()
{
    auto values = UserDefaultsController::shared()->values();
    QCOMPARE(values->valueForKey(QStringLiteral("autoSaveTimeInterval")).toInt(), 10);
    QVERIFY(values->valueForKey(QStringLiteral("neverRegistered")).isNothing());
    // The value 10 was readable a moment ago, yet the store does not contain the key: initial
    // values are a fallback and not stored data.
    QVERIFY(!UserDefaults::standard().contains(QStringLiteral("autoSaveTimeInterval")));

    // Zero is chosen because it must count as a stored value. A lookup that took it for "not set"
    // would return the initial 10.
    values->setValueForKey(Value(0), QStringLiteral("autoSaveTimeInterval"));
    QCOMPARE(values->valueForKey(QStringLiteral("autoSaveTimeInterval")).toInt(), 0);
    // Stored at once: a fresh reader of the same file sees it.
    UserDefaults other(UserDefaults::standard().filePath());
    QCOMPARE(other.objectForKey(QStringLiteral("autoSaveTimeInterval")).toInt(), 0);

    UserDefaultsController::shared()->revertToInitialValueForKey(QStringLiteral("autoSaveTimeInterval"));
    QCOMPARE(values->valueForKey(QStringLiteral("autoSaveTimeInterval")).toInt(), 10);
}

void TestUserDefaults::storedValuesKeepTheirKinds_data()
{
    QTest::addColumn<Value>("value");
    QTest::newRow("bool") << Value(true);
    QTest::newRow("integer") << Value(6000);
    QTest::newRow("whole double") << Value(1.0);
    QTest::newRow("fraction") << Value(0.5);
    QTest::newRow("string") << Value("Words");
    // The length is given explicitly because the data begins with a zero byte, which would
    // otherwise end the string at length 0.
    QTest::newRow("data") << Value(QByteArray("\x00\x01rtfd", 6));
    QTest::newRow("date") << Value(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC));
    QTest::newRow("status list")
        << Value(List::make({Dictionary::make({{QStringLiteral("name"), Value("Draft")}, {QStringLiteral("color"), Value("Red")}}),
                             Dictionary::make({{QStringLiteral("$name"), Value("odd key")}})}));
}

void TestUserDefaults::storedValuesKeepTheirKinds()
{
    QFETCH(Value, value);
    UserDefaults::standard().setObjectForKey(value, QStringLiteral("k"));
    // Reads the file anew, so the value compared below has been through writing and parsing and is
    // not the one still in memory.
    UserDefaults reread(UserDefaults::standard().filePath());
    const Value back = reread.objectForKey(QStringLiteral("k"));
    // Compared separately because == treats numbers of different kinds as equal: a 1.0 that came
    // back as the integer 1 would pass the check below.
    QCOMPARE(back.kind(), value.kind());
    QVERIFY(back == value);
}

void TestUserDefaults::keysWithSlashes()
{
    // Slashes, a space, a percent sign and dots must all survive as one flat key, with none of
    // them read as a separator or an escape.
    const QString key = QStringLiteral("My/Novel 100%.quilloryproj.selectedView");
    UserDefaults::standard().setObjectForKey(Value("Scenes"), key);
    UserDefaults reread(UserDefaults::standard().filePath());
    QCOMPARE(reread.objectForKey(key).toString(), QStringLiteral("Scenes"));
    QVERIFY(reread.keys().contains(key));
}

void TestUserDefaults::proxyObservableByKeyPath()
{
    auto controller = UserDefaultsController::shared();
    QStringList seen;
    FunctionObserver o([&](const QString &path, Object *object, const KeyValueChange &change) {
        QCOMPARE(object, controller.get());
        seen << QStringLiteral("%1 %2->%3").arg(path).arg(change.oldValue.toInt()).arg(change.newValue.toInt());
    });
    // The path starts at the controller, so that is the object reported, not the values proxy. The
    // write to defaultTemplate below must leave no trace in seen.
    controller->addObserver(&o, QStringLiteral("values.autoSaveTimeInterval"), ObserveOld | ObserveNew);
    controller->values()->setValueForKey(Value(5), QStringLiteral("autoSaveTimeInterval"));
    controller->values()->setValueForKey(Value(7), QStringLiteral("defaultTemplate"));
    QCOMPARE(seen, QStringList{QStringLiteral("values.autoSaveTimeInterval 10->5")});
    // The controller is shared with the other tests and outlives this one, so the registration is
    // taken back here.
    controller->removeObserver(&o, QStringLiteral("values.autoSaveTimeInterval"));
}

void TestUserDefaults::writesBypassingProxyAreAnnounced()
{
    auto values = UserDefaultsController::shared()->values();
    int calls = 0;
    FunctionObserver o([&](const QString &, Object *, const KeyValueChange &) { ++calls; });
    // The observer sits on the proxy while the write goes straight to the store, so the store's
    // change has to be passed on to the proxy.
    values->addObserver(&o, QStringLiteral("fadeTransparency"));
    UserDefaults::standard().setObjectForKey(Value(0.25), QStringLiteral("fadeTransparency"));
    QCOMPARE(calls, 1);
}

// A window stores back the selection it has just restored: no write, no observer woken; a value
// of another kind (the same number as a double) is a change.
void TestUserDefaults::storingTheStoredValueAnnouncesNothing()
{
    UserDefaults &d = UserDefaults::standard();
    QSignalSpy changed(&d, &UserDefaults::valueChanged);
    const QString key = QStringLiteral("selection");
    const Value ranges = Value(List::make({Value(3), Value(4)}));
    d.setObjectForKey(ranges, key);
    // A separately built list with the same content, so the comparison must go by content and not
    // by identity.
    d.setObjectForKey(Value(List::make({Value(3), Value(4)})), key);
    QCOMPARE(changed.size(), 1);
    d.setObjectForKey(Value(1), key);
    d.setObjectForKey(Value(1.0), key);
    // The count so far is one for the list, one for the integer 1 and one for the double 1.0.
    // Storing nothing then removes the key and makes it four; doing so again changes nothing.
    QCOMPARE(changed.size(), 3);
    QCOMPARE(UserDefaults(d.filePath()).objectForKey(key).kind(), Value(1.0).kind());
    d.setObjectForKey(Value(), key);
    d.setObjectForKey(Value(), key);
    QCOMPARE(changed.size(), 4);
    QVERIFY(!UserDefaults(d.filePath()).contains(key));
}

void TestUserDefaults::corruptStoreReadsEmpty()
{
    const QString path = m_dir.filePath(QStringLiteral("corrupt.json"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("{ not json");
    f.close();
    // Set up before the store is opened, so that the complaint about the file is captured. It must
    // be a single line, even though the store has been queried twice by then.
    LogCapture log;
    UserDefaults d(path);
    QVERIFY(d.keys().isEmpty());
    QVERIFY(d.objectForKey(QStringLiteral("x")).isNothing());
    // The unreadable file is kept aside before a write replaces it.
    QCOMPARE(log.lines().size(), 1);
    d.setObjectForKey(Value(1), QStringLiteral("x"));
    // The name of the kept file has a variable ending, hence the pattern. Its content must be the
    // original bytes, not the newly written store.
    const QStringList aside = QDir(m_dir.path()).entryList({QStringLiteral("corrupt.json.unreadable-*")});
    QCOMPARE(aside.size(), 1);
    QFile kept(m_dir.filePath(aside.first()));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("{ not json"));
}

QTEST_GUILESS_MAIN(TestUserDefaults)
#include "tst_userdefaults.moc"
