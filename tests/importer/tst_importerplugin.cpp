// The plug-in as a metadata service sees it: loaded with dlopen, entered through its exported
// C functions only. This test links none of the plug-in's code.
#include "importer/quilloryimporter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <thread>
#include <vector>

#include <dlfcn.h>
#include <sys/stat.h>

namespace {

// Filled by initTestCase from dlsym, which knows nothing of types. Each signature here must agree
// with the header by hand, or the calls below go wrong without a compile error.
struct EntryPoints
{
    QLRYplugInFactoryFunction factory = nullptr;
    MetadataImporterPluginType *(*alloc)(QLRYuuidRef) = nullptr;
    void (*dealloc)(MetadataImporterPluginType *) = nullptr;
    QLRYresult (*queryInterface)(void *, QLRYuuidBytes, void **) = nullptr;
    uint32_t (*addRef)(void *) = nullptr;
    uint32_t (*release)(void *) = nullptr;
    bool (*getMetadata)(void *, QLRYattributeDictionaryRef, const char *, const char *) = nullptr;
};

// For queryInterface, which takes the identifier as bytes by value and not as a reference.
QLRYuuidBytes bytesOf(const char *text)
{
    QLRYuuidBytes bytes{};
    QLRYuuidBytesFromString(text, &bytes);
    return bytes;
}

// Owns one reference of a UUID or a dictionary.
struct Uuid
{
    QLRYuuidRef ref;
    explicit Uuid(const char *text) : ref(QLRYuuidCreateFromString(text)) {}
    ~Uuid() { QLRYuuidRelease(ref); }
};

// Owns one dictionary for the length of a scope, so a test that returns early from a failed check
// still frees it.
struct Attributes
{
    QLRYattributeDictionaryRef ref = QLRYattributeDictionaryCreate();
    ~Attributes() { QLRYattributeDictionaryDestroy(ref); }

    QMap<QString, QStringList> all() const
    {
        // The map sorts by name, so comparisons do not depend on the order in which attributes
        // were added. The values of each attribute keep their order.
        QMap<QString, QStringList> out;
        for (size_t i = 0; i < QLRYattributeDictionaryCount(ref); ++i) {
            const char *name = QLRYattributeDictionaryNameAtIndex(ref, i);
            QStringList values;
            for (size_t k = 0; k < QLRYattributeDictionaryValueCount(ref, name); ++k) {
                const char *v = QLRYattributeDictionaryValueAtIndex(ref, name, k);
                // A null value and an empty string mean different things here: a scene without a
                // name gives the first, one without tags the second. The marker keeps them apart.
                values << (v ? QString::fromUtf8(v) : QStringLiteral("<null>"));
            }
            out.insert(QString::fromUtf8(name), values);
        }
        return out;
    }
};

// The tests use this as a leak check: it must be 0 before an instance is made and 0 again after
// its last release.
uint32_t instances()
{
    const Uuid factory(QLRY_IMPORTER_FACTORY_ID);
    return QLRYplugInInstanceCountForFactory(factory.ref);
}

} // namespace

class TestImporterPlugin : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // RTLD_NOW resolves the plug-in's symbols at once, so one that is missing fails here and
        // not in a later call. RTLD_LOCAL keeps its symbols out of later lookups by other
        // libraries; the tests reach them through dlsym on this handle.
        m_library = dlopen(QUILLORY_IMPORTER_PLUGIN, RTLD_NOW | RTLD_LOCAL);
        QVERIFY2(m_library, dlerror());
        auto look = [this](auto &slot, const char *name) {
            // slot is a reference to a member of m_entry, so its type without the reference is the
            // function pointer type to cast to. Each lookup thus follows the declaration in
            // EntryPoints.
            slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(dlsym(m_library, name));
            return slot != nullptr;
        };
        QVERIFY(look(m_entry.factory, "MetadataImporterPluginFactory"));
        QVERIFY(look(m_entry.alloc, "AllocMetadataImporterPluginType"));
        QVERIFY(look(m_entry.dealloc, "DeallocMetadataImporterPluginType"));
        QVERIFY(look(m_entry.queryInterface, "MetadataImporterQueryInterface"));
        QVERIFY(look(m_entry.addRef, "MetadataImporterPluginAddRef"));
        QVERIFY(look(m_entry.release, "MetadataImporterPluginRelease"));
        QVERIFY(look(m_entry.getMetadata, "GetMetadataForFile"));

        QVERIFY(m_fixtures.isValid());
        // A separate program writes the project files into the temporary folder. If it fails, so
        // does initTestCase, and Qt Test then runs none of the tests.
        QCOMPARE(QProcess::execute(QStringLiteral(QUILLORY_IMPORTER_FIXTURES), {m_fixtures.path()}), 0);
    }

    void factoryMakesTheImporterTypeOnly()
    {
        const Uuid interfaceID(QLRY_MD_IMPORTER_INTERFACE_ID);
        const Uuid factoryID(QLRY_IMPORTER_FACTORY_ID);
        // An interface identifier, the factory's own identifier and null are all refused, and the
        // count after them shows that a refusal leaves no instance behind.
        QCOMPARE(m_entry.factory(nullptr, interfaceID.ref), nullptr);
        QCOMPARE(m_entry.factory(nullptr, factoryID.ref), nullptr);
        QCOMPARE(m_entry.factory(nullptr, nullptr), nullptr);
        QCOMPARE(instances(), 0u);

        const Uuid type(QLRY_MD_IMPORTER_TYPE_ID);
        auto *instance = static_cast<MetadataImporterPluginType *>(m_entry.factory(nullptr, type.ref));
        QVERIFY(instance);
        QCOMPARE(instance->refCount, 1u);
        QVERIFY(QLRYuuidEqual(instance->factoryID, factoryID.ref));
        QCOMPARE(instances(), 1u);
        const MDImporterInterfaceStruct *table = instance->conduitInterface;
        QCOMPARE(table->reserved, nullptr);
        // The table must hold the very functions that are exported, so a caller gets the same
        // behaviour through either path.
        QVERIFY(table->queryInterface == m_entry.queryInterface);
        QVERIFY(table->addRef == m_entry.addRef);
        QVERIFY(table->release == m_entry.release);
        QVERIFY(table->importData == m_entry.getMetadata);
        // The factory handed out one reference, so this single release brings the count to 0 and
        // frees the instance; it must not be touched afterwards.
        QCOMPARE(table->release(instance), 0u);
        QCOMPARE(instances(), 0u);
    }

    // The two interface identifiers are answered. The type and factory identifiers are valid
    // elsewhere but are not interfaces, so a query for them must fail like the nil one.
    void queriesInterfaces_data()
    {
        QTest::addColumn<QByteArray>("interfaceID");
        QTest::addColumn<bool>("answers");
        QTest::newRow("base interface") << QByteArray(QLRY_IUNKNOWN_INTERFACE_ID) << true;
        QTest::newRow("importer interface") << QByteArray(QLRY_MD_IMPORTER_INTERFACE_ID) << true;
        QTest::newRow("importer type") << QByteArray(QLRY_MD_IMPORTER_TYPE_ID) << false;
        QTest::newRow("factory") << QByteArray(QLRY_IMPORTER_FACTORY_ID) << false;
        QTest::newRow("nil") << QByteArray("00000000-0000-0000-0000-000000000000") << false;
    }

    void queriesInterfaces()
    {
        QFETCH(QByteArray, interfaceID);
        QFETCH(bool, answers);
        const Uuid type(QLRY_MD_IMPORTER_TYPE_ID);
        void *instance = m_entry.factory(nullptr, type.ref);
        QVERIFY(instance);
        // Starts as a pointer that is neither null nor valid, so the null expected after a refused
        // query proves that the call wrote it.
        void *out = reinterpret_cast<void *>(0x1);
        const QLRYresult result = m_entry.queryInterface(instance, bytesOf(interfaceID.constData()), &out);
        auto *record = static_cast<MetadataImporterPluginType *>(instance);
        if (answers) {
            QCOMPARE(result, QLRY_S_OK);
            // A successful query returns the same pointer with one more reference, not a new
            // object.
            QCOMPARE(out, instance);
            QCOMPARE(record->refCount, 2u);
            // Releasing twice frees the instance: one reference for the factory, one for the query.
            QCOMPARE(m_entry.release(out), 1u);
            QCOMPARE(instances(), 1u);
            QCOMPARE(m_entry.release(instance), 0u);
        } else {
            QCOMPARE(result, QLRY_E_NOINTERFACE);
            // Checks the number itself, since callers outside this code base may compare against
            // it and not the macro.
            QCOMPARE(uint32_t(result), 0x80000004u);
            QCOMPARE(out, nullptr);
            QCOMPARE(record->refCount, 1u);
            QCOMPARE(m_entry.release(instance), 0u);
        }
        QCOMPARE(instances(), 0u);
    }

    void countsReferences()
    {
        const Uuid factory(QLRY_IMPORTER_FACTORY_ID);
        MetadataImporterPluginType *instance = m_entry.alloc(factory.ref);
        QVERIFY(instance);
        QCOMPARE(instance->refCount, 1u);
        QCOMPARE(instances(), 1u);
        QCOMPARE(m_entry.addRef(instance), 2u);
        QCOMPARE(m_entry.addRef(instance), 3u);
        QCOMPARE(m_entry.release(instance), 2u);
        QCOMPARE(m_entry.release(instance), 1u);
        QCOMPARE(m_entry.release(instance), 0u);
        QCOMPARE(instances(), 0u);
        // A null instance is accepted by both calls and reported as a count of 0.
        QCOMPARE(m_entry.addRef(nullptr), 0u);
        QCOMPARE(m_entry.release(nullptr), 0u);
    }

    void instanceRetainsItsFactoryIdentifier()
    {
        // The inner block ends before the identifier is read, so the caller's reference has been
        // released by then. If the instance had only borrowed it, the text below would be read
        // from a released identifier.
        MetadataImporterPluginType *instance;
        {
            const Uuid factory(QLRY_IMPORTER_FACTORY_ID);
            instance = m_entry.alloc(factory.ref);
        }
        // The caller's reference is gone; the instance's own keeps the identifier.
        char text[QLRY_UUID_STRING_LENGTH + 1];
        QLRYuuidGetString(instance->factoryID, text);
        QCOMPARE(QByteArray(text), QByteArray(QLRY_IMPORTER_FACTORY_ID));
        QCOMPARE(instances(), 1u);
        // Frees the instance directly although its count is still 1; release is the usual way. The
        // instance count must drop here too.
        m_entry.dealloc(instance);
        QCOMPARE(instances(), 0u);
        m_entry.dealloc(nullptr);
    }

    void importsAProject()
    {
        Attributes attributes;
        // An attribute set beforehand stands for the work of another importer; it must survive,
        // which is why one more than the header's number is expected below.
        const char *kept[] = {"from another importer"};
        QVERIFY(QLRYattributeDictionarySetStrings(attributes.ref, "other_attribute", kept, 1));
        const QByteArray path = QFile::encodeName(m_fixtures.filePath(QStringLiteral("sample.quilloryproj")));
        QVERIFY(m_entry.getMetadata(nullptr, attributes.ref, QLRY_IMPORTER_MIME_TYPE, path.constData()));
        const QMap<QString, QStringList> all = attributes.all();
        QCOMPARE(all.size(), QLRY_IMPORTER_ATTRIBUTE_COUNT + 1);
        QCOMPARE(all.value(QStringLiteral("other_attribute")), QStringList{"from another importer"});
        // The values of a scene stand at the same position in each of these lists: the second
        // scene has a null name here and an empty tag string in the next line. Several tags are
        // joined by a space.
        QCOMPARE(all.value(QString::fromLatin1(sceneNamesKey)), QStringList({"The Ball", "<null>"}));
        QCOMPARE(all.value(QString::fromLatin1(sceneTagsKey)), QStringList({"red blue", ""}));
        QCOMPARE(all.value(QString::fromLatin1(chapterContentsKey)).value(0), QStringLiteral("Once upon a time"));
        // Notes are different: characters without any add no entry, so Anna and Mila are absent.
        // Boris is in two views but is listed once.
        QCOMPARE(all.value(QString::fromLatin1(actorNotesKey)), QStringList{"Has a secret"});

        // The next file starts from nothing: no state is kept between files.
        Attributes fresh;
        const QByteArray blank = QFile::encodeName(m_fixtures.filePath(QStringLiteral("new.quilloryproj")));
        QVERIFY(m_entry.getMetadata(nullptr, fresh.ref, nullptr, blank.constData()));
        // The names are all set even for an empty project, each with no values; the size check
        // below confirms that none is left out.
        for (const QStringList &values : fresh.all())
            QVERIFY(values.isEmpty());
        QCOMPARE(fresh.all().size(), QLRY_IMPORTER_ATTRIBUTE_COUNT);
    }

    void importsFromSeveralThreads()
    {
        // A service may index on several threads; every call still gets the whole project.
        const QByteArray path = QFile::encodeName(m_fixtures.filePath(QStringLiteral("sample.quilloryproj")));
        std::atomic<int> complete{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            // The threads only count their successes, and the comparison is made after the joins
            // in the test's own thread. Each call has its own dictionary; the library and the path
            // are shared.
            threads.emplace_back([&] {
                for (int i = 0; i < 5; ++i) {
                    Attributes attributes;
                    m_entry.getMetadata(nullptr, attributes.ref, nullptr, path.constData());
                    if (QLRYattributeDictionaryCount(attributes.ref) == size_t(QLRY_IMPORTER_ATTRIBUTE_COUNT))
                        ++complete;
                }
            });
        }
        for (std::thread &thread : threads)
            thread.join();
        // Four threads with five imports each make 20, so a single incomplete result is enough to
        // fail.
        QCOMPARE(complete.load(), 20);
    }

    void unreadableFilesLeaveTheDictionaryUnchanged_data()
    {
        QTest::addColumn<QString>("name");
        // The files come from the fixtures program, while the directory and the fifo are made by
        // the test itself. "missing" is never created, and "smartonly" is a readable archive that
        // has only a smart view.
        for (const char *name : {"garbage.quilloryproj", "truncated.quilloryproj", "empty.quilloryproj",
                                 "smartonly.quilloryproj", "a directory", "missing.quilloryproj", "a fifo"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }

    void unreadableFilesLeaveTheDictionaryUnchanged()
    {
        QFETCH(QString, name);
        const QString path = m_fixtures.filePath(name);
        if (name == QLatin1String("a directory") && !QFileInfo(path).isDir())
            QVERIFY(QDir(m_fixtures.path()).mkdir(name));
        // Opening a fifo for reading normally waits until someone writes to it, and nobody does
        // here. An import that opened it that way would hang on this row.
        if (name == QLatin1String("a fifo") && !QFileInfo::exists(path))
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        Attributes attributes;
        const char *kept[] = {"kept", nullptr};
        // The null is stored as a second value, so the comparison covers both kinds of value.
        QVERIFY(QLRYattributeDictionarySetStrings(attributes.ref, sceneNamesKey, kept, 2));
        const QMap<QString, QStringList> before = attributes.all();
        // The call returns true for these files too, so its result does not tell whether something
        // was imported. The unchanged dictionary does.
        QVERIFY(m_entry.getMetadata(nullptr, attributes.ref, QLRY_IMPORTER_MIME_TYPE,
                                    QFile::encodeName(path).constData()));
        QCOMPARE(attributes.all(), before);
    }

    void toleratesMissingArguments()
    {
        Attributes attributes;
        QVERIFY(m_entry.getMetadata(nullptr, attributes.ref, nullptr, nullptr));
        QVERIFY(m_entry.getMetadata(nullptr, attributes.ref, nullptr, ""));
        const QByteArray path = QFile::encodeName(m_fixtures.filePath(QStringLiteral("sample.quilloryproj")));
        // Here the file is good but there is no dictionary to fill; the call must still return
        // true without touching one.
        QVERIFY(m_entry.getMetadata(nullptr, nullptr, nullptr, path.constData()));
        QCOMPARE(QLRYattributeDictionaryCount(attributes.ref), size_t(0));
        void *out = nullptr;
        QCOMPARE(m_entry.queryInterface(nullptr, bytesOf(QLRY_IUNKNOWN_INTERFACE_ID), &out), QLRY_E_NOINTERFACE);
        QCOMPARE(out, nullptr);
    }

private:
    // The pointers in m_entry lead into this library, so it has to stay loaded for as long as a
    // test may call them.
    void *m_library = nullptr;
    EntryPoints m_entry;
    // Removed together with its contents when the test object goes, including the directory and
    // the fifo made by the tests.
    QTemporaryDir m_fixtures;
};

QTEST_GUILESS_MAIN(TestImporterPlugin)
#include "tst_importerplugin.moc"
