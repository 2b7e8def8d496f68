#pragma once

#include "model/items/keydecoding.h"
#include "model/items/modelclassoperations.h"
#include "model/items/modelconstants.h"

#include "platform/archive/coding.h"
#include "platform/object.h"
#include "platform/result.h"

#include <QStringList>

// Tag for the root initialisation only: no identifier, no creation date, no lists. Decoding
// starts from it; everything else uses the ordinary constructors.
struct QLRYrootInit {};

// Every item of a project. Properties are reached by key; an edit goes through
// setValueForKey, which keeps the modification date and posts
// QLRYobjectPropertyChangedNotification. Registered setters and the tags accessors announce
// their changes; a change made directly on an underlying list is not announced.
class QLRYbaseModel : public qlry::Object, public qlry::Coding
{
    QLRY_OBJECT(QLRYbaseModel)
public:
    QLRYbaseModel();
    explicit QLRYbaseModel(QLRYrootInit) {}
    ~QLRYbaseModel() override;

    static QString generateUUID();

    // Strings (or whatever was given: setters do not check types), nothing when unset.
    qlry::Value name() const { return m_name; }
    void setName(const qlry::Value &name);
    qlry::Value status() const { return m_status; }
    void setStatus(const qlry::Value &status);
    // RTFD data. The null placeholder becomes nothing and a plain string becomes the RTFD
    // data of that string.
    qlry::Value notes() const { return m_notes; }
    void setNotes(const qlry::Value &notes);
    qlry::Value uid() const;
    void setUid(const qlry::Value &uid);
    // Filled with the current date and time when read while empty.
    qlry::Value creationDate();
    void setCreationDate(const qlry::Value &date);
    qlry::Value lastModifiedDate() const { return m_lastModifiedDate; }
    void setLastModifiedDate(const qlry::Value &date);

    // A list of dictionaries with the single key "name"; filled with an empty list on read.
    qlry::ListRef tags();
    void setTags(qlry::ListRef tags);
    int countOfTags();
    qlry::Value objectInTagsAtIndex(int index);
    void insertObjectInTagsAtIndex(qlry::Value tag, int index);
    void removeObjectFromTagsAtIndex(int index);

    // The five-step edit: modification date, the setter's announcement, the notification.
    // While the item reads its own keys from a file it is no one's edit yet: the setter runs
    // (with its announcement and relationship upkeep), the date and the notification do not.
    void setValueForKey(const qlry::Value &value, const QString &key) override;
    // Sets a property from typed text; values that are not strings and unknown keys are
    // ignored.
    virtual void setStringValueForKey(const qlry::Value &value, const QString &key);
    // Validation of a proposed value before an edit; everything is accepted here.
    virtual qlry::Result<void> validateValueForKey(const qlry::Value &value, const QString &key);

    // Case-insensitive order of the names: negative, zero or positive.
    int compareNames(const QLRYbaseModel &other) const;
    QString description() const override;

    // Unlinks the item from related items before it is deleted.
    virtual void removeRelationships() {}
    // Drops relationship lists, derived lists and kept values without announcing, so that
    // items that refer to each other can be freed; the document calls it when it closes.
    // Kinds that override it call this one.
    void breakReferenceCycles() override;

    void postPropertyChangedNotification();

    // Every key of mutableKeys, in order, as an object. Decoding starts from the root
    // initialisation and assigns each key through setValueForKey; a key that fails is logged
    // and skipped, and the stored modification date is kept. A stored value the key cannot
    // hold is logged, kept and written back while the key holds nothing of its own.
    void encodeWithCoder(qlry::KeyedArchiver &coder) override;
    void initWithCoder(qlry::KeyedUnarchiver &coder) override;

    // Class operations. A kind's lists are its parent's followed by its own.
    static QStringList mutableKeys();
    static QStringList noPropertyChangeNotificationKeys();
    static QStringList searchKeys();
    static QStringList filteringKeys();
    static QStringList filteringOperatorsForKey(const QString &key);
    static QString defaultOperatorForKey(const QString &key);
    static QStringList toManyRelationshipKeys() { return {}; }
    static QStringList toOneRelationshipKeys() { return {}; }
    static QString inverseForRelationshipKey(const QString &) { return {}; }

    // Values of the file that their keys could not hold (see QLRYunreadValues).
    const QLRYunreadValues &unreadValues() const { return m_unread; }

    // The same operations answered by the item's own class.
    const QLRYmodelClassOperations &classOperations() const;
    QStringList mutableKeysOfClass() const { return classOperations().keys.mutableKeys; }
    QStringList noPropertyChangeNotificationKeysOfClass() const
    {
        return classOperations().keys.noPropertyChangeNotificationKeys;
    }
    QStringList searchKeysOfClass() const { return classOperations().searchKeys(); }
    QStringList filteringKeysOfClass() const { return classOperations().filteringKeys(); }
    QStringList toManyRelationshipKeysOfClass() const { return classOperations().toManyRelationshipKeys(); }
    QStringList toOneRelationshipKeysOfClass() const { return classOperations().toOneRelationshipKeys(); }
    QString inverseForRelationshipKeyOfClass(const QString &key) const
    {
        return classOperations().inverseForRelationshipKey(key);
    }

protected:
    // The operators of a key given the filtering keys of the asking class (the base rows).
    static QStringList baseOperatorsForKey(const QStringList &classKeys, const QString &key);
    static QStringList allOperators();
    static QStringList containsOperators();

    // Builds a tag dictionary.
    static qlry::DictionaryRef makeTag(const QString &name);

    // The value written for a key; a kind may write a key in another form.
    virtual qlry::Value encodedValueForKey(const QString &key) { return valueForKey(key); }

    // Announced insertion and removal on a list held by this item.
    void announcedInsert(const QString &key, qlry::ListRef &list, const qlry::Value &value, int index);
    void announcedRemove(const QString &key, qlry::ListRef &list, int index);

private:
    qlry::Value m_name;
    qlry::Value m_notes;
    qlry::Value m_status;
    QString m_uid;
    qlry::Value m_creationDate;
    qlry::Value m_lastModifiedDate;
    qlry::ListRef m_tags;
    QLRYunreadValues m_unread;
    bool m_reading = false;
};
