#pragma once

#include "platform/valuetransformer.h"

// A mail address shown with its scheme: "mailto:" is put in front unless the text already starts with
// it (case-sensitive). Registered as "mailtoTransformerName"; one way only.
class QLRYmailtoValueTransformer : public qlry::ValueTransformer
{
public:
    qlry::Value::Kind transformedValueClass() const override { return qlry::Value::Kind::String; }
    bool allowsReverseTransformation() const override { return false; }
    // A text (or a list of them); anything else gives nothing.
    qlry::Value transformedValue(const qlry::Value &value) const override;

    QString mailtoSchemeFromString(const QString &text) const;
};
