/*
 * Converts between fractions and percent texts by handing TransformerRules a lambda that checks
 * the kind of one value and leaves the arithmetic to the two public helpers.
 */
#include "model/transformers/nsnumberaspercentagevaluetransformer.h"

#include "model/transformers/transformerrules.h"

using qlry::Value;

QString NSNumberAsPercentageValueTransformer::percentFromNumber(double number) const
{
    // The text is made from the product, not from the fraction: 0.125 becomes 12.5 and then
    // "12.5%".
    return TransformerRules::numberText(number * 100.0) + u'%';
}

double NSNumberAsPercentageValueTransformer::numberFromPercent(const QString &text) const
{
    // Only the leading number is read, so the sign needs no stripping: "12.5%" gives 0.125.
    return Value(text).toDouble() / 100.0;
}

Value NSNumberAsPercentageValueTransformer::transformedValue(const Value &value) const
{
    return TransformerRules::applyToValueOrList(value, [this](const Value &v) -> std::optional<Value> {
        if (!v.isNumber())
            return std::nullopt;
        return Value(percentFromNumber(v.toDouble()));
    });
}

Value NSNumberAsPercentageValueTransformer::reverseTransformedValue(const Value &value) const
{
    return TransformerRules::applyToValueOrList(value, [this](const Value &v) -> std::optional<Value> {
        if (!v.isString())
            return std::nullopt;
        return Value(numberFromPercent(v.toString()));
    });
}
