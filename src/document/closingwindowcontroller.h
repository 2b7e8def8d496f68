#pragma once

namespace qlry {

class Document;
class DocumentWindowController;

// Lets a document drop the controller of a window whose close event is still running. The
// document may hold the only reference, so the controller is kept alive until that event is
// over and released afterwards.
void removeClosingWindowController(Document &document, DocumentWindowController *controller);

} // namespace qlry
