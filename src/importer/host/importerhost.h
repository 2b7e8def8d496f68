#pragma once

#include "importer/quilloryimporter.h"

#include <string>

// Loads the importer plug-in the way a metadata service does: opens the library, asks its
// factory for the metadata importer type, queries the importer interface and keeps that one
// reference until it is destroyed. Plain C++: the host knows nothing of the plug-in's insides.
class ImporterHost
{
public:
    ImporterHost() = default;
    ~ImporterHost();
    ImporterHost(const ImporterHost &) = delete;
    ImporterHost &operator=(const ImporterHost &) = delete;

    // False with a one-line reason in error().
    bool load(const std::string &pluginPath);
    const std::string &error() const { return m_error; }

    // Fills the dictionary with the attributes of one file (unchanged for an unreadable one).
    bool importFile(QLRYattributeDictionaryRef attributes, const std::string &path,
                    const char *contentType = QLRY_IMPORTER_MIME_TYPE);

    // Releases the interface (the instance frees itself at its last release). The library
    // stays loaded until the process ends, as a service keeps its importers.
    void unload();

    // The instances the plug-in has registered for its factory.
    static uint32_t instanceCount();

private:
    void *m_library = nullptr;
    void *m_interface = nullptr; // MDImporterInterfaceStruct **
    std::string m_error;
};

// One line of JSON: {"name":["string",null,…],…}, names in byte order.
std::string attributesAsJson(QLRYattributeDictionaryRef attributes);
