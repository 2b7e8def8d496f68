#pragma once

#include "model/items/qlrybasemodel.h"

// A task of a Generic view. It has the fields of every item only.
class QLRYtask : public QLRYbaseModel
{
    QLRY_OBJECT(QLRYtask)
public:
    QLRYtask() = default;
    explicit QLRYtask(QLRYrootInit tag) : QLRYbaseModel(tag) {}
};
