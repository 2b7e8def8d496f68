#include "importer/service/mdservice.h"

#include <array>
#include <map>
#include <mutex>

// The per-factory instance counts. Keyed by the UUID's bytes, not by the object: a plug-in may
// make a new UUID object for the same factory each time.
namespace {

using FactoryKey = std::array<uint8_t, 16>;

struct Registry
{
    std::mutex mutex;
    std::map<FactoryKey, uint32_t> counts;
};

Registry &registry()
{
    // Never destroyed: a plug-in may withdraw its last instance from a static destructor.
    static Registry *r = new Registry;
    return *r;
}

FactoryKey keyOf(QLRYuuidRef factoryID)
{
    const QLRYuuidBytes bytes = QLRYuuidGetBytes(factoryID);
    FactoryKey key;
    for (size_t i = 0; i < key.size(); ++i)
        key[i] = bytes.byte[i];
    return key;
}

} // namespace

extern "C" {

void QLRYplugInAddInstanceForFactory(QLRYuuidRef factoryID)
{
    if (!factoryID)
        return;
    Registry &r = registry();
    std::lock_guard lock(r.mutex);
    try {
        ++r.counts[keyOf(factoryID)];
    } catch (...) {
        // Out of memory: the instance simply goes uncounted.
    }
}

void QLRYplugInRemoveInstanceForFactory(QLRYuuidRef factoryID)
{
    if (!factoryID)
        return;
    Registry &r = registry();
    std::lock_guard lock(r.mutex);
    const auto it = r.counts.find(keyOf(factoryID));
    if (it == r.counts.end())
        return;
    if (--it->second == 0)
        r.counts.erase(it);
}

uint32_t QLRYplugInInstanceCountForFactory(QLRYuuidRef factoryID)
{
    if (!factoryID)
        return 0;
    Registry &r = registry();
    std::lock_guard lock(r.mutex);
    const auto it = r.counts.find(keyOf(factoryID));
    return it == r.counts.end() ? 0 : it->second;
}

} // extern "C"
