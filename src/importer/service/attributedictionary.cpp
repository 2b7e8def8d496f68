/*
 * Keeps attribute names and their lists of optional strings in one sorted vector, behind a set of
 * C functions. Functions that take a name look it up through find(), whose position also serves as
 * the insertion point, so adding a name keeps the order. Setting a list first checks and copies
 * the name's strings, and only then touches the entries. The reading functions hand out pointers
 * into the stored strings, and nothing here takes a lock.
 */
#include "importer/service/mdservice.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Entries sorted by name, so that iteration by index is direct and lookups are binary searches.
struct QLRYattributeDictionary
{
    using Strings = std::vector<std::optional<std::string>>;
    std::vector<std::pair<std::string, Strings>> entries;

    // Returns the first entry not less than the name, and whether it is an exact match. Without a
    // match the position is where the name belongs: with entries "a" and "c", "b" gives the
    // position of "c" and false.
    auto find(std::string_view name)
    {
        auto it = std::lower_bound(entries.begin(), entries.end(), name,
                                   [](const auto &entry, std::string_view n) { return entry.first < n; });
        return std::make_pair(it, it != entries.end() && it->first == name);
    }
};

namespace {

// Well-formed UTF-8 only: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(std::string_view s)
{
    size_t i = 0;
    const size_t n = s.size();
    while (i < n) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t extra;
        // Range allowed for the second byte alone. Four lead bytes narrow it: E0 80 would begin an
        // overlong form, ED A0 a surrogate (U+D800), and F4 90 would already be U+110000.
        unsigned char low = 0x80, high = 0xBF;
        // C0 and C1 fall through to the refusal, as they could only encode values below 0x80 in
        // two bytes.
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            if (c == 0xE0)
                low = 0xA0;
            else if (c == 0xED)
                high = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            if (c == 0xF0)
                low = 0x90;
            else if (c == 0xF4)
                high = 0x8F;
        } else {
            return false;
        }
        // n - i counts the lead byte too, so a lead byte that needs two more, with only one left,
        // gives 2 <= 2 and is refused. Past this check, s[i + extra] is in range.
        if (n - i <= extra)
            return false;
        const auto first = static_cast<unsigned char>(s[i + 1]);
        if (first < low || first > high)
            return false;
        for (size_t k = 2; k <= extra; ++k) {
            const auto cont = static_cast<unsigned char>(s[i + k]);
            if (cont < 0x80 || cont > 0xBF)
                return false;
        }
        i += extra + 1;
    }
    return true;
}

} // namespace

extern "C" {

QLRYattributeDictionaryRef QLRYattributeDictionaryCreate(void)
{
    // Exceptions must not cross the C interface, so a failed allocation becomes a null result.
    try {
        return new QLRYattributeDictionary;
    } catch (...) {
        return nullptr;
    }
}

void QLRYattributeDictionaryDestroy(QLRYattributeDictionaryRef dictionary)
{
    delete dictionary;
}

bool QLRYattributeDictionarySetStrings(QLRYattributeDictionaryRef dictionary, const char *name,
                                       const char *const *values, size_t count)
{
    if (!dictionary || !name || !*name || (count > 0 && !values))
        return false;
    if (!isValidUtf8(name))
        return false;
    try {
        QLRYattributeDictionary::Strings strings;
        strings.reserve(count);
        for (size_t i = 0; i < count; ++i) {
            if (!values[i]) {
                strings.emplace_back(std::nullopt);
                continue;
            }
            if (!isValidUtf8(values[i]))
                return false;
            strings.emplace_back(std::string(values[i]));
        }
        // A bad string further up has already returned false, so the old list is still intact in
        // that case.
        auto [it, found] = dictionary->find(name);
        if (found)
            it->second = std::move(strings);
        else
            dictionary->entries.emplace(it, std::string(name), std::move(strings));
        return true;
    } catch (...) {
        return false;
    }
}

void QLRYattributeDictionaryRemove(QLRYattributeDictionaryRef dictionary, const char *name)
{
    if (!dictionary || !name)
        return;
    auto [it, found] = dictionary->find(name);
    if (found)
        dictionary->entries.erase(it);
}

size_t QLRYattributeDictionaryCount(QLRYattributeDictionaryRef dictionary)
{
    return dictionary ? dictionary->entries.size() : 0;
}

bool QLRYattributeDictionaryContains(QLRYattributeDictionaryRef dictionary, const char *name)
{
    return dictionary && name && dictionary->find(name).second;
}

const char *QLRYattributeDictionaryNameAtIndex(QLRYattributeDictionaryRef dictionary, size_t index)
{
    if (!dictionary || index >= dictionary->entries.size())
        return nullptr;
    // Points into the entry itself; adding or removing names can move entries, so don't keep it
    // across such changes.
    return dictionary->entries[index].first.c_str();
}

size_t QLRYattributeDictionaryValueCount(QLRYattributeDictionaryRef dictionary, const char *name)
{
    if (!dictionary || !name)
        return 0;
    auto [it, found] = dictionary->find(name);
    return found ? it->second.size() : 0;
}

const char *QLRYattributeDictionaryValueAtIndex(QLRYattributeDictionaryRef dictionary, const char *name,
                                                size_t index)
{
    if (!dictionary || !name)
        return nullptr;
    auto [it, found] = dictionary->find(name);
    // The order matters: the index is checked before the element is read, and an empty optional is
    // the null placeholder.
    if (!found || index >= it->second.size() || !it->second[index])
        return nullptr;
    return it->second[index]->c_str();
}

} // extern "C"
