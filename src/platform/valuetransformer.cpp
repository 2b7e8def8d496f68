/*
 * Keeps one table of named value transformers for the whole process and supplies the default
 * reverse conversion. Registering, looking up and listing names each hold the same mutex, so the
 * hash and the order list change together. Lookups return shared pointers, so a transformer
 * already fetched outlives its removal.
 */
#include "platform/valuetransformer.h"

#include "platform/programmingerror.h"

#include <QHash>
#include <QMutex>

namespace qlry {

namespace {

struct Registry {
    QMutex mutex;
    QHash<QString, std::shared_ptr<ValueTransformer>> transformers;
    QStringList order;
};

Registry &registry()
{
    static Registry r;
    return r;
}

} // namespace

Value ValueTransformer::reverseTransformedValue(const Value &value) const
{
    if (!allowsReverseTransformation())
        throw ProgrammingError(ProgrammingError::InternalInconsistency,
                               QStringLiteral("The value transformer does not allow reverse transformation."));
    // Virtual call: a subclass overriding only the forward conversion gets it here too.
    return transformedValue(value);
}

void ValueTransformer::setValueTransformerForName(std::shared_ptr<ValueTransformer> transformer, const QString &name)
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    if (!transformer) {
        r.transformers.remove(name);
        r.order.removeAll(name);
        return;
    }
    // Replacing keeps the name's place: A, B, then A again lists A, B.
    if (!r.transformers.contains(name))
        r.order.append(name);
    r.transformers.insert(name, std::move(transformer));
}

std::shared_ptr<ValueTransformer> ValueTransformer::valueTransformerForName(const QString &name)
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    // An unknown name gives a null pointer.
    return r.transformers.value(name);
}

QStringList ValueTransformer::valueTransformerNames()
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    return r.order;
}

} // namespace qlry
