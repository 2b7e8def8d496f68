/*
 * Shows points as inches and reads inches back as points, in single precision, with nothing
 * treated as a length of zero.
 */
#include "model/transformers/qlryinchestopointstransformer.h"

#include "model/transformers/transformerrules.h"

using qlry::Value;

QString QLRYInchesToPointsTransformer::inchesForPoints(float points) const
{
    // The float quotient picks the float overload: 0.1f prints as "0.1", where the same value
    // widened to double would print as "0.10000000149011612".
    return TransformerRules::numberText(points / 72.0f);
}

float QLRYInchesToPointsTransformer::pointsForInches(const QString &text) const
{
    return float(Value(text).toDouble()) * 72.0f;
}

Value QLRYInchesToPointsTransformer::transformedValue(const Value &value) const
{
    // Has to come before the shared helper, whose lambda would reject nothing as not being a
    // number.
    if (value.isNothingOrNull())
        return Value(inchesForPoints(0.0f));
    return TransformerRules::applyToValueOrList(value, [this](const Value &v) -> std::optional<Value> {
        if (!v.isNumber())
            return std::nullopt;
        return Value(inchesForPoints(float(v.toDouble())));
    });
}

Value QLRYInchesToPointsTransformer::reverseTransformedValue(const Value &value) const
{
    if (value.isNothingOrNull())
        return Value(0.0f);
    return TransformerRules::applyToValueOrList(value, [this](const Value &v) -> std::optional<Value> {
        if (!v.isString())
            return std::nullopt;
        return Value(pointsForInches(v.toString()));
    });
}
