// Any bytes as a file handed to the importer's entry point, as an indexing service calls it:
// GetMetadataForFile with a path, into an attribute dictionary. It answers true whatever the
// file holds; it must never crash, hang, leak or allocate without bound.
#include "importer/quilloryimporter.h"
#include "importer/service/mdservice.h"

#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {

QTemporaryDir *folder = nullptr;

bool setUp()
{
    folder = new QTemporaryDir;
    // Unreadable files are logged; keep the fuzzer's output readable.
    QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool ready = setUp();
    (void)ready;
    const QString path = folder->filePath(QStringLiteral("input.quilloryproj"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size))
        std::abort();
    file.close();

    QLRYattributeDictionaryRef attributes = QLRYattributeDictionaryCreate();
    const QByteArray nativePath = QFile::encodeName(path);
    if (!GetMetadataForFile(nullptr, attributes, "org.quillory.project", nativePath.constData()))
        std::abort(); // the importer always answers true
    QLRYattributeDictionaryDestroy(attributes);
    return 0;
}
