/*
 * Turns a replacement into the smallest edit of the storage and registers its inverse. Both public
 * replacing methods clamp the range, take a copy of what it holds, edit, and then pass the old and
 * the resulting text to registerInverse. The copy must come before the edit, as the undo restores
 * from it. The undo itself runs through replace, which registers the opposite change in turn, and
 * so redo comes about.
 */
#include "model/textutilities/qlrytextchange.h"

#include "platform/log.h"
#include "platform/richtext/textstorage.h"
#include "platform/undomanager.h"

#include <algorithm>

using namespace qlry;

namespace {

// Sets the stored attributes of a part of the text to those of the same part of the
// replacement, where they differ.
void setAttributesWhereTheyDiffer(TextStorage &storage, int location, const AttributedString &part)
{
    if (part.isEmpty() || storage.attributedSubstring(TextRange{location, part.length()}) == part)
        return;
    part.enumerateRuns([&](TextRange run, const Attributes &attributes) {
        storage.setAttributes(attributes, TextRange{location + run.location, run.length});
    });
}

} // namespace

TextRange QLRYtextChange::clampedRange(const TextStorage &storage, TextRange range)
{
    const int n = storage.length();
    if (range.isNotFound())
        return TextRange{n, 0};
    // The location is clamped first so that n - location is not negative and the second clamp has
    // a valid interval. In a text of 10, {8, 5} becomes {8, 2}.
    const int location = std::clamp(range.location, 0, n);
    return TextRange{location, std::clamp(range.length, 0, n - location)};
}

void QLRYtextChange::apply(TextStorage &storage, TextRange range, const AttributedString &replacement)
{
    const QString old = storage.substring(range);
    const QString &now = replacement.string();
    const int shorter = int(std::min(old.size(), now.size()));
    int prefix = 0;
    while (prefix < shorter && old[prefix] == now[prefix])
        ++prefix;
    int suffix = 0;
    // The suffix may not reach into the prefix, or characters would count twice. From "aa" to
    // "aaa" the prefix is 2 and the suffix 0, leaving one "a" to insert; from "the cat" to "the
    // cut" they are 5 and 1, and one character is replaced.
    while (suffix < shorter - prefix && old[old.size() - 1 - suffix] == now[now.size() - 1 - suffix])
        ++suffix;
    // Never cut a surrogate pair: the edit takes both halves.
    if (prefix > 0 && now[prefix - 1].isHighSurrogate())
        --prefix;
    if (suffix > 0 && now[now.size() - suffix].isLowSurrogate())
        --suffix;

    storage.beginEditing();
    if (old != now) {
        const int changedOld = int(old.size()) - prefix - suffix;
        const int changedNew = int(now.size()) - prefix - suffix;
        storage.replaceCharactersInRange(TextRange{range.location + prefix, changedOld},
                                         replacement.substring(TextRange{prefix, changedNew}));
    } else {
        // With equal characters the whole text counts as prefix, so the attribute pass below
        // covers all of it.
        prefix = int(now.size());
        suffix = 0;
    }
    // The edit gave the middle its attributes along with its characters; the kept characters on
    // both sides still have their old ones.
    setAttributesWhereTheyDiffer(storage, range.location, replacement.substring(TextRange{0, prefix}));
    // The suffix is located by the new length, because the text has already been replaced here.
    const int suffixStart = int(now.size()) - suffix;
    setAttributesWhereTheyDiffer(storage, range.location + suffixStart,
                                 replacement.substring(TextRange{suffixStart, suffix}));
    storage.endEditing();
}

void QLRYtextChange::registerInverse(const std::shared_ptr<TextStorage> &storage, TextRange range,
                                     const AttributedString &now, const AttributedString &before, UndoManager *undo,
                                     const QString &actionName)
{
    // Without an undo manager the change stands but cannot be undone.
    if (!undo)
        return;
    // A command is a step of its own, not part of whatever else this turn of the loop did.
    undo->closeEventGroup();
    undo->beginUndoGrouping();
    undo->registerUndoWithTarget(storage, [storage, range, now, before, undo, actionName] {
        // The length is tested first, so that no substring is asked for beyond the end of the
        // text. The comparison includes attributes, so a change of formatting alone also stops the
        // undo.
        if (range.end() > storage->length() || storage->attributedSubstring(range) != now) {
            systemLog(QStringLiteral("%1 was not undone: the text has changed since.").arg(actionName));
            return;
        }
        replace(storage, range, before, undo, actionName);
    });
    undo->setActionName(actionName);
    undo->endUndoGrouping();
}

TextRange QLRYtextChange::replace(const std::shared_ptr<TextStorage> &storage, TextRange range,
                                  const AttributedString &replacement, UndoManager *undo, const QString &actionName)
{
    range = clampedRange(*storage, range);
    const AttributedString before = storage->attributedSubstring(range);
    // An identical replacement, attributes included, makes no edit and no undo step.
    if (before == replacement)
        return range;
    apply(*storage, range, replacement);
    const TextRange changed{range.location, replacement.length()};
    // What the text holds now: whoever heard of the edit may have added to it.
    registerInverse(storage, changed, storage->attributedSubstring(changed), before, undo, actionName);
    return changed;
}

TextRange QLRYtextChange::replaceCharacters(const std::shared_ptr<TextStorage> &storage, TextRange range,
                                            const QString &replacement, UndoManager *undo, const QString &actionName)
{
    range = clampedRange(*storage, range);
    const AttributedString before = storage->attributedSubstring(range);
    // Only an empty text for an empty range is skipped; putting in the same characters again is
    // still an edit with its own undo step.
    if (range.length == 0 && replacement.isEmpty())
        return range;
    storage->replaceCharactersInRange(range, replacement);
    const TextRange changed{range.location, int(replacement.size())};
    registerInverse(storage, changed, storage->attributedSubstring(changed), before, undo, actionName);
    return changed;
}
