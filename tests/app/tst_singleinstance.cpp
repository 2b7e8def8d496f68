// Opening a project that is open already: a second launch in the same session hands its files
// to the running Quillory over the session bus and ends; a project whose lock another machine,
// user or session holds is reported and opened read-only, or not at all.

#include "apptestsupport.h"

#include "projectwindow/qlryprojectwc.h"
#include "qlrydocumentcontrollercommands.h"
#include "qlrysingleinstance.h"

#include "controls/qlrydocumentpanels.h"

#include "document/filelock.h"

#include <QDBusConnection>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMainWindow>
#include <QProcess>
#include <QSignalSpy>

class TestSingleInstance : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void secondLaunchHandsItsFileOver();
    void handedOverFilesOpenInTheRunningOne();
    void onlyAbsolutePathsAreTaken();
    void projectOpenElsewhere_data();
    void projectOpenElsewhere();

private:
    // A session bus of the test's own: no Quillory of the person running the tests is on it.
    QProcess m_bus;
};

void TestSingleInstance::initTestCase()
{
    m_bus.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                QStringLiteral("--print-address=1")});
    QVERIFY2(m_bus.waitForStarted(), "dbus-daemon (package dbus-daemon) is needed");
    QTRY_VERIFY(m_bus.canReadLine());
    const QByteArray address = m_bus.readLine().trimmed();
    QVERIFY(!address.isEmpty());
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    QVERIFY(QDBusConnection::sessionBus().isConnected());
}

void TestSingleInstance::cleanupTestCase()
{
    m_bus.terminate();
    m_bus.waitForFinished();
}

void TestSingleInstance::secondLaunchHandsItsFileOver()
{
    AppTestEnvironment env;
    QLRYsingleInstance first;
    QCOMPARE(first.claim(), QLRYsingleInstance::Claim::First);
    QSignalSpy handed(&first, &QLRYsingleInstance::filesHandedOver);

    // The application itself, launched again with a project (as a file address, the way file
    // managers pass it): it hands the file over and ends without a window of its own.
    const QString project = env.writeProject(QStringLiteral("Book"));
    QVERIFY(!project.isEmpty());
    QProcess second;
    second.setWorkingDirectory(env.path(QString()));
    second.start(QStringLiteral(QUILLORY_APP_PATH), {QUrl::fromLocalFile(project).toString()});
    QVERIFY(second.waitForStarted());
    // Our event loop runs meanwhile, so that the bus call is answered.
    QTRY_COMPARE_WITH_TIMEOUT(second.state(), QProcess::NotRunning, 30000);
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(handed.size(), 1);
    QCOMPARE(handed.first().first().toStringList(), QStringList{project});

    // A second claim in the session finds the first.
    QLRYsingleInstance other;
    QDBusConnection otherBus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("other"));
    QVERIFY(otherBus.isConnected());
    QVERIFY(!otherBus.registerService(QLRYsingleInstance::serviceName));
    QDBusConnection::disconnectFromBus(QStringLiteral("other"));
}

void TestSingleInstance::handedOverFilesOpenInTheRunningOne()
{
    AppTestEnvironment env;
    env.setDefault(QStringLiteral("tutorialHasRun"), true);
    env.setDefault(QStringLiteral("lastDocAtStartup"), false);
    const QString project = env.writeProject(QStringLiteral("Book"));
    QLRYappDelegate delegate;
    delegate.applicationDidFinishLaunching();
    QLRYsingleInstance first;
    connect(&first, &QLRYsingleInstance::filesHandedOver, &delegate, &QLRYappDelegate::openHandedOverFiles);
    first.Open({project});
    QCOMPARE(displayNames(*delegate.documentController()), QStringList{QStringLiteral("Book")});
    auto document = delegate.documentController()->documentForFile(project);
    QVERIFY(document);
    // Handed over again, the open project comes to the front instead of opening twice.
    first.Open({project});
    QCOMPARE(delegate.documentController()->documents().size(), 1);
    auto *wc = dynamic_cast<QLRYprojectWC *>(qobject_cast<QLRYprojectDocument *>(document.get())->wc().get());
    QVERIFY(wc->window()->isVisible());
}

void TestSingleInstance::onlyAbsolutePathsAreTaken()
{
    QLRYsingleInstance first;
    QSignalSpy handed(&first, &QLRYsingleInstance::filesHandedOver);
    first.Open({QStringLiteral("relative/Book.quilloryproj"), QStringLiteral("/home/writer/../writer/Book.quilloryproj"),
                QStringLiteral("/") + QString(QLRYsingleInstance::maximumPathLength, QLatin1Char('a'))});
    QCOMPARE(handed.first().first().toStringList(), QStringList{QStringLiteral("/home/writer/Book.quilloryproj")});
    QCOMPARE(QLRYsingleInstance::absolutePaths({QStringLiteral("file:///tmp/My%20Book.quilloryproj")}),
             QStringList{QStringLiteral("/tmp/My Book.quilloryproj")});
}

void TestSingleInstance::projectOpenElsewhere_data()
{
    QTest::addColumn<bool>("readOnly");
    QTest::newRow("opened read-only") << true;
    QTest::newRow("not opened") << false;
}

void TestSingleInstance::projectOpenElsewhere()
{
    QFETCH(bool, readOnly);
    AppTestEnvironment env;
    env.setDefault(QStringLiteral("tutorialHasRun"), true);
    env.setDefault(QStringLiteral("lastDocAtStartup"), false);
    const QString project = env.writeProject(QStringLiteral("Book"));
    {
        QFile lock(qlry::FileLock::lockPathFor(project));
        QVERIFY(lock.open(QIODevice::WriteOnly));
        lock.write(QJsonDocument(QJsonObject{{QStringLiteral("host"), QStringLiteral("study-laptop")},
                                             {QStringLiteral("user"), QStringLiteral("alice")},
                                             {QStringLiteral("pid"), 4242}})
                           .toJson());
    }
    QLRYdocumentPanels::setOpenReadOnlyAnswerForTesting(readOnly);
    {
        QLRYappDelegate delegate;
        delegate.applicationDidFinishLaunching({project});
        const QStringList asked = QLRYdocumentPanels::openReadOnlyQuestions();
        QCOMPARE(asked.size(), 1);
        QVERIFY2(asked.first().contains(QStringLiteral("study-laptop")) && asked.first().contains(QStringLiteral("alice")),
                 qPrintable(asked.first()));
        // Either way, no failure to tell of.
        QVERIFY(env.alerts->alerts.isEmpty());
        auto document = delegate.documentController()->documentForFile(project);
        QCOMPARE(bool(document), readOnly);
        if (readOnly) {
            QVERIFY(document->isReadOnly());
            auto *wc = dynamic_cast<QLRYprojectWC *>(qobject_cast<QLRYprojectDocument *>(document.get())->wc().get());
            QCOMPARE(wc->window()->windowTitle(), QStringLiteral("Book (Read-Only)[*]"));
        }
    }
    QLRYdocumentPanels::setOpenReadOnlyAnswerForTesting(std::nullopt);
    // The other's lock is as it was.
    QCOMPARE(qlry::FileLock::holder(project)->host, QStringLiteral("study-laptop"));
}

QTEST_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
