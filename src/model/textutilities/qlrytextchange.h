#pragma once

#include "platform/richtext/attributedstring.h"
#include "platform/richtext/textrange.h"

#include <QString>

#include <memory>

namespace qlry {
class TextStorage;
class UndoManager;
} // namespace qlry

// One change of a range of a text as one undo step on an undo manager: undo puts back exactly
// what the range held before, characters and attributes, and redo makes the change again.
// Only what differs is edited: a change of attributes alone replaces no characters (it counts
// no words and posts no statistics), and a change of characters replaces the stretch from the
// first to the last character that differs, in one edit.
//
// Undo and redo first check that the text still holds what the change left there; when it does
// not (the text was edited in a way the undo manager does not know of), they leave it alone and
// log a line rather than put old text over the writer's new one.
class QLRYtextChange
{
public:
    // Sets the range to the replacement, characters and attributes. Answers the range the
    // replacement now covers.
    static qlry::TextRange replace(const std::shared_ptr<qlry::TextStorage> &storage, qlry::TextRange range,
                                   const qlry::AttributedString &replacement, qlry::UndoManager *undo,
                                   const QString &actionName);
    // Replaces the characters only; new characters take their attributes by the storage's rule
    // (those of the first replaced character, or of the one before an insertion).
    static qlry::TextRange replaceCharacters(const std::shared_ptr<qlry::TextStorage> &storage, qlry::TextRange range,
                                             const QString &replacement, qlry::UndoManager *undo,
                                             const QString &actionName);

    // The range clamped to the text; an empty range at the end for a not-found location.
    static qlry::TextRange clampedRange(const qlry::TextStorage &storage, qlry::TextRange range);

private:
    static void apply(qlry::TextStorage &storage, qlry::TextRange range, const qlry::AttributedString &replacement);
    static void registerInverse(const std::shared_ptr<qlry::TextStorage> &storage, qlry::TextRange range,
                                const qlry::AttributedString &now, const qlry::AttributedString &before,
                                qlry::UndoManager *undo, const QString &actionName);
};
