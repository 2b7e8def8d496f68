// A lock file beside an open project: taken when the project opens or is saved under a new
// name, given back when it closes; a lock that another machine, user or running process holds
// keeps the project from being opened for writing (it opens read-only and saves only under
// another name), and a lock nobody holds any more is taken over.

#include "documenttestsupport.h"

#include "document/documentcontroller.h"
#include "document/filelock.h"
#include "document/qlrydocumentcontroller.h"

#include "platform/undomanager.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSysInfo>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using qlry::FileLock::lockPathFor;

namespace {

// A failed QVERIFY here returns from this helper alone, not from the test that called it. Truncate
// makes a second call replace the earlier holder rather than add to it. The folder must exist
// already, so write the project first.
void writeLock(const QString &documentPath, const QJsonObject &holder)
{
    QFile file(lockPathFor(documentPath));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QJsonDocument(holder).toJson());
}

// The boot value is the one of this machine now, whatever host is given, so a lock made here
// differs from our own just in the arguments and in having no "start". Tests that need another
// boot or a start put it into the returned object.
QJsonObject holderOf(const QString &host, const QString &user, qint64 pid)
{
    const qlry::LockHolder me = qlry::LockHolder::current();
    return QJsonObject{{QStringLiteral("host"), host},  {QStringLiteral("user"), user},
                       {QStringLiteral("pid"), pid},    {QStringLiteral("boot"), me.bootId},
                       {QStringLiteral("since"), QStringLiteral("2026-03-14T10:00:00Z")}};
}

// The fields of the process's stat line from the state on, or an empty list when there is no such
// process. The command name stands in parentheses and may itself hold spaces or a ")", so the line
// is cut after the last one: "4242 (sleep) S 1 ..." gives "S", "1" and so on.
QStringList statFieldsOf(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString stat = QString::fromUtf8(file.readAll());
    return stat.mid(stat.lastIndexOf(QLatin1Char(')')) + 2).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// One letter, such as S for sleeping or Z for a zombie; a null character when the process is gone.
QChar stateOfProcess(qint64 pid)
{
    const QStringList fields = statFieldsOf(pid);
    return fields.isEmpty() ? QChar() : fields.first().at(0);
}

qint64 startOfProcess(qint64 pid)
{
    const QStringList fields = statFieldsOf(pid);
    // The start time is field 22 of the stat line. The cut in statFieldsOf() drops the first two,
    // so the state (field 3) is at 0 and the start at 22 - 3 = 19. It counts clock ticks since
    // boot; 0 stands for a process that could not be read.
    return fields.size() > 19 ? fields.at(19).toLongLong() : 0;
}

// A missing file and an empty one both give an empty array, so a comparison with earlier contents
// tells something only if those were not empty.
QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestFileLock : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void openingLocksAndClosingUnlocks();
    void heldLocks_data();
    void heldLocks();
    void staleLocksAreTakenOver_data();
    void staleLocksAreTakenOver();
    void readOnlyProjectSavesOnlyUnderAnotherName();
    void saveAsMovesTheLock();

private:
    QString writeProject(const QString &name) const;
    std::unique_ptr<TestEnvironment> m_env;
    std::shared_ptr<QLRYdocumentController> m_controller;
    // A member rather than a local, so that cleanup() can end the process when a check returns
    // from the test early.
    QProcess m_other;
    // The child made by fork(), or 0 when there is none to kill and reap.
    pid_t m_forked = 0;
};

void TestFileLock::init()
{
    m_env = std::make_unique<TestEnvironment>();
    m_controller = std::make_shared<QLRYdocumentController>();
}

// Runs after each data row too, also a failed one, so whatever a test started or opened is ended
// here. Documents are closed before the environment, which gave them their paths, goes away.
void TestFileLock::cleanup()
{
    // The guard matters: kill() with 0 would signal the whole process group of the test itself.
    if (m_forked > 0) {
        ::kill(m_forked, SIGKILL);
        // Until it is waited for, the killed child stays a zombie. The exchange sets the member
        // back to 0, so the next cleanup does not signal a number the system may have given to
        // another process.
        waitpid(std::exchange(m_forked, 0), nullptr, 0);
    }
    // The same QProcess serves every row, and it cannot be started again while its last program
    // runs.
    if (m_other.state() != QProcess::NotRunning) {
        m_other.kill();
        m_other.waitForFinished();
    }
    m_controller->closeAllDocuments();
    m_controller.reset();
    m_env.reset();
}

// Saves a new project and closes it at once, so no document of ours has the file open when the
// test begins. Gives the path, or a null string if saving failed.
QString TestFileLock::writeProject(const QString &name) const
{
    auto document = std::make_shared<QLRYprojectDocument>();
    const QString path = m_env->path(name + QStringLiteral(".quilloryproj"));
    const bool saved = document->saveTo(path, QLRYprojectDocument::projectType);
    document->close();
    return saved ? path : QString();
}

void TestFileLock::openingLocksAndClosingUnlocks()
{
    const QString path = writeProject(QStringLiteral("Book"));
    // Writing a copy leaves no lock behind.
    QVERIFY(!QFileInfo::exists(lockPathFor(path)));
    // The lock sits beside the project under its full file name, with a dot in front and ".lock"
    // behind.
    QCOMPARE(QFileInfo(lockPathFor(path)).fileName(), QStringLiteral(".Book.quilloryproj.lock"));
    auto opened = m_controller->openDocumentWithContentsOfFile(path, false);
    QVERIFY(opened);
    const std::optional<qlry::LockHolder> holder = qlry::FileLock::holder(path);
    QVERIFY(holder);
    QVERIFY(holder->isCurrentProcess());
    QCOMPARE(holder->host, QSysInfo::machineHostName());
    QVERIFY(!(*opened)->isReadOnly());
    // Saving in place must not drop the lock on the way: it is still there after the save, and
    // goes when the document closes.
    QVERIFY((*opened)->save());
    QVERIFY(QFileInfo::exists(lockPathFor(path)));
    m_controller->closeDocument(opened->get());
    QVERIFY(!QFileInfo::exists(lockPathFor(path)));
}

void TestFileLock::heldLocks_data()
{
    // The column is a key that heldLocks() compares; "started" has no comparison of its own and
    // takes the last branch.
    QTest::addColumn<QString>("holder");
    QTest::newRow("another machine") << "machine";
    QTest::newRow("another user's running process") << "user";
    QTest::newRow("another running process") << "process";
    QTest::newRow("another running process, with its start") << "started";
}

void TestFileLock::heldLocks()
{
    QFETCH(QString, holder);
    const QString path = writeProject(QStringLiteral("Book"));
    // A real process gives a number that is running for certain; a minute is longer than a row
    // needs, and cleanup() ends it sooner.
    m_other.start(QStringLiteral("sleep"), {QStringLiteral("60")});
    QVERIFY(m_other.waitForStarted());
    const qint64 running = m_other.processId();
    const QString me = qlry::LockHolder::current().user;
    // The first two cases change one thing each against our own identity, host or user. The third
    // has both the same, so the running number alone has to make the lock count as held.
    if (holder == QLatin1String("machine"))
        writeLock(path, holderOf(QStringLiteral("study-laptop"), me, running));
    else if (holder == QLatin1String("user"))
        writeLock(path, holderOf(QSysInfo::machineHostName(), QStringLiteral("alice"), running));
    else if (holder == QLatin1String("process"))
        writeLock(path, holderOf(QSysInfo::machineHostName(), me, running));
    else {
        // Here the lock also carries the start of the process, and it is the true one, so number
        // and start agree. The "reused" row of the stale locks is the counterpart, with a start
        // that does not match.
        QJsonObject live = holderOf(QSysInfo::machineHostName(), me, running);
        live.insert(QStringLiteral("start"), startOfProcess(running));
        writeLock(path, live);
    }
    // Taken before the first attempt to open, so the comparison at the end covers the refused
    // opening as well as the read-only one.
    const QByteArray lock = contentsOf(lockPathFor(path));

    auto opened = m_controller->openDocumentWithContentsOfFile(path, false);
    QVERIFY(!opened);
    QCOMPARE(opened.error().domain, qlry::FileLock::errorDomain);
    QCOMPARE(opened.error().code, int(qlry::FileLock::HeldElsewhere));
    QVERIFY2(opened.error().description.contains(QStringLiteral("Book.quilloryproj")), qPrintable(opened.errorString()));
    const QString host = holder == QLatin1String("machine") ? QStringLiteral("study-laptop") : QSysInfo::machineHostName();
    QVERIFY2(opened.error().description.contains(host), qPrintable(opened.errorString()));
    // A refused opening must not leave a half-opened document with the controller.
    QVERIFY(m_controller->documents().isEmpty());
    // Asked for read-only, it opens, and the other's lock stays as it was.
    auto readOnly = m_controller->openDocumentWithContentsOfFile(path, false, true);
    QVERIFY(readOnly);
    QVERIFY((*readOnly)->isReadOnly());
    // Closing gives back a lock the document holds; this one holds none, so the other's file must
    // survive the closing byte for byte.
    m_controller->closeDocument(readOnly->get());
    QCOMPARE(contentsOf(lockPathFor(path)), lock);
}

void TestFileLock::staleLocksAreTakenOver_data()
{
    QTest::addColumn<QString>("lock");
    QTest::newRow("a process that ended") << "ended";
    QTest::newRow("a process killed, not yet reaped") << "killed";
    QTest::newRow("an earlier boot") << "boot";
    QTest::newRow("a number used again") << "reused";
    QTest::newRow("no lock file of ours") << "garbage";
    QTest::newRow("a link in its place") << "link";
}

void TestFileLock::staleLocksAreTakenOver()
{
    QFETCH(QString, lock);
    const QString path = writeProject(QStringLiteral("Book"));
    const QString host = QSysInfo::machineHostName();
    const QString me = qlry::LockHolder::current().user;
    const QString elsewhere = m_env->path(QStringLiteral("elsewhere.txt"));
    if (lock == QLatin1String("ended")) {
        QProcess ended;
        ended.start(QStringLiteral("true"));
        QVERIFY(ended.waitForFinished());
        writeLock(path, holderOf(host, me, ended.processId()));
    } else if (lock == QLatin1String("killed")) {
        // The previous instance killed a moment ago: its number still names a process (a
        // zombie) until its parent reaps it, with the start it wrote into the lock.
        const pid_t child = fork();
        QVERIFY(child >= 0);
        // The child does nothing but wait for its signal. It leaves by _exit(), so that it would
        // not run the exit handlers of the test program it is a copy of.
        if (child == 0) {
            pause();
            _exit(0);
        }
        // Kept before the first check that can fail, so that cleanup() kills and reaps the child
        // in any case.
        m_forked = child;
        QTRY_VERIFY(startOfProcess(child) > 0);
        // Read while the child still runs, as an instance would have noted its own start.
        const qint64 start = startOfProcess(child);
        QVERIFY(::kill(child, SIGKILL) == 0);
        // SIGKILL takes effect a little later, hence the retries. The state stays Z, since nobody
        // waits for the child before cleanup().
        QTRY_COMPARE(stateOfProcess(child), QChar(u'Z'));
        QJsonObject dead = holderOf(host, me, child);
        dead.insert(QStringLiteral("start"), start);
        writeLock(path, dead);
    } else if (lock == QLatin1String("boot")) {
        // The process number of a machine that started again since.
        QJsonObject earlier = holderOf(host, me, QCoreApplication::applicationPid());
        // The number is that of this very process and so is running; insert() replaces the boot
        // value from holderOf(), which leaves the lock describing a process of another boot.
        earlier.insert(QStringLiteral("boot"), QStringLiteral("00000000-0000-0000-0000-000000000000"));
        earlier.insert(QStringLiteral("start"), 1);
        writeLock(path, earlier);
    } else if (lock == QLatin1String("reused")) {
        // Our own number, but a process that started at another time.
        QJsonObject other = holderOf(host, me, QCoreApplication::applicationPid());
        // Host, user, number and boot all fit this process; the start alone shows that the lock is
        // not ours.
        other.insert(QStringLiteral("start"), qlry::LockHolder::current().processStart + 12345);
        writeLock(path, other);
    } else if (lock == QLatin1String("garbage")) {
        QFile file(lockPathFor(path));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // A long run of opening braces is no JSON object, so no holder can be read from it.
        file.write(QByteArray(100000, '{'));
    } else {
        // The target has known contents, to show below that taking the lock replaces the link
        // instead of writing through it.
        QFile target(elsewhere);
        QVERIFY(target.open(QIODevice::WriteOnly));
        target.write("kept");
        target.close();
        QVERIFY(QFile::link(elsewhere, lockPathFor(path)));
    }
    auto opened = m_controller->openDocumentWithContentsOfFile(path, false);
    // The condition inside the message keeps errorString() from being called on a result that
    // holds a document.
    QVERIFY2(opened, qPrintable(opened ? QString() : opened.errorString()));
    QVERIFY(!(*opened)->isReadOnly());
    QVERIFY(qlry::FileLock::holder(path)->isCurrentProcess());
    QVERIFY(!QFileInfo(lockPathFor(path)).isSymLink());
    if (lock == QLatin1String("link"))
        QCOMPARE(contentsOf(elsewhere), QByteArray("kept"));
}

void TestFileLock::readOnlyProjectSavesOnlyUnderAnotherName()
{
    const QString path = writeProject(QStringLiteral("Book"));
    // The number need not run here: the lock names another host, where this machine cannot look.
    writeLock(path, holderOf(QStringLiteral("study-laptop"), QStringLiteral("alice"), 4242));
    const QByteArray file = contentsOf(path);
    auto opened = m_controller->openDocumentWithContentsOfFile(path, false, true);
    QVERIFY(opened);
    auto document = std::dynamic_pointer_cast<QLRYprojectDocument>(*opened);
    QVERIFY(!document->canSaveInPlace());
    // The document needs a change that is not saved yet, or the unchanged file below would prove
    // nothing.
    document->containerWithDisplayName(QStringLiteral("Tasks"))->setDisplayName(QStringLiteral("Chores"));
    document->undoManager()->closeEventGroup();

    // Auto-save leaves it alone, silently; Save is refused with the reason.
    document->autoSave();
    // Lets work that auto-save may have queued run before the file is compared.
    QCoreApplication::processEvents();
    QCOMPARE(contentsOf(path), file);
    QVERIFY(m_env->alerts->alerts.isEmpty());
    QVERIFY(!document->save());
    QCOMPARE(contentsOf(path), file);
    // The list was empty after auto-save, so this single alert comes from save().
    QCOMPARE(m_env->alerts->alerts.size(), 1);
    QVERIFY(document->lastError().description.contains(QStringLiteral("another name")));

    // Under another name it is a project of its own, locked for this process and writable.
    const QString copy = m_env->path(QStringLiteral("Book copy.quilloryproj"));
    QVERIFY(document->saveAs(copy));
    QVERIFY(!document->isReadOnly());
    QVERIFY(qlry::FileLock::holder(copy)->isCurrentProcess());
    QCOMPARE(qlry::FileLock::holder(path)->host, QStringLiteral("study-laptop"));
    // A plain save now goes to the copy: the first file still has the bytes it had before the
    // edit.
    QVERIFY(document->save());
    QCOMPARE(contentsOf(path), file);
}

void TestFileLock::saveAsMovesTheLock()
{
    const QString first = writeProject(QStringLiteral("First"));
    const QString taken = writeProject(QStringLiteral("Taken"));
    writeLock(taken, holderOf(QStringLiteral("study-laptop"), QStringLiteral("alice"), 4242));
    auto opened = m_controller->openDocumentWithContentsOfFile(first, false);
    QVERIFY(opened);
    // The reference stays good as long as "opened" holds its shared pointer, to the end of the
    // test.
    qlry::Document &document = **opened;
    // A file open elsewhere is not written over, not even by a copy.
    const QByteArray before = contentsOf(taken);
    QVERIFY(!document.saveAs(taken));
    QVERIFY(!document.saveTo(taken, QLRYprojectDocument::projectType));
    QCOMPARE(contentsOf(taken), before);
    // The refused saves must leave the document where it was, with its path and its lock on the
    // first file both kept.
    QCOMPARE(document.filePath(), first);
    QVERIFY(qlry::FileLock::holder(first)->isCurrentProcess());

    const QString second = m_env->path(QStringLiteral("Second.quilloryproj"));
    // A successful save under a new name takes the lock there and gives back the old one, so just
    // one of the two files is locked afterwards.
    QVERIFY(document.saveAs(second));
    QVERIFY(!QFileInfo::exists(lockPathFor(first)));
    QVERIFY(qlry::FileLock::holder(second)->isCurrentProcess());
}

// Runs the tests with a QCoreApplication and no GUI. The moc file is included below because the
// Q_OBJECT class is declared in a source file, not in a header.
QTEST_GUILESS_MAIN(TestFileLock)
#include "tst_filelock.moc"
