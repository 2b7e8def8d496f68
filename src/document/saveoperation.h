#pragma once

namespace qlry {

// How a save came about. Save and SaveAs (and AutoSave) make the written file the document's
// file; SaveTo writes a copy and leaves the document as it is.
enum class SaveOperation { Save, SaveAs, SaveTo, AutoSave };

// A change of the document's edited state.
enum class DocumentChange { Done, Undone, Cleared };

} // namespace qlry
