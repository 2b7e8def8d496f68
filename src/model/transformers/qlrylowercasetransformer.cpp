/*
 * Lower-cases one text or the text entries of a list, leaving the case mapping to StringUtilities
 * and the list handling to TransformerRules.
 */
#include "model/transformers/qlrylowercasetransformer.h"

#include "model/filtering/stringutilities.h"
#include "model/transformers/transformerrules.h"

using qlry::Value;

Value QLRYlowercaseTransformer::transformedValue(const Value &value) const
{
    return TransformerRules::applyToValueOrList(value, [](const Value &v) -> std::optional<Value> {
        if (!v.isString())
            return std::nullopt;
        return Value(StringUtilities::lowercaseString(v.toString()));
    });
}
