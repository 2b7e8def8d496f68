/*
 * Translates filtering keys to display names and back, for single strings and for lists. Both
 * public transformations go through map, which applies one of two lookup methods to each string.
 * Those consult a dictionary for their direction and fall back to changing the case of the text.
 * The dictionaries are either given at construction or read from the strings resource by the first
 * lookup.
 */
#include "model/filtering/qlrydisplaynameforfilteringkeyvaluetransformer.h"

#include "model/filtering/qlrysmartviewoperatorsplist.h"
#include "model/filtering/stringutilities.h"
#include "platform/list.h"

using qlry::Value;

QLRYdisplayNameForFilteringKeyValueTransformer::QLRYdisplayNameForFilteringKeyValueTransformer() = default;

// Marking the dictionaries as loaded keeps the resource from replacing them. Null becomes an empty
// dictionary, since the lookups dereference the pointers unchecked.
QLRYdisplayNameForFilteringKeyValueTransformer::QLRYdisplayNameForFilteringKeyValueTransformer(
        qlry::DictionaryRef keyFromFriendlyName, qlry::DictionaryRef friendlyNameFromKey)
    : m_loaded(true),
      m_keyFromFriendlyName(keyFromFriendlyName ? std::move(keyFromFriendlyName) : qlry::Dictionary::make()),
      m_friendlyNameFromKey(friendlyNameFromKey ? std::move(friendlyNameFromKey) : qlry::Dictionary::make())
{}

void QLRYdisplayNameForFilteringKeyValueTransformer::loadIfNeeded() const
{
    if (m_loaded)
        return;
    // Set before reading, so the resource is read once even when it lacks the entries; the
    // dictionaries are then empty.
    m_loaded = true;
    const QLRYsmartViewOperatorsPlist strings;
    m_keyFromFriendlyName = strings.valueForKey(QStringLiteral("keyFromFriendlyName")).toDictionary();
    m_friendlyNameFromKey = strings.valueForKey(QStringLiteral("friendlyNameFromKey")).toDictionary();
    if (!m_keyFromFriendlyName)
        m_keyFromFriendlyName = qlry::Dictionary::make();
    if (!m_friendlyNameFromKey)
        m_friendlyNameFromKey = qlry::Dictionary::make();
}

QString QLRYdisplayNameForFilteringKeyValueTransformer::friendlyNameFromKey(const QString &key) const
{
    loadIfNeeded();
    const Value entry = m_friendlyNameFromKey->objectForKey(key);
    if (entry.isString())
        return entry.toString();
    // An entry that is not a string also ends up here.
    return StringUtilities::capitalizedString(key);
}

QString QLRYdisplayNameForFilteringKeyValueTransformer::keyFromFriendlyName(const QString &displayName) const
{
    loadIfNeeded();
    const Value entry = m_keyFromFriendlyName->objectForKey(displayName);
    if (entry.isString())
        return entry.toString();
    // Undoes the capitalising only for one-word keys in lower case: "Title" gives "title", but
    // "Date Submitted" gives "date submitted", so a key like "dateSubmitted" needs an entry.
    return StringUtilities::lowercaseString(displayName);
}

// The member pointer f picks the direction. Skipped entries leave no gap, so positions in the
// result may differ from those in the input list.
Value QLRYdisplayNameForFilteringKeyValueTransformer::map(
        const Value &value, QString (QLRYdisplayNameForFilteringKeyValueTransformer::*f)(const QString &) const) const
{
    if (value.isString())
        return (this->*f)(value.toString());
    if (const qlry::ListRef list = value.toList()) {
        auto out = qlry::List::make();
        for (const Value &entry : *list) {
            if (entry.isString())
                out->append((this->*f)(entry.toString()));
        }
        return out;
    }
    return Value();
}

Value QLRYdisplayNameForFilteringKeyValueTransformer::transformedValue(const Value &value) const
{
    return map(value, &QLRYdisplayNameForFilteringKeyValueTransformer::friendlyNameFromKey);
}

Value QLRYdisplayNameForFilteringKeyValueTransformer::reverseTransformedValue(const Value &value) const
{
    return map(value, &QLRYdisplayNameForFilteringKeyValueTransformer::keyFromFriendlyName);
}
