/*
 * Runs the command-line tool as a separate process and checks its exit code, standard output and
 * standard error. The tests expect 0 for success, 1 for a file or name that cannot be used and 2
 * for wrong arguments. One TestEnvironment serves the whole run; the tool inherits its variables,
 * so both processes see the same home folder. Most input comes from the tool's own generate
 * command, from archives built by hand, or from exportProject(), which writes one small project
 * and lets several tests share it. One test stays in this process and takes a large project
 * through the archive and back.
 */
#include "documenttestsupport.h"
#include "hostileprojects.h"

#include "../platform/archive/archivetesthelpers.h"
#include "../platform/packagetesthelpers.h"

#include "cli/syntheticproject.h"

#include "document/qlryprojectarchive.h"
#include "document/qlrywritinghistory.h"

#include "platform/rtf/rtfreader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <cerrno>
#include <cstring>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace qlry;
using archivetest::ArchiveBuilder;

namespace {
// The defaults describe a failed run, so a Run returned early, after a timeout or a failed start,
// fails the crash check without further care.
struct Run
{
    int exitCode = -1;
    bool crashed = true;
    QByteArray out;
    QByteArray err;
};

// With a limit on the address space, a file that makes the tool take far more memory than it
// is large fails the run instead of passing slowly. (AddressSanitizer reserves its shadow
// memory as address space: under it the limit cannot be set.)
#if defined(__SANITIZE_ADDRESS__)
constexpr bool addressSpaceCanBeLimited = false;
#else
// Also decides the length of the smart view chain in checkRefusesHostileFiles_data: 100000 with
// the limit, 20000 without.
constexpr bool addressSpaceCanBeLimited = true;
#endif

// Blocks until the tool ends, for two minutes at most. RLIM_INFINITY means that no limit is set.
// The arguments go to the tool as a list without a shell, so spaces and quotes in paths need no
// escaping.
Run cli(const QStringList &args, rlim_t addressSpace = RLIM_INFINITY)
{
    QProcess process;
    // The modifier runs in the child between fork and exec, so the limit binds the tool and leaves
    // this test process alone. The value is captured by copy.
    if (addressSpaceCanBeLimited && addressSpace != RLIM_INFINITY)
        process.setChildProcessModifier([addressSpace] {
            // Soft and hard limit are the same, so the tool cannot raise its own limit again.
            struct rlimit limit = {addressSpace, addressSpace};
            ::setrlimit(RLIMIT_AS, &limit);
        });
    process.start(QStringLiteral(QUILLORY_CLI_PATH), args);
    Run run;
    // Covers a tool that hangs and one that could not be started. The process object kills a child
    // that is still running when it goes out of scope.
    if (!process.waitForFinished(120000))
        return run;
    // The exit code means something only after a normal exit, so tests look at crashed as well.
    run.crashed = process.exitStatus() != QProcess::NormalExit;
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

// A project archive whose "customObjects" is what the builder makes of it.
QByteArray withViews(const std::function<PlistValue(ArchiveBuilder &)> &views)
{
    // The callback returns the value for the key itself, not an index. That leaves room for a
    // reference to nothing, as in the row "views out of range".
    ArchiveBuilder b;
    b.setTop("docVersion", PlistValue(qint64(6)));
    b.setTop("customObjects", views(b));
    return b.bytes();
}

// Sets only the keys the caller gives, so a view can lack some or hold the wrong kind of value.
// hostile::plainView writes the full set instead.
quint64 viewEntry(ArchiveBuilder &b, std::initializer_list<std::pair<QString, PlistValue>> keys)
{
    const quint64 cls = b.classRecord("QLRYcustomObjectContainer");
    return b.add(ArchiveBuilder::object(cls, keys));
}
} // namespace

class TestCli : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Made here and not in a constructor, so the redirected environment is in place before the
        // first test and is inherited by the processes started later.
        m_env = std::make_unique<TestEnvironment>();
        // The tool runs with this test's private home and defaults.
        qputenv("QUILLORY_DEFAULTS_FILE", m_env->path("cli-defaults.json").toUtf8());
    }
    // Removes the temporary folder and the alert recorder while the application object still
    // exists.
    void cleanupTestCase() { m_env.reset(); }

    // Follows one generated project through the other commands. The numbers asked for here, 20000
    // words in 40 scenes, come back in the checks below.
    void generateCheckCountAndDump()
    {
        const QString path = m_env->path("made.quilloryproj");
        Run made = cli({"generate", "--words", "20000", "--scenes", "40", "--characters", "8", path});
        QVERIFY2(!made.crashed && made.exitCode == 0, made.err.constData());
        // Generating a new file must not leave a copy in the backups folder, which this process
        // and the tool both place under the private home.
        QVERIFY(!QFile::exists(m_env->backups() + "/made.quilloryproj"));

        Run checked = cli({"check", path});
        QCOMPARE(checked.exitCode, 0);
        QVERIFY(checked.out.contains("a readable project"));

        Run counted = cli({"wordcount", path});
        QCOMPARE(counted.exitCode, 0);
        // The output is one line per chapter and a last line "Total", a tab and the sum.
        const QList<QByteArray> lines = counted.out.trimmed().split('\n');
        QCOMPARE(lines.size(), 7); // 6 chapters and the total
        QCOMPARE(lines.last(), QByteArray("Total\t20000"));

        Run dumped = cli({"dump", "--json", path});
        QCOMPARE(dumped.exitCode, 0);
        const QJsonObject root = QJsonDocument::fromJson(dumped.out).object();
        QCOMPARE(root["docVersion"].toInt(), 6);
        const QJsonArray views = root["views"].toArray();
        QCOMPARE(views.first().toObject()["name"].toString(), QString("Chapters"));
        QCOMPARE(views.first().toObject()["itemCount"].toInt(), 6);
        // Keeps the first smart view of the list: once it is filled, isEmpty() is false and later
        // ones are passed over. If there were none, the source check below would fail on an empty
        // string.
        QJsonObject smart;
        for (const QJsonValue &v : views)
            if (v.toObject()["kind"] == "smart" && smart.isEmpty())
                smart = v.toObject();
        QCOMPARE(smart["source"].toString(), QString("Chapters"));
        QCOMPARE(smart["filters"].toArray().first().toObject()["operator"].toString(), QString("Is"));
        // The smart view lists the items its condition selects: the chapters with that status.
        const QJsonObject condition = smart["filters"].toArray().first().toObject();
        QCOMPARE(condition["property"].toString(), QString("status"));
        // The expected selection is worked out again from the dumped items: chapters whose status
        // equals the criteria, ignoring case, in the order of the item list. The comparison below
        // therefore checks the order too.
        QStringList expected;
        for (const QJsonValue &v : root["items"].toArray())
            if (v.toObject()["class"] == "QLRYchapter"
                && v.toObject()["status"].toString().compare(condition["criteria"].toString(), Qt::CaseInsensitive) == 0)
                expected << v.toObject()["name"].toString();
        QStringList selection;
        for (const QJsonValue &name : smart["selection"].toArray())
            selection << name.toString();
        QCOMPARE(selection, expected);
        int chapters = 0;
        for (const QJsonValue &v : root["items"].toArray()) {
            const QJsonObject item = v.toObject();
            QVERIFY(!item["notes"].toString().isEmpty()); // notes on every item, as plain text
            QVERIFY(QDateTime::fromString(item["creationDate"].toString(), Qt::ISODateWithMs).isValid());
            if (item["class"] == "QLRYchapter") {
                ++chapters;
                // 20000 words over 6 chapters make about 3333 each, so 3000 leaves room for an
                // uneven split.
                QVERIFY(item["wordCount"].toInt() > 3000);
                QVERIFY(item["text"].toString().size() > 10000);
                QVERIFY(!item["scenesInChapter"].toArray().isEmpty());
            }
            if (item["class"] == "QLRYscene") {
                // Links are dumped as the name of the item they lead to, so a scene shows its
                // chapter's name here.
                QVERIFY(item["chapterForScene"].toString().startsWith("Chapter "));
                QVERIFY(!item["actorsInScene"].toArray().isEmpty());
            }
        }
        QCOMPARE(chapters, 6);
    }

    // Both the generate and the export summary have to say "1 chapter, 1 word", without a plural
    // s.
    void summariesCountOneInTheSingular()
    {
        const QString path = m_env->path("one.quilloryproj");
        Run made = cli({"generate", "--words", "1", "--scenes", "1", "--characters", "1", path});
        QVERIFY2(!made.crashed && made.exitCode == 0, made.err.constData());
        QCOMPARE(made.out, (path + ": 1 chapter, 1 word\n").toUtf8());
        Run exported = cli({"export", "--format", "txt", path, m_env->path("one.txt")});
        QCOMPARE(exported.exitCode, 0);
        QCOMPARE(exported.out, (m_env->path("one.txt") + ": 1 chapter, 1 word\n").toUtf8());
    }

    // No test creates the files named in these rows. A missing input gives exit code 1, as
    // checkOfAMissingFile shows, so the 2 expected here proves that the arguments are refused
    // before the project is opened.
    void commandLineMistakes_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("nothing") << QStringList{};
        QTest::newRow("unknown command") << QStringList{"print", "x"};
        QTest::newRow("dump without --json") << QStringList{"dump", "x"};
        QTest::newRow("words not a number") << QStringList{"generate", "--words", "many", "out.quilloryproj"};
        QTest::newRow("no output") << QStringList{"generate", "--words", "10"};
        QTest::newRow("export without format") << QStringList{"export", "in.quilloryproj", "out.rtf"};
        QTest::newRow("export unknown format") << QStringList{"export", "--format", "doc", "in.quilloryproj", "out.doc"};
        QTest::newRow("export without output") << QStringList{"export", "--format", "rtf", "in.quilloryproj"};
        QTest::newRow("export three paths") << QStringList{"export", "--format", "rtf", "a", "b", "c"};
        // The option is the last argument, so there is nothing left to take as its value. The
        // title row below has the same shape.
        QTest::newRow("chapter without name") << QStringList{"export", "--format", "txt", "a", "b", "--chapter"};
        QTest::newRow("help with more") << QStringList{"--help", "check"};
        // A txt export takes --notes only together with --manuscript; exportChapters_data has the
        // row where the two are combined.
        QTest::newRow("notes in a chapter export") << QStringList{"export", "--format", "txt", "--notes", "a", "b"};
        QTest::newRow("author in a chapter export") << QStringList{"export", "--format", "rtf", "--author", "A", "a", "b"};
        QTest::newRow("title without a value") << QStringList{"export", "--format", "epub", "a", "b", "--title"};
        // "C" is a locale name but no language tag, which an EPUB needs.
        QTest::newRow("not a language") << QStringList{"export", "--format", "epub", "--language", "C", "a", "b"};
        QTest::newRow("history of two files") << QStringList{"history", "a", "b"};
    }

    void commandLineMistakes()
    {
        QFETCH(QStringList, args);
        Run run = cli(args);
        QVERIFY(!run.crashed);
        QCOMPARE(run.exitCode, 2);
        QVERIFY(run.err.contains("usage"));
    }

    void checkRefusesHostileFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("readable");
        // A sound project as the tool would read it, used below as the material for the truncated
        // row.
        const QByteArray good = *std::make_shared<QLRYprojectDocument>()->dataOfType("quilloryproj");
        QTest::newRow("empty") << QByteArray() << false;
        // The length is given because the data starts with a zero byte, at which a plain C string
        // would end: 2 + 7 + 1 bytes make 10.
        QTest::newRow("garbage") << QByteArray("\x00\x01garbage\xff", 10) << false;
        // A binary property list ends in a 32-byte trailer that says where its objects are, so
        // cutting 20 bytes destroys it while the start still looks right.
        QTest::newRow("truncated") << good.left(good.size() - 20) << false;
        // A valid property list, but only a string and not a keyed archive.
        QTest::newRow("plain property list") << *BinaryPlist::serialize(PlistValue(QStringLiteral("x"))) << false;
        QTest::newRow("other archiver") << ArchiveBuilder().bytes("NSArchiver") << false;
        QTest::newRow("self-containing array sample") << archivetest::sampleBytes("nska-rust_circularReference.plist") << false;
        QTest::newRow("attributed string sample") << archivetest::sampleBytes("scf_macOS-10.14_NSAttributedString.archive") << false;
        // The builder adds nothing, so index 4000 lies beyond the objects of the archive.
        QTest::newRow("views out of range") << withViews([](ArchiveBuilder &) { return PlistValue::uid(4000); }) << false;
        QTest::newRow("unknown class") << withViews([](ArchiveBuilder &b) {
            return PlistValue::uid(b.add(ArchiveBuilder::object(b.classRecord("NSWindow"), {})));
        }) << false;
        // The index is reserved before the list is made, so that the list can name itself as its
        // only entry.
        QTest::newRow("views list contains itself") << withViews([](ArchiveBuilder &b) {
            const quint64 list = b.reserve();
            b.set(list, ArchiveBuilder::object(b.classRecord("NSMutableArray"), {{"NS.objects", ArchiveBuilder::uids({list})}}));
            return PlistValue::uid(list);
        }) << false;
        // Built from the inside out: each round wraps the previous list in a new one, 2000 levels
        // deep, so a reader that recurses needs a bound of its own.
        QTest::newRow("deeply nested lists") << withViews([](ArchiveBuilder &b) {
            const quint64 cls = b.classRecord("NSArray");
            quint64 inner = b.add(PlistValue(QStringLiteral("leaf")));
            for (int i = 0; i < 2000; ++i)
                inner = b.add(ArchiveBuilder::object(cls, {{"NS.objects", ArchiveBuilder::uids({inner})}}));
            return PlistValue::uid(inner);
        }) << false;
        // The view's name and class are numbers and its items are a string. The entry is still a
        // view, so the project opens.
        QTest::newRow("view with wrong kinds of values") << withViews([](ArchiveBuilder &b) {
            const quint64 number = b.add(PlistValue(qint64(12)));
            const quint64 text = b.add(PlistValue(QStringLiteral("not a list")));
            const quint64 v = viewEntry(b, {{"isFilterSet", PlistValue(false)},
                                            {"displayName", PlistValue::uid(number)},
                                            {"objectClassName", PlistValue::uid(number)},
                                            {"objects", PlistValue::uid(text)}});
            return PlistValue::uid(b.add(ArchiveBuilder::object(b.classRecord("NSMutableArray"),
                                                               {{"NS.objects", ArchiveBuilder::uids({v})}})));
        }) << true;
        // The shortest cycle of sources: one smart view that draws from itself.
        QTest::newRow("view that is its own source") << withViews([](ArchiveBuilder &b) {
            const quint64 v = b.reserve();
            b.set(v, ArchiveBuilder::object(b.classRecord("QLRYcustomObjectContainer"),
                                            {{"isFilterSet", PlistValue(true)}, {"sourceContainer", PlistValue::uid(v)}}));
            return PlistValue::uid(b.add(ArchiveBuilder::object(b.classRecord("NSMutableArray"),
                                                               {{"NS.objects", ArchiveBuilder::uids({v})}})));
        }) << true;
        // The scene has a character as its chapter and itself as its location. Its actors are a
        // list of a string and the scene, and the same list serves the character as its scenes.
        // Its tags are a string. Bad links like these are expected not to stop the project from
        // opening.
        QTest::newRow("scene linked to things of the wrong kind") << withViews([](ArchiveBuilder &b) {
            const quint64 actorClass = b.classRecord("QLRYactor", {"QLRYactor", "QLRYbaseModel", "NSObject"});
            const quint64 sceneClass = b.classRecord("QLRYscene", {"QLRYscene", "QLRYbaseModel", "NSObject"});
            const quint64 arrayClass = b.classRecord("NSMutableArray");
            const quint64 word = b.add(PlistValue(QStringLiteral("word")));
            const quint64 actor = b.reserve();
            const quint64 scene = b.reserve();
            const quint64 strings = b.add(ArchiveBuilder::object(arrayClass, {{"NS.objects", ArchiveBuilder::uids({word, scene})}}));
            b.set(actor, ArchiveBuilder::object(actorClass, {{"scenesForActor", PlistValue::uid(strings)}}));
            b.set(scene, ArchiveBuilder::object(sceneClass, {{"chapterForScene", PlistValue::uid(actor)},
                                                             {"locationForScene", PlistValue::uid(scene)},
                                                             {"actorsInScene", PlistValue::uid(strings)},
                                                             {"tags", PlistValue::uid(word)}}));
            const quint64 items = b.add(ArchiveBuilder::object(arrayClass, {{"NS.objects", ArchiveBuilder::uids({scene, actor})}}));
            const quint64 name = b.add(PlistValue(QStringLiteral("Scenes")));
            const quint64 cls = b.add(PlistValue(QStringLiteral("QLRYscene")));
            const quint64 v = viewEntry(b, {{"isFilterSet", PlistValue(false)}, {"displayName", PlistValue::uid(name)},
                                            {"objectClassName", PlistValue::uid(cls)}, {"objects", PlistValue::uid(items)}});
            return PlistValue::uid(b.add(ArchiveBuilder::object(arrayClass, {{"NS.objects", ArchiveBuilder::uids({v})}})));
        }) << true;
        // The chain is as long under AddressSanitizer as the rest of the tests' time allows.
        for (const hostile::Project &shape : hostile::projects(addressSpaceCanBeLimited ? 100000 : 20000))
            QTest::newRow(shape.name) << shape.bytes << shape.readable;
    }

    // The tool must neither crash nor run out of its address space on any row. Unreadable files
    // have to be refused with one line that starts with the path.
    void checkRefusesHostileFiles()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, readable);
        // The same path serves the rows one after the other; writeFile replaces what the row
        // before left there.
        const QString path = m_env->path("hostile.quilloryproj");
        QVERIFY(writeFile(path, bytes));
        const QStringList commands{QStringLiteral("check"), QStringLiteral("dump"), QStringLiteral("wordcount")};
        for (const QString &command : commands) {
            // dump insists on --json, so the option goes in before the path: "dump", "--json",
            // path.
            QStringList args{command, path};
            if (command == QLatin1String("dump"))
                args.insert(1, QStringLiteral("--json"));
            // 3 GiB, or 3,221,225,472 bytes. The cast comes before the shift because the result
            // does not fit into a 32-bit int.
            Run run = cli(args, rlim_t(3) << 30);
            QVERIFY2(!run.crashed, qPrintable(command + ": " + run.err.right(400)));
            QCOMPARE(run.exitCode, readable ? 0 : 1);
            if (!readable) {
                const QList<QByteArray> lines = run.err.trimmed().split('\n');
                // A single line, so a message per damaged object would fail here, as would a stray
                // library warning.
                QCOMPARE(lines.size(), 1);
                QVERIFY(lines.first().startsWith(path.toUtf8() + ": "));
            }
        }
    }

    // Files no reader may wait on or read whole: pipes and devices as the project or as chapter
    // files of an outline package, a file far too large (sparse), a loop of symbolic links.
    void checkRefusesHostileFileSystemShapes_data()
    {
        // Each shape is a word that checkRefusesHostileFileSystemShapes turns into files, because
        // pipes and links cannot be passed along as bytes.
        QTest::addColumn<QString>("shape");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("said"); // in the one line of check, on stdout or stderr
        QTest::newRow("project that is a FIFO") << "fifo" << 1 << "a FIFO";
        QTest::newRow("project that is a link to a device") << "device" << 1 << "a device";
        // The file begins with the signature of a binary property list, so it gets as far as the
        // size check. The next row has the same size but other first bytes and must be refused for
        // its type instead.
        QTest::newRow("huge file") << "huge" << 1 << "larger than";
        QTest::newRow("huge file that is no property list") << "huge text" << 1 << "not a binary property list";
        QTest::newRow("symbolic link loop") << "loop" << 1 << QString::fromLocal8Bit(std::strerror(ELOOP));
        // The outline itself is sound, so the project opens with exit code 0 and the chapter file
        // is reported as one entry that could not be read.
        QTest::newRow("FIFO chapter file") << "fifo chapter" << 0 << "1 entry could not be read";
        QTest::newRow("device chapter file") << "device chapter" << 0 << "1 entry could not be read";
    }

    void checkRefusesHostileFileSystemShapes()
    {
        QFETCH(QString, shape);
        QFETCH(int, exitCode);
        QFETCH(QString, said);
        // A folder for each shape, since leftovers such as a pipe or a link would get in the way
        // of the next row. "fifo chapter" becomes shapes/fifo-chapter. The shape is copied first
        // because replace() changes the string in place.
        const QString folder = m_env->path("shapes/" + QString(shape).replace(' ', '-'));
        QVERIFY(QDir().mkpath(folder));
        QString path = folder + "/Book.quilloryproj";
        const QByteArray native = QFile::encodeName(path);
        if (shape == "fifo") {
            // Opening a FIFO for reading normally waits for a writer, and none ever comes here. A
            // tool that simply opened it would hang until cli() gives up and reports a failed run.
            QCOMPARE(::mkfifo(native.constData(), 0600), 0);
        } else if (shape == "device") {
            // /dev/zero has no end, so reading it whole would go on until the memory limit is
            // reached.
            QVERIFY(QFile::link("/dev/zero", path));
        } else if (shape.startsWith("huge")) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(shape == "huge" ? QByteArray("bplist00") : QByteArray("just text"));
            QVERIFY(file.resize(qint64(3) << 30)); // sparse: nothing of it is on the disk
        } else if (shape == "loop") {
            // The first argument of QFile::link is the target and the second the name of the link.
            // Book leads to Other and Other back to Book, so resolving either one ends in ELOOP.
            QVERIFY(QFile::link(folder + "/Other.quilloryproj", path));
            QVERIFY(QFile::link(path, folder + "/Other.quilloryproj"));
        } else {
            // An outline package is a folder: the archive lies in the file "Outline" and the text
            // of a chapter in a file named after it. Here the archive holds one chapter, "One",
            // and One.qlrydoc below is the pipe or the device.
            path = folder + "/Book.qlryoutline";
            QVERIFY(QDir().mkpath(path));
            ArchiveBuilder b;
            const quint64 chapter = b.reserve();
            hostile::setItem(b, chapter, "QLRYchapter", {{"name", PlistValue::uid(hostile::string(b, "One"))}});
            QVERIFY(writeFile(path + "/Outline",
                              hostile::project(b, hostile::array(b, {hostile::plainView(b, "Chapters", "QLRYchapter",
                                                                                        hostile::array(b, {chapter}))}))));
            const QString chapterFile = path + "/One.qlrydoc";
            if (shape == "fifo chapter")
                QCOMPARE(::mkfifo(QFile::encodeName(chapterFile).constData(), 0600), 0);
            else
                QVERIFY(QFile::link("/dev/zero", chapterFile));
        }
        Run run = cli({"check", path}, rlim_t(3) << 30);
        QVERIFY(!run.crashed);
        QCOMPARE(run.exitCode, exitCode);
        // check reports a project it can open on standard output and a refusal on standard error,
        // one line in both cases.
        const QList<QByteArray> lines = (exitCode == 0 ? run.out : run.err).trimmed().split('\n');
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().startsWith(path.toUtf8() + ": "), lines.first().constData());
        QVERIFY2(lines.first().contains(said.toUtf8()), lines.first().constData());
        if (exitCode == 0) {
            // The chapter stays in the project without its text, so it is counted with zero words
            // instead of being left out.
            run = cli({"wordcount", path});
            QCOMPARE(run.exitCode, 0);
            QVERIFY(run.out.contains("One\t0"));
        }
    }

    void aLargeLinkedProjectReadsBack()
    {
        // Scenes, chapters and characters linked both ways make chains far longer than any
        // nesting limit of the archive.
        auto project = QLRYmakeSyntheticProject({60000, 600, 60});
        // The numbers handed over above come back below: 60000 words and 600 scenes.
        Result<QByteArray> bytes = project->dataOfType("quilloryproj");
        QVERIFY(bytes);
        Result<QLRYprojectContents> read = QLRYprojectArchive::read(*bytes, "quilloryproj");
        QVERIFY2(read, qPrintable(read.errorString()));
        auto back = std::make_shared<QLRYprojectDocument>();
        // Reading yields plain contents first; the counts and links below are checked on a fresh
        // document that has taken them over.
        back->takeContents(*read);
        QCOMPARE(back->totalWordCount(), 60000u);
        const ListRef scenes = back->scenes();
        QCOMPARE(scenes->count(), 600);
        for (const Value &entry : *scenes) {
            auto scene = entry.as<QLRYscene>();
            QVERIFY(scene->name().isString());
            QVERIFY(scene->chapterForScene());
            // Compares by identity: the chapter's list must hold this very scene, not an equal
            // copy, which shows that both directions of the link were joined again.
            QVERIFY(scene->chapterForScene()->scenesInChapter()->containsIdentical(entry));
        }
        // Saving what was read gives the same bytes, so nothing was lost or reordered and the
        // output does not depend on the run.
        QCOMPARE(*back->dataOfType("quilloryproj"), *bytes);
        project->close();
    }

    // All chapters of the plain chapter views in view order, or the named ones in the order
    // named; the output path is taken as given whatever the format.
    void exportChapters_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("text"); // "|": form feed
        // A plain export puts a form feed after each chapter. The empty "Twin" leaves no trace,
        // the smart view adds no repeats, and "Gamma" from the second view comes last.
        QTest::newRow("all as text") << QStringList{"--format", "txt"} << "all.txt" << "Alpha|Beta|Twin two|Gamma “Ω”|";
        QTest::newRow("named, in the order given")
                << QStringList{"--format", "txt", "--chapter", "Gamma", "--chapter", "Alpha"} << "named.txt"
                << "Gamma “Ω”|Alpha|";
        // Two chapters are called "Twin" and both are meant, but the first one is empty, so one
        // text is left.
        QTest::newRow("a name stands for every chapter of that name")
                << QStringList{"--chapter", "Twin", "--format", "txt"} << "twins.txt" << "Twin two|";
        QTest::newRow("rtf") << QStringList{"--format", "rtf", "--chapter", "Beta"} << "beta.rtf" << "Beta|";
        // The option decides on the format and the given name is kept, even where the extension
        // says otherwise. The text column is empty because the row is checked by its file
        // signature.
        QTest::newRow("word under an rtf name") << QStringList{"--format", "docx"} << "word.rtf" << "";
        // A manuscript: a title page from the file's name (or --title) and the author
        // (--author, else the defaults'), then the Chapters view's chapters in order (or the
        // named ones), each under its name; annotations as notes with --notes.
        QTest::newRow("markdown of the Chapters view")
                << QStringList{"--format", "md"} << "book.md"
                << "# chapters\n\n## Alpha\n\nAlpha\n\n## Beta\n\nBeta\n\n## Twin\n\nTwin two\n";
        // The asterisks of the title come out escaped, since Markdown would otherwise read them as
        // emphasis. "Gamma" lies outside the Chapters view and is still found by name.
        QTest::newRow("named, with title and author")
                << QStringList{"--format", "md", "--chapter", "Gamma", "--chapter", "Alpha", "--title", "My *Book*",
                               "--author", "Ann Writer"}
                << "named.md" << "# My \\*Book\\*\n\nAnn Writer\n\n## Gamma\n\nGamma “Ω”\n\n## Alpha\n\nAlpha\n";
        // The annotation linked to "Beta" becomes a footnote: the mark follows the linked text,
        // and the note carries the annotation's name.
        QTest::newRow("notes") << QStringList{"--notes", "--format", "md", "--chapter", "Beta"} << "notes.md"
                               << "# chapters\n\n## Beta\n\nBeta[^1]\n\n[^1]: Say it softly\n";
        QTest::newRow("without the title page")
                << QStringList{"--format", "md", "--no-title-page", "--chapter", "Alpha"} << "untitled.md"
                << "## Alpha\n\nAlpha\n";
        // In a manuscript the form feed stands before each chapter, not after it, and the name
        // comes before the text. The mark [1] is resolved under "Notes" at the end of its chapter.
        QTest::newRow("plain text manuscript") << QStringList{"--format", "txt", "--manuscript", "--notes"} << "book.txt"
                                               << "chapters\n|Alpha\nAlpha\n|Beta\nBeta[1]\nNotes\n[1] Say it "
                                                  "softly\n|Twin\nTwin two";
        QTest::newRow("epub under another name") << QStringList{"--format", "epub"} << "book.zip" << "";
        QTest::newRow("odt") << QStringList{"--format", "odt", "--language", "fr"} << "book.odt" << "";
    }

    // Runs one export per row and then checks the file in a way that suits its format: by exact
    // text where the format allows it, by selected entries in the packages.
    void exportChapters()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, output);
        QFETCH(QString, text);
        const QString project = exportProject();
        const QString out = m_env->path(output);
        Run run = cli(QStringList{"export"} + options + QStringList{project, out});
        QVERIFY2(!run.crashed && run.exitCode == 0, run.err.constData());
        QVERIFY(run.out.startsWith(out.toUtf8() + ": "));
        const QByteArray bytes = readFile(out);
        // The rows write "|" for a form feed to stay legible, so it is turned back before
        // comparing.
        text.replace(QLatin1Char('|'), QChar(0x000C));
        if (options.contains("docx")) {
            // These four bytes open a ZIP entry, and a docx file is a ZIP package. The line below
            // makes sure that no second file with the usual extension was written beside it.
            QVERIFY(bytes.startsWith("PK\x03\x04"));
            QVERIFY(!QFile::exists(m_env->path("word.docx")));
        } else if (options.contains("epub")) {
            // An EPUB has to start with its media type as the first entry, so the position is
            // checked along with the content.
            QCOMPARE(packagetest::firstEntry(bytes).contents, QByteArray("application/epub+zip"));
            const QByteArray nav = packagetest::unzip(bytes).value("OEBPS/nav.xhtml");
            QVERIFY(nav.contains(">Alpha</a>") && nav.contains(">Beta</a>") && nav.contains(">Twin</a>"));
            // The book is made from the Chapters view, and "Gamma" belongs to the other plain
            // view.
            QVERIFY(!nav.contains("Gamma"));
        } else if (options.contains("odt")) {
            const QByteArray meta = packagetest::unzip(bytes).value("meta.xml");
            // Without --title the file name without its extension is used: chapters.quilloryproj
            // gives "chapters".
            QVERIFY(meta.contains("<dc:title>chapters</dc:title>"));
            QVERIFY(meta.contains("<dc:language>fr</dc:language>"));
        } else if (options.contains("rtf")) {
            // Reads the RTF back and compares the plain text, so the markup itself may change
            // without breaking the test. The page break has to come back as a form feed.
            QCOMPARE(readRtf(bytes)->string(), text);
        } else {
            QCOMPARE(QString::fromUtf8(bytes), text);
        }
    }

    void exportFailures()
    {
        const QString project = exportProject();
        const QString out = m_env->path("failed.txt");
        // An existing file under the output name, to show that a failed export leaves it as it
        // was.
        QVERIFY(writeFile(out, "kept"));
        // "Alpha" exists and "Delta" does not. One unknown name fails the whole export; the
        // chapters that were found are not written alone.
        Run run = cli({"export", "--format", "txt", "--chapter", "Alpha", "--chapter", "Delta", project, out});
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.err, project.toUtf8() + ": no chapter named \"Delta\"\n");
        QCOMPARE(readFile(out), QByteArray("kept"));

        const QString folder = m_env->path("a folder");
        QVERIFY(QDir().mkpath(folder));
        // The output path is an existing folder, which must be named in a one-line error and must
        // still be a folder afterwards.
        run = cli({"export", "--format", "rtf", project, folder});
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.err.trimmed().split('\n').size(), 1);
        QVERIFY(run.err.contains(folder.toUtf8()));
        QVERIFY(QFileInfo(folder).isDir());

        run = cli({"export", "--format", "rtf", m_env->path("nowhere.quilloryproj"), out});
        QCOMPARE(run.exitCode, 1);
        QVERIFY(run.err.contains("no such file"));
    }

    void checkOfAMissingFile()
    {
        Run run = cli({"check", m_env->path("nowhere.quilloryproj")});
        QCOMPARE(run.exitCode, 1);
        QVERIFY(run.err.contains("no such file"));
    }

    // Word and count, tab-separated, most frequent first, of all chapters or the named ones.
    void frequency_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("out");
        // Words are folded to lower case and stripped of quotation marks, so “Ω” becomes ω, whose
        // UTF-8 bytes are CF 89. As each word occurs once, the rows fall back to alphabetical
        // order.
        QTest::newRow("all") << QStringList() << 0 << QByteArray("alpha\t1\nbeta\t1\ngamma\t1\ntwin\t1\ntwo\t1\n\xcf\x89\t1\n");
        // The order of the names plays no part: "Twin" is given first, yet alpha leads the output,
        // because the order is by count and then by word.
        QTest::newRow("named") << QStringList{"--chapter", "Twin", "--chapter", "Alpha"} << 0
                               << QByteArray("alpha\t1\ntwin\t1\ntwo\t1\n");
        QTest::newRow("a name no chapter has") << QStringList{"--chapter", "Delta"} << 1 << QByteArray();
        QTest::newRow("a name missing") << QStringList{"--chapter"} << 2 << QByteArray();
    }

    void frequency()
    {
        QFETCH(QStringList, options);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, out);
        const QString project = exportProject();
        const Run run = cli(QStringList{"frequency"} + options + QStringList{project});
        QVERIFY(!run.crashed);
        QCOMPARE(run.exitCode, exitCode);
        QCOMPARE(run.out, out);
        // Holds in both directions: a success says nothing on standard error, and a failure has to
        // say something.
        QCOMPARE(run.err.isEmpty(), exitCode == 0);
        // The repeated words of a project: the generated one says "the" most.
        if (options.isEmpty()) {
            // Done for the row without options alone, so the larger project is generated once.
            const QString generated = m_env->path("frequency.quilloryproj");
            QCOMPARE(cli({"generate", "--words", "3000", "--scenes", "5", "--characters", "3", generated}).exitCode, 0);
            const Run counted = cli({"frequency", generated});
            QCOMPARE(counted.exitCode, 0);
            const QList<QByteArray> lines = counted.out.trimmed().split('\n');
            QVERIFY(lines.size() > 10);
            quint64 total = 0;
            // Starts at the largest value so that the first line passes; after that no count may
            // exceed the one before it.
            quint64 previous = std::numeric_limits<quint64>::max();
            for (const QByteArray &line : lines) {
                const QList<QByteArray> fields = line.split('\t');
                QCOMPARE(fields.size(), 2);
                const quint64 count = fields.at(1).toULongLong();
                QVERIFY(count <= previous);
                previous = count;
                total += count;
            }
            const Run words = cli({"wordcount", generated});
            // The counts of the single words must add up to the total of wordcount, which shows
            // that both commands split text into words in the same way.
            QVERIFY(words.out.endsWith("Total\t" + QByteArray::number(total) + "\n"));
        }
    }

    // The chapters printed into a PDF without a display: those of the Chapters view in order
    // (the empty one adds no page), or the named ones, each from a new page, numbered on.
    void printToPdf()
    {
        const QString project = exportProject();
        const QString out = m_env->path("printed.pdf");
        QProcess process;
        // Starts from the current environment, so the private home and defaults still apply, and
        // takes out just the variables that could lead Qt to a display or a chosen platform
        // plugin.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(QUILLORY_CLI_PATH), {"print", "--pdf", out, project});
        QVERIFY(process.waitForFinished(120000));
        QCOMPARE(process.exitCode(), 0);
        // The Chapters view has four chapters, Alpha, Twin, Beta and Twin, but the empty one adds
        // no page, which makes three.
        QCOMPARE(process.readAllStandardOutput(), out.toUtf8() + ": 3 pages, 4 chapters\n");
        QProcess text;
        // Needs the pdftotext program on the machine. If it cannot be started, the wait returns
        // false and the test fails. The final "-" sends the text to standard output.
        text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), out, QStringLiteral("-")});
        QVERIFY(text.waitForFinished(60000));
        QStringList pages;
        // pdftotext separates pages with form feeds. The empty piece after the last one is
        // dropped, and simplified() reduces the layout's spaces, so a page reads as its number and
        // its text.
        for (const QByteArray &page : text.readAllStandardOutput().split('\f'))
            if (!page.trimmed().isEmpty())
                pages.append(QString::fromUtf8(page).simplified());
        QCOMPARE(pages, (QStringList{"1 Alpha", "2 Beta", "3 Twin two"}));

        // Pages follow the order of the names, so this prints Beta before Alpha.
        Run run = cli({"print", "--pdf", out, "--chapter", "Beta", "--chapter", "Alpha", project});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, out.toUtf8() + ": 2 pages, 2 chapters\n");
        run = cli({"print", "--pdf", out, "--chapter", "Delta", project});
        QCOMPARE(run.exitCode, 1);
        // Compares only the end, so other lines may come before the message.
        QVERIFY(run.err.endsWith(project.toUtf8() + ": no chapter named \"Delta\"\n"));
        // Without --pdf, or without a project as below, the command line is wrong and the exit
        // code is 2, not 1.
        QCOMPARE(cli({"print", project}).exitCode, 2);
        QCOMPARE(cli({"print", "--pdf", out}).exitCode, 2);
        run = cli({"print", "--pdf", m_env->path("no/folder/out.pdf"), project});
        QCOMPARE(run.exitCode, 1);
        QVERIFY(run.err.contains("out.pdf"));
    }

    // The days the application kept for the file, one tab-separated line each, oldest first.
    void history()
    {
        const QString project = exportProject();
        QLRYwritingDay first;
        first.date = QDate(2024, 3, 4);
        first.netWords = -12;
        first.grossWords = 30;
        first.sessions = 2;
        // A copy of the first day, so the fields set below are those that differ. goalMet is not
        // touched on the first day, whose line ends in "no".
        QLRYwritingDay second = first;
        second.date = QDate(2024, 3, 9);
        second.netWords = 700;
        second.grossWords = 750;
        second.sessions = 1;
        second.goalMet = true;
        // The later day is handed over first, while the output below must begin with the earlier
        // one, so the order cannot come from the input. This process writes the store and the tool
        // reads it from the same private home.
        QVERIFY(QLRYwritingHistory().addDays(project, {second, first}));
        Run run = cli({"history", project});
        QCOMPARE(run.exitCode, 0);
        // The columns are date, net words, gross words, sessions and whether the goal was met. Net
        // words may be negative, as on a day with more cut than written.
        QCOMPARE(run.out, QByteArray("2024-03-04\t-12\t30\t2\tno\n2024-03-09\t700\t750\t1\tyes\n"));
        // A project without a history is no error: the output is empty and the exit code 0.
        run = cli({"history", m_env->path("never-written.quilloryproj")});
        QCOMPARE(run.exitCode, 0);
        QVERIFY(run.out.isEmpty());

        // A folder takes the place of the history file, so that reading it fails for certain. This
        // must be an error, unlike the missing history above. The real store is moved aside and
        // put back at the end.
        const QString store = QLRYwritingHistory::defaultFilePath();
        QVERIFY(QFile::rename(store, store + ".kept"));
        QVERIFY(QDir().mkdir(store));
        run = cli({"history", project});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains("is not a file"), run.err.constData());
        QVERIFY(QDir().rmdir(store));
        QVERIFY(QFile::rename(store + ".kept", store));
    }

private:
    // Chapters "Alpha", "Twin" (empty), "Beta" (annotated) and another "Twin" in the first view, a smart
    // view over it,
    // "Gamma “Ω”" in a second plain view of chapters; written once.
    QString exportProject()
    {
        const QString path = m_env->path("chapters.quilloryproj");
        // The file is reused by later tests and rows, so none of them may change it. Because of
        // this the tests also work when they are run one by one.
        if (QFile::exists(path))
            return path;
        auto document = std::make_shared<QLRYprojectDocument>();
        // Appends one chapter to a view. An empty text is not set at all, so that chapter has no
        // text storage instead of an empty one.
        const auto add = [](QLRYcustomObjectContainer &view, const QString &name, const QString &text) {
            auto chapter = std::make_shared<QLRYchapter>();
            chapter->setName(name);
            if (!text.isEmpty())
                chapter->setText(ZWWordCountingTextStorage::make(AttributedString(text)));
            view.insertObjectInObjectsAtIndex(Value(chapter), view.countOfObjects());
        };
        auto first = view(*document, "Chapters");
        add(*first, "Alpha", "Alpha");
        add(*first, "Twin", QString());
        add(*first, "Beta", "Beta");
        {
            auto note = std::make_shared<QLRYannotation>();
            note->setName(QStringLiteral("Say it softly"));
            // "Beta" was appended just before, so it is the last item of the view. Further
            // chapters must be added after this block.
            auto beta = first->objectInObjectsAtIndex(first->countOfObjects() - 1).as<QLRYchapter>();
            AttributedString annotated(QStringLiteral("Beta"));
            // The range covers all four letters of "Beta". The text made here replaces the plain
            // one that add() has set.
            annotated.addAttribute(TextAttribute::Link, Value(note), TextRange{0, 4});
            beta->setText(ZWWordCountingTextStorage::make(annotated));
        }
        // The second "Twin" comes after "Beta", which is why the expected outputs have its text in
        // third place.
        add(*first, "Twin", "Twin two");
        auto smart = QLRYcustomObjectContainer::initWithDocument(document.get());
        smart->setDisplayName(QStringLiteral("Smart chapters"));
        smart->setIsFilterSet(true);
        smart->setSourceContainer(first);
        // Index 1 puts the smart view right behind the first view, so the tests would notice if
        // its chapters were exported a second time.
        document->insertObjectInCustomObjectsAtIndex(Value(smart), 1);
        auto second = QLRYcustomObjectContainer::initWithDocument(document.get());
        second->setDisplayName(QStringLiteral("More chapters"));
        // The class name makes this a view of chapters; a plain export includes it, while a
        // manuscript keeps to the Chapters view.
        second->setObjectClassName(QStringLiteral("QLRYchapter"));
        document->insertObjectInCustomObjectsAtIndex(Value(second), document->countOfCustomObjects());
        add(*second, "Gamma", "Gamma “Ω”");
        document->setWritesBackups(false);
        // Only warns, since a function that returns a path cannot use the QtTest macros that
        // return early. The caller then fails on the tool's exit code for the missing file.
        if (!document->saveAs(path, QLRYprojectDocument::projectType))
            qWarning() << document->lastError().description;
        document->close();
        return path;
    }

    // Held by pointer so that its life runs from initTestCase to cleanupTestCase and not from the
    // construction of the test object.
    std::unique_ptr<TestEnvironment> m_env;
};

// Needs no window system in this process; the tool runs as a process of its own with its own
// application object.
QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
