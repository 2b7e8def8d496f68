/*
 * Holds the order-keeping dictionary and the lenient typed reads of a property-list tree. Entries
 * live in a vector; from 16 entries on, a lookup builds a hash from key to position, and append()
 * then keeps that hash in step. The hash is only a cache, so copying a dictionary leaves it behind
 * while moving takes it along. The typed reads switch on the stored type and fall back to shared
 * empty objects, which lets them return references without copying.
 */
#include "platform/plist/plistvalue.h"

#include "platform/numeric.h"

#include <cmath>
#include <limits>

namespace qlry {

namespace {

// Below this many entries a linear scan beats building an index.
constexpr int IndexThreshold = 16;

const QString &emptyString()
{
    static const QString s;
    return s;
}

const QByteArray &emptyData()
{
    static const QByteArray d;
    return d;
}

const PlistValue::Array &emptyArray()
{
    static const PlistValue::Array a;
    return a;
}

const PlistDict &emptyDict()
{
    static const PlistDict d;
    return d;
}

} // namespace

// These members are defined here because the header declares PlistDict while PlistValue, part of
// its entry type, is still incomplete.
PlistDict::PlistDict() = default;
PlistDict::PlistDict(const PlistDict &other) : m_entries(other.m_entries) {}
PlistDict::PlistDict(PlistDict &&other) noexcept
    : m_entries(std::move(other.m_entries)), m_index(std::move(other.m_index))
{}
PlistDict &PlistDict::operator=(const PlistDict &other)
{
    if (this != &other) {
        m_entries = other.m_entries;
        // The old positions describe the replaced entries; the next large lookup builds the index
        // anew.
        m_index.reset();
    }
    return *this;
}
PlistDict &PlistDict::operator=(PlistDict &&other) noexcept
{
    m_entries = std::move(other.m_entries);
    m_index = std::move(other.m_index);
    return *this;
}
PlistDict::~PlistDict() = default;

int PlistDict::count() const
{
    return int(m_entries.size());
}

const PlistDict::Entry &PlistDict::at(int i) const
{
    // Throws std::out_of_range for a bad index; a negative one turns into a huge size_t and throws
    // as well.
    return m_entries.at(size_t(i));
}

const PlistValue *PlistDict::find(const QString &key) const
{
    const int n = count();
    if (n < IndexThreshold) {
        // From the end: of duplicate keys the last one counts, as with the index.
        for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it)
            if (it->first == key)
                return &it->second;
        return nullptr;
    }
    if (!m_index) {
        m_index = std::make_unique<QHash<QString, int>>();
        m_index->reserve(n);
        // The last of duplicate keys wins, as for insert().
        for (int i = 0; i < n; ++i)
            m_index->insert(m_entries[size_t(i)].first, i);
    }
    const auto it = m_index->constFind(key);
    return it == m_index->constEnd() ? nullptr : &m_entries[size_t(*it)].second;
}

void PlistDict::append(QString key, PlistValue value)
{
    // Must run before the push: count() is still the position the new entry will get (20 entries
    // give 20), and key is moved away below.
    if (m_index)
        m_index->insert(key, count());
    m_entries.emplace_back(std::move(key), std::move(value));
}

void PlistDict::insert(const QString &key, PlistValue value)
{
    for (Entry &e : m_entries) {
        if (e.first == key) {
            e.second = std::move(value);
            return;
        }
    }
    append(key, std::move(value));
}

void PlistDict::reserve(int n)
{
    m_entries.reserve(size_t(n));
}

bool PlistDict::operator==(const PlistDict &other) const
{
    // Order counts: the same pairs in another order compare unequal. The index is a cache and
    // takes no part.
    return m_entries == other.m_entries;
}

bool PlistValue::toBool() const
{
    switch (type()) {
    case Type::Bool: return std::get<bool>(m_data);
    case Type::Integer: return std::get<qint64>(m_data) != 0;
    case Type::Real: return std::get<double>(m_data) != 0.0;
    default: return false;
    }
}

qint64 PlistValue::toInteger() const
{
    switch (type()) {
    case Type::Bool: return std::get<bool>(m_data) ? 1 : 0;
    case Type::Integer: return std::get<qint64>(m_data);
    case Type::Real: return saturatingInteger(std::get<double>(m_data));
    default: return 0;
    }
}

double PlistValue::toReal() const
{
    switch (type()) {
    case Type::Bool: return std::get<bool>(m_data) ? 1.0 : 0.0;
    // Beyond 2^53 not each integer has a double: 9007199254740993 becomes 9007199254740992.
    case Type::Integer: return double(std::get<qint64>(m_data));
    case Type::Real: return std::get<double>(m_data);
    default: return 0.0;
    }
}

const QString &PlistValue::toString() const
{
    return isString() ? std::get<QString>(m_data) : emptyString();
}

const QByteArray &PlistValue::toData() const
{
    return isData() ? std::get<QByteArray>(m_data) : emptyData();
}

PlistDate PlistValue::toDate() const
{
    return isDate() ? std::get<PlistDate>(m_data) : PlistDate{};
}

quint64 PlistValue::toUid() const
{
    // 0 is also a valid index, so callers that must tell the two apart check isUid() first.
    return isUid() ? std::get<PlistUid>(m_data).index : 0;
}

const PlistValue::Array &PlistValue::toArray() const
{
    return isArray() ? std::get<Array>(m_data) : emptyArray();
}

const PlistDict &PlistValue::toDict() const
{
    return isDict() ? std::get<PlistDict>(m_data) : emptyDict();
}

const PlistValue *PlistValue::find(const QString &key) const
{
    return isDict() ? std::get<PlistDict>(m_data).find(key) : nullptr;
}

} // namespace qlry
