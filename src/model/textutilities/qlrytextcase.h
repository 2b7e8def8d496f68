#pragma once

#include "platform/richtext/textrange.h"

#include <QString>

#include <memory>

namespace qlry {
class TextStorage;
class UndoManager;
} // namespace qlry

// Upper case, lower case and title case of a range of a text, as one undo step each that
// gives back exactly the text before it. Attributes stay with the characters they were on;
// a character whose case form is longer (ß becomes SS) keeps its attributes on all of it.
namespace QLRYtextCase {

enum class Case { Upper, Lower, Title };

QString actionName(Case mode);

// The range's characters in that case. Title case gives each word (by the word rule of the
// storage) a title-case first letter and lower case after it; a word that begins before the
// range is not capitalised in it.
QString convertedText(const qlry::TextStorage &storage, qlry::TextRange range, Case mode);

// Answers whether anything changed; an empty range changes nothing.
bool convertRange(const std::shared_ptr<qlry::TextStorage> &storage, qlry::TextRange range, Case mode,
                  qlry::UndoManager *undo);

} // namespace QLRYtextCase
