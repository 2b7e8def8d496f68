#pragma once

#include "platform/valuetransformer.h"

// A key shown as its localized text from the table "Quillory"; a key without a translation
// comes back unchanged. Registered as "QLRYlocalizingValueTransformer"; both ways the same.
class QLRYlocalizingValueTransformer : public qlry::ValueTransformer
{
public:
    qlry::Value::Kind transformedValueClass() const override { return qlry::Value::Kind::String; }
    bool allowsReverseTransformation() const override { return true; }
    // A text (or a list of them); anything else gives nothing.
    qlry::Value transformedValue(const qlry::Value &value) const override;
    qlry::Value reverseTransformedValue(const qlry::Value &value) const override;
};
