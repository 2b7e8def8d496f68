/*
 * Looks texts up as localization keys, one by one for a list.
 */
#include "model/transformers/qlrylocalizingvaluetransformer.h"

#include "model/transformers/transformerrules.h"
#include "platform/localization.h"

using qlry::Value;

Value QLRYlocalizingValueTransformer::transformedValue(const Value &value) const
{
    return TransformerRules::applyToValueOrList(value, [](const Value &v) -> std::optional<Value> {
        if (!v.isString())
            return std::nullopt;
        return Value(qlry::localizedString(v.toString()));
    });
}

Value QLRYlocalizingValueTransformer::reverseTransformedValue(const Value &value) const
{
    // This is a second forward lookup, not a search from translation back to key.
    return transformedValue(value);
}
