/*
 * Follows project data from raw archive bytes to the attribute lists an indexer would see. A
 * fixture supplies the bytes, QLRYmetadataProcessor reads them and keeps the plain views, and
 * attributes() turns the items of those views into one list per attribute name. A failed read
 * still gives a usable processor, with readError() set and both collections empty, so the tests
 * ask for the error and do not look for a null pointer. Further tests cover the file reader
 * underneath, which turns away anything but a regular file of limited size, and the release of
 * items that refer to each other.
 */
#include "importerfixtures.h"
#include "../document/hostileprojects.h"

#include "importer/qlrymetadataprocessor.h"
#include "platform/archive/keyedunarchiver.h"
#include "platform/regularfile.h"
#include "importer/quilloryimporter.h"

#include "model/items/qlrychapter.h"
#include "model/items/qlrycustomobjectcontainer.h"
#include "model/items/qlryscene.h"

#include "platform/archive/keyedarchiver.h"
#include "platform/log.h"

#include <QTest>

#include <sys/stat.h>

using qlry::List;
using qlry::Value;

namespace {

// Flattens one attribute for comparison and marks what a QStringList cannot express: "<null>" for
// a placeholder, "<other>" for a value of the wrong type, and a single "<absent>" when there is no
// list. An empty result therefore proves that the list exists and has no entries.
QStringList strings(const qlry::Dictionary &attributes, const char *name)
{
    QStringList out;
    const qlry::ListRef list = attributes.objectForKey(QString::fromLatin1(name)).toList();
    if (!list)
        return {QStringLiteral("<absent>")};
    for (const Value &v : *list)
        out << (v.isString() ? v.toString() : v.isNull() ? QStringLiteral("<null>") : QStringLiteral("<other>"));
    return out;
}

QStringList allAttributeNames()
{
    QStringList names;
// QLRY_IMPORTER_ATTRIBUTES calls the macro it is given once per table row, and only the name
// column is used here. A row added to the table is thus covered without a change to this test.
#define QLRY_NAME(symbol, name, itemClass, field) names << QStringLiteral(name);
    QLRY_IMPORTER_ATTRIBUTES(QLRY_NAME)
#undef QLRY_NAME
    return names;
}

std::shared_ptr<QLRYmetadataProcessor> processorOf(const QByteArray &bytes)
{
    return QLRYmetadataProcessor::initWithData(bytes);
}

} // namespace

class TestMetadataProcessor : public QObject
{
    Q_OBJECT

private slots:
    void newProjectGivesEmptyListsForEveryKind()
    {
        // The temporary processor is destroyed at the end of this statement, so the attributes
        // have to stay valid without it.
        const auto attributes = processorOf(ImporterFixtures::newProject())->attributes();
        QCOMPARE(attributes->count(), QLRY_IMPORTER_ATTRIBUTE_COUNT);
        // An absent attribute would come back as "<absent>" and fail, so this checks for presence
        // as well as emptiness.
        for (const QString &name : allAttributeNames())
            QCOMPARE(strings(*attributes, name.toLatin1().constData()), QStringList());
    }

    void buildsAttributesOfEachKind_data()
    {
        QTest::addColumn<QByteArray>("attribute");
        QTest::addColumn<QStringList>("expected");
        // The attribute name doubles as the row name, so a failure report says which attribute was
        // wrong.
        auto row = [](const char *name, const QStringList &expected) {
            QTest::newRow(name) << QByteArray(name) << expected;
        };
        row(chapterNamesKey, {"Opening", "Storm"});
        row(chapterNotesKey, {"A dark chapter"});
        // Tags keep an entry for each item, with "" for one without tags, so "climax" at index 1
        // belongs to "Storm" at index 1 of the names. Notes leave out items that have none, so the
        // single chapter note cannot be matched to a chapter by its index.
        row(chapterTagsKey, {"", "climax"});
        row(chapterContentsKey, {"Once upon a time", "The storm broke over Ravenholt.\nLightning split the sky."});
        // An item without a name keeps its place as the null placeholder.
        row(sceneNamesKey, {"The Ball", "<null>"});
        row(sceneNotesKey, {"Everyone dances"});
        row(sceneTagsKey, {"red blue", ""});
        // Both character views, each character once; no notes, no entry.
        row(actorNamesKey, {"Anna Karsk", "Boris Vell", "Mila Quorn"});
        row(actorNotesKey, {"Has a secret"});
        row(actorTagsKey, {"", "", ""});
        row(locationNamesKey, {"Ravenholt"});
        row(locationNotesKey, {"A harbour town"});
        row(researchNamesKey, {"Tides"});
        // The one research item has no notes, which leaves this list empty while the names and
        // tags lists each have an entry.
        row(researchNotesKey, {});
        row(researchTagsKey, {""});
        // The sample has a Tasks view but no tasks to report, so the attribute is there with an
        // empty list.
        row(taskNamesKey, {});
        row(taskTagsKey, {});
        row(submissionNamesKey, {"Agency letter"});
        row(submissionTagsKey, {"sent"});
    }

    void buildsAttributesOfEachKind()
    {
        QFETCH(QByteArray, attribute);
        QFETCH(QStringList, expected);
        // Built on the first row and shared by the later ones, so the sample is read only once.
        // The rows only read it.
        static const auto attributes = processorOf(ImporterFixtures::sampleProject())->attributes();
        QCOMPARE(attributes->count(), QLRY_IMPORTER_ATTRIBUTE_COUNT);
        QCOMPARE(strings(*attributes, attribute.constData()), expected);
    }

    void keepsOnlyPlainViews()
    {
        // The smart view "Red scenes" is in the sample but adds no view.
        auto sample = processorOf(ImporterFixtures::sampleProject());
        QStringList names;
        for (const Value &v : *sample->customObjects())
            names << v.as<QLRYcustomObjectContainer>()->displayName().toString();
        // The order of the views counts too. "Minor characters" comes last, and its people are
        // reported under the same actor attributes as those of "Characters".
        QCOMPARE(names, QStringList({"Chapters", "Scenes", "Characters", "Locations", "Research", "Tasks",
                                     "Submissions", "Minor characters"}));

        // A file with only a smart view has no attributes, though the view shows its source's items.
        auto smartOnly = processorOf(ImporterFixtures::smartViewOnlyProject());
        // No error together with no views sets this file apart from one that could not be read.
        QVERIFY(!smartOnly->readError());
        QCOMPARE(smartOnly->customObjects()->count(), 0);
        // Attributes come from the views that are kept. A new project has every attribute with an
        // empty list, while a file whose only view was dropped has none at all.
        QCOMPARE(smartOnly->attributes()->count(), 0);

        // Entries that are not views are left out, whatever the file holds.
        QLRYmetadataProcessor processor;
        auto view = ImporterFixtures::makeView(QStringLiteral("Scenes"), QStringLiteral("QLRYscene"));
        // The setter does the filtering: of a string, a number and a view only the view stays, so
        // the count is 1.
        processor.setCustomObjects(Value(List::make({Value(QStringLiteral("a string")), Value(42), Value(view)})));
        QCOMPARE(processor.customObjects()->count(), 1);
        // A value that is no collection still replaces the earlier views, here one, with an empty
        // list and does not leave them in place.
        processor.setCustomObjects(Value(QStringLiteral("not a collection")));
        QCOMPARE(processor.customObjects()->count(), 0);
    }

    // The older layout keeps its views in a dictionary. Reading has to turn that into the same
    // kind of ordered list as the newer layout, so the code after it needs no second path.
    void readsTheLegacyDictionaryInItsOrder()
    {
        auto processor = processorOf(ImporterFixtures::legacyDictionaryProject());
        QStringList names;
        for (const Value &v : *processor->customObjects())
            names << v.as<QLRYcustomObjectContainer>()->displayName().toString();
        QCOMPARE(names, QStringList({"Characters", "Scenes"}));
        const auto attributes = processor->attributes();
        // Two kinds of view with three attributes each, names, notes and tags, make 6. Kinds
        // without a view in the file add nothing.
        QCOMPARE(attributes->count(), 6);
        QCOMPARE(strings(*attributes, actorNamesKey), QStringList{"Anna Karsk"});
        QCOMPARE(strings(*attributes, sceneNamesKey), QStringList{"The Ball"});
    }

    // The readError column separates two cases with the same empty result: bytes that do not
    // decode as a keyed archive, and a sound archive that does not hold a project's views.
    void unreadableFilesGiveNoAttributes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("readError");
        const QByteArray sample = ImporterFixtures::sampleProject();
        QTest::newRow("empty") << QByteArray() << true;
        // The length is given because the first byte is zero, where the constructor without a
        // length would stop. One zero, one 0x01, seven letters and 0xFF make 10.
        QTest::newRow("garbage") << QByteArray("\x00\x01garbage\xff", 10) << true;
        QTest::newRow("truncated") << sample.left(sample.size() / 2) << true;
        // A binary property list ends with a fixed-size trailer that says where its objects are,
        // so even one byte lost from the end makes the file unreadable.
        QTest::newRow("last byte missing") << sample.chopped(1) << true;
        // The first eight bytes are the format's magic and version, which alone must not pass for
        // a file.
        QTest::newRow("header only") << sample.left(8) << true;
        QTest::newRow("XML property list")
                << QByteArray("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict/></plist>") << true;
        // Keyed archives, but not of the project layout.
        QTest::newRow("other archive") << qlry::KeyedArchiver::archivedDataWithRootObject(Value(QStringLiteral("x")))
                                       << false;
        // The archive has the key for the views, but with a string in place of a collection. That
        // counts as no views and not as a read error.
        QTest::newRow("views are a string")
                << ImporterFixtures::archiveWithCustomObjects(Value(QStringLiteral("Chapters"))) << false;
    }

    void unreadableFilesGiveNoAttributes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, readError);
        auto processor = processorOf(bytes);
        QCOMPARE(bool(processor->readError()), readError);
        QCOMPARE(processor->customObjects()->count(), 0);
        QCOMPARE(processor->attributes()->count(), 0);
    }

    void freesTheItemsItRead()
    {
        // Weak pointers watch the items without keeping them alive, so expired() tells whether
        // they were really freed.
        std::weak_ptr<qlry::Object> scene;
        std::weak_ptr<qlry::Object> chapter;
        {
            // The processor and the local strong pointers to view and scene all end with this
            // inner block. One that lived longer would keep the items alive and make the checks
            // below fail.
            auto processor = processorOf(ImporterFixtures::sampleProject());
            // Attributes are built first, so the test also covers references that this step might
            // leave behind.
            QVERIFY(processor->attributes()->count() > 0);
            for (const Value &v : *processor->customObjects()) {
                auto view = v.as<QLRYcustomObjectContainer>();
                if (view->displayName().toString() == QLatin1String("Scenes")) {
                    auto ball = view->objects()->first().as<QLRYscene>();
                    QVERIFY(ball->chapterForScene());
                    scene = ball;
                    chapter = ball->chapterForScene();
                }
            }
            // A weak pointer that was never set counts as expired too. Without this check the test
            // would pass even if the Scenes view had not been found.
            QVERIFY(!scene.expired());
        }
        // The scene and its chapter point at each other; the processor cuts that on its way out.
        QVERIFY(scene.expired());
        QVERIFY(chapter.expired());
    }

    // The one reader of files from outside, as the importer and the document layer use it.
    void readsRegularFilesOnly_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("reason");
        using qlry::RegularFile::ErrorCode;
        // An error of 0 marks the row that should succeed. The codes in the other rows are cast to
        // int because Qt Test insists that a value has exactly the type of its column.
        QTest::newRow("regular") << "regular" << 0 << "";
        QTest::newRow("missing") << "missing" << int(ErrorCode::CannotOpen) << "No such file";
        QTest::newRow("directory") << "directory" << int(ErrorCode::NotRegularFile) << "a folder";
        // A pipe without a writer would block a reader that waits for its end.
        QTest::newRow("fifo") << "fifo" << int(ErrorCode::NotRegularFile) << "a FIFO";
        // /dev/zero never ends.
        QTest::newRow("link to a device") << "device" << int(ErrorCode::NotRegularFile) << "a device";
        QTest::newRow("symbolic link loop") << "loop" << int(ErrorCode::CannotOpen) << "symbolic links";
        QTest::newRow("over the limit") << "large" << int(ErrorCode::TooLarge) << "larger than";
        // readFile() checks the contents as well as the kind of file, so an empty regular file
        // opens but is still refused.
        QTest::newRow("empty") << "empty" << int(ErrorCode::WrongContents) << "not a binary property list";
        QTest::newRow("not a property list") << "text" << int(ErrorCode::WrongContents) << "not a binary property list";
    }

    void readsRegularFilesOnly()
    {
        QFETCH(QString, kind);
        QFETCH(int, error);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The entry is named after its kind. For "missing" none of the branches below creates
        // anything, which is the point of that row.
        QString path = dir.filePath(kind);
        const QByteArray content = ImporterFixtures::sampleProject();
        if (kind == QLatin1String("regular") || kind == QLatin1String("large"))
            QVERIFY(ImporterFixtures::writeFile(path, content));
        else if (kind == QLatin1String("empty"))
            QVERIFY(ImporterFixtures::writeFile(path, QByteArray()));
        else if (kind == QLatin1String("text"))
            QVERIFY(ImporterFixtures::writeFile(path, QByteArray(100000, 'x')));
        else if (kind == QLatin1String("directory"))
            QVERIFY(QDir(dir.path()).mkdir(kind));
        else if (kind == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else if (kind == QLatin1String("device"))
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
        else if (kind == QLatin1String("loop")) {
            // A symbolic link may be made before its target exists. Once the second link points
            // back at the first, following either never reaches a file and opening fails.
            QVERIFY(QFile::link(dir.filePath("loop2"), path));
            QVERIFY(QFile::link(path, dir.filePath("loop2")));
        }

        // The large row uses the good sample with a limit one byte below its size, so the refusal
        // comes from the limit alone and no huge file is needed.
        const qint64 limit = kind == QLatin1String("large") ? content.size() - 1 : qlry::RegularFile::DefaultMaximumSize;
        const qlry::Result<QByteArray> bytes = qlry::KeyedUnarchiver::readFile(path, limit);
        if (error == 0) {
            // Checked before the result is dereferenced on the next line, and a failure prints the
            // reader's own message.
            QVERIFY2(bytes.ok(), qPrintable(bytes.errorString()));
            QCOMPARE(*bytes, content);
        } else {
            QVERIFY(!bytes.ok());
            QCOMPARE(bytes.error().code, error);
            QVERIFY2(bytes.error().description.contains(reason), qPrintable(bytes.errorString()));
        }
    }

    void readsAFileByItsPath()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("sample.quilloryproj"));
        QVERIFY(ImporterFixtures::writeFile(path, ImporterFixtures::sampleProject()));
        auto processor = QLRYmetadataProcessor::initWithContentsOfFile(path);
        QVERIFY(!processor->readError());
        QCOMPARE(strings(*processor->attributes(), sceneTagsKey), QStringList({"red blue", ""}));
        // A path that cannot be opened gives a processor as well, so callers handle a missing file
        // and a damaged one in the same way.
        auto missing = QLRYmetadataProcessor::initWithContentsOfFile(dir.filePath(QStringLiteral("none")));
        QVERIFY(missing->readError());
        QCOMPARE(missing->attributes()->count(), 0);
    }

    // The hostile shapes of the command-line checks through the importer: attributes or none,
    // never a crash, and (under the sanitizers) nothing leaked, also when reading fails halfway.
    void hostileFilesGiveAttributesOrNone()
    {
        for (const hostile::Project &shape : hostile::projects(2000)) {
            // Created inside the loop, so each processor is destroyed before the next shape is
            // read and its cleanup runs on every graph, including one left half built.
            auto processor = QLRYmetadataProcessor::initWithData(shape.bytes);
            const qlry::DictionaryRef attributes = processor->attributes();
            // A shape that reads without error may give any number of attributes. Only a failed
            // read has a fixed answer, which is none.
            if (processor->readError())
                QCOMPARE(attributes->count(), 0);
        }
    }
};

QTEST_GUILESS_MAIN(TestMetadataProcessor)
#include "tst_metadataprocessor.moc"
