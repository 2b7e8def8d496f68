/*
 * Checks where the program looks for its settings, data, templates and backups, and how a leading
 * tilde in a path is expanded. The environment is prepared first: initTestCase() runs before the
 * tests, and foldersFollowTheEnvironment() then points the XDG variables into m_dir, the temporary
 * directory the tests share. The tilde rows come from a data table and are compared with the home
 * folder of whoever runs the test.
 */
#include "platform/userdefaults.h"
#include "platform/xdgpaths.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace qlry;

class TestXdgPaths : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void foldersFollowTheEnvironment();
    void expandTilde_data();
    void expandTilde();
    void defaultBackupFolder();

private:
    QTemporaryDir m_dir;
};

void TestXdgPaths::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Cleared before any test, so that a value inherited from the calling shell plays no part when
    // settingsFile() is compared with UserDefaults::defaultPath().
    qunsetenv("QUILLORY_DEFAULTS_FILE");
}

void TestXdgPaths::foldersFollowTheEnvironment()
{
    // Neither folder is created here; the check at the end for an empty directory depends on that.
    const QString config = m_dir.filePath(QStringLiteral("config"));
    const QString data = m_dir.filePath(QStringLiteral("data"));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
    qputenv("XDG_DATA_HOME", QFile::encodeName(data));

    QCOMPARE(XdgPaths::configFolder(), config + QStringLiteral("/Quillory"));
    QCOMPARE(XdgPaths::settingsFile(), config + QStringLiteral("/Quillory/defaults.json"));
    QCOMPARE(XdgPaths::settingsFile(), UserDefaults::defaultPath());
    QCOMPARE(XdgPaths::dataFolder(), data + QStringLiteral("/Quillory"));
    QCOMPARE(XdgPaths::templatesFolder(), data + QStringLiteral("/Quillory/Templates"));
    QVERIFY(!XdgPaths::temporaryFolder().isEmpty());

    // Asking never makes anything.
    QVERIFY(QDir(m_dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

void TestXdgPaths::expandTilde_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expanded");
    const QString home = QDir::homePath();
    QTest::newRow("home alone") << "~" << home;
    // The trailing slash survives the expansion.
    QTest::newRow("below home") << "~/Quillory Backups/" << home + "/Quillory Backups/";
    QTest::newRow("other user's home stays") << "~bob/x" << "~bob/x";
    QTest::newRow("tilde inside") << "/data/~/x" << "/data/~/x";
    QTest::newRow("absolute") << "/srv/backups" << "/srv/backups";
    QTest::newRow("empty") << "" << "";
}

void TestXdgPaths::expandTilde()
{
    QFETCH(QString, path);
    QFETCH(QString, expanded);
    QCOMPARE(XdgPaths::expandTilde(path), expanded);
}

void TestXdgPaths::defaultBackupFolder()
{
    QCOMPARE(XdgPaths::defaultBackupDestination(), QStringLiteral("~/Quillory Backups/"));
    // The destination keeps its tilde and closing slash, while the folder made from it has
    // neither.
    QCOMPARE(XdgPaths::defaultBackupFolder(), QDir::homePath() + QStringLiteral("/Quillory Backups"));
}

QTEST_GUILESS_MAIN(TestXdgPaths)
#include "tst_xdgpaths.moc"
