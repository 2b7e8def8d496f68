#pragma once

#include "model/items/qlrybasemodel.h"

// A research note. It has the fields of every item only.
class QLRYresearch : public QLRYbaseModel
{
    QLRY_OBJECT(QLRYresearch)
public:
    QLRYresearch() = default;
    explicit QLRYresearch(QLRYrootInit tag) : QLRYbaseModel(tag) {}
};
