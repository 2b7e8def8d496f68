/*
 * Stores values under string keys and announces each change to them. Removal and key-value writes
 * all go through setObjectForKey, so the announcement is made in one place. Equality and hash both
 * use the structural helpers and have to stay in step with each other.
 */
#include "platform/dictionary.h"

#include <QStringList>

namespace qlry {

const ClassInfo &Dictionary::staticClassInfo()
{
    static const ClassInfo info = ClassInfo::build<Dictionary>(QStringLiteral("Dictionary"),
                                                               &Object::staticClassInfo(), [](auto &) {});
    return info;
}

DictionaryRef Dictionary::copy() const
{
    auto d = make(m_entries);
    // make() starts out mutable, so the flag has to be carried over separately.
    d->setMutable(m_mutable);
    return d;
}

void Dictionary::setObjectForKey(const Value &value, const QString &key)
{
    // The two announcements must enclose the change. Setting nothing removes the key, so keys() no
    // longer lists it.
    willChangeValueForKey(key);
    if (value.isNothing())
        m_entries.remove(key);
    else
        m_entries.insert(key, value);
    didChangeValueForKey(key);
}

void Dictionary::removeObjectForKey(const QString &key)
{
    setObjectForKey(Value(), key);
}

Value Dictionary::valueForKey(const QString &key)
{
    return m_entries.value(key);
}

void Dictionary::setValueForKey(const Value &value, const QString &key)
{
    setObjectForKey(value, key);
}

bool Dictionary::isEqual(const Object &other) const
{
    if (this == &other)
        return true;
    const auto *d = dynamic_cast<const Dictionary *>(&other);
    return d && structurallyEqual(*this, *d);
}

size_t Dictionary::hash() const
{
    return structuralHash(*this);
}

QString Dictionary::description() const
{
    DescriptionScope scope;
    const DescriptionScope::Level level;
    QString text = QStringLiteral("{");
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it) {
        if (it != m_entries.cbegin())
            text += QLatin1Char(' ');
        // Checked before each entry, so a large or deeply nested dictionary ends in an ellipsis.
        if (DescriptionScope::exhausted()) {
            text += QStringLiteral("…");
            break;
        }
        const QString key = DescriptionScope::truncated(it.key());
        // The 4 covers the characters around the value: three in " = " and the semicolon.
        DescriptionScope::charge(key.size() + 4);
        text += key + QStringLiteral(" = ") + it.value().description() + QLatin1Char(';');
    }
    return text + QLatin1Char('}');
}

} // namespace qlry
