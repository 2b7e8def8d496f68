#pragma once

// Gives the project windows File › Export Manuscript…: the sheet of src/print.
void QLRYinstallManuscriptExport();
