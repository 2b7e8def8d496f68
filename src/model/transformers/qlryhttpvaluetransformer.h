#pragma once

#include "platform/valuetransformer.h"

// A web address shown with its scheme: "http://" is put in front unless the text already starts with
// it (case-sensitive). Registered as "httpTransformerName"; one way only.
class QLRYhttpValueTransformer : public qlry::ValueTransformer
{
public:
    qlry::Value::Kind transformedValueClass() const override { return qlry::Value::Kind::String; }
    bool allowsReverseTransformation() const override { return false; }
    // A text (or a list of them); anything else gives nothing.
    qlry::Value transformedValue(const qlry::Value &value) const override;

    QString httpSchemeFromString(const QString &text) const;
};
