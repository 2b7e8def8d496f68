#include <QFile>
#include <QMimeDatabase>
#include <QTemporaryDir>
#include <QTest>

// Run with XDG_DATA_DIRS naming the installed prefix first (tests/install/CMakeLists.txt), so
// the database read is the one `cmake --install` and update-mime-database made.
class TestMimeType : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void typeDescription();
    void typeOfFile_data();
    void typeOfFile();

private:
    QTemporaryDir m_dir;
};

namespace {
const QString projectType = QStringLiteral("application/x-quillory-project");

// The first bytes of a keyed archive as the archiver writes them: the root dictionary's
// reference table, then its keys.
QByteArray keyedArchiveStart()
{
    QByteArray bytes("bplist00");
    bytes.append("\xd4\x01\x02\x03\x04\x05\x06\x07\x08", 9);
    bytes.append("X$versionY$archiverT$topX$objects");
    bytes.append(QByteArray(64, '\0'));
    return bytes;
}

// A property list that is not an archive: a dictionary of settings.
QByteArray plainBinaryPlist()
{
    QByteArray bytes("bplist00");
    bytes.append("\xd1\x01\x02", 3);
    bytes.append("TnameUvalue");
    bytes.append(QByteArray(64, '\0'));
    return bytes;
}
} // namespace

void TestMimeType::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY2(QMimeDatabase().mimeTypeForName(projectType).isValid(),
             "the project type is not in the database; XDG_DATA_DIRS: " + qgetenv("XDG_DATA_DIRS"));
}

void TestMimeType::typeDescription()
{
    const QMimeType type = QMimeDatabase().mimeTypeForName(projectType);
    QCOMPARE(type.comment(), QStringLiteral("Quillory project"));
    QCOMPARE(type.suffixes(), QStringList{QStringLiteral("quilloryproj")});
    QCOMPARE(type.preferredSuffix(), QStringLiteral("quilloryproj"));
    QCOMPARE(type.iconName(), QStringLiteral("application-x-quillory-project"));
    QCOMPARE(type.genericIconName(), QStringLiteral("x-office-document"));
}

void TestMimeType::typeOfFile_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<bool>("ours");

    // The extension decides, whatever the contents.
    QTest::newRow("project") << "Novel.quilloryproj" << keyedArchiveStart() << true;
    QTest::newRow("project, upper-case name") << "NOVEL.QUILLORYPROJ" << keyedArchiveStart() << true;
    QTest::newRow("empty project") << "Empty.quilloryproj" << QByteArray() << true;
    QTest::newRow("project holding text") << "Odd.quilloryproj" << QByteArray("Chapter one\n") << true;
    // Without it the contents are asked: a keyed archive is taken for a project, other
    // property lists are not.
    QTest::newRow("archive without extension") << "Novel" << keyedArchiveStart() << true;
    QTest::newRow("plain property list") << "settings" << plainBinaryPlist() << false;
    QTest::newRow("plain property list with project's name") << "settings.quilloryproj" << plainBinaryPlist() << true;
    // Another type's extension wins over the contents.
    QTest::newRow("archive named as text") << "notes.txt" << keyedArchiveStart() << false;
}

void TestMimeType::typeOfFile()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, contents);
    QFETCH(bool, ours);

    const QString path = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-')) + u'/'
                         + fileName;
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(contents);
    file.close();

    const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
    QCOMPARE(type.name() == projectType, ours);
    QCOMPARE(QMimeDatabase().mimeTypeForFileNameAndData(fileName, contents).name() == projectType, ours);
}

QTEST_GUILESS_MAIN(TestMimeType)
#include "tst_mimetype.moc"
