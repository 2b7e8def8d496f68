/*
 * Gives project items their keyed storage: a class description ties key strings to accessors, and
 * edits, archiving and tag changes are driven by those keys. An edit enters through
 * setValueForKey, which may stamp the modification date, has the registered setter store and
 * announce the value, and then may post the notification. Decoding sends values down the same path
 * with m_reading set, which leaves only the setter's part. The key lists come from the item's own
 * class through classOperations, so the loops here also cover keys added by subclasses.
 */
#include "model/items/qlrybasemodel.h"

#include "model/items/keydecoding.h"

#include "model/items/filteroperatornames.h"
#include "model/items/modelformat.h"
#include "model/items/notesdata.h"

#include "platform/archive/decodeerror.h"
#include "platform/archive/keyedarchiver.h"
#include "platform/archive/keyedunarchiver.h"
#include "platform/log.h"
#include "platform/notificationcenter.h"
#include "platform/programmingerror.h"


using qlry::List;
using qlry::ListRef;
using qlry::Value;

// The description is a function-local static, built on the first call and shared by every item
// afterwards. A key has to be registered here under the same string that mutableKeys and the
// setters use.
const qlry::ClassInfo &QLRYbaseModel::staticClassInfo()
{
    static const qlry::ClassInfo info = qlry::ClassInfo::build<QLRYbaseModel>(
            QStringLiteral("QLRYbaseModel"), &qlry::Object::staticClassInfo(), [](auto &b) {
                b.property(QStringLiteral("name"), &QLRYbaseModel::name, &QLRYbaseModel::setName);
                b.property(QStringLiteral("notes"), &QLRYbaseModel::notes, &QLRYbaseModel::setNotes);
                b.property(QStringLiteral("status"), &QLRYbaseModel::status, &QLRYbaseModel::setStatus);
                b.property(QStringLiteral("uid"), &QLRYbaseModel::uid, &QLRYbaseModel::setUid);
                b.property(QStringLiteral("creationDate"), &QLRYbaseModel::creationDate,
                           &QLRYbaseModel::setCreationDate);
                b.property(QStringLiteral("lastModifiedDate"), &QLRYbaseModel::lastModifiedDate,
                           &QLRYbaseModel::setLastModifiedDate);
                b.property(QStringLiteral("tags"), &QLRYbaseModel::tags, &QLRYbaseModel::setTags);
                // Tags are registered a second time with indexed accessors, so a single entry can
                // be inserted or removed and announced by its index without replacing the whole
                // list.
                b.toMany(QStringLiteral("tags"), &QLRYbaseModel::countOfTags, &QLRYbaseModel::objectInTagsAtIndex,
                         &QLRYbaseModel::insertObjectInTagsAtIndex, &QLRYbaseModel::removeObjectFromTagsAtIndex);
            });
    return info;
}

// Fills the members directly, so a new item gets its identifier and UTC creation date without any
// announcement.
QLRYbaseModel::QLRYbaseModel() : m_uid(generateUUID()), m_creationDate(QDateTime::currentDateTimeUtc()) {}

QLRYbaseModel::~QLRYbaseModel() = default;

QString QLRYbaseModel::generateUUID()
{
    return QLRYnewUUIDString();
}

void QLRYbaseModel::setName(const Value &name)
{
    setAnnounced(QStringLiteral("name"), m_name, name);
}

void QLRYbaseModel::setStatus(const Value &status)
{
    setAnnounced(QStringLiteral("status"), m_status, status);
}

// The conversion comes before setAnnounced, so what is stored and announced is already the final
// form. A value that is neither null nor a string is stored as given.
void QLRYbaseModel::setNotes(const Value &notes)
{
    Value stored = notes;
    if (notes.isNull())
        stored = Value();
    else if (notes.isString())
        stored = Value(QLRYnotesDataFromPlainString(notes.toString()));
    setAnnounced(QStringLiteral("notes"), m_notes, stored);
}

Value QLRYbaseModel::uid() const
{
    return m_uid.isNull() ? Value() : Value(m_uid);
}

// Anything but a string clears the identifier to a null QString, which uid() reports as nothing.
void QLRYbaseModel::setUid(const Value &uid)
{
    setAnnounced(QStringLiteral("uid"), m_uid, uid.isString() ? uid.toString() : QString());
}

// This read can change the item: an empty date is filled in place, unannounced, and later reads
// return that same date. Encoding reads the key too, so an item without a creation date gets one
// when it is saved.
Value QLRYbaseModel::creationDate()
{
    if (m_creationDate.isNothing())
        m_creationDate = Value(QDateTime::currentDateTimeUtc());
    return m_creationDate;
}

void QLRYbaseModel::setCreationDate(const Value &date)
{
    // The null placeholder is turned into nothing before the comparison, so clearing a date that
    // is already empty returns early and announces nothing.
    const Value stored = date.isNull() ? Value() : date;
    if (stored.isIdenticalTo(m_creationDate))
        return;
    setAnnounced(QStringLiteral("creationDate"), m_creationDate, stored);
}

// Called directly by setValueForKey to stamp an edit. Going straight to the setter announces the
// date but does not start a second keyed edit.
void QLRYbaseModel::setLastModifiedDate(const Value &date)
{
    const Value stored = date.isNull() ? Value() : date;
    if (stored.isIdenticalTo(m_lastModifiedDate))
        return;
    setAnnounced(QStringLiteral("lastModifiedDate"), m_lastModifiedDate, stored);
}

ListRef QLRYbaseModel::tags()
{
    if (!m_tags)
        m_tags = List::make();
    return m_tags;
}

// A null list is accepted; the next call of tags() puts an empty one in its place.
void QLRYbaseModel::setTags(ListRef tags)
{
    setAnnounced(QStringLiteral("tags"), m_tags, std::move(tags));
}

int QLRYbaseModel::countOfTags()
{
    return tags()->count();
}

Value QLRYbaseModel::objectInTagsAtIndex(int index)
{
    ListRef list = tags();
    if (index < 0 || index >= list->count())
        throw qlry::ProgrammingError(qlry::ProgrammingError::RangeError,
                                     QStringLiteral("objectInTagsAtIndex: index %1 beyond bounds").arg(index));
    return list->at(index);
}

void QLRYbaseModel::insertObjectInTagsAtIndex(Value tag, int index)
{
    tags();
    announcedInsert(QStringLiteral("tags"), m_tags, tag, index);
}

void QLRYbaseModel::removeObjectFromTagsAtIndex(int index)
{
    tags();
    announcedRemove(QStringLiteral("tags"), m_tags, index);
}

// Takes the list by reference so that a missing one is created in the caller's own member. An
// index equal to the count appends: a list of 3 accepts 0 to 3.
void QLRYbaseModel::announcedInsert(const QString &key, ListRef &list, const Value &value, int index)
{
    if (!list)
        list = List::make();
    if (index < 0 || index > list->count())
        throw qlry::ProgrammingError(qlry::ProgrammingError::RangeError,
                                     QStringLiteral("insert into %1: index %2 beyond bounds [0 .. %3]")
                                             .arg(key)
                                             .arg(index)
                                             .arg(list->count()));
    // The range check has already passed, so a refused index never leaves a willChange without its
    // didChange. Both calls must name the same kind, index and key.
    willChange(qlry::ChangeKind::Insertion, {index}, key);
    list->insert(index, value);
    didChange(qlry::ChangeKind::Insertion, {index}, key);
}

// Here the index must be below the count: a list of 3 accepts 0 to 2. A missing list is treated as
// out of range rather than created.
void QLRYbaseModel::announcedRemove(const QString &key, ListRef &list, int index)
{
    if (!list || index < 0 || index >= list->count())
        throw qlry::ProgrammingError(qlry::ProgrammingError::RangeError,
                                     QStringLiteral("remove from %1: index %2 beyond bounds").arg(key).arg(index));
    willChange(qlry::ChangeKind::Removal, {index}, key);
    list->removeAt(index);
    didChange(qlry::ChangeKind::Removal, {index}, key);
}

void QLRYbaseModel::setValueForKey(const Value &value, const QString &key)
{
    // While reading, the old value is not looked at, since getters such as creationDate() and
    // tags() would fill in defaults.
    if (m_reading) {
        qlry::Object::setValueForKey(value, key);
        m_unread.forget(key);
        return;
    }
    const QLRYmodelClassOperations::Keys &keys = classOperations().keys;
    // The old value must be fetched before the setter replaces it. Changing a name from "A" to "B"
    // stamps the date and posts; going from nothing to "B" posts without stamping; setting "A"
    // again does neither.
    const Value old = valueForKey(key);
    if (value.isSomething() && old.isSomething() && !value.isEqualTo(old) && key != QLatin1String("lastModifiedDate")
        && keys.mutableKeys.contains(key))
        setLastModifiedDate(Value(QDateTime::currentDateTimeUtc()));
    // Stamping the date never changes the key being set (it is not the date).
    const bool unchanged = value.isEqualTo(old);
    // The setter runs even when the value is equal; only the notification depends on the
    // comparison.
    qlry::Object::setValueForKey(value, key);
    // Reached only if the setter did not throw. The key now has a value of its own, so the one
    // kept from the file must no longer be written back.
    m_unread.forget(key);
    if (!unchanged && !keys.noPropertyChangeNotificationKeys.contains(key))
        postPropertyChangedNotification();
}

// Typed text replaces a name or status but is appended to the tags as a new dictionary.
void QLRYbaseModel::setStringValueForKey(const Value &value, const QString &key)
{
    if (!value.isString())
        return;
    if (key == QLatin1String("name") || key == QLatin1String("status"))
        setValueForKey(value, key);
    else if (key == QLatin1String("tags"))
        mutableArrayValueForKey(key).append(Value(makeTag(value.toString())));
}

qlry::Result<void> QLRYbaseModel::validateValueForKey(const Value &, const QString &)
{
    return qlry::Result<void>::success();
}

// Reduces the result to -1, 0 or 1. Zero does not mean identical names: "Alpha" and "alpha"
// compare as equal.
int QLRYbaseModel::compareNames(const QLRYbaseModel &other) const
{
    const int c = QString::compare(m_name.toString(), other.m_name.toString(), Qt::CaseInsensitive);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

QString QLRYbaseModel::description() const
{
    return QLRYformat(QStringLiteral("name: %@\n"), {m_name.description()})
            + QLRYformat(QStringLiteral("\tnotes: %@\n"), {m_notes.description()});
}

void QLRYbaseModel::postPropertyChangedNotification()
{
    qlry::NotificationCenter::defaultCenter().postNotificationName(QLRYobjectPropertyChangedNotification, this);
}

// The keys are those of the item's own class, and encodedValueForKey lets a subclass choose the
// written form. Only when values were kept from the file does valueToWrite choose between the kept
// and the current one.
void QLRYbaseModel::encodeWithCoder(qlry::KeyedArchiver &coder)
{
    for (const QString &key : classOperations().keys.mutableKeys)
        coder.encodeObjectForKey(m_unread.isEmpty() ? encodedValueForKey(key)
                                                    : m_unread.valueToWrite(key, encodedValueForKey(key)),
                                 key);
}

void QLRYbaseModel::initWithCoder(qlry::KeyedUnarchiver &coder)
{
    const QString modifiedKey = QStringLiteral("lastModifiedDate");
    Value storedModified;
    const QLRYmodelClassOperations::Keys &keys = classOperations().keys;
    // Clears the flag on every way out, including an exception. If it stayed set, later edits
    // would pass for reading and neither stamp the date nor post.
    struct ReadingScope
    {
        bool &flag;
        ~ReadingScope() { flag = false; }
    } scope{m_reading};
    m_reading = true;
    for (const QString &key : keys.mutableKeys) {
        // Only relationships and the text hold model objects; anything else that does could
        // lead back to this item (a name that is a dictionary holding the item).
        const bool mayHoldObjects = keys.relationshipKeys.contains(key) || key == QLatin1String("text");
        QLRYdecodeKey(*this, coder, key, mayHoldObjects, &m_unread);
        // Taken as soon as the date is decoded because other keys may follow it. In a chapter the
        // date is the sixth of nine keys, with scenesInChapter, filePath and text after it.
        if (key == modifiedKey)
            storedModified = m_lastModifiedDate;
    }
    // Assigning the keys after it (and the lists before it) went through the edit rules,
    // which may have stamped the date; what the file says wins.
    m_lastModifiedDate = storedModified;
}

// Once the kept values are gone, encoding can no longer write them back, so this belongs at the
// end of an item's use.
void QLRYbaseModel::breakReferenceCycles()
{
    m_unread.clear();
}

qlry::DictionaryRef QLRYbaseModel::makeTag(const QString &name)
{
    return qlry::Dictionary::make({{QStringLiteral("name"), Value(name)}});
}

// The class operations are static and cannot be overridden, so this looks them up by the virtual
// classInfo() and answers for the item's actual class.
const QLRYmodelClassOperations &QLRYbaseModel::classOperations() const
{
    // Every model class has an entry, so the walk up the chain always ends at this class.
    return *QLRYmodelClassOperations::forClass(&classInfo());
}

// The order here is the order of encoding and decoding, and subclasses append to it. The uid is
// not listed, so encodeWithCoder does not write it.
QStringList QLRYbaseModel::mutableKeys()
{
    return {QStringLiteral("name"), QStringLiteral("notes"),        QStringLiteral("status"),
            QStringLiteral("tags"), QStringLiteral("creationDate"), QStringLiteral("lastModifiedDate")};
}

// These keys change without a notification. Notes and creationDate are still mutable keys, so
// replacing one value with a different one stamps the modification date.
QStringList QLRYbaseModel::noPropertyChangeNotificationKeys()
{
    return {QStringLiteral("notes"), QStringLiteral("creationDate"), QStringLiteral("lastModifiedDate")};
}

QStringList QLRYbaseModel::searchKeys()
{
    return {QStringLiteral("name"), QStringLiteral("notes")};
}

QStringList QLRYbaseModel::filteringKeys()
{
    return {QStringLiteral("name"), QStringLiteral("notes"), QStringLiteral("status"), QStringLiteral("tags")};
}

QStringList QLRYbaseModel::allOperators()
{
    return {QLRYcontainsOperator, QLRYdoesNotContainOperator, QLRYisOperator,
            QLRYisNotOperator,    QLRYstartsWithOperator,     QLRYendsWithOperator};
}

QStringList QLRYbaseModel::containsOperators()
{
    return {QLRYcontainsOperator, QLRYdoesNotContainOperator};
}

// Tags must be tested first: they are among the filtering keys too and would otherwise get all six
// operators instead of two. A key outside classKeys, such as creationDate for the base class, gets
// none.
QStringList QLRYbaseModel::baseOperatorsForKey(const QStringList &classKeys, const QString &key)
{
    if (key == QLatin1String("tags"))
        return containsOperators();
    if (classKeys.contains(key))
        return allOperators();
    return {};
}

QStringList QLRYbaseModel::filteringOperatorsForKey(const QString &key)
{
    return baseOperatorsForKey(filteringKeys(), key);
}

// Does not check that the key can be filtered; filteringOperatorsForKey tells that by returning an
// empty list.
QString QLRYbaseModel::defaultOperatorForKey(const QString &key)
{
    if (key == QLatin1String("tags") || key == QLatin1String("notes"))
        return QLRYcontainsOperator;
    return QLRYisOperator;
}
