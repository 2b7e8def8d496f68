/*
 * Qt Test cases that save project documents to real files in a temporary environment, then compare
 * the bytes, folder listings, recorded alerts and undo state that result. A test usually builds or
 * opens a document, prepares the disk or the backup setting, calls saveAs() or save(), and checks
 * both the project folder and the backups folder. The tests share one environment, and init() puts
 * its alerts, backup setting and backups folder back to a known state. Tests that change something
 * wider, such as the removable media roots, a process limit or folder permissions, undo that
 * themselves.
 */
#include "documenttestsupport.h"
#include "hostileprojects.h"

#include "document/filemanagerunique.h"
#include "document/qlrybackupfolder.h"
#include "document/qlrydocumentcontroller.h"

#include "platform/undomanager.h"

#include <QDirIterator>

#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <unistd.h>

using namespace qlry;

namespace {
// A project whose encoding fails: the save must stop before anything is written.
class UnencodableDocument : public QLRYprojectDocument
{
public:
    // Starts false so that a first save can produce a good file and backup; a test then turns it
    // on to make the next save fail.
    bool failEncoding = false;
    Result<QByteArray> dataOfType(const QString &type) override
    {
        if (failEncoding)
            return Error{"test", 1, "encoding failed on purpose"};
        return QLRYprojectDocument::dataOfType(type);
    }
};

// Files in a folder, hidden ones included (a temporary file left behind would show here).
QStringList entriesOf(const QString &folder)
{
    // The iterator is not recursive, so only the folder's own entries are returned, with
    // subfolders listed by name.
    QStringList names;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        names.append(it.fileName());
    }
    // QDirIterator promises no order, and callers compare with literal lists. Sorting puts
    // ".Novel.quilloryproj.lock" before "Novel.quilloryproj", since the dot sorts ahead of
    // letters.
    names.sort();
    return names;
}

// Renames the sixth view (Tasks in a new project): an undoable edit.
void rename(QLRYprojectDocument &document, const QString &name)
{
    // The index counts from zero, so 5 is the sixth. The undo step this registers sits in an open
    // event group until closeEventGroup() or a save ends it.
    document.objectInCustomObjectsAtIndex(5).as<QLRYcustomObjectContainer>()->setDisplayName(name);
}
} // namespace

// Qt Test runs each private slot as a test, and a slot whose name ends in _data supplies the rows
// for its namesake. Files made through path() survive from one test to the next, because init()
// clears only the backups folder; hence the different file and folder names used by the tests.
class TestSaving : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { m_env = std::make_unique<TestEnvironment>(); }
    void cleanupTestCase() { m_env.reset(); }

    // Runs before every test function and before each data row, so counts such as "exactly one
    // alert" start from zero.
    void init()
    {
        m_env->alerts->alerts.clear();
        // Some tests store another destination, so the default has to be set again here.
        TestEnvironment::setDefault("backupDestination", "~/Backups");
        QDir(m_env->backups()).removeRecursively();
    }

    void saveWritesTheFileAndReplacesTheBackup()
    {
        const QString folder = m_env->path("projects");
        QDir().mkpath(folder);
        const QString path = folder + "/Novel.quilloryproj";
        QDir().mkpath(m_env->backups());
        // The old copy has different contents, so the comparison after the save proves it was
        // replaced and not merely present.
        QVERIFY(writeFile(m_env->backups() + "/Novel.quilloryproj", "an earlier copy"));

        auto document = std::make_shared<QLRYprojectDocument>();
        QVERIFY(document->saveAs(path));
        QCOMPARE(document->filePath(), path);
        QCOMPARE(readFile(m_env->backups() + "/Novel.quilloryproj"), readFile(path));
        QVERIFY(m_env->alerts->alerts.isEmpty());
        // Comparing the whole listing also shows that no temporary file stayed behind.
        QCOMPARE(entriesOf(m_env->backups()), QStringList{"Novel.quilloryproj"});
        // Beside the file, only the lock of the open document.
        QCOMPARE(entriesOf(folder), (QStringList{".Novel.quilloryproj.lock", "Novel.quilloryproj"}));

        // The folder is made when missing (one level).
        QDir(m_env->backups()).removeRecursively();
        QVERIFY(document->save());
        QVERIFY(QFile::exists(m_env->backups() + "/Novel.quilloryproj"));
    }

    void savingIntoTheBackupFolderIsRefused_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::newRow("same case") << "Backups/Novel.quilloryproj";
        QTest::newRow("other case") << "BACKUPS/novel.quilloryproj";
        QTest::newRow("deeper") << "backups/sub/Novel.quilloryproj";
    }

    void savingIntoTheBackupFolderIsRefused()
    {
        QFETCH(QString, relative);
        const QString path = m_env->home + "/" + relative;
        // The parent folder is made first, so the save cannot fail merely because the folder is
        // missing; the alert text below then pins the refusal to the backup rule.
        QDir().mkpath(QFileInfo(path).path());
        auto document = std::make_shared<QLRYprojectDocument>();
        QVERIFY(!document->saveAs(path));
        QVERIFY(!QFile::exists(path));
        // A refused saveAs() must not give the document the rejected path.
        QVERIFY(document->isUntitled());
        QCOMPARE(m_env->alerts->alerts.size(), 1);
        QCOMPARE(m_env->alerts->alerts.first().title, QString("Failed to save document"));
        QCOMPARE(m_env->alerts->alerts.first().message,
                 QString("Documents cannot be saved to your automatic backups folder."));
        QCOMPARE(m_env->alerts->alerts.first().button, QString("OK"));
        QDir(m_env->home + "/BACKUPS").removeRecursively();
    }

    void aSiblingFolderIsNotTheBackupFolder()
    {
        // "Backups2" begins with "Backups", so a plain comparison of leading characters would
        // wrongly refuse it; the match has to end at a path separator.
        QDir().mkpath(m_env->home + "/Backups2");
        auto document = std::make_shared<QLRYprojectDocument>();
        QVERIFY(document->saveAs(m_env->home + "/Backups2/Novel.quilloryproj"));
        QVERIFY(m_env->alerts->alerts.isEmpty());
        QVERIFY(!QLRYbackupFolder::isPathInsideBackupFolder(m_env->home + "/Backups2/x", "~/Backups"));
        // The backup folder itself counts as inside, and a trailing slash in the setting makes no
        // difference. With an empty setting there is no backup folder, so nothing is inside it.
        QVERIFY(QLRYbackupFolder::isPathInsideBackupFolder(m_env->home + "/Backups", "~/Backups/"));
        QVERIFY(!QLRYbackupFolder::isPathInsideBackupFolder(m_env->home + "/Backups/x", ""));
    }

    void backupRules_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("prepare"); // "", "file", "unmounted"
        QTest::addColumn<bool>("copied");
        QTest::addColumn<QString>("alertTitle");
        QTest::newRow("empty setting: no copy") << "" << "" << false << "";
        // ~/Copies does not exist yet, but its parent does, so the folder is made. In the last row
        // ~/missing is absent as well, and two missing levels mean no copy and no alert.
        QTest::newRow("copy into the folder") << "~/Copies" << "" << true << "";
        QTest::newRow("destination is a file") << "~/Backups" << "file" << false << "ERROR";
        QTest::newRow("unmounted removable volume") << "MEDIA/usb/Backups" << "unmounted" << false << "";
        QTest::newRow("parent missing: silent") << "~/missing/Backups" << "" << false << "";
    }

    void backupRules()
    {
        QFETCH(QString, setting);
        QFETCH(QString, prepare);
        QFETCH(bool, copied);
        QFETCH(QString, alertTitle);
        const QString media = m_env->path("media");
        // A folder of the test environment plays the part of the removable media root, so no real
        // mount is needed. The rows write "MEDIA" because this path is known only at run time.
        QLRYbackupFolder::setRemovableMediaRoots({media});
        setting.replace("MEDIA", media);
        TestEnvironment::setDefault("backupDestination", setting);
        const QString destination = QLRYbackupFolder::expandedDestination(setting);
        if (prepare == "file")
            QVERIFY(writeFile(destination, "not a folder"));
        if (prepare == "unmounted")
            QDir().mkpath(media + "/usb"); // the mount point exists, nothing is mounted on it

        const QString path = m_env->path("Story.quilloryproj");
        auto document = std::make_shared<QLRYprojectDocument>();
        QVERIFY(document->saveAs(path)); // a backup problem never fails the save
        QVERIFY(QFile::exists(path));
        // Without the isEmpty() guard, an empty destination would make this look for
        // "/Story.quilloryproj" in the root of the file system.
        QCOMPARE(!destination.isEmpty() && QFile::exists(destination + "/Story.quilloryproj"), copied);
        if (alertTitle.isEmpty()) {
            QVERIFY(m_env->alerts->alerts.isEmpty());
        } else {
            QCOMPARE(m_env->alerts->alerts.size(), 1);
            QCOMPARE(m_env->alerts->alerts.first().title, alertTitle);
            QCOMPARE(m_env->alerts->alerts.first().message, QString("Backup destination must be a folder"));
            // The file standing in the way must not be replaced by a folder or a copy.
            QCOMPARE(readFile(destination), QByteArray("not a folder"));
        }
        if (prepare == "unmounted")
            QVERIFY(!QFile::exists(destination));
        // The guard matters: QDir("") means the current directory, and removeRecursively() would
        // delete it. The destination may be a file or a folder, so both kinds of removal are
        // tried.
        if (!destination.isEmpty()) {
            QFile::remove(destination);
            QDir(destination).removeRecursively();
        }
        // The roots are set through a static call and outlast this test, so they are put back for
        // those that follow.
        QLRYbackupFolder::setRemovableMediaRoots({"/media", "/run/media"});
    }

    // A file that opens with entries left out: the writer hears of it once, and the first save
    // keeps the file as it was opened in the backups folder, a copy no later save replaces.
    void damagedFileIsKeptBeforeTheFirstSave_data()
    {
        QTest::addColumn<QString>("backups"); // "backupDestination"
        QTest::newRow("in the backups folder") << "~/Backups";
        QTest::newRow("beside the project without backups") << "";
    }

    void damagedFileIsKeptBeforeTheFirstSave()
    {
        QFETCH(QString, backups);
        TestEnvironment::setDefault("backupDestination", backups);
        // The number keeps the rows apart: "~/Backups" gives damaged-0 and the empty setting gives
        // damaged-1.
        const QString folder = m_env->path("damaged-" + QString::number(backups.isEmpty()));
        QDir().mkpath(folder);
        const QString path = folder + "/Novel.quilloryproj";
        // The actor is rewritten with plain strings under "tags" and "scenesForActor". The file
        // still opens, with two entries reported as unread.
        const QByteArray damaged = hostile::oneCharacter([](archivetest::ArchiveBuilder &b, quint64 actor) {
            hostile::setItem(b, actor, "QLRYactor",
                             {{"name", qlry::PlistValue::uid(hostile::string(b, "Ann"))},
                              {"tags", qlry::PlistValue::uid(hostile::string(b, "red"))},
                              {"scenesForActor", qlry::PlistValue::uid(hostile::string(b, "not scenes"))}});
        });
        QVERIFY(writeFile(path, damaged));

        auto opened = QLRYdocumentController::makeProjectWithContentsOfFile(path, QLRYprojectDocument::projectType);
        QVERIFY2(opened, qPrintable(opened.errorString()));
        auto document = *opened;
        QCOMPARE(document->unreadEntries(), 2);
        QCOMPARE(m_env->alerts->alerts.size(), 1);
        const Alert told = m_env->alerts->alerts.first();
        QVERIFY2(told.message.contains("2 entries"), qPrintable(told.message));
        // One line for each entry left out, so two entries give two lines.
        QCOMPARE(told.detailedText.split('\n').size(), 2);
        QVERIFY(told.detailedText.contains("scenesForActor"));

        // Without a backup destination, the copy is kept next to the project.
        const QString keptIn = backups.isEmpty() ? folder : m_env->backups();
        // Lists the folder afresh on every call, so the count after the second save is a new
        // reading. The asterisk stands for the part of the name that varies.
        auto datedCopies = [&] {
            QStringList copies = QDir(keptIn).entryList({"Novel (as opened *).quilloryproj"}, QDir::Files);
            return copies;
        };
        auto characters = document->objectInCustomObjectsAtIndex(0).as<QLRYcustomObjectContainer>();
        characters->setDisplayName("People");
        QVERIFY(document->save());
        QCOMPARE(datedCopies().size(), 1);
        QCOMPARE(readFile(keptIn + "/" + datedCopies().first()), damaged);
        QVERIFY(readFile(path) != damaged);
        // A second edit and save must neither add another copy nor overwrite the first with the
        // repaired contents.
        characters->setDisplayName("Cast");
        QVERIFY(document->save());
        QCOMPARE(datedCopies().size(), 1);
        QCOMPARE(readFile(keptIn + "/" + datedCopies().first()), damaged);
        // Still the single alert from opening: keeping the copy and saving twice add none.
        QCOMPARE(m_env->alerts->alerts.size(), 1);
        document->close();
    }

    // A sound file opens without a word and saves without a copy.
    void soundFileIsNotCopied()
    {
        const QString path = m_env->path("Sound.quilloryproj");
        auto made = std::make_shared<QLRYprojectDocument>();
        QVERIFY(made->saveAs(path));
        // Closed before the same path is opened again, because an open document keeps a lock file
        // beside its project.
        made->close();
        m_env->alerts->alerts.clear();
        auto opened = QLRYdocumentController::makeProjectWithContentsOfFile(path, QLRYprojectDocument::projectType);
        QVERIFY(opened);
        QCOMPARE((*opened)->unreadEntries(), 0);
        QVERIFY((*opened)->save());
        QVERIFY(m_env->alerts->alerts.isEmpty());
        // Only the ordinary backup is there, with no "as opened" copy next to it.
        QCOMPARE(entriesOf(m_env->backups()), QStringList{"Sound.quilloryproj"});
        (*opened)->close();
    }

    void failedSaveKeepsTheOldFileAndBackup_data()
    {
        // The word selects the branch that sets up the failure and also names the row's folder. An
        // empty reason is contained in any text, so those rows check only that the alert gives
        // some explanation.
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("reason"); // the system's reason, in the alert and the error
        QTest::newRow("encoding fails") << "encoding" << "";
        QTest::newRow("a folder where the file should be") << "folder" << "";
        QTest::newRow("the write runs out of room") << "filesize" << QString::fromLocal8Bit(std::strerror(EFBIG));
        // Root writes into read-only folders: a save target below a file fails for root too.
        if (::geteuid() == 0)
            QTest::newRow("a file where the folder should be") << "notafolder" << QString::fromLocal8Bit(std::strerror(ENOTDIR));
        else
            QTest::newRow("read-only folder") << "readonly" << QString::fromLocal8Bit(std::strerror(EACCES));
    }

    void failedSaveKeepsTheOldFileAndBackup()
    {
        QFETCH(QString, failure);
        QFETCH(QString, reason);
        const QString folder = m_env->path("failing-" + failure);
        QDir().mkpath(folder);
        const QString path = folder + "/Novel.quilloryproj";
        auto document = std::make_shared<UnencodableDocument>();
        // Gives the file some bulk, so that a limit of half its size stops a write partway.
        for (int i = 0; i < 200; ++i)
            appendItem(*document, "Tasks", std::make_shared<QLRYtask>());
        QVERIFY(document->saveAs(path));
        const QByteArray oldFile = readFile(path);
        const QByteArray oldBackup = readFile(m_env->backups() + "/Novel.quilloryproj");
        QCOMPARE(oldBackup, oldFile);

        rename(*document, "Chores");
        // The test does not return to the event loop, so the undo group is closed by hand to make
        // the rename a finished step before the save.
        document->undoManager()->closeEventGroup();
        QVERIFY(document->isDocumentEdited());
        QString target = path;
        struct rlimit previous = {};
        if (failure == "encoding")
            document->failEncoding = true;
        // The comma operator keeps both actions under the one if: the target changes and a folder
        // is created at that very path.
        if (failure == "folder")
            target = folder + "/Other.quilloryproj", QDir().mkpath(target);
        if (failure == "notafolder")
            target = path + "/Other.quilloryproj";
        // Read and execute still allow the folder to be listed and entered, but no new file can be
        // created in it.
        if (failure == "readonly")
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        if (failure == "filesize") {
            // By default SIGXFSZ ends the process. When it is ignored, the write that passes the
            // limit fails with EFBIG, which the save can report.
            std::signal(SIGXFSZ, SIG_IGN);
            ::getrlimit(RLIMIT_FSIZE, &previous);
            struct rlimit small = previous;
            // For example, an old file of 40000 bytes gives a limit of 20000. Only the soft limit
            // is lowered, because an ordinary process could not raise the hard limit again.
            small.rlim_cur = rlim_t(oldFile.size() / 2);
            ::setrlimit(RLIMIT_FSIZE, &small);
        }
        // The result is stored instead of checked at once: a failing QVERIFY returns from the
        // function, which would leave the size limit or the read-only folder in place for later
        // tests.
        const bool saved = document->saveAs(target);
        if (failure == "filesize")
            ::setrlimit(RLIMIT_FSIZE, &previous);
        if (failure == "readonly")
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

        QVERIFY(!saved);
        QCOMPARE(readFile(path), oldFile);
        QCOMPARE(readFile(m_env->backups() + "/Novel.quilloryproj"), oldBackup);
        // The document keeps its own file's lock; a name it failed to save under has none.
        const QStringList expectedEntries
                = failure == "folder" ? QStringList{".Novel.quilloryproj.lock", "Novel.quilloryproj", "Other.quilloryproj"}
                                      : QStringList{".Novel.quilloryproj.lock", "Novel.quilloryproj"};
        QCOMPARE(entriesOf(folder), expectedEntries);
        // The failed save must not leave a new or partial file among the backups either.
        QCOMPARE(entriesOf(m_env->backups()), QStringList{"Novel.quilloryproj"});
        QCOMPARE(m_env->alerts->alerts.size(), 1);
        QCOMPARE(m_env->alerts->alerts.first().title, QString("Failed to save document"));
        QVERIFY(!m_env->alerts->alerts.first().informativeText.isEmpty());
        QVERIFY(!document->lastError().description.isEmpty());
        QVERIFY2(m_env->alerts->alerts.first().informativeText.contains(reason),
                 qPrintable(m_env->alerts->alerts.first().informativeText));
        QVERIFY(!document->lastError().description.contains("Unknown error"));
        // In the rows that save to another target, the document must still belong to its old path.
        QCOMPARE(document->filePath(), path);
        QVERIFY(document->isDocumentEdited());
        QVERIFY(document->undoManager()->canUndo()); // nothing was saved, so undo stays
    }

    void backupThatCannotBeWrittenKeepsTheOldCopy()
    {
        const QString path = m_env->path("Kept.quilloryproj");
        QDir().mkpath(m_env->backups() + "/Kept.quilloryproj"); // a folder where the copy goes
        // The file inside would reveal it if the save cleared the folder away to make room for the
        // copy.
        QVERIFY(writeFile(m_env->backups() + "/Kept.quilloryproj/inside", "old"));
        auto document = std::make_shared<QLRYprojectDocument>();
        QVERIFY(document->saveAs(path));
        QCOMPARE(readFile(m_env->backups() + "/Kept.quilloryproj/inside"), QByteArray("old"));
        QCOMPARE(entriesOf(m_env->backups()), QStringList{"Kept.quilloryproj"});
        // Unlike a destination that is itself a file, a copy that cannot be written is passed over
        // in silence, and the save still succeeds.
        QVERIFY(m_env->alerts->alerts.isEmpty());
    }

    void saveKeepsUndo()
    {
        auto document = std::make_shared<QLRYprojectDocument>();
        rename(*document, "Errands");
        document->undoManager()->closeEventGroup();
        QVERIFY(document->undoManager()->canUndo());
        QVERIFY(document->saveAs(m_env->path("Undo.quilloryproj")));
        QVERIFY(!document->isDocumentEdited());
        QVERIFY(document->undoManager()->canUndo());
        // Undone past the save, the document differs from its file; redone, it is the file again.
        document->undoManager()->undo();
        QVERIFY(document->isDocumentEdited());
        document->undoManager()->redo();
        QVERIFY(!document->isDocumentEdited());
        // The same within one turn of the event loop: the edit is one step before the save.
        rename(*document, "Jobs");
        // closeEventGroup() is not called this time, so the group is still open when save() runs.
        // The single undo must then go from "Jobs" back to "Errands" and no further.
        QVERIFY(document->save());
        QVERIFY(!document->isDocumentEdited());
        document->undoManager()->undo();
        QCOMPARE(document->objectInCustomObjectsAtIndex(5).as<QLRYcustomObjectContainer>()->displayName(),
                 QStringLiteral("Errands"));
    }

    void untitledSaveFailsWithAReason()
    {
        // A new document has no path, so save() has nowhere to write; it must report this through
        // its result, lastError() and one alert.
        auto document = std::make_shared<QLRYprojectDocument>();
        QVERIFY(!document->save());
        QVERIFY(!document->lastError().description.isEmpty());
        QCOMPARE(m_env->alerts->alerts.size(), 1);
    }

    void existingPortionAndCreateDirectories()
    {
        const QString base = m_env->path("fm/u");
        QDir().mkpath(base);
        // None of a, b and c exists, so the search climbs three levels to base. A path that exists
        // is returned whole, and a relative path with no existing part gives an empty string.
        QCOMPARE(FileManagerUnique::existingPortionOfPath(base + "/a/b/c"), base);
        QCOMPARE(FileManagerUnique::existingPortionOfPath(base), base);
        QCOMPARE(FileManagerUnique::existingPortionOfPath("relative-nothing/x"), QString());
        QVERIFY(FileManagerUnique::createDirectoriesAttributes(base + "/a/b/c"));
        QVERIFY(QFileInfo(base + "/a/b/c").isDir());
        QVERIFY(writeFile(base + "/file", "x"));
        // "file" is a regular file and cannot hold a folder, so creation must fail and leave
        // nothing below it.
        QVERIFY(!FileManagerUnique::createDirectoriesAttributes(base + "/file/b"));
        QVERIFY(!QFileInfo::exists(base + "/file/b"));
    }

private:
    // Created before the first test and released after the last, so its folders and alert recorder
    // are shared by them all.
    std::unique_ptr<TestEnvironment> m_env;
};

// Runs on QCoreApplication without a display; alerts are recorded by the environment and not
// shown.
QTEST_GUILESS_MAIN(TestSaving)
#include "tst_saving.moc"
