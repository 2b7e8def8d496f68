// The plug-in's entry points: the factory, the instance with its interface table and reference
// count, and the import of one file. Nothing here may throw across the C boundary.
#include "importer/quilloryimporter.h"

#include "importer/qlrymetadataprocessor.h"

#include "platform/log.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace {

// One table shared by all instances. Hosts call through it by position, so the entries must keep
// the order of the struct's fields.
MDImporterInterfaceStruct importerInterface = {
    nullptr,
    MetadataImporterQueryInterface,
    MetadataImporterPluginAddRef,
    MetadataImporterPluginRelease,
    GetMetadataForFile,
};

// An identifier that cannot be parsed matches nothing.
bool isInterface(QLRYuuidBytes candidate, const char *identifier)
{
    QLRYuuidBytes bytes;
    return QLRYuuidBytesFromString(identifier, &bytes) && QLRYuuidBytesEqual(candidate, bytes);
}

// The count is a plain integer in a C struct, so atomic access is laid over it here. Once an
// instance has been handed out, its count must be reached only this way.
std::atomic_ref<uint32_t> referenceCount(void *thisInstance)
{
    return std::atomic_ref<uint32_t>(static_cast<MetadataImporterPluginType *>(thisInstance)->refCount);
}

// One attribute in the service's form. U+0000 would end a C string early: it becomes a space.
struct Utf8Attribute
{
    QByteArray name;
    std::vector<QByteArray> strings;
    // Runs parallel to strings: it tells a missing value from an empty string, which look alike as
    // bytes.
    std::vector<bool> isNull;
};

std::vector<Utf8Attribute> utf8Attributes(const qlry::Dictionary &attributes)
{
    std::vector<Utf8Attribute> out;
    out.reserve(size_t(attributes.count()));
    for (auto it = attributes.entries().cbegin(); it != attributes.entries().cend(); ++it) {
        Utf8Attribute attribute;
        attribute.name = it.key().toUtf8();
        if (const qlry::ListRef list = it.value().toList()) {
            attribute.strings.reserve(size_t(list->count()));
            for (const qlry::Value &v : *list) {
                // A list of "A" and null gives the strings "A" and "" with the flags false and
                // true.
                QString text = v.isString() ? v.toString() : QString();
                text.replace(QChar(u'\0'), QChar(u' '));
                attribute.strings.push_back(text.toUtf8());
                attribute.isNull.push_back(!v.isString());
            }
        }
        out.push_back(std::move(attribute));
    }
    return out;
}

} // namespace

extern "C" {

// Answers an instance with one reference, which the caller must release, or null when another type
// is asked for or memory runs out.
void *MetadataImporterPluginFactory(QLRYallocatorRef allocator, QLRYuuidRef typeID)
{
    (void)allocator;
    QLRYuuidBytes importerType;
    if (!typeID || !QLRYuuidBytesFromString(QLRY_MD_IMPORTER_TYPE_ID, &importerType)
        || !QLRYuuidBytesEqual(QLRYuuidGetBytes(typeID), importerType))
        return nullptr;
    QLRYuuidRef factoryID = QLRYuuidCreateFromString(QLRY_IMPORTER_FACTORY_ID);
    if (!factoryID)
        return nullptr;
    MetadataImporterPluginType *instance = AllocMetadataImporterPluginType(factoryID);
    // The instance has retained the identifier for itself, so the reference made here is given
    // back whether or not the allocation worked.
    QLRYuuidRelease(factoryID);
    return instance;
}

MetadataImporterPluginType *AllocMetadataImporterPluginType(QLRYuuidRef factoryID)
{
    // Allocated with calloc and so freed with std::free, not delete.
    auto *instance = static_cast<MetadataImporterPluginType *>(std::calloc(1, sizeof(MetadataImporterPluginType)));
    if (!instance)
        return nullptr;
    instance->conduitInterface = &importerInterface;
    instance->factoryID = QLRYuuidRetain(factoryID);
    QLRYplugInAddInstanceForFactory(factoryID);
    // Set without atomic access, since no other thread can know the instance yet.
    instance->refCount = 1;
    return instance;
}

void DeallocMetadataImporterPluginType(MetadataImporterPluginType *instance)
{
    if (!instance)
        return;
    // Read out before the struct is freed, because the identifier is still needed to take the
    // instance off the factory's count, and is released last.
    QLRYuuidRef factoryID = instance->factoryID;
    std::free(instance);
    if (factoryID) {
        QLRYplugInRemoveInstanceForFactory(factoryID);
        QLRYuuidRelease(factoryID);
    }
}

// Both accepted identifiers give the same pointer, with a reference added for the caller. On
// failure the output is set to null, unless there is no place to write it.
QLRYresult MetadataImporterQueryInterface(void *thisInstance, QLRYuuidBytes interfaceID, void **outInterface)
{
    if (!outInterface)
        return QLRY_E_NOINTERFACE;
    if (thisInstance
        && (isInterface(interfaceID, QLRY_MD_IMPORTER_INTERFACE_ID) || isInterface(interfaceID, QLRY_IUNKNOWN_INTERFACE_ID))) {
        static_cast<MetadataImporterPluginType *>(thisInstance)->conduitInterface->addRef(thisInstance);
        *outInterface = thisInstance;
        return QLRY_S_OK;
    }
    *outInterface = nullptr;
    return QLRY_E_NOINTERFACE;
}

uint32_t MetadataImporterPluginAddRef(void *thisInstance)
{
    if (!thisInstance)
        return 0;
    // fetch_add gives the old value, so 1 is added to answer the new count. Relaxed order is
    // enough, as the caller already holds a reference.
    return referenceCount(thisInstance).fetch_add(1, std::memory_order_relaxed) + 1;
}

uint32_t MetadataImporterPluginRelease(void *thisInstance)
{
    if (!thisInstance)
        return 0;
    std::atomic_ref<uint32_t> count = referenceCount(thisInstance);
    uint32_t current = count.load(std::memory_order_relaxed);
    // Never below zero: a release too many frees nothing twice.
    do {
        // Tested inside the loop because a failed exchange loads the count anew, and another
        // thread may have brought it to zero meanwhile.
        if (current == 0)
            return 0;
    } while (!count.compare_exchange_weak(current, current - 1, std::memory_order_acq_rel));
    // current holds the count before this release: 2 answers 1, while 1 means the last reference
    // has gone. The acquire and release order makes the other threads' work on the instance
    // visible before it is freed.
    if (current == 1) {
        DeallocMetadataImporterPluginType(static_cast<MetadataImporterPluginType *>(thisInstance));
        return 0;
    }
    return current - 1;
}

// Answers true on every path, so the result does not tell whether anything was imported; a failure
// shows in the log.
bool GetMetadataForFile(void *thisInterface, QLRYattributeDictionaryRef attributes, const char *contentType,
                        const char *pathToFile)
{
    (void)thisInterface;
    (void)contentType;
    if (!attributes || !pathToFile || !*pathToFile)
        return true;
    const QString path = QString::fromLocal8Bit(pathToFile);
    // Reading goes through the platform layer's process-wide tables (classes, notifications),
    // which promise nothing about concurrent use: a service that imports on several threads
    // gets one file at a time.
    static std::mutex importing;
    const std::lock_guard lock(importing);
    try {
        // Declared outside the inner block, so the converted bytes outlive the processor and its
        // whole object graph is freed before the dictionary is filled.
        std::vector<Utf8Attribute> found;
        {
            const auto processor = QLRYmetadataProcessor::initWithContentsOfFile(path);
            if (processor->readError()) {
                qlry::systemLog(QStringLiteral("Could not import %1: %2").arg(path, processor->readError()->description));
                return true;
            }
            found = utf8Attributes(*processor->attributes());
        }
        // Everything is converted before the dictionary is touched, so a failure above leaves
        // it unchanged.
        for (const Utf8Attribute &attribute : found) {
            // These pointers borrow from the byte arrays in found, which must not change until the
            // call below is done. A flagged entry becomes a null pointer, so "A" and null are
            // passed as two values, the second one null.
            std::vector<const char *> values;
            values.reserve(attribute.strings.size());
            for (size_t i = 0; i < attribute.strings.size(); ++i)
                values.push_back(attribute.isNull[i] ? nullptr : attribute.strings[i].constData());
            QLRYattributeDictionarySetStrings(attributes, attribute.name.constData(), values.data(), values.size());
        }
    } catch (const std::exception &e) {
        qlry::systemLog(QStringLiteral("Could not import %1: %2").arg(path, QString::fromUtf8(e.what())));
    } catch (...) {
        // Catches what does not derive from std::exception, which has no text to log.
        qlry::systemLog(QStringLiteral("Could not import %1").arg(path));
    }
    return true;
}

} // extern "C"
