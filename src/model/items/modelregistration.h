#pragma once

// Registers the model's classes by name (for class lookups and decoding). Safe to call any
// number of times.
void registerModelClasses();
