#pragma once

#include "platform/value.h"

#include <type_traits>

namespace qlry {

template<typename T>
struct IsSharedPtr : std::false_type
{};
template<typename T>
struct IsSharedPtr<std::shared_ptr<T>> : std::true_type
{
    using element = T;
};

// Converts a Value to a typed argument for a registered setter. Objects of the wrong kind
// become null pointers; the setter decides what to make of that.
template<typename T>
T valueCast(const Value &v)
{
    if constexpr (std::is_same_v<T, Value>)
        return v;
    else if constexpr (std::is_same_v<T, bool>)
        return v.toBool();
    else if constexpr (std::is_integral_v<T>)
        return T(v.toInteger());
    else if constexpr (std::is_floating_point_v<T>)
        return T(v.toDouble());
    else if constexpr (std::is_same_v<T, QString>)
        return v.toString();
    else if constexpr (std::is_same_v<T, QDateTime>)
        return v.toDate();
    else if constexpr (std::is_same_v<T, QByteArray>)
        return v.toData();
    else if constexpr (std::is_same_v<T, QUrl>)
        return v.toUrl();
    else if constexpr (std::is_same_v<T, ListRef>)
        return v.toList();
    else if constexpr (std::is_same_v<T, DictionaryRef>)
        return v.toDictionary();
    else if constexpr (std::is_same_v<T, QColor>)
        return v.toColor();
    else if constexpr (std::is_same_v<T, Font>)
        return v.toFont();
    else if constexpr (std::is_same_v<T, ParagraphStyle>)
        return v.toParagraphStyle();
    else if constexpr (std::is_same_v<T, QImage>)
        return v.toImage();
    else if constexpr (IsSharedPtr<T>::value)
        return v.template as<typename IsSharedPtr<T>::element>();
    else
        static_assert(sizeof(T) == 0, "valueCast: unsupported type");
}

// Whether a typed setter takes the value as it is: of the setter's kind, or nothing or the
// null placeholder (which a scalar setter refuses in its own way). A value of another kind
// would be lost in valueCast (a string given to a list becomes no list).
template<typename T>
bool valueFits(const Value &v)
{
    if constexpr (std::is_same_v<T, Value>)
        return true;
    else if (v.isNothingOrNull())
        return true;
    else if constexpr (std::is_arithmetic_v<T>)
        return v.isNumber();
    else if constexpr (std::is_same_v<T, QString>)
        return v.isString();
    else if constexpr (std::is_same_v<T, QDateTime>)
        return v.kind() == Value::Kind::Date;
    else if constexpr (std::is_same_v<T, QByteArray>)
        return v.kind() == Value::Kind::Data;
    else if constexpr (std::is_same_v<T, QUrl>)
        return v.kind() == Value::Kind::Url;
    else if constexpr (std::is_same_v<T, ListRef>)
        return v.isList();
    else if constexpr (std::is_same_v<T, DictionaryRef>)
        return v.isDictionary();
    else if constexpr (std::is_same_v<T, QColor>)
        return v.kind() == Value::Kind::Color;
    else if constexpr (std::is_same_v<T, Font>)
        return v.kind() == Value::Kind::Font;
    else if constexpr (std::is_same_v<T, ParagraphStyle>)
        return v.kind() == Value::Kind::ParagraphStyle;
    else if constexpr (std::is_same_v<T, QImage>)
        return v.kind() == Value::Kind::Image;
    else if constexpr (IsSharedPtr<T>::value)
        return bool(v.template as<typename IsSharedPtr<T>::element>());
    else
        static_assert(sizeof(T) == 0, "valueFits: unsupported type");
}

} // namespace qlry
