#pragma once

#include <QtGlobal>

namespace qlry {

class KeyedUnarchiver;

// Internal to the archive folder: hooks of the unarchiver for the rich-text coders.
class UnarchiverInternals
{
public:
    // Inside rich-text attributes: unknown classes are kept as UnknownArchivedObject and values
    // that fail drop only their attribute. Answers the previous setting.
    static bool setLenient(KeyedUnarchiver &coder, bool lenient);
    // Counts work that shared references can multiply (runs, characters copied, tab stops);
    // raises DecodeError once the archive has expanded far beyond its size.
    static void charge(KeyedUnarchiver &coder, qint64 units);
    // Counts the decoded bytes of an image against the archive's one image budget; raises
    // DecodeError beyond KeyedUnarchiver::MaximumDecodedImageBytes.
    static void chargeImage(KeyedUnarchiver &coder, qint64 bytes);
};

} // namespace qlry
