// The importer in a real desktop indexer: Recoll indexes a folder with a project through the
// rclquillory filter (which runs quillory-mdimport) and finds the project by the words of a
// chapter and by a character's name. Needs recollindex and recollq (Debian package recollcmd).
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Holds the result of one tool run. The exit code starts at -1, so a run that never started or was
// killed can't pass a comparison with 0.
struct Run
{
    int exitCode = -1;
    QByteArray output;
};

Run runTool(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    // Error messages land in the same buffer as normal output, so a failed check can print them.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    Run run;
    // False means either that the limit of 240000 ms (four minutes) passed or that the program
    // could not start. Both return the untouched Run, with -1 and no output. The second wait lets
    // the killed child end before its QProcess is destroyed.
    if (!process.waitForFinished(240000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    // QProcess gives a meaningful exit code only after a normal exit, so a crash is mapped to -1.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.output = process.readAll();
    return run;
}

// Keeps the file's name. QFile::copy doesn't overwrite, so this returns false if the target
// already exists.
bool copyInto(const QString &from, const QDir &to)
{
    return QFile::copy(from, to.filePath(QFileInfo(from).fileName()));
}

} // namespace

class TestRecollIndex : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_recollindex = QStandardPaths::findExecutable(QStringLiteral("recollindex"));
        m_recollq = QStandardPaths::findExecutable(QStringLiteral("recollq"));
        // Skipping inside initTestCase skips every test function of the class.
        if (m_recollindex.isEmpty() || m_recollq.isEmpty())
            QSKIP("Recoll is not installed (apt-get install recollcmd)");

        QVERIFY(m_root.isValid());
        const QDir root(m_root.path());
        for (const char *name : {"conf", "docs", "home"})
            QVERIFY(root.mkdir(QString::fromLatin1(name)));
        m_conf = root.filePath(QStringLiteral("conf"));
        const QString docs = root.filePath(QStringLiteral("docs"));
        // The fixture program also puts a truncated, a garbage and an empty project in the folder,
        // so the indexer has to get past damaged files and still exit with 0.
        QCOMPARE(QProcess::execute(QStringLiteral(QUILLORY_IMPORTER_FIXTURES), {docs}), 0);

        QFile config(QDir(m_conf).filePath(QStringLiteral("recoll.conf")));
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write("topdirs = " + QFile::encodeName(docs) + "\n"
                     "noaspell = 1\n"
                     "loglevel = 2\n"
                     "logfilename = " + QFile::encodeName(QDir(m_conf).filePath(QStringLiteral("index.log"))) + "\n");
        // Closing flushes the settings to disk before recollindex reads them.
        config.close();
        // The configuration snippets as a user would append them.
        QVERIFY(copyInto(QStringLiteral(QUILLORY_RECOLL_BUILD_DIR "/mimeconf"), QDir(m_conf)));
        QVERIFY(copyInto(QStringLiteral(QUILLORY_RECOLL_BUILD_DIR "/mimemap"), QDir(m_conf)));

        m_environment = QProcessEnvironment::systemEnvironment();
        m_environment.insert(QStringLiteral("HOME"), root.filePath(QStringLiteral("home")));
        m_environment.insert(QStringLiteral("RECOLL_CONFDIR"), m_conf);
        // Indexing happens once; every query row then searches this same index.
        const Run index = runTool(m_recollindex, {QStringLiteral("-c"), m_conf}, m_environment);
        QVERIFY2(index.exitCode == 0, index.output.constData());
    }

    void findsTheProject_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("found");
        QTest::newRow("a word of a chapter") << "Lightning" << true;
        QTest::newRow("a character's name") << "Karsk" << true;
        QTest::newRow("a scene's notes") << "dances" << true;
        QTest::newRow("a location") << "Ravenholt" << true;
        // The control row: a search that returned the project for any word would fail here.
        QTest::newRow("a word nowhere") << "zebracorn" << false;
    }

    void findsTheProject()
    {
        QFETCH(QString, query);
        QFETCH(bool, found);
        const Run result = runTool(m_recollq, {QStringLiteral("-c"), m_conf, query}, m_environment);
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.output.contains("sample.quilloryproj"), found);
        if (found)
            QVERIFY2(result.output.contains("application/x-quillory-project"), result.output.constData());
    }

private:
    QTemporaryDir m_root;
    QString m_recollindex;
    QString m_recollq;
    QString m_conf;
    QProcessEnvironment m_environment;
};

QTEST_GUILESS_MAIN(TestRecollIndex)
#include "tst_recollindex.moc"
