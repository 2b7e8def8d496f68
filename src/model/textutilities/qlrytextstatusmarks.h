#pragma once

#include "platform/richtext/textrange.h"

#include <QString>

#include <memory>

namespace qlry {
class TextStorage;
class UndoManager;
} // namespace qlry

// Marking a passage of a chapter with a text status (QLRYtextStatusAttribute, shown in the
// status's colour) and clearing the mark, as one undo step.
namespace QLRYtextStatusMarks {

QString actionName();

// True for the names that clear a mark: the empty name and the localised "None" and
// "No Value" (the Highlight menu's and the highlighter pop-up's entries for no status).
bool clearsMark(const QString &status);

// Marks the range with the status, or clears the status and any background colour from it.
// Nothing for an empty or not-found range or one that reaches past the end of the text.
// Answers whether the text changed.
bool setTextStatusForRange(const std::shared_ptr<qlry::TextStorage> &storage, const QString &status,
                           qlry::TextRange range, qlry::UndoManager *undo);

} // namespace QLRYtextStatusMarks
