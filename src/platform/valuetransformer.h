#pragma once

#include "platform/value.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace qlry {

// Converts a stored value to the form a bound control shows, and back where allowed.
// Bindings name transformers; the registry below maps those names to shared instances.
class ValueTransformer
{
public:
    virtual ~ValueTransformer() = default;

    // The kind of value transformedValue answers; Nothing when it may be any kind.
    virtual Value::Kind transformedValueClass() const { return Value::Kind::Nothing; }
    virtual bool allowsReverseTransformation() const { return true; }

    // The identity by default.
    virtual Value transformedValue(const Value &value) const { return value; }
    // By default the forward transformation. Throws ProgrammingError when the transformer does
    // not allow reverse transformation: a binding must ask allowsReverseTransformation first.
    virtual Value reverseTransformedValue(const Value &value) const;

    // Registers (or, with a null pointer, removes) the transformer under the name; a later
    // registration under the same name replaces the earlier one.
    static void setValueTransformerForName(std::shared_ptr<ValueTransformer> transformer, const QString &name);
    static std::shared_ptr<ValueTransformer> valueTransformerForName(const QString &name);
    // The registered names, in the order they were first registered.
    static QStringList valueTransformerNames();
};

} // namespace qlry
