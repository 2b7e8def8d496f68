#pragma once

// Gives the chapter list's preview its text commands and the chapter lists their word
// frequency window, both of src/editor.
void QLRYinstallTextUtilities();
