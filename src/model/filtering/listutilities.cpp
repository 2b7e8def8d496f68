/*
 * Merges, subtracts, joins and maps lists of values. The mapping runs operations by name: a
 * process-wide table guarded by a mutex holds them, starts with the built-in ones and can be
 * changed through registerOperation. performOperation and transformUsingSelector both fetch the
 * operation with lookUp and run it through perform, which falls back to an object's own key when
 * the table has no such name.
 */
#include "model/filtering/listutilities.h"

#include "model/filtering/filteringoperators.h"
#include "model/filtering/stringutilities.h"
#include "platform/dictionary.h"
#include "platform/object.h"

#include <QHash>
#include <QMutex>
#include <QSet>

using qlry::List;
using qlry::ListRef;
using qlry::Value;

namespace ListUtilities {

namespace {

// Applies f to strings only; any other kind gives nullopt, which callers read as the value not
// answering the operation.
std::optional<Value> onString(const Value &v, QString (*f)(const QString &))
{
    if (!v.isString())
        return std::nullopt;
    return Value(f(v.toString()));
}

// The constructor fills the map without locking because the single instance is a function-local
// static, whose initialisation C++ already serialises. Later access to operations must hold the
// mutex.
struct OperationTable {
    QMutex mutex;
    QHash<QString, Operation> operations;

    OperationTable()
    {
        operations.insert(QStringLiteral("description"),
                          [](const Value &v) { return std::optional<Value>(v.description()); });
        operations.insert(QStringLiteral("stringValue"), [](const Value &v) -> std::optional<Value> {
            if (v.isString())
                return v;
            if (v.isNumber())
                return Value(v.description());
            return std::nullopt;
        });
        operations.insert(QStringLiteral("stringRepresentation"), [](const Value &v) -> std::optional<Value> {
            if (v.kind() != Value::Kind::Data)
                return std::nullopt;
            return Value(FilteringOperators::stringRepresentation(v.toData()));
        });
        operations.insert(QStringLiteral("lowercaseString"),
                          [](const Value &v) { return onString(v, StringUtilities::lowercaseString); });
        operations.insert(QStringLiteral("uppercaseString"),
                          [](const Value &v) { return onString(v, StringUtilities::uppercaseString); });
        operations.insert(QStringLiteral("capitalizedString"),
                          [](const Value &v) { return onString(v, StringUtilities::capitalizedString); });
        // Counts UTF-16 code units, as QString::size does, so a character outside the Basic
        // Multilingual Plane counts as 2.
        operations.insert(QStringLiteral("length"), [](const Value &v) -> std::optional<Value> {
            if (!v.isString())
                return std::nullopt;
            return Value(qint64(v.toString().size()));
        });
        operations.insert(QStringLiteral("intValue"), [](const Value &v) -> std::optional<Value> {
            if (!v.isString() && !v.isNumber())
                return std::nullopt;
            return Value(v.toInteger());
        });
        operations.insert(QStringLiteral("doubleValue"), [](const Value &v) -> std::optional<Value> {
            if (!v.isString() && !v.isNumber())
                return std::nullopt;
            return Value(v.toDouble());
        });
        operations.insert(QStringLiteral("boolValue"), [](const Value &v) -> std::optional<Value> {
            if (v.isNumber())
                return Value(v.toBool());
            // A string is true when its integer value is not zero or when its first letter after
            // trimming is y or t in either case: "12", " Yes" and "true" all give true.
            if (v.isString())
                return Value(v.toInteger() != 0 || v.toString().trimmed().startsWith(u'y', Qt::CaseInsensitive)
                             || v.toString().trimmed().startsWith(u't', Qt::CaseInsensitive));
            return std::nullopt;
        });
        operations.insert(QStringLiteral("count"), [](const Value &v) -> std::optional<Value> {
            if (v.isList())
                return Value(qint64(v.toList()->count()));
            if (v.isDictionary())
                return Value(qint64(v.toDictionary()->count()));
            return std::nullopt;
        });
    }
};

OperationTable &table()
{
    static OperationTable t;
    return t;
}

} // namespace

ListRef unionOfArrays(const List &lists)
{
    auto out = List::make();
    // The set answers whether a value was already taken, while out keeps the sequence: the lists
    // [a, b] and [b, c] give [a, b, c].
    QSet<Value> seen;
    for (const Value &entry : lists) {
        const ListRef list = entry.toList();
        if (!list)
            continue;
        for (const Value &v : *list) {
            if (!seen.contains(v)) {
                seen.insert(v);
                out->append(v);
            }
        }
    }
    return out;
}

ListRef arrayByRemovingObjectsFromArrays(const List &receiver, const List &lists)
{
    // Everything to remove is collected first, so the receiver is walked only once. Duplicates
    // that survive are kept: [a, b, a, c] without [b] gives [a, a, c].
    QSet<Value> removed;
    for (const Value &entry : lists) {
        if (const ListRef list = entry.toList()) {
            for (const Value &v : *list)
                removed.insert(v);
        }
    }
    auto out = List::make();
    for (const Value &v : receiver) {
        if (!removed.contains(v))
            out->append(v);
    }
    return out;
}

QString spaceDelimitedList(const List &list)
{
    QStringList parts;
    parts.reserve(list.count());
    // Descriptions are not quoted, so an entry containing a space cannot be told from two entries
    // in the result.
    for (const Value &v : list)
        parts << v.description();
    return parts.join(u' ');
}

void registerOperation(const QString &name, Operation operation)
{
    OperationTable &t = table();
    QMutexLocker lock(&t.mutex);
    // An empty function removes the name, after which objects are asked for a key of that name
    // again.
    if (operation)
        t.operations.insert(name, std::move(operation));
    else
        t.operations.remove(name);
}

namespace {

// Returns a copy so that the lock is released before the operation runs. An operation may
// therefore call back into this table; running it under the non-recursive mutex would deadlock. An
// unknown name gives an empty Operation.
Operation lookUp(const QString &name)
{
    OperationTable &t = table();
    QMutexLocker lock(&t.mutex);
    return t.operations.value(name);
}

// A registered operation has precedence: if it gives nullopt, the object's key is not tried. Only
// an empty operation leads to the key lookup, and only for objects that respond to the name.
std::optional<Value> perform(const Operation &operation, const QString &name, const Value &value)
{
    std::optional<Value> result;
    if (operation) {
        result = operation(value);
    } else if (const qlry::ObjectRef object = value.toObject(); object && object->respondsToKey(name)) {
        result = object->valueForKey(name);
    }
    if (result && result->isNothing())
        return std::nullopt;
    return result;
}

} // namespace

std::optional<Value> performOperation(const QString &name, const Value &value)
{
    return perform(lookUp(name), name, value);
}

ListRef transformUsingSelector(const List &list, const QString &operationName)
{
    // Looked up once before the loop, so all entries go through the same operation even if another
    // thread registers the name anew meanwhile.
    const Operation operation = lookUp(operationName);
    auto out = List::make();
    for (const Value &v : list) {
        if (std::optional<Value> result = perform(operation, operationName, v))
            out->append(*result);
    }
    return out;
}

} // namespace ListUtilities
