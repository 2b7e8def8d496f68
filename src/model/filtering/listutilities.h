#pragma once

#include "platform/list.h"

#include <QString>

#include <functional>
#include <optional>

// Utilities on lists shared by the model and the importer.
namespace ListUtilities {

// Every object that occurs in any of the lists, once (equal objects count as one). The order is
// not promised; it happens to be the order of first occurrence. Entries that are not lists are
// ignored.
qlry::ListRef unionOfArrays(const qlry::List &lists);

// A copy of the receiver without every object equal to an object of any of the lists; the
// rest keep the receiver's order.
qlry::ListRef arrayByRemovingObjectsFromArrays(const qlry::List &receiver, const qlry::List &lists);

// The descriptions of the entries joined with single spaces.
QString spaceDelimitedList(const qlry::List &list);

// A named operation on a value: the result, or nullopt when the value does not answer it.
using Operation = std::function<std::optional<qlry::Value>(const qlry::Value &)>;

// Known operations: "description", "stringValue", "stringRepresentation" (plain text of RTFD
// data), "lowercaseString", "uppercaseString", "capitalizedString", "length", "intValue",
// "doubleValue", "boolValue", "count". Registering a name again replaces it.
void registerOperation(const QString &name, Operation operation);
// The named operation on the value. Without a registered operation of that name, an object
// that has the name as a key answers its value for that key. A result of nothing counts as
// no answer.
std::optional<qlry::Value> performOperation(const QString &name, const qlry::Value &value);

// For each entry in order, the result of the named operation, leaving out entries that do not
// answer it.
qlry::ListRef transformUsingSelector(const qlry::List &list, const QString &operationName);

} // namespace ListUtilities
