#pragma once

// Full screen (src/fullscreen) for the views of chapter text that offer it: the chapter list's
// preview, with the text commands in the full-screen view as in every other view.
void QLRYinstallFullScreen();
