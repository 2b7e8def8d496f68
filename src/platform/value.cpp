/*
 * Implements conversion, comparison, description and hashing for a value of many kinds. The
 * conversions read the stored variant and give an empty result when the kind does not fit.
 * Comparison starts in scalarsEqual(), which hands two lists or two dictionaries to an
 * EqualityWalk that remembers the pairs it has met. Description of containers runs under a
 * per-thread budget that the outermost DescriptionScope opens and nested calls share. Hashing has
 * to agree with equality, so a change to what counts as equal needs a look at hashOf() as well.
 */
#include "platform/value.h"

#include "platform/numeric.h"

#include "platform/object.h"

#include <QHashFunctions>
#include <QPair>
#include <QSet>
#include <QStringList>

#include <cmath>

namespace qlry {

Value::Value(ListRef l)
{
    // A null reference leaves the value in its default state. The comparison and description code
    // dereferences the pointer of a List value without a test, so a null one must not get in.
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
    // A null object leaves m_data untouched.
    if (!o)
        return;
    // A dictionary is an object too, and may arrive here under its base type. Finding its real
    // type keeps it under the Dictionary kind, which comparison by entries depends on.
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
        // Only the leading integer decides: "-3" and "007" are true, while "No", "0" and "0.5" are
        // false.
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
    // A plain cast of a double outside the integer range is undefined in C++, so the conversion
    // goes through a helper.
    case Kind::Double: return saturatingInteger(std::get<double>(m_data));
    case Kind::String: {
        // Leading integer, as a string's integerValue reads it.
        const QString s = std::get<QString>(m_data).trimmed();
        int i = 0;
        // Steps over one sign and the digits after it: "-5 items" leaves "-5", and "12.7" leaves
        // "12". Text without leading digits leaves nothing to convert and gives 0.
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
        // The exponent is taken only if a digit follows it: "1e3" gives 1000, but "12e" and "12em"
        // stop before the "e" and give 12. Otherwise the conversion would get an incomplete number
        // and fail.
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
    // Only a string gives text here; numbers and other kinds give an empty string. description()
    // is the one that turns any kind into text.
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

// Dictionaries are handed out as objects as well, so the caller need not tell the two kinds apart.
ObjectRef Value::toObject() const
{
    if (kind() == Kind::Object)
        return std::get<ObjectRef>(m_data);
    if (kind() == Kind::Dictionary)
        return std::get<DictionaryRef>(m_data);
    return nullptr;
}

// Like toObject(), but without taking a share in ownership: the pointer is good only while this
// value or another owner keeps the object alive.
Object *Value::objectPointer() const
{
    if (kind() == Kind::Object)
        return std::get<ObjectRef>(m_data).get();
    if (kind() == Kind::Dictionary)
        return std::get<DictionaryRef>(m_data).get();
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

namespace {

// Lists and dictionaries may share their parts (a hostile file can make a value whose paths
// number 2^40) and, built in memory, may contain themselves. The walks below stay linear in
// the number of distinct containers and end on cycles.

bool scalarsEqual(const Value &a, const Value &b);

// Structural comparison. A pair of containers met again (shared, or on a cycle) is taken as
// equal: if they differ, the first visit finds it and the whole comparison is false.
class EqualityWalk
{
public:
    bool values(const Value &a, const Value &b)
    {
        // Containers are followed within this walk. Passing them to scalarsEqual() would start a
        // new walk with an empty m_seen, and a cycle would never end.
        if (a.kind() == Value::Kind::List && b.kind() == Value::Kind::List)
            return lists(*a.toList(), *b.toList());
        if (a.kind() == Value::Kind::Dictionary && b.kind() == Value::Kind::Dictionary)
            return dictionaries(*a.toDictionary(), *b.toDictionary());
        return scalarsEqual(a, b);
    }

    bool lists(const List &a, const List &b)
    {
        if (&a == &b)
            return true;
        if (a.count() != b.count())
            return false;
        // A pair met before has not been entered again, so this path returns without leave();
        // m_depth would otherwise drop too far.
        if (!enter(&a, &b))
            return true;
        for (int i = 0; i < a.count(); ++i)
            if (!values(a.at(i), b.at(i)))
                return leave(false);
        return leave(true);
    }

    bool dictionaries(const Dictionary &a, const Dictionary &b)
    {
        if (&a == &b)
            return true;
        if (a.count() != b.count())
            return false;
        if (!enter(&a, &b))
            return true;
        // The two iterators move in step, which relies on equal dictionaries giving their keys in
        // the same order. The counts were compared above, so neither runs past its end.
        auto i = a.entries().cbegin();
        auto j = b.entries().cbegin();
        for (; i != a.entries().cend(); ++i, ++j)
            if (i.key() != j.key() || !values(i.value(), j.value()))
                return leave(false);
        return leave(true);
    }

private:
    // Nesting beyond this is not compared further: such values are equal only when identical.
    static constexpr int MaximumDepth = 512;

    bool enter(const void *a, const void *b)
    {
        const auto pair = qMakePair(quintptr(a), quintptr(b));
        if (m_seen.contains(pair))
            return false;
        // Recorded before the parts are visited, which is what ends a cycle, and kept after
        // leave(), so a part shared by many paths is compared only once.
        m_seen.insert(pair);
        ++m_depth;
        return true;
    }
    bool leave(bool result)
    {
        --m_depth;
        // The outermost pair leaves with m_depth back at 0. A pair nested as the 513th leaves with
        // 512 and turns false, and that result passes up through all the enclosing levels.
        return result && m_depth < MaximumDepth;
    }

    // Holds the addresses as an ordered pair, so a compared with b and b compared with a are
    // separate entries.
    QSet<QPair<quintptr, quintptr>> m_seen;
    int m_depth = 0;
};

bool scalarsEqual(const Value &a, const Value &b)
{
    if (a.isNumber() && b.isNumber()) {
        // One double is enough to compare as doubles, so 1 equals 1.0. Two integers stay integers,
        // because from 2^53 on a double can no longer tell all neighbours apart.
        if (a.kind() == Value::Kind::Double || b.kind() == Value::Kind::Double)
            return a.toDouble() == b.toDouble();
        return a.toInteger() == b.toInteger();
    }
    if (a.kind() != b.kind())
        return false;
    switch (a.kind()) {
    case Value::Kind::Nothing:
    case Value::Kind::Null: return true;
    case Value::Kind::String: return a.toString() == b.toString();
    case Value::Kind::Date: return a.toDate() == b.toDate();
    case Value::Kind::Data: return a.toData() == b.toData();
    case Value::Kind::Url: return a.toUrl() == b.toUrl();
    // The same list on both sides needs no walk. Otherwise a fresh walk starts, as the remembered
    // pairs mean something only within one comparison.
    case Value::Kind::List: return a.toList() == b.toList() || EqualityWalk().lists(*a.toList(), *b.toList());
    case Value::Kind::Dictionary:
        return a.toDictionary() == b.toDictionary() || EqualityWalk().dictionaries(*a.toDictionary(), *b.toDictionary());
    case Value::Kind::Object: {
        const ObjectRef x = a.toObject();
        const ObjectRef y = b.toObject();
        // Both pointers are set, since assignObject() lets no null object in. The left object
        // decides by its own isEqual().
        return x == y || x->isEqual(*y);
    }
    case Value::Kind::Color: return a.toColor() == b.toColor();
    case Value::Kind::Font: return a.toFont() == b.toFont();
    case Value::Kind::ParagraphStyle: return a.toParagraphStyle() == b.toParagraphStyle();
    case Value::Kind::Image: return a.toImage() == b.toImage();
    default: return false;
    }
}

} // namespace

bool Value::operator==(const Value &other) const
{
    return scalarsEqual(*this, other);
}

// For callers that hold the containers themselves; the walk starts directly, with no Value made
// around them.
bool structurallyEqual(const Dictionary &a, const Dictionary &b)
{
    return EqualityWalk().dictionaries(a, b);
}

bool structurallyEqual(const List &a, const List &b)
{
    return EqualityWalk().lists(a, b);
}

// Stricter than equality: the kinds must match, so 1 and 1.0 are not identical, and two lists with
// equal items are identical only if they are the same list. Kinds without a shared pointer fall
// back to ==.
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

namespace {

// One description in progress on this thread. Nested descriptions (a dictionary in a list, an
// item's name inside a tag) share its budget, so that a shared or cyclic value is described by
// a bounded prefix however many paths it has.
struct DescriptionBudget
{
    qsizetype remaining = 0;
    int depth = 0;
};
// Null when no description is running on this thread. The scope that finds it null creates the
// budget and deletes it again.
thread_local DescriptionBudget *currentBudget = nullptr;

constexpr int MaximumDescriptionDepth = 64;
const QString ellipsis = QStringLiteral("…");

} // namespace

// Only the outermost scope uses its limit. For a nested one the limit has no effect, and the outer
// budget goes on counting.
DescriptionScope::DescriptionScope(qsizetype limit) : m_owner(!currentBudget)
{
    if (m_owner) {
        currentBudget = new DescriptionBudget;
        currentBudget->remaining = limit;
    }
}

DescriptionScope::~DescriptionScope()
{
    if (m_owner) {
        delete currentBudget;
        currentBudget = nullptr;
    }
}

bool DescriptionScope::exhausted()
{
    // Without a budget nothing is ever exhausted. Depth is a second bound, because deep nesting
    // costs few characters but uses up the stack.
    return currentBudget && (currentBudget->remaining <= 0 || currentBudget->depth >= MaximumDescriptionDepth);
}

void DescriptionScope::charge(qsizetype characters)
{
    // The rest may fall below zero, which exhausted() and truncated() allow for.
    if (currentBudget)
        currentBudget->remaining -= characters;
}

DescriptionScope::Level::Level()
{
    if (currentBudget)
        ++currentBudget->depth;
}

DescriptionScope::Level::~Level()
{
    if (currentBudget)
        --currentBudget->depth;
}

QString DescriptionScope::truncated(const QString &text)
{
    if (!currentBudget || text.size() <= currentBudget->remaining)
        return text;
    // With 5 characters left, "abcdefgh" becomes "abcde…". The caller then charges all 6, the rest
    // goes to -1, and the container around it stops at its next check.
    return text.left(std::max<qsizetype>(currentBudget->remaining, 0)) + ellipsis;
}

QString Value::description(qsizetype limit) const
{
    switch (kind()) {
    case Kind::Nothing: return QStringLiteral("(null)");
    case Kind::Null: return QStringLiteral("<null>");
    case Kind::Bool: return std::get<bool>(m_data) ? QStringLiteral("1") : QStringLiteral("0");
    case Kind::Integer: return QString::number(std::get<qint64>(m_data));
    // 17 significant digits are enough to tell any two different doubles apart.
    case Kind::Double: return QString::number(std::get<double>(m_data), 'g', 17);
    case Kind::String: {
        // Whole at the top; inside a container it counts against the budget.
        const QString &s = std::get<QString>(m_data);
        const QString shown = DescriptionScope::truncated(s);
        DescriptionScope::charge(shown.size());
        return shown;
    }
    case Kind::Date: return std::get<QDateTime>(m_data).toUTC().toString(Qt::ISODate);
    case Kind::Data: {
        const QByteArray &bytes = std::get<QByteArray>(m_data);
        DescriptionScope scope(limit);
        // Each byte takes two hex digits, hence half of what is left. With a limit of 10, twenty
        // bytes are cut to five and 2 * 5 + 2 = 12 characters are charged, the brackets included.
        // The scope above guarantees that currentBudget is set.
        const qsizetype shown = std::min<qsizetype>(bytes.size(), std::max<qsizetype>(currentBudget->remaining / 2, 0));
        DescriptionScope::charge(2 * shown + 2);
        return QStringLiteral("<%1%2>").arg(QString::fromLatin1(bytes.left(shown).toHex()),
                                            shown < bytes.size() ? ellipsis : QString());
    }
    case Kind::Url: return std::get<QUrl>(m_data).toString();
    case Kind::List: {
        DescriptionScope scope(limit);
        if (DescriptionScope::exhausted())
            return ellipsis;
        // Needs a name: an unnamed temporary would be destroyed at once and the depth would not
        // cover the items.
        const DescriptionScope::Level level;
        QString text = QStringLiteral("(");
        DescriptionScope::charge(2);
        bool first = true;
        for (const Value &v : *std::get<ListRef>(m_data)) {
            if (!first) {
                text += QStringLiteral(", ");
                // Numbers are not charged themselves, so the separators are what ends a long list
                // of them. With a limit of 100, the brackets leave 98, and 49 numbers are shown
                // before the ellipsis.
                DescriptionScope::charge(2);
            }
            first = false;
            if (DescriptionScope::exhausted()) {
                text += ellipsis;
                break;
            }
            // The scope of this list is still open, so the item draws on the same budget whatever
            // its own limit would be.
            text += v.description();
        }
        return text + QLatin1Char(')');
    }
    case Kind::Dictionary: {
        DescriptionScope scope(limit);
        if (DescriptionScope::exhausted())
            return ellipsis;
        DescriptionScope::charge(2);
        return std::get<DictionaryRef>(m_data)->description();
    }
    case Kind::Object: {
        DescriptionScope scope(limit);
        if (DescriptionScope::exhausted())
            return ellipsis;
        const DescriptionScope::Level level;
        // An object's own text is not counted piece by piece: each visit costs a share.
        DescriptionScope::charge(16);
        return std::get<ObjectRef>(m_data)->description();
    }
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
    // Indexed by the number of the enumerator, so the order has to follow the enum. A kind added
    // there needs its name at the same position here.
    static const char *names[] = {"nothing", "null",     "bool",   "integer", "double", "string",
                                  "date",    "data",     "url",    "list",    "dictionary", "object",
                                  "color",   "font",     "paragraph style", "image"};
    return QString::fromLatin1(names[int(kind)]);
}

namespace {

// Equal values hash alike, so containers hash by their count and their first entries, a few
// levels deep: bounded work whatever the value shares or contains.
constexpr int HashedEntries = 8;
// With three levels of eight entries, at most 8 + 64 + 512 = 584 nested values are visited below
// the top one.
constexpr int HashedLevels = 3;

size_t hashOf(const Value &value, size_t seed, int levels);

size_t hashOfDictionary(const Dictionary &dictionary, size_t seed, int levels)
{
    size_t h = qHashMulti(seed, dictionary.count());
    // At the last level only the count goes into the hash. Containers that differ further down
    // share a hash, and equality has to tell them apart.
    if (levels <= 0)
        return h;
    int n = 0;
    // Equal dictionaries must give their first entries in the same order, or they would hash
    // differently.
    for (auto it = dictionary.entries().cbegin(); it != dictionary.entries().cend() && n < HashedEntries; ++it, ++n)
        h = qHashMulti(h, it.key(), hashOf(it.value(), 0, levels - 1));
    return h;
}

size_t hashOf(const Value &value, size_t seed, int levels)
{
    switch (value.kind()) {
    case Value::Kind::Nothing:
    case Value::Kind::Null: return qHashMulti(seed, int(value.kind()));
    case Value::Kind::Bool:
    case Value::Kind::Integer:
    case Value::Kind::Double: {
        // Equal numbers of different kinds must hash alike.
        const double d = value.toDouble();
        // Whole numbers are hashed as integers, so 1 and 1.0 meet in the same bucket. The bound of
        // 9e18 keeps the cast inside the 64-bit range; larger numbers, infinities and NaN are
        // hashed as doubles.
        if (d == std::floor(d) && std::abs(d) < 9e18)
            return ::qHash(qint64(d), seed);
        return ::qHash(d, seed);
    }
    case Value::Kind::String: return qHash(value.toString(), seed);
    case Value::Kind::Date: return qHash(value.toDate(), seed);
    case Value::Kind::Data: return qHash(value.toData(), seed);
    case Value::Kind::Url: return qHash(value.toUrl(), seed);
    case Value::Kind::List: {
        const ListRef list = value.toList();
        size_t h = qHashMulti(seed, list->count());
        if (levels > 0)
            for (int i = 0; i < std::min(list->count(), HashedEntries); ++i)
                h = qHashMulti(h, hashOf(list->at(i), 0, levels - 1));
        return h;
    }
    case Value::Kind::Dictionary: return hashOfDictionary(*value.toDictionary(), seed, levels);
    case Value::Kind::Object: return qHashMulti(seed, value.toObject()->hash());
    case Value::Kind::Color: return ::qHash(quint64(value.toColor().rgba64()), seed);
    // The name alone is enough: fonts that differ only in size collide, and equality separates
    // them.
    case Value::Kind::Font: return qHashMulti(seed, value.toFont().name);
    case Value::Kind::ParagraphStyle: return qHashMulti(seed, value.toParagraphStyle().firstLineHeadIndent);
    case Value::Kind::Image: return qHashMulti(seed, value.toImage().cacheKey());
    }
    return seed;
}

} // namespace

size_t qHash(const Value &value, size_t seed)
{
    return hashOf(value, seed, HashedLevels);
}

// Gives the same result as qHash() with seed 0 on a value that holds this dictionary.
size_t structuralHash(const Dictionary &dictionary)
{
    return hashOfDictionary(dictionary, 0, HashedLevels);
}

// Finds the first match, or gives -1. An equal but separate container is passed over, since
// containers are matched by pointer.
int List::indexOfIdentical(const Value &v) const
{
    for (int i = 0; i < m_items.size(); ++i)
        if (m_items.at(i).isIdenticalTo(v))
            return i;
    return -1;
}

int List::removeAll(const Value &v)
{
    // Works by equality, so removing the integer 1 takes out 1.0 as well; removeAllIdentical()
    // would leave it in.
    return int(m_items.removeAll(v));
}

int List::removeAllIdentical(const Value &v)
{
    // The size is noted before the removal, and the difference is the number of items taken out.
    const auto n = m_items.size();
    m_items.removeIf([&](const Value &e) { return e.isIdenticalTo(v); });
    return int(n - m_items.size());
}

} // namespace qlry
