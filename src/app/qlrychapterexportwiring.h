#pragma once

// Gives the chapter lists their export command: the save panel and writing of src/print.
void QLRYinstallChapterExport();
