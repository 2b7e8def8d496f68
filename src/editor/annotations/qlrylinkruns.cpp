/*
 * Reads the link attribute of a text as a list of runs and replaces it by another list.
 * setLinkRuns notes the runs it is about to overwrite, rewrites the range within one edit and
 * registers a call to itself with the noted runs, so undoing is the same operation and registers
 * its own inverse in turn.
 */
#include "editor/annotations/qlrylinkruns.h"

#include "editor/annotations/qlryannotationcommands.h"

#include "platform/notificationcenter.h"
#include "platform/richtext/attributes.h"
#include "platform/richtext/textstorage.h"
#include "platform/undomanager.h"

#include <QPointer>

using qlry::TextRange;
using qlry::Value;

namespace QLRYlinkRuns {

TextRange clamped(const qlry::TextStorage &storage, TextRange range)
{
    const int length = storage.length();
    if (range.isNotFound())
        return TextRange{length, 0};
    // In a text of 10 characters, a range from 8 to 15 becomes location 8, length 2; one starting
    // at 12 becomes an empty range at 10.
    const int start = std::clamp(range.location, 0, length);
    return TextRange{start, std::clamp(range.end(), start, length) - start};
}

Runs linkRunsInRange(const qlry::TextStorage &storage, TextRange range)
{
    Runs runs;
    range = clamped(storage, range);
    int i = range.location;
    while (i < range.end()) {
        TextRange run;
        const Value link = storage.storedAttributeAtIndex(qlry::TextAttribute::Link, i, &run, range);
        // At least one step forward, so that an empty run cannot keep the loop in place.
        const int next = std::max(run.end(), i + 1);
        if (link.isSomething())
            runs.emplace_back(TextRange{i, next - i}, link);
        i = next;
    }
    return runs;
}

namespace {

bool holdsObjects(const Runs &runs)
{
    return std::any_of(runs.begin(), runs.end(), [](const auto &run) { return run.second.toObject() != nullptr; });
}

} // namespace

void setLinkRuns(const std::shared_ptr<qlry::TextStorage> &storage, TextRange range, const Runs &runs,
                 qlry::UndoManager *undo, const QString &actionName)
{
    if (!storage)
        return;
    range = clamped(*storage, range);
    // Must be read before the removal below, or there would be nothing to put back.
    const Runs before = linkRunsInRange(*storage, range);
    storage->beginEditing();
    storage->removeAttribute(qlry::TextAttribute::Link, range);
    for (const auto &[run, link] : runs) {
        // Cut to the range because the undo registered below restores that range and nothing
        // outside it.
        const TextRange inside = run.intersected(range);
        if (inside.length > 0)
            storage->addAttribute(qlry::TextAttribute::Link, link, inside);
    }
    storage->endEditing();
    // Annotations went or came back: the editors of the chapter build its list anew.
    if (holdsObjects(before) || holdsObjects(runs))
        qlry::NotificationCenter::defaultCenter().postNotificationName(QLRYannotationWasDeletedNotification, storage.get());
    if (!undo)
        return;
    // If the manager is gone by the time the action runs, this reads null and the links are set
    // without registering anything.
    const QPointer<qlry::UndoManager> manager = undo;
    undo->registerUndoWithTarget(storage, [storage, range, before, manager, actionName] {
        setLinkRuns(storage, range, before, manager, actionName);
    });
    undo->setActionName(actionName);
}

} // namespace QLRYlinkRuns
