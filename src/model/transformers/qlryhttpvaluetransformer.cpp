#include "model/transformers/qlryhttpvaluetransformer.h"

#include "model/transformers/transformerrules.h"

using qlry::Value;

QString QLRYhttpValueTransformer::httpSchemeFromString(const QString &text) const
{
    static const QString scheme = QStringLiteral("http://");
    if (text.startsWith(scheme))
        return text;
    return scheme + text;
}

Value QLRYhttpValueTransformer::transformedValue(const Value &value) const
{
    return TransformerRules::applyToValueOrList(value, [this](const Value &v) -> std::optional<Value> {
        if (!v.isString())
            return std::nullopt;
        return Value(httpSchemeFromString(v.toString()));
    });
}
