#pragma once

#include "platform/valuetransformer.h"

// A text in lower case (full Unicode mapping). Registered as "lowercaseTransformerName"; one
// way only.
class QLRYlowercaseTransformer : public qlry::ValueTransformer
{
public:
    qlry::Value::Kind transformedValueClass() const override { return qlry::Value::Kind::String; }
    bool allowsReverseTransformation() const override { return false; }
    // A text, or a list whose text entries are lower-cased and whose other entries are left
    // out; anything else gives nothing.
    qlry::Value transformedValue(const qlry::Value &value) const override;
};
