#pragma once

// Loads the model's resources that need loading: the English localisation table "Quillory".
// Safe to call more than once; answers whether the table was read.
bool loadModelResources();
