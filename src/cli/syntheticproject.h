#pragma once

#include <memory>

class QLRYprojectDocument;

// A made-up project of a given size, for benchmarks and for trying the application on a
// large book: chapters of about 3,333 words each (300 for a million words), notes on every
// item, scenes tied to chapters, locations and characters, tags and statuses, and the smart
// views of the Novel template. The same sizes always give the same items, links and texts
// (only the creation dates differ).
struct QLRYsyntheticProjectSize
{
    int words = 100000;
    int scenes = 200;
    int characters = 30;
};

std::shared_ptr<QLRYprojectDocument> QLRYmakeSyntheticProject(const QLRYsyntheticProjectSize &size);
