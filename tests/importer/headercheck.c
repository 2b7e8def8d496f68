/* The public headers are C: this file is compiled as C and used by tst_mdservice. */
#include "importer/quilloryimporter.h"

#include <string.h>

/* Returns nonzero only if all the checks hold, with the header compiled as C: the factory
   identifier must come back from parse and print unchanged. */
int qlryCHeaderRoundTrip(void)
{
    QLRYuuidRef factory = QLRYuuidCreateFromString(QLRY_IMPORTER_FACTORY_ID);
    char text[QLRY_UUID_STRING_LENGTH + 1];
    QLRYuuidGetString(factory, text);
    QLRYuuidRelease(factory);
    QLRYattributeDictionaryRef attributes = QLRYattributeDictionaryCreate();
    const char *values[] = {"The Ball", NULL};
    /* The length 2 takes in the NULL, so it is stored as a value and the count below must be 2,
       not 1. */
    const bool set = QLRYattributeDictionarySetStrings(attributes, sceneNamesKey, values, 2);
    const size_t count = QLRYattributeDictionaryValueCount(attributes, sceneNamesKey);
    QLRYattributeDictionaryDestroy(attributes);
    MDImporterInterfaceStruct table;
    memset(&table, 0, sizeof table);
    return strcmp(text, QLRY_IMPORTER_FACTORY_ID) == 0 && set && count == 2 && table.reserved == NULL
           && QLRY_E_NOINTERFACE == (QLRYresult)0x80000004u;
}
