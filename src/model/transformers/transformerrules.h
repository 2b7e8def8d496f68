#pragma once

#include "platform/list.h"

#include <QString>

#include <functional>
#include <optional>

// The shape every transformer shares: one value, or a list converted entry by entry into a new
// list of the same order. A conversion answers nullopt for a value it does not accept: a single
// value then gives nothing, and a list entry is left out.
namespace TransformerRules {

using Conversion = std::function<std::optional<qlry::Value>(const qlry::Value &)>;

qlry::Value applyToValueOrList(const qlry::Value &value, const Conversion &conversion);

// A number's standard text: the shortest form that reads back as the same number ("50",
// "0.25", "1e+21").
QString numberText(double number);
QString numberText(float number);

} // namespace TransformerRules
