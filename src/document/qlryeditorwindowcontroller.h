#pragma once

#include "document/documentwindowcontroller.h"

#include "platform/object.h"

// A window of a project that edits one item: a chapter editor or an item editor. The project
// document asks its windows through this interface whether an item is already being edited.
class QLRYeditorWindowController : public qlry::DocumentWindowController
{
public:
    enum class EditorKind { Chapter, Item };

    virtual EditorKind editorKind() const = 0;
    // The chapter of a chapter editor ("representedChapter") or the item of an item editor
    // ("object").
    virtual qlry::ObjectRef editedObject() const = 0;
};
