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
    d->setMutable(m_mutable);
    return d;
}

void Dictionary::setObjectForKey(const Value &value, const QString &key)
{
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
    return d && d->m_entries == m_entries;
}

size_t Dictionary::hash() const
{
    size_t h = 0;
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it)
        h = qHashMulti(h, it.key(), qHash(it.value(), 0));
    return h;
}

QString Dictionary::description() const
{
    QStringList parts;
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it)
        parts << QStringLiteral("%1 = %2;").arg(it.key(), it.value().description());
    return QStringLiteral("{%1}").arg(parts.join(QLatin1Char(' ')));
}

} // namespace qlry
