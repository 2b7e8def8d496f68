// Any bytes as a project file, read the way the application opens one: the safe file reader,
// the project archive, the document taking the views over and building its tag catalogue,
// then the lookups, the word count, a save to bytes and that read again. Reading may fail
// with an error; it must never crash, hang, leak or allocate without bound.
#include "document/qlryprojectarchive.h"
#include "document/qlryprojectdocument.h"

#include "platform/userdefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {

QTemporaryDir *folder = nullptr;

bool setUp()
{
    static int argc = 1;
    static char name[] = "fuzz_project";
    static char *argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
    folder = new QTemporaryDir;
    qlry::UserDefaults::setStandardPath(folder->filePath(QStringLiteral("defaults.json")));
    // Skipped keys are logged; keep the fuzzer's output readable.
    QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
    return true;
}

void run(const QByteArray &bytes, const QString &type)
{
    const QString path = folder->filePath(QStringLiteral("input.quilloryproj"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        std::abort();
    file.close();

    auto document = std::make_shared<QLRYprojectDocument>();
    document->setWritesBackups(false);
    if (document->readFromFileOfType(path, type)) {
        (void)document->totalWordCount();
        (void)document->allTags();
        (void)document->chapters();
        (void)document->scenes();
        const qlry::Result<QByteArray> written = document->dataOfType(QLRYprojectDocument::projectType);
        if (!written)
            std::abort(); // what was read can be written
        if (!QLRYprojectArchive::read(*written, QLRYprojectDocument::projectType))
            std::abort(); // and what is written can be read
    }
    document->close();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool ready = setUp();
    (void)ready;
    // The first byte picks the type: the flat outline file reads like a project.
    const QString type = size > 0 && data[0] % 2 ? QStringLiteral("QLRYoutlineDoc") : QLRYprojectDocument::projectType;
    run(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)), type);
    return 0;
}
