/*
 * Decides whether an item's text passes a filter. selector turns an operator's display name into a
 * Test, and perform hands that Test to one of six comparisons, which reduce the criteria to text
 * and lower-case both sides first. One table pairs names with tests and serves both the lookup and
 * the list of display names, so the two cannot disagree.
 */
#include "model/filtering/filteringoperators.h"

#include "model/filtering/stringutilities.h"
#include "model/items/filteroperatornames.h"

#include <array>
#include <utility>

namespace FilteringOperators {

namespace {

// Holds the addresses of the display names, not copies. The order of the rows is the order
// operatorDisplayNames returns.
const std::array<std::pair<const QString *, Test>, 6> &operatorTable()
{
    static const std::array<std::pair<const QString *, Test>, 6> table = {{
            {&QLRYcontainsOperator, Test::Contains},
            {&QLRYdoesNotContainOperator, Test::DoesNotContain},
            {&QLRYisOperator, Test::Is},
            {&QLRYisNotOperator, Test::IsNot},
            {&QLRYstartsWithOperator, Test::StartsWith},
            {&QLRYendsWithOperator, Test::EndsWith},
    }};
    return table;
}

// Nothing and null become empty text, so an unset criterion acts just like an empty string in each
// test.
QString criteriaText(const qlry::Value &criteria)
{
    if (criteria.isNothingOrNull())
        return QString();
    return criteria.isString() ? criteria.toString() : criteria.description();
}

QString lower(const QString &s)
{
    return StringUtilities::lowercaseString(s);
}

} // namespace

Test selector(const QString &operatorName)
{
    const QString name = lower(operatorName);
    for (const auto &[displayName, test] : operatorTable()) {
        if (lower(*displayName) == name)
            return test;
    }
    return Test::None;
}

QString selectorName(Test test)
{
    switch (test) {
    case Test::Contains: return QStringLiteral("contains:");
    case Test::DoesNotContain: return QStringLiteral("doesNotContain:");
    case Test::Is: return QStringLiteral("is:");
    case Test::IsNot: return QStringLiteral("isNot:");
    case Test::StartsWith: return QStringLiteral("startsWith:");
    case Test::EndsWith: return QStringLiteral("endsWith:");
    case Test::None: break;
    }
    return QString();
}

QStringList operatorDisplayNames()
{
    QStringList names;
    for (const auto &entry : operatorTable())
        names << *entry.first;
    return names;
}

bool contains(const QString &value, const qlry::Value &criteria)
{
    const QString c = criteriaText(criteria);
    // An empty criterion lets every value through; doesNotContain, being the negation, then
    // rejects every value.
    if (c.isEmpty())
        return true;
    return lower(value).contains(lower(c));
}

bool doesNotContain(const QString &value, const qlry::Value &criteria)
{
    return !contains(value, criteria);
}

bool is(const QString &value, const qlry::Value &criteria)
{
    return lower(value) == lower(criteriaText(criteria));
}

bool isNot(const QString &value, const qlry::Value &criteria)
{
    return !is(value, criteria);
}

bool startsWith(const QString &value, const qlry::Value &criteria)
{
    const QString c = criteriaText(criteria);
    // QString::startsWith is true for an empty prefix, so without the isEmpty check an empty
    // criterion would match everything instead of nothing. endsWith needs its check for the same
    // reason.
    return !c.isEmpty() && lower(value).startsWith(lower(c));
}

bool endsWith(const QString &value, const qlry::Value &criteria)
{
    const QString c = criteriaText(criteria);
    return !c.isEmpty() && lower(value).endsWith(lower(c));
}

bool perform(Test test, const QString &value, const qlry::Value &criteria)
{
    switch (test) {
    case Test::Contains: return contains(value, criteria);
    case Test::DoesNotContain: return doesNotContain(value, criteria);
    case Test::Is: return is(value, criteria);
    case Test::IsNot: return isNot(value, criteria);
    case Test::StartsWith: return startsWith(value, criteria);
    case Test::EndsWith: return endsWith(value, criteria);
    case Test::None: break;
    }
    // Reached for None, so an operator name that selector does not know filters out every value.
    return false;
}

} // namespace FilteringOperators
