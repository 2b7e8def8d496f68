#pragma once

#include "platform/richtext/textrange.h"

#include <QString>

#include <memory>

class ZWWordCountingTextStorage;

namespace qlry {
class UndoManager;
} // namespace qlry

// Pasting into a chapter text while the pasted amount goes to the writing progress.
//
// The paste is one ordinary edit of the chapter's storage, and the progress meter hears of it
// the way it hears of every edit: the storage's statistics notification carries the word
// difference when the goal is in words, the edit's change in length the characters when it is
// in pages. The command itself adds nothing to the meter, so the amount reaches it once; it
// answers the amount for whoever wants to show it.
namespace QLRYpasteAndCount {

QString actionName();

struct Result
{
    bool pasted = false;
    // How much the text grew in the goal's unit (words, or characters for pages); negative
    // when the paste replaced more than it brought.
    qint64 amount = 0;
    // Where the pasted text is now.
    qlry::TextRange range{qlry::TextRange::NotFound, 0};
};

// Replaces the range by the text, as one undo step, for the unit of "progressMeterGoalUnits".
// With a goal in "Minutes" nothing is pasted at all; an empty text pastes nothing.
Result pasteAndCount(const std::shared_ptr<ZWWordCountingTextStorage> &storage, qlry::TextRange range,
                     const QString &text, const QString &goalUnits, qlry::UndoManager *undo);

// Pasted text as the storage holds it: Windows and old Mac line ends become line feeds.
QString normalizedPastedText(QString text);

} // namespace QLRYpasteAndCount
