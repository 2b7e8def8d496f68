#pragma once

#include "platform/dictionary.h"
#include "platform/valuetransformer.h"

// Shows filtering keys under readable names ("dateSubmitted" as "Date Submitted") and turns
// the names back into keys. Registered as "filteringKeysToDisplayNameTransformer".
class QLRYdisplayNameForFilteringKeyValueTransformer : public qlry::ValueTransformer
{
public:
    // The dictionaries come from the smart-view strings resource on first use.
    QLRYdisplayNameForFilteringKeyValueTransformer();
    // With given dictionaries (either may be null, meaning no entries).
    QLRYdisplayNameForFilteringKeyValueTransformer(qlry::DictionaryRef keyFromFriendlyName,
                                                   qlry::DictionaryRef friendlyNameFromKey);

    qlry::Value::Kind transformedValueClass() const override { return qlry::Value::Kind::String; }
    bool allowsReverseTransformation() const override { return true; }

    // A string gives its display name, a list the display names of its string entries in
    // order (other entries are left out); anything else gives nothing.
    qlry::Value transformedValue(const qlry::Value &value) const override;
    // The same with keyFromFriendlyName.
    qlry::Value reverseTransformedValue(const qlry::Value &value) const override;

    // The entry for the key, else the key capitalised word by word.
    QString friendlyNameFromKey(const QString &key) const;
    // The entry for the display name, else the display name in lower case.
    QString keyFromFriendlyName(const QString &displayName) const;

private:
    void loadIfNeeded() const;
    qlry::Value map(const qlry::Value &value,
                    QString (QLRYdisplayNameForFilteringKeyValueTransformer::*f)(const QString &) const) const;

    mutable bool m_loaded = false;
    mutable qlry::DictionaryRef m_keyFromFriendlyName;
    mutable qlry::DictionaryRef m_friendlyNameFromKey;
};
