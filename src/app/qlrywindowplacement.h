#pragma once

class QWidget;

// Where the utility windows open: the first time a window shows, centred over the window it was
// asked from (the active one); later where the writer left it.
namespace QLRYwindowPlacement {

void placeOverActiveWindowOnFirstShow(QWidget *window);

} // namespace QLRYwindowPlacement
