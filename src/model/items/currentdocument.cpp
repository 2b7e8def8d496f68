/*
 * Keeps one process-wide slot that holds either a document handle or a provider. Setting one
 * clears the other, and get asks the provider first.
 */
#include "model/items/currentdocument.h"

namespace {
struct Slot {
    QLRYdocumentServices::Handle document;
    QLRYcurrentDocument::Provider provider;
};

Slot &slot()
{
    static Slot s;
    return s;
}
} // namespace

void QLRYcurrentDocument::set(QLRYdocumentServices *document)
{
    slot().provider = nullptr;
    // The handle, unlike a bare pointer, reads as null once the document is destroyed.
    slot().document = document ? document->handle() : nullptr;
}

void QLRYcurrentDocument::setProvider(Provider provider)
{
    slot().document.reset();
    slot().provider = std::move(provider);
}

QLRYdocumentServices *QLRYcurrentDocument::get()
{
    if (slot().provider)
        return slot().provider();
    return QLRYdocumentServices::resolve(slot().document);
}
