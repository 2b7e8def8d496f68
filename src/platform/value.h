#pragma once

#include "platform/font.h"
#include "platform/paragraphstyle.h"

#include <QByteArray>
#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QMap>
#include <QMetaType>
#include <QString>
#include <QUrl>
#include <QVector>

#include <memory>
#include <variant>

namespace qlry {

class Object;
class List;
class Dictionary;

using ObjectRef = std::shared_ptr<Object>;
using ListRef = std::shared_ptr<List>;
using DictionaryRef = std::shared_ptr<Dictionary>;

// The null placeholder: a value that is something, standing for "nothing" inside collections.
struct NullPlaceholder {
    bool operator==(const NullPlaceholder &) const { return true; }
};

// A dynamic value as key-value access hands it around. Lists and dictionaries are reference
// types with identity: copying a Value that holds a list shares the very same list.
class Value
{
public:
    enum class Kind {
        Nothing,
        Null,
        Bool,
        Integer,
        Double,
        String,
        Date,
        Data,
        Url,
        List,
        Dictionary,
        Object,
        Color,
        Font,
        ParagraphStyle,
        Image,
    };

    Value() = default;
    Value(bool b) : m_data(b) {}
    Value(int i) : m_data(qint64(i)) {}
    Value(unsigned int i) : m_data(qint64(i)) {}
    Value(qint64 i) : m_data(i) {}
    Value(quint64 i) : m_data(qint64(i)) {}
    Value(long i) : m_data(qint64(i)) {}
    Value(unsigned long i) : m_data(qint64(i)) {}
    Value(double d) : m_data(d) {}
    Value(float d) : m_data(double(d)) {}
    Value(const QString &s) : m_data(s) {}
    Value(const char *s) : m_data(QString::fromUtf8(s)) {}
    Value(const QDateTime &d) : m_data(d) {}
    Value(const QByteArray &d) : m_data(d) {}
    Value(const QUrl &u) : m_data(u) {}
    Value(ListRef l);
    Value(DictionaryRef d);
    Value(const QColor &c) : m_data(c) {}
    Value(const Font &f) : m_data(f) {}
    Value(const ParagraphStyle &p) : m_data(p) {}
    Value(const QImage &i) : m_data(i) {}
    Value(NullPlaceholder n) : m_data(n) {}

    // Any model object; a Dictionary passed as an object is still stored as a dictionary.
    template<typename T,
             typename = std::enable_if_t<std::conjunction_v<std::negation<std::is_same<T, Dictionary>>,
                                                            std::is_base_of<Object, T>>>>
    Value(std::shared_ptr<T> o)
    {
        assignObject(std::static_pointer_cast<Object>(std::move(o)));
    }

    static Value null() { return Value(NullPlaceholder{}); }

    Kind kind() const { return Kind(m_data.index()); }
    bool isNothing() const { return kind() == Kind::Nothing; }
    bool isNull() const { return kind() == Kind::Null; }
    // Nothing and the null placeholder both stand for "no value".
    bool isNothingOrNull() const { return isNothing() || isNull(); }
    bool isSomething() const { return !isNothing(); }
    bool isNumber() const { return kind() == Kind::Bool || kind() == Kind::Integer || kind() == Kind::Double; }
    bool isString() const { return kind() == Kind::String; }
    bool isList() const { return kind() == Kind::List; }
    bool isDictionary() const { return kind() == Kind::Dictionary; }
    bool isObject() const { return kind() == Kind::Object || kind() == Kind::Dictionary; }

    // Conversions answer a neutral value (false, 0, empty, null) when the kind does not fit.
    bool toBool() const;
    qint64 toInteger() const;
    int toInt() const { return int(toInteger()); }
    double toDouble() const;
    QString toString() const;
    QDateTime toDate() const;
    QByteArray toData() const;
    QUrl toUrl() const;
    ListRef toList() const;
    DictionaryRef toDictionary() const;
    ObjectRef toObject() const; // also answers a dictionary, which is an object
    // The object toObject answers, without taking a reference: for identity lookups over long
    // lists, where touching every object's reference count costs more than the lookup.
    Object *objectPointer() const;
    QColor toColor() const;
    Font toFont() const;
    ParagraphStyle toParagraphStyle() const;
    QImage toImage() const;

    template<typename T>
    std::shared_ptr<T> as() const
    {
        return std::dynamic_pointer_cast<T>(toObject());
    }

    // Structural equality: numbers by value (true == 1), strings exactly, lists element-wise,
    // dictionaries by content, objects through Object::isEqual (identity unless overridden).
    // Nothing equals nothing here.
    bool operator==(const Value &other) const;
    bool operator!=(const Value &other) const { return !(*this == other); }

    // The receiver-style comparison the model's edit rules use: a receiver that is nothing
    // equals nothing, not even another nothing.
    bool isEqualTo(const Value &other) const { return isSomething() && *this == other; }

    // The same object (or the same list or dictionary), or equal plain values.
    bool isIdenticalTo(const Value &other) const;

    // Text for logs and list descriptions ("%@"). A list, dictionary or object is described
    // by at most about `limit` characters and 64 levels (then "…"), so a value that shares its
    // parts or contains itself is described in bounded time.
    static constexpr qsizetype DescriptionLimit = 4096;
    QString description(qsizetype limit = DescriptionLimit) const;

    static QString kindName(Kind kind);

private:
    void assignObject(ObjectRef o);

    std::variant<std::monostate, NullPlaceholder, bool, qint64, double, QString, QDateTime, QByteArray,
                 QUrl, ListRef, DictionaryRef, ObjectRef, QColor, Font, ParagraphStyle, QImage>
        m_data;
};

// Equal values hash alike; containers by their count and first entries, a few levels deep.
size_t qHash(const Value &value, size_t seed = 0);

// The walks of Dictionary's equality and hash (they end on cycles and shared parts).
bool structurallyEqual(const Dictionary &a, const Dictionary &b);
bool structurallyEqual(const List &a, const List &b);
size_t structuralHash(const Dictionary &dictionary);

// The budget of one description. The outermost scope on a thread owns it; descriptions made
// while it lives (the entries of a list, an item's name inside a tag) share it. Classes that
// describe their contents open one and stop once it is exhausted.
class DescriptionScope
{
public:
    explicit DescriptionScope(qsizetype limit = Value::DescriptionLimit);
    ~DescriptionScope();
    DescriptionScope(const DescriptionScope &) = delete;
    DescriptionScope &operator=(const DescriptionScope &) = delete;

    static bool exhausted();
    static void charge(qsizetype characters);
    // The text cut to what the budget has left ("…" marks the cut).
    static QString truncated(const QString &text);

    // One level of nesting while it lives.
    struct Level
    {
        Level();
        ~Level();
        Level(const Level &) = delete;
        Level &operator=(const Level &) = delete;
    };

private:
    bool m_owner;
};

using ValueList = QVector<Value>;

} // namespace qlry

Q_DECLARE_METATYPE(qlry::Value)
