#pragma once

#include "platform/richtext/textrange.h"

#include <functional>
#include <memory>

class QLRYchapter;
class QLRYfullScreenWindowController;
class QLRYprojectDocument;

// The application's one way into full screen. Only one full-screen editor is open at a time
// in the whole application: a request while one is open (from any editor, of any project)
// does nothing.
class QLRYfullScreenController
{
public:
    using LeaveHandler = std::function<void(qlry::TextRange selection)>;

    // Opens the chapter's text in full screen with the selection (one beyond the text opens at
    // the start). When the writer leaves, onLeave gets the selection, for the pane that asked.
    // Answers false, doing nothing, while a full-screen editor is open or for no chapter text.
    static bool openForChapter(QLRYprojectDocument *document, const std::shared_ptr<QLRYchapter> &chapter,
                               qlry::TextRange initialSelection, LeaveHandler onLeave);
    static bool isActive();
    // The open one, or nothing.
    static QLRYfullScreenWindowController *active();
};
