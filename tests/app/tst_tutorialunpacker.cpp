// Unpacking the tutorial archive: only the expected entry arrives, as a plain file, inside a
// private folder; archives with paths that leave the folder, links or no tutorial are refused
// and leave nothing behind.

#include "apptestsupport.h"

#include "qlrytutorialunpacker.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <unistd.h>

// Packs small archives with the real tar program and checks what QLRYtutorialUnpacker makes of
// them. init() gives every test and every data row a new environment with a source folder,
// makeArchive() packs files from it, and leftovers() lists what an unpacking has left behind. The
// refusal test reads its rows from refusesHostileArchives_data() and prepares the links, the
// folder or the junk file itself. The last test unpacks the archive that comes with the
// application and reads the project in it.
class TestTutorialUnpacker : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void acceptsTheTutorialAndNothingElse();
    void refusesHostileArchives_data();
    void refusesHostileArchives();
    void bundledArchiveUnpacks();

private:
    // Writes the files into a source folder and packs them (with extra tar arguments first).
    QString makeArchive(const QString &name, const QStringList &tarArguments, const QStringList &members);
    QString source() const { return m_env->path(QStringLiteral("source")); }
    QStringList leftovers() const;

    std::unique_ptr<AppTestEnvironment> m_env;
};

void TestTutorialUnpacker::init()
{
    // Qt Test calls init() before each data row too, so a link or a removed file from one row
    // never reaches the next.
    m_env = std::make_unique<AppTestEnvironment>();
    QDir().mkpath(source());
    // Each file contains its own name, so none is empty.
    for (const QString &file : {QStringLiteral("tutorial.quilloryproj"), QStringLiteral("evil"), QStringLiteral("extra.txt")}) {
        QFile f(QDir(source()).filePath(file));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(file.toUtf8());
    }
}

void TestTutorialUnpacker::cleanup()
{
    m_env.reset();
}

// Packs from inside the source folder, so the members are stored under their bare names. A failing
// tar only gives a warning and the path is returned all the same, so the caller has to check the
// archive.
QString TestTutorialUnpacker::makeArchive(const QString &name, const QStringList &tarArguments,
                                          const QStringList &members)
{
    const QString archive = m_env->path(name);
    QProcess tar;
    tar.setWorkingDirectory(source());
    // The extra arguments come before the members, so that options such as --transform apply to
    // them.
    tar.start(QLRYtutorialUnpacker::tarProgram(), QStringList{QStringLiteral("-czf"), archive} + tarArguments + members);
    if (!tar.waitForFinished() || tar.exitCode() != 0)
        qWarning() << "tar failed:" << tar.readAllStandardError();
    return archive;
}

QStringList TestTutorialUnpacker::leftovers() const
{
    QStringList found;
    // Looks at the direct entries of the temporary folder only, which is enough to notice a folder
    // left there. Hidden entries are included, because a name with a leading dot would otherwise
    // be missed.
    QDirIterator it(m_env->tempFolder(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    while (it.hasNext())
        found << it.next();
    // "../evil" from the tutorial folder, or from its "project" subfolder.
    for (const QString &path : {m_env->path(QStringLiteral("evil")), m_env->path(QStringLiteral("tmp/evil"))})
        if (QFileInfo::exists(path))
            found << path;
    return found;
}

void TestTutorialUnpacker::acceptsTheTutorialAndNothingElse()
{
    const QString archive = makeArchive(QStringLiteral("good.tar.gz"), {},
                                        {QStringLiteral("extra.txt"), QStringLiteral("tutorial.quilloryproj")});
    QLRYtutorialUnpacker unpacker;
    qlry::Result<QString> unpacked = unpacker.unpack(archive);
    QVERIFY2(unpacked, qPrintable(unpacked.errorString()));
    const QFileInfo info(*unpacked);
    QVERIFY(info.isFile());
    QCOMPARE(info.fileName(), QStringLiteral("tutorial.quilloryproj"));
    // The slash makes sure that the file is inside the folder; without it a neighbour whose name
    // merely begins the same way would pass.
    QVERIFY(info.absoluteFilePath().startsWith(unpacker.folder() + QLatin1Char('/')));
    QVERIFY(!QFileInfo::exists(QDir(info.absolutePath()).filePath(QStringLiteral("extra.txt"))));

    // A second unpacking replaces the first folder; removing leaves nothing.
    const QString first = unpacker.folder();
    // The folder's name was copied before this call, since folder() afterwards gives the new one.
    QVERIFY(unpacker.unpack(archive));
    QVERIFY(!QFileInfo::exists(first));
    unpacker.removeUnpacked();
    QCOMPARE(leftovers(), QStringList());
}

void TestTutorialUnpacker::refusesHostileArchives_data()
{
    QTest::addColumn<QStringList>("tarArguments");
    QTest::addColumn<QStringList>("members");
    // The code is compared as well, so an archive refused for a different reason fails its row.
    QTest::addColumn<int>("errorCode"); // what the refusal is about

    // -P stops tar from stripping "../" or a leading "/" from the names it stores. The pattern
    // renames evil alone, so a good tutorial lies beside the bad entry and the archive must still
    // be refused.
    QTest::newRow("entry ../evil") << QStringList{"-P", "--transform=s,^evil$,../evil,"}
                                   << QStringList{"evil", "tutorial.quilloryproj"} << 14;
    // This pattern matches the start of any name, so the tutorial itself is stored as
    // ../tutorial.quilloryproj.
    QTest::newRow("tutorial as ../tutorial") << QStringList{"-P", "--transform=s,^,../,"}
                                             << QStringList{"tutorial.quilloryproj"} << 14;
    QTest::newRow("absolute path") << QStringList{"-P", "--transform=s,^evil$,/tmp/quillory-evil,"}
                                   << QStringList{"evil", "tutorial.quilloryproj"} << 14;
    // "link", "hard" and "folder" do not exist yet: the test creates them when it finds these
    // names and adds the renaming itself.
    QTest::newRow("tutorial is a symbolic link") << QStringList{} << QStringList{"link"} << 16;
    // evil is packed first, so tar stores hard, the second name of the same file, as a link to it.
    QTest::newRow("tutorial is a hard link") << QStringList{} << QStringList{"evil", "hard"} << 16;
    QTest::newRow("no tutorial") << QStringList{} << QStringList{"extra.txt"} << 15;
    QTest::newRow("tutorial is a folder") << QStringList{} << QStringList{"folder"} << 15;
    // An empty member list stands for a file that tar did not write.
    QTest::newRow("not an archive") << QStringList{} << QStringList{} << 13;
}

void TestTutorialUnpacker::refusesHostileArchives()
{
    QFETCH(QStringList, tarArguments);
    QFETCH(QStringList, members);
    QFETCH(int, errorCode);

    QString archive;
    if (members.contains(QStringLiteral("link"))) {
        // Stored as a link and not followed, since tar keeps symbolic links unless told otherwise.
        // The renaming gives it the name the unpacker looks for.
        QVERIFY(QFile::link(QStringLiteral("/etc/hostname"), QDir(source()).filePath(QStringLiteral("link"))));
        archive = makeArchive(QStringLiteral("a.tar.gz"), {QStringLiteral("--transform=s,^link$,tutorial.quilloryproj,")},
                              members);
    } else if (members.contains(QStringLiteral("hard"))) {
        // Removes the plain file from init(), so the tutorial's name in the archive can only come
        // from hard.
        QVERIFY(QFile::remove(QDir(source()).filePath(QStringLiteral("tutorial.quilloryproj"))));
        // QFile::link makes symbolic links, so the hard link needs the system call.
        QVERIFY(::link(QDir(source()).filePath(QStringLiteral("evil")).toLocal8Bit().constData(),
                       QDir(source()).filePath(QStringLiteral("hard")).toLocal8Bit().constData()) == 0);
        archive = makeArchive(QStringLiteral("a.tar.gz"), {QStringLiteral("--transform=s,^hard$,tutorial.quilloryproj,")},
                              members);
    } else if (members.contains(QStringLiteral("folder"))) {
        QVERIFY(QDir(source()).mkpath(QStringLiteral("folder")));
        // The pattern has no "$", so it also matches the name with a slash or a path behind it.
        archive = makeArchive(QStringLiteral("a.tar.gz"), {QStringLiteral("--transform=s,^folder,tutorial.quilloryproj,")},
                              members);
    } else if (members.isEmpty()) {
        archive = m_env->path(QStringLiteral("a.tar.gz"));
        QFile junk(archive);
        QVERIFY(junk.open(QIODevice::WriteOnly));
        // The file is closed at the end of this branch, so all 32 bytes are written before the
        // size is checked.
        junk.write("this is not a tar archive at all");
    } else {
        archive = makeArchive(QStringLiteral("a.tar.gz"), tarArguments, members);
    }
    // A missing file has size 0, so a tar that failed is noticed here and does not pass for a
    // refusal.
    QVERIFY(QFileInfo(archive).size() > 0);

    QLRYtutorialUnpacker unpacker;
    qlry::Result<QString> unpacked = unpacker.unpack(archive);
    QVERIFY(!unpacked);
    QCOMPARE(unpacked.error().domain, QLRYtutorialUnpacker::errorDomain);
    QCOMPARE(unpacked.error().code, errorCode);
    // After a refusal the unpacker names no folder or path, and it has tidied up without a call to
    // removeUnpacked().
    QVERIFY(unpacker.folder().isEmpty());
    QVERIFY(unpacker.unpackedPath().isEmpty());
    QCOMPARE(leftovers(), QStringList());
    // The absolute path lies outside the environment, where leftovers() does not look.
    QVERIFY(!QFileInfo::exists(QStringLiteral("/tmp/quillory-evil")));
}

void TestTutorialUnpacker::bundledArchiveUnpacks()
{
    QLRYtutorialUnpacker unpacker;
    qlry::Result<QString> unpacked = unpacker.unpack(QLRYtutorialUnpacker::bundledArchivePath());
    QVERIFY2(unpacked, qPrintable(unpacked.errorString()));
    auto project = std::make_shared<QLRYprojectDocument>();
    qlry::Result<void> read = project->readFromFileOfType(*unpacked, QLRYprojectDocument::projectType);
    QVERIFY2(read, qPrintable(read.errorString()));
    // A lower bound and not an exact count, so the tutorial can gain objects without breaking the
    // test.
    QVERIFY(project->countOfCustomObjects() > 7);
    project->close();
}

QTEST_MAIN(TestTutorialUnpacker)
#include "tst_tutorialunpacker.moc"
