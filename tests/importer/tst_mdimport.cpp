// quillory-mdimport, run as an indexer runs it.
#include "importer/quilloryimporter.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A Run left at its defaults, exit code -1 with no lines and no error text, stands for a process
// that did not start or did not end in time. The tests expect 0, 1 or 2, so such a run fails on
// its exit code.
struct Run
{
    int exitCode = -1;
    QList<QByteArray> lines;
    QByteArray errors;
};

Run mdimport(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral(QUILLORY_MDIMPORT), arguments);
    Run run;
    // On a timeout the QProcess destructor kills the child as this function returns.
    if (!process.waitForFinished(60000))
        return run;
    // exitCode() means nothing after a crash, so a crashed run gets -1 and cannot pass for one of
    // the tool's own exit codes.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.lines = process.readAllStandardOutput().split('\n');
    // split() leaves an empty piece after the final newline: "{}\n" becomes "{}" and "", and only
    // "{}" stays. Empty output also splits into one empty piece, so a silent run ends with no
    // lines at all.
    if (!run.lines.isEmpty() && run.lines.last().isEmpty())
        run.lines.removeLast();
    run.errors = process.readAllStandardError();
    return run;
}

// Bad JSON comes back as an object with the single key "unparsable" holding the line, so looking
// up an attribute in it finds nothing and the comparison fails.
QJsonObject parse(const QByteArray &line)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    return error.error == QJsonParseError::NoError ? document.object() : QJsonObject{{"unparsable", QString(line)}};
}

} // namespace

class TestMdImport : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before the other slots and skips them if it fails, so they can count on
    // the fixture program having filled the directory.
    void initTestCase()
    {
        QVERIFY(m_fixtures.isValid());
        QCOMPARE(QProcess::execute(QStringLiteral(QUILLORY_IMPORTER_FIXTURES), {m_fixtures.path()}), 0);
    }

    void printsOneObjectPerFileInOrder()
    {
        const QString sample = m_fixtures.filePath(QStringLiteral("sample.quilloryproj"));
        // A good project, a missing file, a new project, garbage and a directory: line i of the
        // output answers argument i, so a failed file still has to take up its line.
        const Run run = mdimport({sample, m_fixtures.filePath(QStringLiteral("missing.quilloryproj")),
                                  m_fixtures.filePath(QStringLiteral("new.quilloryproj")),
                                  m_fixtures.filePath(QStringLiteral("garbage.quilloryproj")), m_fixtures.path()});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.lines.size(), 5);

        const QJsonObject first = parse(run.lines[0]);
        QCOMPARE(first.size(), QLRY_IMPORTER_ATTRIBUTE_COUNT);
        // The second scene has no name. Its null holds index 1, where the tags list below has that
        // scene's "".
        QCOMPARE(first.value(QLatin1String(sceneNamesKey)).toArray(), QJsonArray({"The Ball", QJsonValue::Null}));
        QCOMPARE(first.value(QLatin1String(sceneTagsKey)).toArray(), QJsonArray({"red blue", ""}));
        QCOMPARE(first.value(QLatin1String(chapterContentsKey)).toArray(),
                 QJsonArray({"Once upon a time", "The storm broke over Ravenholt.\nLightning split the sky."}));
        // An unreadable file gives an empty object, and the tool goes on.
        QCOMPARE(run.lines[1], QByteArray("{}"));
        const QJsonObject blank = parse(run.lines[2]);
        QCOMPARE(blank.size(), QLRY_IMPORTER_ATTRIBUTE_COUNT);
        for (const QJsonValue &value : blank)
            QCOMPARE(value.toArray(), QJsonArray());
        QCOMPARE(run.lines[3], QByteArray("{}"));
        QCOMPARE(run.lines[4], QByteArray("{}"));
    }

    void escapesStringsForJson()
    {
        const Run run = mdimport({m_fixtures.filePath(QStringLiteral("escapes.quilloryproj"))});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.lines.size(), 1);
        // Control characters appear only escaped, so the line stays one line of valid JSON.
        for (char c : run.lines[0])
            QVERIFY(static_cast<unsigned char>(c) >= 0x20);
        // This is the text after decoding, with a real tab, U+0001 and a character outside the
        // Basic Multilingual Plane, which QString stores as a surrogate pair.
        const QString expected = QStringLiteral("Say \"hi\" \\ then\tgo \u0001 \U0001F4D6 \u00E9");
        QCOMPARE(parse(run.lines[0]).value(QLatin1String(sceneNamesKey)).toArray(), QJsonArray({expected}));
    }

    void takesFileNamesAfterDoubleDash()
    {
        QVERIFY(QFile::copy(m_fixtures.filePath(QStringLiteral("sample.quilloryproj")),
                            m_fixtures.filePath(QStringLiteral("-odd.quilloryproj"))));
        // The child inherits this working directory. The file has to be named relative to it, as
        // an absolute path would start with a slash and not with the dash under test.
        QDir::setCurrent(m_fixtures.path());
        const Run run = mdimport({QStringLiteral("--plugin"), QStringLiteral(QUILLORY_IMPORTER_PLUGIN),
                                  QStringLiteral("--"), QStringLiteral("-odd.quilloryproj")});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.lines.size(), 1);
        QCOMPARE(parse(run.lines[0]).value(QLatin1String(actorNamesKey)).toArray(),
                 QJsonArray({"Anna Karsk", "Boris Vell", "Mila Quorn"}));
    }

    // Exit code 2 stands for a wrong command line, 1 for a plugin that cannot be loaded and 0 for
    // the help text.
    void reportsUsageAndLoadErrors_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("no files") << QStringList() << 2;
        QTest::newRow("unknown option") << QStringList{"--verbose", "x"} << 2;
        QTest::newRow("plugin without a path") << QStringList{"--plugin"} << 2;
        QTest::newRow("missing plugin") << QStringList{"--plugin", "/nonexistent/libQuilloryImporter.so", "x"} << 1;
        // The tool's own executable serves as a file that exists but is no plugin. This row also
        // covers the "--plugin=path" form, where the row above passes the path as a separate
        // argument.
        QTest::newRow("not a plugin") << QStringList{"--plugin=" QUILLORY_MDIMPORT, "x"} << 1;
        QTest::newRow("help") << QStringList{"--help"} << 0;
    }

    void reportsUsageAndLoadErrors()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        const Run run = mdimport(arguments);
        QCOMPARE(run.exitCode, exitCode);
        // value(0) gives an empty array when nothing was printed, so the check fails instead of
        // reading past the end of the list.
        if (exitCode == 0)
            QVERIFY(run.lines.value(0).startsWith("Usage: quillory-mdimport"));
        else
            QVERIFY(!run.errors.isEmpty());
        // With no plugin loaded nothing may reach standard output, where a line would read as the
        // answer for a file.
        if (exitCode == 1)
            QVERIFY(run.lines.isEmpty());
    }

private:
    // Shared by the tests and deleted with its contents when the test object goes.
    QTemporaryDir m_fixtures;
};

QTEST_GUILESS_MAIN(TestMdImport)
#include "tst_mdimport.moc"
