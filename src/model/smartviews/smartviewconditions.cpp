/*
 * Decides which items a smart view's conditions select. kindOfCondition tells the caller which
 * test suits a property. Text, tag and date conditions read one item's value and compare it as a
 * string, while relationshipSet finds the item named by the criteria and builds a set from that
 * item's own list. Condition values are read through valueOf, so a key that an item rejects counts
 * as no value instead of ending the filtering. Nothing is remembered between calls.
 */
#include "model/smartviews/smartviewconditions.h"

#include "model/filtering/stringutilities.h"
#include "model/items/documentservices.h"
#include "model/items/qlryactor.h"
#include "model/items/qlrybasemodel.h"
#include "model/items/qlrycustomobjectcontainer.h"
#include "model/items/qlryscene.h"

#include "platform/archive/attributedstringobject.h"
#include "platform/classinfo.h"
#include "platform/programmingerror.h"
#include "platform/richtext/textstorage.h"

using qlry::List;
using qlry::ListRef;
using qlry::Value;

namespace SmartViewConditions {

namespace {

// Each rule pairs a property with its inverse on the related item. For scenes, "actorsInScene" is
// answered by finding the actor by name and taking that actor's "scenesForActor", which avoids
// reading every scene. relationshipRule hands out pointers into these tables, so they must live as
// long as the program.
const RelationshipRule actorRules[] = {
        {QStringLiteral("scenesForActor"), QStringLiteral("scenes"), QStringLiteral("all scenes"),
         QStringLiteral("actorsInScene"), QStringLiteral("QLRYscene")},
};

const RelationshipRule sceneRules[] = {
        {QStringLiteral("actorsInScene"), QStringLiteral("actors"), QStringLiteral("all actors"),
         QStringLiteral("scenesForActor"), QStringLiteral("QLRYactor")},
        {QStringLiteral("locationForScene"), QStringLiteral("locations"), QStringLiteral("All Locations"),
         QStringLiteral("scenesForLocation"), QStringLiteral("QLRYlocation")},
        {QStringLiteral("chapterForScene"), QStringLiteral("chapters"), QStringLiteral("All Chapters"),
         QStringLiteral("scenesInChapter"), QStringLiteral("QLRYchapter")},
};

// A null class is of no kind, so callers may pass one without checking.
bool isKind(const qlry::ClassInfo *itemClass, const qlry::ClassInfo &kind)
{
    return itemClass && itemClass->isSubclassOf(kind);
}

QString lower(const QString &s)
{
    return StringUtilities::lowercaseString(s);
}

// Either comparison is enough: Qt's case-insensitive one, or equality after the lower-casing that
// the filtering code uses.
bool equalIgnoringCase(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0 || lower(a) == lower(b);
}

// Turns a ProgrammingError raised for the key into a default Value, so one item that lacks the
// property does not stop the test of the others.
Value valueOf(QLRYbaseModel &item, const QString &key)
{
    try {
        return item.valueForKey(key);
    } catch (const qlry::ProgrammingError &) {
        return Value();
    }
}

} // namespace

const RelationshipRule *relationshipRule(const qlry::ClassInfo *itemClass, const QString &property)
{
    if (isKind(itemClass, QLRYactor::staticClassInfo())) {
        for (const RelationshipRule &rule : actorRules)
            if (rule.property == property)
                return &rule;
    } else if (isKind(itemClass, QLRYscene::staticClassInfo())) {
        for (const RelationshipRule &rule : sceneRules)
            if (rule.property == property)
                return &rule;
    }
    return nullptr;
}

// The order of the checks decides the answer. Relationships come first, and "startDate" is a date
// just for scenes; another class that offers that key for filtering gets a text test from the
// later check.
Kind kindOfCondition(const qlry::ClassInfo *itemClass, const QString &property)
{
    if (property.isEmpty())
        return Kind::None;
    if (relationshipRule(itemClass, property))
        return Kind::Relationship;
    if (property == QLatin1String("startDate") && isKind(itemClass, QLRYscene::staticClassInfo()))
        return Kind::Date;
    if (property == QLatin1String("name") || property == QLatin1String("notes") || property == QLatin1String("status"))
        return Kind::Text;
    if (property == QLatin1String("tags"))
        return Kind::Tag;
    // The other keys a kind offers for filtering (a submission's address fields, for one) would
    // otherwise be offered by the editor and then narrow nothing.
    const QLRYmodelClassOperations *ops = itemClass ? QLRYmodelClassOperations::forClass(itemClass) : nullptr;
    // The operations and their function pointers may each be null and are checked before being
    // called. Relationship keys without a rule are left out, so they end as Unknown instead of
    // being compared as text.
    if (ops && ops->filteringKeys && ops->filteringKeys().contains(property)
        && !(ops->toManyRelationshipKeys && ops->toManyRelationshipKeys().contains(property))
        && !(ops->toOneRelationshipKeys && ops->toOneRelationshipKeys().contains(property)))
        return Kind::Text;
    return Kind::Unknown;
}

// Dates take the same written form as in date conditions. An item whose name is not a string gives
// the empty text, not its description.
QString textOfValue(const Value &value)
{
    switch (value.kind()) {
    case Value::Kind::Nothing:
    case Value::Kind::Null:
        return QString();
    case Value::Kind::String:
        return value.toString();
    case Value::Kind::Data:
        return FilteringOperators::stringRepresentation(value.toData());
    case Value::Kind::Date:
        return dateText(value.toDate());
    default:
        break;
    }
    if (auto item = value.as<QLRYbaseModel>())
        return item->name().isString() ? item->name().toString() : QString();
    return value.description();
}

// Unlike textOfValue, this gives a date its plain description and reads the characters of text
// storages and attributed strings. The result is lower-cased, so a search term has to be
// lower-cased too before it is looked for.
QString searchTextOfValue(const Value &value)
{
    QString text;
    switch (value.kind()) {
    case Value::Kind::Nothing:
    case Value::Kind::Null:
        return QString();
    case Value::Kind::String:
        text = value.toString();
        break;
    case Value::Kind::Data:
        text = FilteringOperators::stringRepresentation(value.toData());
        break;
    default:
        if (auto storage = value.as<qlry::TextStorage>())
            text = storage->string();
        else if (auto string = value.as<qlry::AttributedStringObject>())
            text = string->string();
        else
            text = value.description();
        break;
    }
    return lower(text);
}

QString dateText(const QDateTime &date)
{
    // Month and day keep their leading zeros: 5 March 2024 is "03/05/24". Since dates are compared
    // as strings, a criteria has to be written the same way. Near midnight the local time zone
    // decides which day it is.
    return date.toLocalTime().toString(QStringLiteral("MM/dd/yy"));
}

bool textConditionMatches(QLRYbaseModel &item, const QString &property, FilteringOperators::Test test,
                          const Value &criteria)
{
    return FilteringOperators::perform(test, textOfValue(valueOf(item, property)), criteria);
}

bool tagConditionMatches(QLRYbaseModel &item, const QString &property, const QString &op, const Value &criteria)
{
    const FilteringOperators::Test test = FilteringOperators::selector(op);
    const bool wantFound = test == FilteringOperators::Test::Contains;
    // Operators other than the two tag tests match no item, whatever its tags.
    if (!wantFound && test != FilteringOperators::Test::DoesNotContain)
        return false;
    QStringList names;
    if (ListRef tags = valueOf(item, property).toList())
        for (const Value &tag : *tags)
            if (qlry::DictionaryRef entry = tag.toDictionary())
                names.append(entry->objectForKey(QStringLiteral("name")).toString());
    // A criteria that is not a string becomes empty and so is not found: "Contains" then selects
    // no item and "Does Not Contain" selects all. An item without a tag list behaves the same way.
    const QString needle = criteria.isString() ? criteria.toString() : QString();
    // The line break keeps neighbouring names apart: tags "Red" and "Blue" become "red\nblue",
    // where "blu" is found but "redblue" is not.
    const bool found = !needle.isEmpty() && lower(names.join(QLatin1Char('\n'))).contains(lower(needle));
    return found == wantFound;
}

bool dateConditionSelectsEverything(const Value &criteria)
{
    return StringUtilities::isEmptyString(criteria)
            || (criteria.isString() && equalIgnoringCase(criteria.toString(), QStringLiteral("All Dates")));
}

bool dateConditionMatches(QLRYbaseModel &item, const QString &property, FilteringOperators::Test test,
                          const Value &criteria)
{
    // This comes before the date is read, so items without a date are selected too when the
    // criteria asks for everything. Past this point an undated item fails under every operator,
    // the negative ones included.
    if (dateConditionSelectsEverything(criteria))
        return true;
    const Value date = valueOf(item, property);
    if (date.kind() != Value::Kind::Date || !date.toDate().isValid())
        return false;
    return FilteringOperators::perform(test, dateText(date.toDate()), criteria);
}

// A document that answers the key is asked directly, and a reply that is not a list gives an empty
// list without trying the views. Otherwise the items are gathered from the views of the class,
// skipping filter sets. An item held by two such views appears twice in the result.
ListRef documentItems(QLRYdocumentServices *document, const QString &typeKey, const QString &className)
{
    if (!document)
        return List::make();
    if (auto *object = dynamic_cast<qlry::Object *>(document); object && object->respondsToKey(typeKey)) {
        if (ListRef items = object->valueForKey(typeKey).toList())
            return items;
        return List::make();
    }
    ListRef items = List::make();
    for (const auto &view : document->customObjectsList()) {
        if (!view || view->isFilterSet() || view->objectClassName().toString() != className)
            continue;
        for (const Value &item : *view->objects())
            items->append(item);
    }
    return items;
}

SmartViewItemSet relationshipSet(const RelationshipRule &rule, const QString &op, const Value &criteria,
                                 QLRYdocumentServices *document, qlry::ObjectRef *namedItem)
{
    // Cleared first, so that a caller reusing the variable does not keep watching an earlier item
    // when this call finds none or returns early.
    if (namedItem)
        namedItem->reset();
    if (StringUtilities::isEmptyString(criteria)
        || (criteria.isString() && equalIgnoringCase(criteria.toString(), rule.allCriteria)))
        return SmartViewItemSet::everything();
    const QString wanted = criteria.isString() ? criteria.toString() : criteria.description();

    std::shared_ptr<QLRYbaseModel> named;
    const ListRef candidates = documentItems(document, rule.documentKey, rule.relatedClass);
    // The loop runs through all candidates; stopping at the first match would change which of two
    // items with the same name is used.
    for (const Value &entry : *candidates) {
        auto item = entry.as<QLRYbaseModel>();
        if (item && item->name().isString() && equalIgnoringCase(item->name().toString(), wanted))
            named = item;
    }

    // The set stays empty when no item has the name, or when its list is missing. "Contains" then
    // selects nothing and "Does Not Contain" everything. Members are compared by object identity,
    // and the raw pointers do not keep the objects alive.
    QSet<const qlry::Object *> related;
    if (named) {
        // Handed back even if its list turns out to be missing or empty, so the caller can still
        // watch it.
        if (namedItem)
            *namedItem = named;
        if (ListRef list = valueOf(*named, rule.relatedKey).toList()) {
            related.reserve(list->count());
            for (const Value &entry : *list)
                if (qlry::ObjectRef object = entry.toObject())
                    related.insert(object.get());
        }
    }
    using FilteringOperators::Test;
    const Test test = FilteringOperators::selector(op);
    if (test == Test::Contains || test == Test::Is)
        return SmartViewItemSet::only(std::move(related));
    if (test == Test::DoesNotContain || test == Test::IsNot)
        return SmartViewItemSet::allExcept(std::move(related));
    // Any other operator has no meaning for a relationship and selects nothing.
    return SmartViewItemSet::only({});
}

} // namespace SmartViewConditions
