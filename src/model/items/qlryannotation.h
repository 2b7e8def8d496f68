#pragma once

#include "model/items/qlrybasemodel.h"

// A note attached to a run of chapter text as the value of the link attribute. It has the
// fields of every item only.
class QLRYannotation : public QLRYbaseModel
{
    QLRY_OBJECT(QLRYannotation)
public:
    QLRYannotation() = default;
    explicit QLRYannotation(QLRYrootInit tag) : QLRYbaseModel(tag) {}
};
