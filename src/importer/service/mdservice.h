#pragma once

/* The metadata service the importer plug-in is loaded by: UUID values, the plug-in instance
 * registry and the attribute dictionary an importer fills. A small C library shared by the
 * plug-in and its host, so that both see one registry. Plain C, no Qt. */

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#if defined(QLRY_MDSERVICE_BUILDING)
#define QLRY_MDSERVICE_API __attribute__((visibility("default")))
#else
#define QLRY_MDSERVICE_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Result codes of the component model. */
typedef int32_t QLRYresult;
#define QLRY_S_OK ((QLRYresult)0)
#define QLRY_E_NOINTERFACE ((QLRYresult)0x80000004u)

/* ---- UUIDs ---------------------------------------------------------------------------------- */

/* The 16 bytes of a UUID, in the order of its text form. */
typedef struct QLRYuuidBytes
{
    uint8_t byte[16];
} QLRYuuidBytes;

/* A reference-counted, immutable UUID object. */
typedef const struct QLRYuuid *QLRYuuidRef;

/* Length of the text form without its terminating NUL: 8-4-4-4-12 hex digits. */
#define QLRY_UUID_STRING_LENGTH 36

/* Parses exactly 36 characters "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX" (either case); anything
 * else (other lengths, braces, missing dashes, non-hex digits) answers false. */
QLRY_MDSERVICE_API bool QLRYuuidBytesFromString(const char *text, QLRYuuidBytes *outBytes);
/* NULL when the text is not a UUID (see above). The caller owns one reference. */
QLRY_MDSERVICE_API QLRYuuidRef QLRYuuidCreateFromString(const char *text);
QLRY_MDSERVICE_API QLRYuuidRef QLRYuuidCreateFromBytes(QLRYuuidBytes bytes);
/* Both accept NULL. */
QLRY_MDSERVICE_API QLRYuuidRef QLRYuuidRetain(QLRYuuidRef uuid);
QLRY_MDSERVICE_API void QLRYuuidRelease(QLRYuuidRef uuid);

QLRY_MDSERVICE_API QLRYuuidBytes QLRYuuidGetBytes(QLRYuuidRef uuid);
/* Upper-case text form into a buffer of at least QLRY_UUID_STRING_LENGTH + 1 bytes. */
QLRY_MDSERVICE_API void QLRYuuidGetString(QLRYuuidRef uuid, char *buffer);
/* By value; two NULLs are equal, NULL and a UUID are not. */
QLRY_MDSERVICE_API bool QLRYuuidEqual(QLRYuuidRef a, QLRYuuidRef b);
QLRY_MDSERVICE_API bool QLRYuuidBytesEqual(QLRYuuidBytes a, QLRYuuidBytes b);

/* ---- Plug-in instances ---------------------------------------------------------------------- */

/* A plug-in announces each instance it makes for a factory, and withdraws it when the instance
 * is freed; the service keeps the plug-in loaded while a factory has instances. Thread-safe. */
QLRY_MDSERVICE_API void QLRYplugInAddInstanceForFactory(QLRYuuidRef factoryID);
/* Withdrawing more instances than were added leaves the count at 0. */
QLRY_MDSERVICE_API void QLRYplugInRemoveInstanceForFactory(QLRYuuidRef factoryID);
QLRY_MDSERVICE_API uint32_t QLRYplugInInstanceCountForFactory(QLRYuuidRef factoryID);

/* ---- Attribute dictionary ------------------------------------------------------------------- */

/* A mutable dictionary from attribute name to a list of strings, which an importer fills for
 * one file. Names and strings are UTF-8. A list entry may be the null placeholder (NULL), which
 * keeps its position (an item without a name). Not thread-safe: one dictionary per file. */
typedef struct QLRYattributeDictionary *QLRYattributeDictionaryRef;

QLRY_MDSERVICE_API QLRYattributeDictionaryRef QLRYattributeDictionaryCreate(void);
/* Accepts NULL. */
QLRY_MDSERVICE_API void QLRYattributeDictionaryDestroy(QLRYattributeDictionaryRef dictionary);

/* Sets (replacing) the value of a name. `values` holds `count` entries (it may be NULL when
 * count is 0). Answers false, changing nothing, for a NULL or empty name and for a name or
 * string that is not valid UTF-8. */
QLRY_MDSERVICE_API bool QLRYattributeDictionarySetStrings(QLRYattributeDictionaryRef dictionary, const char *name,
                                                          const char *const *values, size_t count);
QLRY_MDSERVICE_API void QLRYattributeDictionaryRemove(QLRYattributeDictionaryRef dictionary, const char *name);

QLRY_MDSERVICE_API size_t QLRYattributeDictionaryCount(QLRYattributeDictionaryRef dictionary);
QLRY_MDSERVICE_API bool QLRYattributeDictionaryContains(QLRYattributeDictionaryRef dictionary, const char *name);
/* Iteration in byte order of the names: index 0 to Count - 1; NULL past the end. */
QLRY_MDSERVICE_API const char *QLRYattributeDictionaryNameAtIndex(QLRYattributeDictionaryRef dictionary,
                                                                   size_t index);
/* 0 when the name is absent. */
QLRY_MDSERVICE_API size_t QLRYattributeDictionaryValueCount(QLRYattributeDictionaryRef dictionary,
                                                            const char *name);
/* The string at a position; NULL for the null placeholder, an absent name or a position past
 * the end. Valid until the name is set again or removed, or the dictionary is destroyed. */
QLRY_MDSERVICE_API const char *QLRYattributeDictionaryValueAtIndex(QLRYattributeDictionaryRef dictionary,
                                                                    const char *name, size_t index);

#ifdef __cplusplus
}
#endif
