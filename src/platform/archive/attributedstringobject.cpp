/*
 * Lets an attributed string pass through the keyed coders as an object, leaving the keys to the
 * attributed string coding functions. The mutable flag chooses the class name and the form of the
 * characters on writing; on reading it is derived from the record's class name, as no key holds
 * it.
 */
#include "platform/archive/attributedstringobject.h"

#include "platform/archive/attributedstringcoding.h"
#include "platform/archive/keyedunarchiver.h"

namespace qlry {

const ClassInfo &AttributedStringObject::staticClassInfo()
{
    static const ClassInfo info = ClassInfo::build<AttributedStringObject>(
        QStringLiteral("AttributedStringObject"), &Object::staticClassInfo(),
        [](PropertyBuilder<AttributedStringObject> &b) { b.readOnly("string", &AttributedStringObject::string); });
    return info;
}

void AttributedStringObject::encodeWithCoder(KeyedArchiver &coder)
{
    encodeAttributedStringKeys(coder, m_string, m_mutable);
}

void AttributedStringObject::initWithCoder(KeyedUnarchiver &coder)
{
    // Text storages and their subclasses read as attributed strings are mutable too.
    m_mutable = coder.currentClassName() != QLatin1String("NSAttributedString");
    // When this throws, m_mutable has already changed while m_string keeps its old value.
    m_string = decodeAttributedStringKeys(coder);
}

QString AttributedStringObject::archiveClassName() const
{
    return m_mutable ? QStringLiteral("NSMutableAttributedString") : QStringLiteral("NSAttributedString");
}

QString AttributedStringObject::description() const
{
    return m_string.string();
}

} // namespace qlry
