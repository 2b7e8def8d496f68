#pragma once

#include "platform/value.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// The text tests behind the smart-view operators, and the plain text of rich-text notes.
// Every test lower-cases both sides with the full Unicode mapping and then compares exactly.
namespace FilteringOperators {

enum class Test { None, Contains, DoesNotContain, Is, IsNot, StartsWith, EndsWith };

// The test an operator's display name names, compared in lower case with the six display
// names in their published order; None when it names none of them.
Test selector(const QString &operatorName);
// "contains:", "doesNotContain:", …; empty for None.
QString selectorName(Test test);
// The six display names in their published order.
QStringList operatorDisplayNames();

// value is the item's value as text; criteria is the filter's criteria (nothing, the null
// placeholder or a string; any other value is taken by its description).
bool contains(const QString &value, const qlry::Value &criteria);
bool doesNotContain(const QString &value, const qlry::Value &criteria);
bool is(const QString &value, const qlry::Value &criteria);
bool isNot(const QString &value, const qlry::Value &criteria);
bool startsWith(const QString &value, const qlry::Value &criteria);
bool endsWith(const QString &value, const qlry::Value &criteria);

// Runs the named test; None matches nothing.
bool perform(Test test, const QString &value, const qlry::Value &criteria);

// The plain characters of RTFD rich text; empty for data that holds none.
QString stringRepresentation(const QByteArray &rtfd);

} // namespace FilteringOperators
