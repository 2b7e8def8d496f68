#include "platform/value.h"

#include "platform/numeric.h"

#include "platform/object.h"

#include <QHashFunctions>
#include <QStringList>

#include <cmath>

namespace qlry {

Value::Value(ListRef l)
{
    if (l)
        m_data = std::move(l);
}

Value::Value(DictionaryRef d)
{
    if (d)
        m_data = std::move(d);
}

void Value::assignObject(ObjectRef o)
{
    if (!o)
        return;
    if (auto d = std::dynamic_pointer_cast<Dictionary>(o))
        m_data = std::move(d);
    else
        m_data = std::move(o);
}

bool Value::toBool() const
{
    switch (kind()) {
    case Kind::Bool: return std::get<bool>(m_data);
    case Kind::Integer: return std::get<qint64>(m_data) != 0;
    case Kind::Double: return std::get<double>(m_data) != 0.0;
    case Kind::String: {
        // Like a string's boolValue: leading Y, y, T, t or a non-zero digit.
        const QString s = std::get<QString>(m_data).trimmed();
        if (s.isEmpty())
            return false;
        const QChar c = s.at(0);
        if (c == u'Y' || c == u'y' || c == u'T' || c == u't')
            return true;
        return Value(s).toInteger() != 0;
    }
    default: return false;
    }
}

qint64 Value::toInteger() const
{
    switch (kind()) {
    case Kind::Bool: return std::get<bool>(m_data) ? 1 : 0;
    case Kind::Integer: return std::get<qint64>(m_data);
    case Kind::Double: return saturatingInteger(std::get<double>(m_data));
    case Kind::String: {
        // Leading integer, as a string's integerValue reads it.
        const QString s = std::get<QString>(m_data).trimmed();
        int i = 0;
        if (i < s.size() && (s[i] == u'-' || s[i] == u'+'))
            ++i;
        while (i < s.size() && s[i].isDigit())
            ++i;
        return s.left(i).toLongLong();
    }
    default: return 0;
    }
}

double Value::toDouble() const
{
    switch (kind()) {
    case Kind::Bool: return std::get<bool>(m_data) ? 1.0 : 0.0;
    case Kind::Integer: return double(std::get<qint64>(m_data));
    case Kind::Double: return std::get<double>(m_data);
    case Kind::String: {
        // Leading number, as a string's doubleValue reads it ("25%" gives 25).
        const QString s = std::get<QString>(m_data).trimmed();
        int i = 0;
        if (i < s.size() && (s[i] == u'-' || s[i] == u'+'))
            ++i;
        while (i < s.size() && s[i].isDigit())
            ++i;
        if (i < s.size() && s[i] == u'.') {
            ++i;
            while (i < s.size() && s[i].isDigit())
                ++i;
        }
        if (i < s.size() && (s[i] == u'e' || s[i] == u'E')) {
            int j = i + 1;
            if (j < s.size() && (s[j] == u'-' || s[j] == u'+'))
                ++j;
            if (j < s.size() && s[j].isDigit()) {
                while (j < s.size() && s[j].isDigit())
                    ++j;
                i = j;
            }
        }
        return s.left(i).toDouble();
    }
    default: return 0.0;
    }
}

QString Value::toString() const
{
    if (kind() == Kind::String)
        return std::get<QString>(m_data);
    return QString();
}

QDateTime Value::toDate() const
{
    return kind() == Kind::Date ? std::get<QDateTime>(m_data) : QDateTime();
}

QByteArray Value::toData() const
{
    return kind() == Kind::Data ? std::get<QByteArray>(m_data) : QByteArray();
}

QUrl Value::toUrl() const
{
    if (kind() == Kind::Url)
        return std::get<QUrl>(m_data);
    return QUrl();
}

ListRef Value::toList() const
{
    return kind() == Kind::List ? std::get<ListRef>(m_data) : nullptr;
}

DictionaryRef Value::toDictionary() const
{
    return kind() == Kind::Dictionary ? std::get<DictionaryRef>(m_data) : nullptr;
}

ObjectRef Value::toObject() const
{
    if (kind() == Kind::Object)
        return std::get<ObjectRef>(m_data);
    if (kind() == Kind::Dictionary)
        return std::get<DictionaryRef>(m_data);
    return nullptr;
}

QColor Value::toColor() const
{
    return kind() == Kind::Color ? std::get<QColor>(m_data) : QColor();
}

Font Value::toFont() const
{
    return kind() == Kind::Font ? std::get<Font>(m_data) : Font();
}

ParagraphStyle Value::toParagraphStyle() const
{
    return kind() == Kind::ParagraphStyle ? std::get<ParagraphStyle>(m_data) : ParagraphStyle();
}

QImage Value::toImage() const
{
    return kind() == Kind::Image ? std::get<QImage>(m_data) : QImage();
}

bool Value::operator==(const Value &other) const
{
    if (isNumber() && other.isNumber()) {
        if (kind() == Kind::Double || other.kind() == Kind::Double)
            return toDouble() == other.toDouble();
        return toInteger() == other.toInteger();
    }
    if (kind() != other.kind())
        return false;
    switch (kind()) {
    case Kind::Nothing:
    case Kind::Null: return true;
    case Kind::String: return std::get<QString>(m_data) == std::get<QString>(other.m_data);
    case Kind::Date: return std::get<QDateTime>(m_data) == std::get<QDateTime>(other.m_data);
    case Kind::Data: return std::get<QByteArray>(m_data) == std::get<QByteArray>(other.m_data);
    case Kind::Url: return std::get<QUrl>(m_data) == std::get<QUrl>(other.m_data);
    case Kind::List: {
        const auto &a = std::get<ListRef>(m_data);
        const auto &b = std::get<ListRef>(other.m_data);
        return a == b || *a == *b;
    }
    case Kind::Dictionary: {
        const auto &a = std::get<DictionaryRef>(m_data);
        const auto &b = std::get<DictionaryRef>(other.m_data);
        return a == b || a->isEqual(*b);
    }
    case Kind::Object: {
        const auto &a = std::get<ObjectRef>(m_data);
        const auto &b = std::get<ObjectRef>(other.m_data);
        return a == b || a->isEqual(*b);
    }
    case Kind::Color: return std::get<QColor>(m_data) == std::get<QColor>(other.m_data);
    case Kind::Font: return std::get<Font>(m_data) == std::get<Font>(other.m_data);
    case Kind::ParagraphStyle: return std::get<ParagraphStyle>(m_data) == std::get<ParagraphStyle>(other.m_data);
    case Kind::Image: return std::get<QImage>(m_data) == std::get<QImage>(other.m_data);
    default: return false;
    }
}

bool Value::isIdenticalTo(const Value &other) const
{
    if (kind() != other.kind())
        return false;
    switch (kind()) {
    case Kind::List: return std::get<ListRef>(m_data) == std::get<ListRef>(other.m_data);
    case Kind::Dictionary: return std::get<DictionaryRef>(m_data) == std::get<DictionaryRef>(other.m_data);
    case Kind::Object: return std::get<ObjectRef>(m_data) == std::get<ObjectRef>(other.m_data);
    default: return *this == other;
    }
}

QString Value::description() const
{
    switch (kind()) {
    case Kind::Nothing: return QStringLiteral("(null)");
    case Kind::Null: return QStringLiteral("<null>");
    case Kind::Bool: return std::get<bool>(m_data) ? QStringLiteral("1") : QStringLiteral("0");
    case Kind::Integer: return QString::number(std::get<qint64>(m_data));
    case Kind::Double: return QString::number(std::get<double>(m_data), 'g', 17);
    case Kind::String: return std::get<QString>(m_data);
    case Kind::Date: return std::get<QDateTime>(m_data).toUTC().toString(Qt::ISODate);
    case Kind::Data: return QStringLiteral("<%1>").arg(QString::fromLatin1(std::get<QByteArray>(m_data).toHex()));
    case Kind::Url: return std::get<QUrl>(m_data).toString();
    case Kind::List: {
        QStringList parts;
        for (const Value &v : *std::get<ListRef>(m_data))
            parts << v.description();
        return QStringLiteral("(%1)").arg(parts.join(QStringLiteral(", ")));
    }
    case Kind::Dictionary: return std::get<DictionaryRef>(m_data)->description();
    case Kind::Object: return std::get<ObjectRef>(m_data)->description();
    case Kind::Color: return std::get<QColor>(m_data).name(QColor::HexArgb);
    case Kind::Font: {
        const Font &f = std::get<Font>(m_data);
        return QStringLiteral("%1 %2pt").arg(f.name).arg(f.pointSize);
    }
    case Kind::ParagraphStyle: return QStringLiteral("<paragraph style>");
    case Kind::Image: {
        const QImage &i = std::get<QImage>(m_data);
        return QStringLiteral("<image %1x%2>").arg(i.width()).arg(i.height());
    }
    }
    return QString();
}

QString Value::kindName(Kind kind)
{
    static const char *names[] = {"nothing", "null",     "bool",   "integer", "double", "string",
                                  "date",    "data",     "url",    "list",    "dictionary", "object",
                                  "color",   "font",     "paragraph style", "image"};
    return QString::fromLatin1(names[int(kind)]);
}

size_t qHash(const Value &value, size_t seed)
{
    switch (value.kind()) {
    case Value::Kind::Nothing:
    case Value::Kind::Null: return qHashMulti(seed, int(value.kind()));
    case Value::Kind::Bool:
    case Value::Kind::Integer:
    case Value::Kind::Double: {
        // Equal numbers of different kinds must hash alike.
        const double d = value.toDouble();
        if (d == std::floor(d) && std::abs(d) < 9e18)
            return ::qHash(qint64(d), seed);
        return ::qHash(d, seed);
    }
    case Value::Kind::String: return qHash(value.toString(), seed);
    case Value::Kind::Date: return qHash(value.toDate(), seed);
    case Value::Kind::Data: return qHash(value.toData(), seed);
    case Value::Kind::Url: return qHash(value.toUrl(), seed);
    case Value::Kind::List: {
        size_t h = seed;
        for (const Value &v : *value.toList())
            h = qHashMulti(h, qHash(v, 0));
        return h;
    }
    case Value::Kind::Dictionary:
    case Value::Kind::Object: return qHashMulti(seed, value.toObject()->hash());
    case Value::Kind::Color: return ::qHash(quint64(value.toColor().rgba64()), seed);
    case Value::Kind::Font: return qHashMulti(seed, value.toFont().name);
    case Value::Kind::ParagraphStyle: return qHashMulti(seed, value.toParagraphStyle().firstLineHeadIndent);
    case Value::Kind::Image: return qHashMulti(seed, value.toImage().cacheKey());
    }
    return seed;
}

int List::indexOfIdentical(const Value &v) const
{
    for (int i = 0; i < m_items.size(); ++i)
        if (m_items.at(i).isIdenticalTo(v))
            return i;
    return -1;
}

int List::removeAll(const Value &v)
{
    return int(m_items.removeAll(v));
}

int List::removeAllIdentical(const Value &v)
{
    const auto n = m_items.size();
    m_items.removeIf([&](const Value &e) { return e.isIdenticalTo(v); });
    return int(n - m_items.size());
}

} // namespace qlry
