#pragma once

namespace qlry {

class Document;

// A window of a document, as the document sees it. The interface layers implement it; the
// document only attaches, shows and closes its windows through it.
class DocumentWindowController
{
public:
    virtual ~DocumentWindowController() = default;

    // The document the window shows, or nothing once the document lets it go.
    virtual void setDocument(Document *document) = 0;
    virtual Document *document() const = 0;
    // Brings the window to the front and makes it key.
    virtual void showWindow() = 0;
    // The document is closing: the window goes away.
    virtual void closeWindow() = 0;
    // Hands whatever a control of the window still holds (a field being typed in, a pending
    // typing group) to the document. Save, auto-save, close, revert and quit call it first.
    virtual void commitEditing() {}
};

} // namespace qlry
