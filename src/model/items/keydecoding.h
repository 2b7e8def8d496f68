#pragma once

#include <QString>

namespace qlry {
class KeyedUnarchiver;
class Object;
} // namespace qlry

// Reads one key of an item or filter being decoded and assigns it through setValueForKey.
// A failure of that one key is logged ("An exception occurred decoding %@ in a %@\n") and the
// key keeps no value, so the rest of the object and of the project is still read.
void QLRYdecodeKey(qlry::Object &object, qlry::KeyedUnarchiver &coder, const QString &key);
