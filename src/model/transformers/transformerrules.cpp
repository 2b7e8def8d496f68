/*
 * Applies a conversion to one value or across a list, and writes numbers as their shortest text.
 */
#include "model/transformers/transformerrules.h"

#include <charconv>
#include <cmath>

namespace TransformerRules {

qlry::Value applyToValueOrList(const qlry::Value &value, const Conversion &conversion)
{
    // Lists are opened one level deep: a nested list reaches the conversion as a single entry. If
    // no entry is accepted, the result is an empty list, not nothing.
    if (const qlry::ListRef list = value.toList()) {
        auto out = qlry::List::make();
        for (const qlry::Value &entry : *list) {
            if (std::optional<qlry::Value> converted = conversion(entry))
                out->append(*converted);
        }
        return out;
    }
    return conversion(value).value_or(qlry::Value());
}

namespace {

template<typename T>
QString shortest(T number)
{
    if (std::isnan(number))
        return QStringLiteral("nan");
    if (std::isinf(number))
        return number < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");
    if (number == 0)
        return QStringLiteral("0"); // also for -0
    // The longest shortest-form double takes 24 characters, so the conversion cannot run out of
    // room.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

} // namespace

QString numberText(double number)
{
    return shortest(number);
}

QString numberText(float number)
{
    return shortest(number);
}

} // namespace TransformerRules
