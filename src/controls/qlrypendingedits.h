#pragma once

class QWidget;

// What a window's controls hold and have not handed on yet.
namespace QLRYpendingEdits {

// Hands the text of the cell editor that holds the window's focus (a tag or a name being typed
// in a table) to its model, as Return would; the editor stays open for more typing. Answers
// whether the focus was in a cell of a table.
bool commitOpenEditor(QWidget *window);

} // namespace QLRYpendingEdits
