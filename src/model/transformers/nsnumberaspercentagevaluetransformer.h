#pragma once

#include "platform/valuetransformer.h"

// A fraction shown as a percentage: 0.25 as "25%", and "25" (or "25%") back as 0.25.
// Registered as "numberAsPercentTransformer".
class NSNumberAsPercentageValueTransformer : public qlry::ValueTransformer
{
public:
    qlry::Value::Kind transformedValueClass() const override { return qlry::Value::Kind::String; }
    bool allowsReverseTransformation() const override { return true; }
    // A number (or a list of them) to text; anything else gives nothing.
    qlry::Value transformedValue(const qlry::Value &value) const override;
    // A text (or a list of them) to a number; anything else gives nothing.
    qlry::Value reverseTransformedValue(const qlry::Value &value) const override;

    QString percentFromNumber(double number) const;
    // The text's leading number divided by 100; text without one gives 0.
    double numberFromPercent(const QString &text) const;
};
