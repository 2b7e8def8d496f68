#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <memory>
#include <utility>
#include <variant>
#include <vector>

namespace qlry {

class PlistValue;

// A keyed-archive reference: an index into the archive's object table.
struct PlistUid
{
    quint64 index = 0;
    bool operator==(const PlistUid &) const = default;
};

// A property-list date: seconds since 2001-01-01 00:00:00 UTC.
struct PlistDate
{
    double seconds = 0.0;
    bool operator==(const PlistDate &) const = default;
};

// The entries of a property-list dictionary in the order they were read or added. Lookups of
// large dictionaries go through an index built on first use, so hostile files with many keys
// cannot make repeated lookups quadratic.
class PlistDict
{
public:
    using Entry = std::pair<QString, PlistValue>;

    PlistDict();
    PlistDict(const PlistDict &other);
    PlistDict(PlistDict &&other) noexcept;
    PlistDict &operator=(const PlistDict &other);
    PlistDict &operator=(PlistDict &&other) noexcept;
    ~PlistDict();

    int count() const;
    bool isEmpty() const { return count() == 0; }
    const Entry &at(int i) const;
    const std::vector<Entry> &entries() const { return m_entries; }

    // nullptr when the key is absent.
    const PlistValue *find(const QString &key) const;
    // Appends without looking for an existing key (writers add each key once).
    void append(QString key, PlistValue value);
    // Replaces the value of an existing key or appends.
    void insert(const QString &key, PlistValue value);
    void reserve(int n);

    bool operator==(const PlistDict &other) const;

private:
    std::vector<Entry> m_entries;
    mutable std::unique_ptr<QHash<QString, int>> m_index;
};

// One node of a property list as the binary form holds it. Integers are signed 64-bit
// (the binary form's unsigned 128-bit integers beyond that range are refused on reading).
class PlistValue
{
public:
    enum class Type { None, Bool, Integer, Real, String, Data, Date, Uid, Array, Dict };
    using Array = std::vector<PlistValue>;

    PlistValue() = default;
    explicit PlistValue(bool b) : m_data(b) {}
    explicit PlistValue(qint64 i) : m_data(i) {}
    explicit PlistValue(int i) : m_data(qint64(i)) {}
    explicit PlistValue(double d) : m_data(d) {}
    explicit PlistValue(QString s) : m_data(std::move(s)) {}
    explicit PlistValue(QByteArray d) : m_data(std::move(d)) {}
    explicit PlistValue(PlistDate d) : m_data(d) {}
    explicit PlistValue(PlistUid u) : m_data(u) {}
    explicit PlistValue(Array a) : m_data(std::move(a)) {}
    explicit PlistValue(PlistDict d) : m_data(std::move(d)) {}

    static PlistValue uid(quint64 index) { return PlistValue(PlistUid{index}); }

    Type type() const { return Type(m_data.index()); }
    bool isNone() const { return type() == Type::None; }
    bool isBool() const { return type() == Type::Bool; }
    bool isInteger() const { return type() == Type::Integer; }
    bool isReal() const { return type() == Type::Real; }
    bool isNumber() const { return isBool() || isInteger() || isReal(); }
    bool isString() const { return type() == Type::String; }
    bool isData() const { return type() == Type::Data; }
    bool isDate() const { return type() == Type::Date; }
    bool isUid() const { return type() == Type::Uid; }
    bool isArray() const { return type() == Type::Array; }
    bool isDict() const { return type() == Type::Dict; }

    // Typed access; a value of another type answers false, 0, or an empty string/data/array/dict.
    // Numbers convert among themselves (a real truncates towards zero, saturating).
    bool toBool() const;
    qint64 toInteger() const;
    double toReal() const;
    const QString &toString() const;
    const QByteArray &toData() const;
    PlistDate toDate() const;
    quint64 toUid() const;
    const Array &toArray() const;
    const PlistDict &toDict() const;

    // Mutable access for writers; the value must have that type.
    Array &array() { return std::get<Array>(m_data); }
    PlistDict &dict() { return std::get<PlistDict>(m_data); }

    // Dictionary lookup; nullptr when this is not a dictionary or the key is absent.
    const PlistValue *find(const QString &key) const;

    bool operator==(const PlistValue &other) const = default;

private:
    std::variant<std::monostate, bool, qint64, double, QString, QByteArray, PlistDate, PlistUid, Array, PlistDict>
        m_data;
};

} // namespace qlry
