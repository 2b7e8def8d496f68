/*
 * Drives a metadata importer plug-in through its C interface and turns the attributes it finds
 * into JSON. load() opens the library, gets an instance from the factory and trades the factory's
 * reference for one on the importer interface. importFile() calls through that reference until
 * unload() gives it back, so it needs a load() that succeeded. attributesAsJson() stands apart and
 * only reads a filled dictionary.
 */
#include "importer/host/importerhost.h"

#include <dlfcn.h>

#include <cstdio>

namespace {

// An instance begins with a pointer to its function table, so the untyped pointer is read as a
// pointer to that pointer. The instance must not be null.
MDImporterInterfaceStruct *tableOf(void *instance)
{
    return *static_cast<MDImporterInterfaceStruct **>(instance);
}

// UUIDs made from the fixed identifiers, released on every way out.
struct Uuid
{
    QLRYuuidRef ref;
    explicit Uuid(const char *text) : ref(QLRYuuidCreateFromString(text)) {}
    ~Uuid() { QLRYuuidRelease(ref); }
    Uuid(const Uuid &) = delete;
    Uuid &operator=(const Uuid &) = delete;
};

// The unsigned type matters: as a signed char the UTF-8 byte 0xC3 would be -61, below 0x20, and be
// escaped; as 195 it passes.
bool needsEscape(unsigned char c)
{
    return c < 0x20 || c == '"' || c == '\\';
}

void appendJsonString(std::string &out, const char *text)
{
    out += '"';
    const char *p = text;
    for (;;) {
        // Runs of plain characters are copied whole: chapter texts are long. The service keeps
        // only valid UTF-8, which JSON takes as it is.
        const char *run = p;
        while (*p && !needsEscape(static_cast<unsigned char>(*p)))
            ++p;
        out.append(run, size_t(p - run));
        if (!*p)
            break;
        const auto c = static_cast<unsigned char>(*p++);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default: {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        }
        }
    }
    out += '"';
}

} // namespace

ImporterHost::~ImporterHost()
{
    unload();
}

bool ImporterHost::load(const std::string &pluginPath)
{
    // An interface from an earlier load() is released first, so loading again does not lose its
    // reference.
    unload();
    m_error.clear();
    // Clears an older message, so that the reason read after a failed dlopen belongs to this call.
    dlerror();
    m_library = dlopen(pluginPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_library) {
        const char *reason = dlerror();
        m_error = "cannot load the importer " + pluginPath + ": " + (reason ? reason : "unknown error");
        return false;
    }
    auto factory = reinterpret_cast<QLRYplugInFactoryFunction>(dlsym(m_library, QLRY_IMPORTER_FACTORY_FUNCTION));
    if (!factory) {
        m_error = pluginPath + " has no " QLRY_IMPORTER_FACTORY_FUNCTION;
        return false;
    }
    const Uuid importerType(QLRY_MD_IMPORTER_TYPE_ID);
    void *instance = factory(nullptr, importerType.ref);
    if (!instance) {
        m_error = pluginPath + " makes no metadata importer";
        return false;
    }
    QLRYuuidBytes interfaceID;
    QLRYuuidBytesFromString(QLRY_MD_IMPORTER_INTERFACE_ID, &interfaceID);
    void *interface = nullptr;
    // On success the plug-in's count goes from 1 to 2 and the release below brings it back to 1.
    // On failure that release drops the last reference, so the early return leaves no instance
    // behind.
    const QLRYresult result = tableOf(instance)->queryInterface(instance, interfaceID, &interface);
    // The factory's reference is not needed once the interface holds one of its own.
    tableOf(instance)->release(instance);
    if (result != QLRY_S_OK || !interface) {
        m_error = pluginPath + " has no metadata importer interface";
        return false;
    }
    m_interface = interface;
    return true;
}

bool ImporterHost::importFile(QLRYattributeDictionaryRef attributes, const std::string &path, const char *contentType)
{
    if (!m_interface)
        return false;
    return tableOf(m_interface)->importData(m_interface, attributes, contentType, path.c_str());
}

void ImporterHost::unload()
{
    // The pointer is cleared after the release, so a second call, such as the destructor's,
    // releases nothing twice.
    if (m_interface) {
        tableOf(m_interface)->release(m_interface);
        m_interface = nullptr;
    }
    m_library = nullptr;
}

uint32_t ImporterHost::instanceCount()
{
    const Uuid factory(QLRY_IMPORTER_FACTORY_ID);
    return QLRYplugInInstanceCountForFactory(factory.ref);
}

// Line breaks inside strings are escaped, so the result stays on one line. An empty dictionary
// gives {}.
std::string attributesAsJson(QLRYattributeDictionaryRef attributes)
{
    std::string out = "{";
    const size_t count = QLRYattributeDictionaryCount(attributes);
    for (size_t i = 0; i < count; ++i) {
        const char *name = QLRYattributeDictionaryNameAtIndex(attributes, i);
        if (i > 0)
            out += ',';
        appendJsonString(out, name);
        out += ":[";
        const size_t values = QLRYattributeDictionaryValueCount(attributes, name);
        for (size_t k = 0; k < values; ++k) {
            if (k > 0)
                out += ',';
            // A null value is written as null and not skipped, which keeps the values after it at
            // their positions.
            if (const char *value = QLRYattributeDictionaryValueAtIndex(attributes, name, k))
                appendJsonString(out, value);
            else
                out += "null";
        }
        out += ']';
    }
    out += '}';
    return out;
}
