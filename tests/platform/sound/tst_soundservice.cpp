/*
 * Runs SoundService against a small sound theme tree and checks which names it lists, what a
 * requested name resolves to and when play() reports failure. initTestCase() saves the environment
 * and builds the tree once, init() points the data folder variables at it before each test, and
 * cleanup() puts the saved values back. Tests that need the installed theme call
 * useMachineDataFolders() first, which undoes init() for that test, and skip when the sounds they
 * need are absent. The variables are process-wide, so a test that changes one relies on cleanup()
 * to restore it.
 */
#include "platform/sound/soundservice.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace qlry;

namespace {
// A null value means the variable was not set, which differs from set but empty: the first is
// removed again, the second is written back as an empty string.
void restoreEnvironment(const char *name, const QByteArray &saved)
{
    if (saved.isNull())
        qunsetenv(name);
    else
        qputenv(name, saved);
}
} // namespace

// Theme folders are found through XDG_DATA_HOME and XDG_DATA_DIRS, which the fixture points
// at temporary folders; the tests that need real sound files use the machine's theme.
class TestSoundService : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void namesFromAllThemeFoldersSortedOnce();
    void resolvedSoundName_data();
    void resolvedSoundName();
    void nothingToFallBackOn();
    void playWithoutSoundOutputFails_data();
    void playWithoutSoundOutputFails();
    void playOnMachineWithoutSoundHardware();

    void installedThemeHasComplete();
    void glassResolvesToCompleteInInstalledTheme();

private:
    void writeFile(const QString &path, const QByteArray &contents = QByteArray());
    void useDataFolders(const QString &home, const QStringList &dirs);
    void useMachineDataFolders();

    // Holds the whole tree, and removes it from disk when the test object is destroyed.
    QTemporaryDir m_dir;
    // These four keep the values from before the first init(); a null array records that the
    // variable was unset.
    QByteArray m_savedDataHome;
    QByteArray m_savedDataDirs;
    QByteArray m_savedDriver;
    QByteArray m_savedDevice;
};

// Creates the parent folders first, since QFile::open() does not make them. The sound files stay
// empty because the tests on this tree depend on file names, not on audio. A failed check here
// fails initTestCase(), and QTest then runs none of the tests.
void TestSoundService::writeFile(const QString &path, const QByteArray &contents)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(contents);
}

// The order of dirs is kept in the colon-separated list, and namesFromAllThemeFoldersSortedOnce()
// relies on it: sys1 must come before sys2.
void TestSoundService::useDataFolders(const QString &home, const QStringList &dirs)
{
    qputenv("XDG_DATA_HOME", QFile::encodeName(home));
    qputenv("XDG_DATA_DIRS", QFile::encodeName(dirs.join(u':')));
}

void TestSoundService::useMachineDataFolders()
{
    restoreEnvironment("XDG_DATA_HOME", m_savedDataHome);
    restoreEnvironment("XDG_DATA_DIRS", m_savedDataDirs);
}

void TestSoundService::initTestCase()
{
    // Must come first: an invalid QTemporaryDir returns empty paths, and the files below would
    // then be written outside it.
    QVERIFY(m_dir.isValid());
    m_savedDataHome = qgetenv("XDG_DATA_HOME");
    m_savedDataDirs = qgetenv("XDG_DATA_DIRS");
    m_savedDriver = qgetenv("CANBERRA_DRIVER");
    m_savedDevice = qgetenv("CANBERRA_DEVICE");

    // The user's folder overrides one system sound and adds one; the first system folder's
    // index.theme names two sub-folders; the second has no index.theme, so "stereo" counts.
    const QString home = m_dir.filePath(QStringLiteral("home/sounds/freedesktop/stereo/"));
    writeFile(home + QStringLiteral("bell.oga"));
    writeFile(home + QStringLiteral("Zed.wav"));
    // Neither this file nor complete.disabled may count as a sound: "notes" is not among the
    // expected names, and nothingToFallBackOn() expects no "complete" from this folder.
    writeFile(home + QStringLiteral("notes.txt"));
    writeFile(home + QStringLiteral("complete.disabled"));

    const QString sys1 = m_dir.filePath(QStringLiteral("sys1/sounds/freedesktop/"));
    writeFile(sys1 + QStringLiteral("index.theme"),
              "[Sound Theme]\nName=Default\nDirectories=stereo,5.1\n\n[stereo]\nOutputProfile=stereo\n");
    writeFile(sys1 + QStringLiteral("stereo/bell.oga"));
    writeFile(sys1 + QStringLiteral("stereo/complete.oga"));
    writeFile(sys1 + QStringLiteral("5.1/dialog-error.ogg"));
    // This folder exists but Directories does not name it, so "alarm" must not turn up in the
    // list.
    writeFile(sys1 + QStringLiteral("ignored/alarm.oga"));

    const QString sys2 = m_dir.filePath(QStringLiteral("sys2/sounds/freedesktop/"));
    writeFile(sys2 + QStringLiteral("stereo/alarm-clock-elapsed.oga"));
    writeFile(sys2 + QStringLiteral("stereo/message.new.oga"));
}

void TestSoundService::init()
{
    // The "missing" folder is never created. It stands between the two real ones so that the
    // search has to pass over it and still reach sys2.
    useDataFolders(m_dir.filePath(QStringLiteral("home")),
                   {m_dir.filePath(QStringLiteral("sys1")), m_dir.filePath(QStringLiteral("missing")),
                    m_dir.filePath(QStringLiteral("sys2"))});
}

// QTest calls this after a failed or skipped test too, so an early return from a test leaves no
// changed variable for the next one.
void TestSoundService::cleanup()
{
    useMachineDataFolders();
    restoreEnvironment("CANBERRA_DRIVER", m_savedDriver);
    restoreEnvironment("CANBERRA_DEVICE", m_savedDevice);
}

void TestSoundService::namesFromAllThemeFoldersSortedOnce()
{
    const QStringList folders = SoundService::themeFolders();
    // One folder from home, two from sys1 and one from sys2; "missing" adds none.
    QCOMPARE(folders.size(), 4);
    QVERIFY(folders.at(0).endsWith(QLatin1String("home/sounds/freedesktop/stereo")));
    QVERIFY(folders.at(1).endsWith(QLatin1String("sys1/sounds/freedesktop/stereo")));
    QVERIFY(folders.at(2).endsWith(QLatin1String("sys1/sounds/freedesktop/5.1")));
    QVERIFY(folders.at(3).endsWith(QLatin1String("sys2/sounds/freedesktop/stereo")));

    // Plain comparison puts upper case first; only the last extension is cut off.
    const QStringList expected{QStringLiteral("Zed"), QStringLiteral("alarm-clock-elapsed"), QStringLiteral("bell"),
                               QStringLiteral("complete"), QStringLiteral("dialog-error"),
                               QStringLiteral("message.new")};
    // bell.oga lies in both home and sys1, yet "bell" is expected once.
    QCOMPARE(SoundService().availableSoundNames(), expected);
}

void TestSoundService::resolvedSoundName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("resolved");
    QTest::newRow("theme sound") << "bell" << "bell";
    QTest::newRow("fallback itself") << "complete" << "complete";
    QTest::newRow("registered default") << "Glass" << "complete";
    QTest::newRow("case differs") << "Bell" << "complete";
    QTest::newRow("with extension") << "bell.oga" << "complete";
    // An empty name stays empty even though "complete" is there to fall back on.
    QTest::newRow("empty") << "" << "";
}

void TestSoundService::resolvedSoundName()
{
    QFETCH(QString, name);
    QFETCH(QString, resolved);
    QCOMPARE(SoundService().resolvedSoundName(name), resolved);
}

void TestSoundService::nothingToFallBackOn()
{
    // Leaves out sys1, which holds the tree's one complete.oga. "bell" is still found in home,
    // while "Glass" has neither a file nor a fallback, so it resolves to an empty name and play()
    // returns false.
    useDataFolders(m_dir.filePath(QStringLiteral("home")), {m_dir.filePath(QStringLiteral("sys2"))});
    SoundService service;
    QCOMPARE(service.resolvedSoundName(QStringLiteral("bell")), QStringLiteral("bell"));
    QCOMPARE(service.resolvedSoundName(QStringLiteral("Glass")), QString());
    QVERIFY(!service.play(QStringLiteral("Glass")));

    // The same service object is kept, so this also checks that a change of folders is noticed
    // without making a new one.
    useDataFolders(m_dir.filePath(QStringLiteral("nowhere")), {m_dir.filePath(QStringLiteral("missing"))});
    QVERIFY(service.availableSoundNames().isEmpty());
    QVERIFY(!service.play(QStringLiteral("complete")));
}

void TestSoundService::playWithoutSoundOutputFails_data()
{
    QTest::addColumn<QByteArray>("driver");
    QTest::addColumn<QByteArray>("device");
    // No such back end: opening fails. ALSA without such a device: starting the sound fails.
    QTest::newRow("no back end") << QByteArray("quillory-no-such-driver") << QByteArray();
    QTest::newRow("no device") << QByteArray("alsa") << QByteArray("quillory_no_such_pcm");
}

void TestSoundService::playWithoutSoundOutputFails()
{
    QFETCH(QByteArray, driver);
    QFETCH(QByteArray, device);
    // The driver and device are set before the service is made, so that it cannot open its output
    // with the machine's values.
    qputenv("CANBERRA_DRIVER", driver);
    if (device.isEmpty())
        qunsetenv("CANBERRA_DEVICE");
    else
        qputenv("CANBERRA_DEVICE", device);
    // The real theme is needed here: with a sound that resolves, a false from play() comes from
    // the output and not from an unknown name.
    useMachineDataFolders();
    SoundService service;
    if (!service.availableSoundNames().contains(QStringLiteral("complete")))
        QSKIP("the freedesktop sound theme is not installed");
    QVERIFY(!service.play(QStringLiteral("complete")));
    QVERIFY(!service.play(QStringLiteral("complete"))); // again: left alone after the failure
}

// The machine's own configuration, where it has no sound card and no sound server (CI).
void TestSoundService::playOnMachineWithoutSoundHardware()
{
    useMachineDataFolders();
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // Without a runtime folder the socket paths would start at the root, hence the check for
    // empty.
    const bool server = qEnvironmentVariableIsSet("PULSE_SERVER")
                        || (!runtime.isEmpty()
                            && (QFileInfo::exists(runtime + QStringLiteral("/pulse/native"))
                                || QFileInfo::exists(runtime + QStringLiteral("/pipewire-0"))));
    if (QFileInfo::exists(QStringLiteral("/dev/snd")) || server)
        QSKIP("this machine has sound output");
    SoundService service;
    if (!service.availableSoundNames().contains(QStringLiteral("complete")))
        QSKIP("the freedesktop sound theme is not installed");
    // "Glass" takes the path through the fallback; "complete" was just found, so resolving is not
    // what fails.
    QVERIFY(!service.play(QStringLiteral("Glass")));
}

void TestSoundService::installedThemeHasComplete()
{
    useMachineDataFolders();
    // Skips only when there is no theme folder at all. A theme that is there but lacks "complete"
    // fails, and the message lists the names that were found.
    if (SoundService::themeFolders().isEmpty())
        QSKIP("the freedesktop sound theme is not installed");
    const QStringList names = SoundService().availableSoundNames();
    QVERIFY2(names.contains(QStringLiteral("complete")), qPrintable(names.join(u' ')));
}

void TestSoundService::glassResolvesToCompleteInInstalledTheme()
{
    useMachineDataFolders();
    if (SoundService::themeFolders().isEmpty())
        QSKIP("the freedesktop sound theme is not installed");
    QCOMPARE(SoundService().resolvedSoundName(QStringLiteral("Glass")), QStringLiteral("complete"));
    // The shared instance has to give the same answer as a newly made service.
    QCOMPARE(SoundService::instance().resolvedSoundName(QStringLiteral("Glass")), QStringLiteral("complete"));
}

// No GUI application is created, so the test runs without a display.
QTEST_GUILESS_MAIN(TestSoundService)
#include "tst_soundservice.moc"
