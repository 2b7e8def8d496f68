#pragma once

/* The QuilloryImporter plug-in: the C interface a metadata service loads it through, its
 * identifiers and the attribute names it fills. The plug-in exports exactly the seven entry
 * points below (by name, for dlsym); everything else in it is hidden. */

#include "importer/service/mdservice.h"

#if defined(QLRY_IMPORTER_BUILDING)
#define QLRY_IMPORTER_API __attribute__((visibility("default")))
#else
#define QLRY_IMPORTER_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Identifiers ---------------------------------------------------------------------------- */

/* The importer's factory (named by the plug-in's property list). */
#define QLRY_IMPORTER_FACTORY_ID "DE54ACA8-F0E3-47FE-82A8-501C69DA3EA1"
/* The metadata importer type a factory is asked for. */
#define QLRY_MD_IMPORTER_TYPE_ID "8B08C4BF-415B-11D8-B3F9-0003936726FC"
/* The metadata importer interface. */
#define QLRY_MD_IMPORTER_INTERFACE_ID "6EBC27C4-899C-11D8-84AE-0003936726FC"
/* The base interface of the component model, which every instance answers. */
#define QLRY_IUNKNOWN_INTERFACE_ID "00000000-0000-0000-C000-000000000046"

/* The document type and the MIME type the importer reads. */
#define QLRY_IMPORTER_DOCUMENT_TYPE "quilloryproj"
#define QLRY_IMPORTER_MIME_TYPE "application/x-quillory-project"

/* The names of the symbols a host looks up. */
#define QLRY_IMPORTER_FACTORY_FUNCTION "MetadataImporterPluginFactory"

/* ---- Types ---------------------------------------------------------------------------------- */

/* An allocator a service may pass to a factory; the importer ignores it. */
typedef const struct QLRYallocator *QLRYallocatorRef;

/* The metadata importer interface: a reserved pointer, then the base interface's three entries
 * and the import entry. Every entry takes the instance (the address of the record whose first
 * field points at this table) as its first argument. */
typedef struct MDImporterInterfaceStruct
{
    void *reserved;
    QLRYresult (*queryInterface)(void *thisInstance, QLRYuuidBytes interfaceID, void **outInterface);
    uint32_t (*addRef)(void *thisInstance);
    uint32_t (*release)(void *thisInstance);
    bool (*importData)(void *thisInstance, QLRYattributeDictionaryRef attributes, const char *contentType,
                       const char *pathToFile);
} MDImporterInterfaceStruct;

/* One plug-in instance: the interface table, the factory identifier (retained) and the
 * reference count. */
typedef struct MetadataImporterPluginType
{
    MDImporterInterfaceStruct *conduitInterface;
    QLRYuuidRef factoryID;
    uint32_t refCount;
} MetadataImporterPluginType;

typedef void *(*QLRYplugInFactoryFunction)(QLRYallocatorRef allocator, QLRYuuidRef typeID);

/* ---- Entry points --------------------------------------------------------------------------- */

/* An instance with one reference for the metadata importer type; NULL for any other type. */
QLRY_IMPORTER_API void *MetadataImporterPluginFactory(QLRYallocatorRef allocator, QLRYuuidRef typeID);
/* Makes an instance with one reference, retains the factory identifier and registers the
 * instance for the factory. NULL when out of memory. */
QLRY_IMPORTER_API MetadataImporterPluginType *AllocMetadataImporterPluginType(QLRYuuidRef factoryID);
/* Frees the instance, withdraws it from its factory and releases the identifier. */
QLRY_IMPORTER_API void DeallocMetadataImporterPluginType(MetadataImporterPluginType *instance);
/* For the importer and the base interface: one more reference, the instance in *outInterface,
 * QLRY_S_OK. Otherwise NULL in *outInterface and QLRY_E_NOINTERFACE. */
QLRY_IMPORTER_API QLRYresult MetadataImporterQueryInterface(void *thisInstance, QLRYuuidBytes interfaceID,
                                                            void **outInterface);
/* The count after adding one. */
QLRY_IMPORTER_API uint32_t MetadataImporterPluginAddRef(void *thisInstance);
/* The count after taking one away; at 0 the instance is freed. */
QLRY_IMPORTER_API uint32_t MetadataImporterPluginRelease(void *thisInstance);
/* Adds the attributes of the project file at pathToFile to the dictionary. A file that cannot
 * be read as a project leaves the dictionary unchanged. Always answers true. */
QLRY_IMPORTER_API bool GetMetadataForFile(void *thisInterface, QLRYattributeDictionaryRef attributes,
                                          const char *contentType, const char *pathToFile);

#ifdef __cplusplus
}
#endif

/* ---- Attribute names ------------------------------------------------------------------------ */

/* X(symbol, name, item class, field): the 22 attributes, each a list of strings. Names list one
 * entry per item (the null placeholder for an item without a name), notes the plain text of each
 * item that has notes, tags one string of space-joined tag names per item, chapter contents the
 * plain text of each chapter. */
#define QLRY_IMPORTER_ATTRIBUTES(X)                                                           \
    X(chapterNamesKey, "com_tallowind_quillory_chapterNames", "QLRYchapter", names)           \
    X(chapterNotesKey, "com_tallowind_quillory_chapterNotes", "QLRYchapter", notes)           \
    X(chapterTagsKey, "com_tallowind_quillory_chapterTags", "QLRYchapter", tags)              \
    X(chapterContentsKey, "com_tallowind_quillory_chapterContents", "QLRYchapter", contents)  \
    X(sceneNamesKey, "com_tallowind_quillory_sceneNames", "QLRYscene", names)                 \
    X(sceneNotesKey, "com_tallowind_quillory_sceneNotes", "QLRYscene", notes)                 \
    X(sceneTagsKey, "com_tallowind_quillory_sceneTags", "QLRYscene", tags)                    \
    X(researchNamesKey, "com_tallowind_quillory_researchNames", "QLRYresearch", names)        \
    X(researchNotesKey, "com_tallowind_quillory_researchNotes", "QLRYresearch", notes)        \
    X(researchTagsKey, "com_tallowind_quillory_researchTags", "QLRYresearch", tags)           \
    X(taskNamesKey, "com_tallowind_quillory_taskNames", "QLRYtask", names)                    \
    X(taskNotesKey, "com_tallowind_quillory_taskNotes", "QLRYtask", notes)                    \
    X(taskTagsKey, "com_tallowind_quillory_taskTags", "QLRYtask", tags)                       \
    X(submissionNamesKey, "com_tallowind_quillory_submissionNames", "QLRYsubmission", names)  \
    X(submissionNotesKey, "com_tallowind_quillory_submissionNotes", "QLRYsubmission", notes)  \
    X(submissionTagsKey, "com_tallowind_quillory_submissionTags", "QLRYsubmission", tags)     \
    X(locationNamesKey, "com_tallowind_quillory_locationNames", "QLRYlocation", names)        \
    X(locationNotesKey, "com_tallowind_quillory_locationNotes", "QLRYlocation", notes)        \
    X(locationTagsKey, "com_tallowind_quillory_locationTags", "QLRYlocation", tags)           \
    X(actorNamesKey, "com_tallowind_quillory_actorNames", "QLRYactor", names)                 \
    X(actorNotesKey, "com_tallowind_quillory_actorNotes", "QLRYactor", notes)                 \
    X(actorTagsKey, "com_tallowind_quillory_actorTags", "QLRYactor", tags)

#define QLRY_IMPORTER_ATTRIBUTE_COUNT 22

/* Each name as a string constant under its symbol. Header-only, so that the plug-in exports
 * nothing but its entry points. */
#ifdef __cplusplus
#define QLRY_IMPORTER_DECLARE_ATTRIBUTE(symbol, name, itemClass, field) inline constexpr char symbol[] = name;
#else
#define QLRY_IMPORTER_DECLARE_ATTRIBUTE(symbol, name, itemClass, field) \
    static const char symbol[] __attribute__((unused)) = name;
#endif
QLRY_IMPORTER_ATTRIBUTES(QLRY_IMPORTER_DECLARE_ATTRIBUTE)
#undef QLRY_IMPORTER_DECLARE_ATTRIBUTE
