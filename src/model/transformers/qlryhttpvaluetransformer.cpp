/*
 * Puts a web scheme in front of addresses that have none, for one text or for the text entries of
 * a list.
 */
#include "model/transformers/qlryhttpvaluetransformer.h"

#include "model/transformers/transformerrules.h"

using qlry::Value;

QString QLRYhttpValueTransformer::httpSchemeFromString(const QString &text) const
{
    // Built once and shared by later calls. An empty text matches neither prefix and comes back as
    // the bare scheme.
    static const QString scheme = QStringLiteral("http://");
    // An address already secured stays so: "http://https://..." would lead nowhere.
    if (text.startsWith(scheme) || text.startsWith(QLatin1String("https://")))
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
