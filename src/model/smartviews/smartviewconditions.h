#pragma once

#include "model/filtering/filteringoperators.h"
#include "model/smartviews/smartviewitemset.h"

#include "platform/list.h"
#include "platform/object.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

class QLRYbaseModel;
class QLRYdocumentServices;

// How each condition of a smart view is tested, one item at a time where the answer depends
// on the item alone, and as a whole set where it depends on a related item of the document.
namespace SmartViewConditions {

enum class Kind {
    None,         // no property: the condition registers nothing
    Text,         // the value as text, by the operator's string test
    Tag,          // the names of the tags, by Contains / Does Not Contain
    Date,         // the date written "%m/%d/%y", by the operator's string test
    Relationship, // the related list of the item named by the criteria
    Unknown,      // a property nobody handles: logged, registers nothing
};

// A relationship condition: which list of which named item selects the items.
struct RelationshipRule {
    QString property;     // the key of the list's items, e.g. "actorsInScene"
    QString documentKey;  // where the named item is looked for, e.g. "actors"
    QString allCriteria;  // the criteria that selects every item, e.g. "all actors"
    QString relatedKey;   // the named item's list, e.g. "scenesForActor"
    QString relatedClass; // the class of the named items, e.g. "QLRYactor"
};

// The rule of a relationship property for items of the class, or nothing.
const RelationshipRule *relationshipRule(const qlry::ClassInfo *itemClass, const QString &property);

// Which test a condition on the property runs for items of the class. name, notes, status and
// tags are every class's; the relationship and date keys belong to characters and scenes; any
// other key the class offers for filtering is tested as text.
Kind kindOfCondition(const qlry::ClassInfo *itemClass, const QString &property);

// The text a condition tests: a string as it is, rich-text notes their characters, an item
// its name, nothing the empty text, anything else its description.
QString textOfValue(const qlry::Value &value);
// The text a search looks in, lower-cased: as above, and a chapter's text its characters.
// Null for no value.
QString searchTextOfValue(const qlry::Value &value);
// A date as a condition sees it: month/day/two-digit year in the local time zone.
QString dateText(const QDateTime &date);

bool textConditionMatches(QLRYbaseModel &item, const QString &property, FilteringOperators::Test test,
                          const qlry::Value &criteria);
// The tag names joined with "\n" contain the criteria, ignoring case (an empty criteria is
// never found); "Contains" selects the items where it is found, "Does Not Contain" the others,
// any other operator nothing.
bool tagConditionMatches(QLRYbaseModel &item, const QString &property, const QString &op,
                         const qlry::Value &criteria);
// A missing criteria or "All Dates" selects every item; an item without a date none.
bool dateConditionMatches(QLRYbaseModel &item, const QString &property, FilteringOperators::Test test,
                          const qlry::Value &criteria);
bool dateConditionSelectsEverything(const qlry::Value &criteria);

// The related list of the item whose name equals the criteria ignoring case (the last one when
// several do), as a set for "Contains" and "Is", as its complement for "Does Not Contain" and
// "Is Not". A missing criteria, or the rule's all-items criteria, selects every item. The
// named item, if any, is handed back, so that its list can be watched.
SmartViewItemSet relationshipSet(const RelationshipRule &rule, const QString &op, const qlry::Value &criteria,
                                 QLRYdocumentServices *document, qlry::ObjectRef *namedItem = nullptr);

// The document's items of a type ("actors", "chapters", "locations", "scenes"), as the document
// answers the key, or gathered from its plain views of the class when it does not.
qlry::ListRef documentItems(QLRYdocumentServices *document, const QString &typeKey, const QString &className);

} // namespace SmartViewConditions
