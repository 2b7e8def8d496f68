#pragma once

#include "model/items/documentservices.h"

#include <functional>

// The frontmost document, through which typed names are linked to items (an item does not
// know the document that holds it). The document layer keeps it up to date; tests set it.
class QLRYcurrentDocument
{
public:
    using Provider = std::function<QLRYdocumentServices *()>;

    // A fixed document (nothing clears it); a document that goes away reads as nothing.
    static void set(QLRYdocumentServices *document);
    // Asked on every lookup instead of a fixed document (an empty provider clears it).
    static void setProvider(Provider provider);
    static QLRYdocumentServices *get();
};
