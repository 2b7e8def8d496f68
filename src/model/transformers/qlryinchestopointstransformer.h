#pragma once

#include "platform/valuetransformer.h"

// A length in points shown in inches: 72 points as "1", 36 as "0.5"; typed inches are stored
// as points. Single precision, as the lengths it shows are page and margin sizes.
// Registered as "pointsToInchesTransformer".
class QLRYInchesToPointsTransformer : public qlry::ValueTransformer
{
public:
    qlry::Value::Kind transformedValueClass() const override { return qlry::Value::Kind::String; }
    bool allowsReverseTransformation() const override { return true; }
    // A number (or a list of them) to text; nothing (or null) gives "0"; anything else gives nothing.
    qlry::Value transformedValue(const qlry::Value &value) const override;
    // A text (or a list of them) to a number; nothing (or null) gives 0; anything else gives nothing.
    qlry::Value reverseTransformedValue(const qlry::Value &value) const override;

    QString inchesForPoints(float points) const;
    // The text's leading number times 72; text without one gives 0.
    float pointsForInches(const QString &text) const;
};
