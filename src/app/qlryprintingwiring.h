#pragma once

// Gives the project windows their printing: the chapter list prints the shown chapter's text
// (its selection alone when the dialog asks), every other list its item table, through the
// print layer, as a sheet on the window.
void QLRYinstallPrinting();
