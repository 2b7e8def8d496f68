#pragma once

#include "platform/value.h"

#include <QString>

// Small utilities on strings shared by the model and the importer.
namespace StringUtilities {

// True for nothing, the null placeholder and the empty string; false for any other string.
// Values that are neither strings nor "no value" are not empty strings either.
bool isEmptyString(const qlry::Value &object);

// The path itself when nothing exists there; otherwise the first free path among
// "<path without extension> N.<extension>" for N = 1, 2, …, or "<path> N" when the path has no
// extension. Gives an empty string only if no free name is found.
QString safeFilePath(const QString &path);

// Full Unicode lower-case mapping with the root locale ("İ" becomes "i̇", "ΣΑΣ" ends in "ς").
QString lowercaseString(const QString &string);
// Full Unicode upper-case mapping with the root locale ("ß" becomes "SS").
QString uppercaseString(const QString &string);

// Each whitespace-delimited word with its first letter in title case and the rest lower case.
QString capitalizedString(const QString &string);

} // namespace StringUtilities
