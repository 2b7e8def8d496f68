#pragma once

#include "platform/richtext/textrange.h"
#include "platform/value.h"

#include <QString>

#include <memory>
#include <utility>
#include <vector>

namespace qlry {
class TextStorage;
class UndoManager;
} // namespace qlry

// The link attribute over a range of a text: what it holds, run by run, and setting it to other
// runs as one undo step whose undo puts back exactly the runs that were there.
namespace QLRYlinkRuns {

using Runs = std::vector<std::pair<qlry::TextRange, qlry::Value>>;

// The runs of the link attribute inside the range (cut to it), in text order.
Runs linkRunsInRange(const qlry::TextStorage &storage, qlry::TextRange range);
// The range cut to the text; a not-found location gives an empty range at the end.
qlry::TextRange clamped(const qlry::TextStorage &storage, qlry::TextRange range);
// Replaces the links over the range by the runs (which lie inside it); registers the inverse
// with the undo manager under the action name when one is given.
void setLinkRuns(const std::shared_ptr<qlry::TextStorage> &storage, qlry::TextRange range, const Runs &runs,
                 qlry::UndoManager *undo, const QString &actionName);

} // namespace QLRYlinkRuns
