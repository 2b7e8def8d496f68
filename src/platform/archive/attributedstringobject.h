#pragma once

#include "platform/archive/coding.h"
#include "platform/object.h"
#include "platform/richtext/attributedstring.h"

namespace qlry {

// An attributed string as an archivable object: what "NSAttributedString",
// "NSMutableAttributedString" and text storages of classes nobody registered decode to.
// Equality is identity, as for any object, so an attribute that refers back to a string
// cannot make comparisons recurse.
class AttributedStringObject : public Object, public Coding
{
    QLRY_OBJECT(AttributedStringObject)

public:
    AttributedStringObject() = default;
    explicit AttributedStringObject(AttributedString string, bool isMutable = false)
        : m_string(std::move(string)), m_mutable(isMutable)
    {}

    static std::shared_ptr<AttributedStringObject> make(AttributedString string, bool isMutable = false)
    {
        return std::make_shared<AttributedStringObject>(std::move(string), isMutable);
    }

    const AttributedString &attributedString() const { return m_string; }
    void setAttributedString(AttributedString string) { m_string = std::move(string); }
    QString string() const { return m_string.string(); }

    // Written as "NSMutableAttributedString" (characters as an NSMutableString) when mutable,
    // else as "NSAttributedString" (characters inline).
    bool isMutable() const { return m_mutable; }
    void setMutable(bool isMutable) { m_mutable = isMutable; }

    void encodeWithCoder(KeyedArchiver &coder) override;
    void initWithCoder(KeyedUnarchiver &coder) override;
    QString archiveClassName() const override;

    QString description() const override;

private:
    AttributedString m_string;
    bool m_mutable = false;
};

} // namespace qlry
