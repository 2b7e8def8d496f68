/*
 * Puts the mail scheme in front of texts that lack it, singly or across a list.
 */
#include "model/transformers/qlrymailtovaluetransformer.h"

#include "model/transformers/transformerrules.h"

using qlry::Value;

QString QLRYmailtoValueTransformer::mailtoSchemeFromString(const QString &text) const
{
    static const QString scheme = QStringLiteral("mailto:");
    // Returning early keeps the conversion repeatable: a text that was already converted does not
    // get a second prefix.
    if (text.startsWith(scheme))
        return text;
    return scheme + text;
}

Value QLRYmailtoValueTransformer::transformedValue(const Value &value) const
{
    return TransformerRules::applyToValueOrList(value, [this](const Value &v) -> std::optional<Value> {
        if (!v.isString())
            return std::nullopt;
        return Value(mailtoSchemeFromString(v.toString()));
    });
}
