/*
 * Works out which items of a view's list meet its conditions and search text, and keeps that
 * answer current as the view, its filters and the items change. Conditions are read from the
 * view's filters into m_conditions, the items of the list into m_content, and both feed result
 * sets keyed by item pointer. Changes arrive through key observers and notifications; they either
 * patch the entry of one item or mark a result dirty, and then a signal goes out. Queries first
 * recompute what is dirty and then walk the list itself, so results come out in its order. Because
 * the caches use plain pointers as keys, an item that leaves the list has to be dropped from them
 * too.
 */
#include "model/smartviews/smartviewevaluator.h"

#include "model/filtering/stringutilities.h"
#include "model/items/modelconstants.h"
#include "model/items/modelformat.h"
#include "model/items/qlrybasemodel.h"
#include "model/items/qlrycustomobjectcontainer.h"
#include "model/items/qlryfilter.h"
#include "model/text/zwwordcountingtextstorage.h"

#include "platform/log.h"
#include "platform/programmingerror.h"
#include "platform/richtext/textstorage.h"

using qlry::ListRef;
using qlry::Value;
using SmartViewConditions::Kind;

namespace {

// Just the addresses of these three matter: observeValueForKeyPath compares its context with them
// to tell a change of the view, of the list or of a filter apart. Each removeObserver call has to
// pass the same address as the matching addObserver.
int viewContext;
int contentContext;
int filterContext;

// A change of sourceContainer or isFilterSet also swaps the list of items; for the other keys it
// is enough to read the conditions again.
const QStringList &viewKeys()
{
    static const QStringList keys = {QStringLiteral("filters"), QStringLiteral("smartViewType"),
                                     QStringLiteral("sourceContainer"), QStringLiteral("isFilterSet"),
                                     QStringLiteral("objectClassName")};
    return keys;
}

// loadConditions adds and removes its filter observers from this one list, so the two stay paired
// when a key is added here.
const QStringList &filterKeys()
{
    static const QStringList keys = {QStringLiteral("propertyName"), QStringLiteral("op"), QStringLiteral("criteria")};
    return keys;
}

// A value of another type, a null one included, becomes an empty string instead of being
// converted.
QString stringOf(const Value &value)
{
    return value.isString() ? value.toString() : QString();
}

// Parts of an item's search text are joined with a character no typed search contains, so
// that a match never spans two keys.
const QChar searchSeparator(u'\0');

// A needle that holds the separator matches nothing, as in ensureSearch; otherwise it could match
// across the border between two keys.
bool textMatchesNeedle(const QString &text, const QString &needle)
{
    if (!needle.contains(searchSeparator))
        return text.contains(needle);
    return false;
}

QLRYbaseModel *modelOf(const qlry::ObjectRef &object)
{
    return dynamic_cast<QLRYbaseModel *>(object.get());
}

} // namespace

// Observes the keys the evaluator needs on one item of the list. One small observer per item
// keeps registering and removing cheap however long the list is.
class SmartViewEvaluator::ItemWatch : public qlry::Observer
{
public:
    // Both pointers are plain ones. The item is kept alive by its entry in m_content, which is why
    // removeItem drops the watch before that entry.
    ItemWatch(SmartViewEvaluator *owner, qlry::Object *item) : m_owner(owner), m_item(item) {}

    // Starts from a clean slate, so a second call replaces the keys instead of adding to them.
    // Keys the item does not respond to are skipped, since a list may hold items of differing
    // classes.
    void observe(const QStringList &keys)
    {
        stopObservingAll();
        for (const QString &key : keys)
            if (m_item->respondsToKey(key))
                m_item->addObserver(this, key);
    }

    void observeValueForKeyPath(const QString &keyPath, qlry::Object *object, const qlry::KeyValueChange &,
                                void *) override
    {
        m_owner->itemKeyChanged(object, keyPath);
    }

private:
    SmartViewEvaluator *m_owner;
    qlry::Object *m_item;
};

// A condition for which this is false has no set and takes no part in the result: it neither
// rejects an item under "all" nor admits one under "any".
bool SmartViewEvaluator::Condition::registersSet() const
{
    return kind != Kind::None && kind != Kind::Unknown;
}

// For these kinds testItem can answer for one item, so a set can be patched in place. A
// relationship set is computed as a whole and can just be marked dirty.
bool SmartViewEvaluator::Condition::perItem() const
{
    return kind == Kind::Text || kind == Kind::Tag || kind == Kind::Date;
}

SmartViewEvaluator::SmartViewEvaluator(std::shared_ptr<QLRYcustomObjectContainer> view, Mode mode,
                                       const QStringList &reportedKeys, QObject *parent)
    : QObject(parent), m_view(std::move(view)), m_mode(mode), m_reportedKeys(reportedKeys)
{
    if (!m_view)
        throw qlry::ProgrammingError(qlry::ProgrammingError::InvalidArgument,
                                     QStringLiteral("SmartViewEvaluator: no view"));
    if (m_mode == Mode::Live) {
        for (const QString &key : viewKeys())
            m_view->addObserver(this, key, 0, &viewContext);
        auto &center = qlry::NotificationCenter::defaultCenter();
        m_propertyToken = center.addObserver(QLRYobjectPropertyChangedNotification, nullptr,
                                             [this](const qlry::Notification &n) { propertyChanged(n); });
        m_textToken = center.addObserver(ZWTextStorageStatisticsDidChangeNotification, nullptr,
                                         [this](const qlry::Notification &n) { textStorageChanged(n); });
    }
    // Conditions come first because they settle m_watchedKeys; attachContent then gives each item
    // its watch with the final keys. The other way round, the items would be added with no keys to
    // observe and be watched in a second pass.
    loadConditions();
    attachContent();
}

SmartViewEvaluator::~SmartViewEvaluator()
{
    // The watches point back to the evaluator and to items that m_content still holds here, so
    // they go before any member is destroyed.
    m_watches.clear();
    stopObservingAll();
}

// A missing list is answered with an empty one, so callers can iterate and count without a null
// check.
ListRef SmartViewEvaluator::content() const
{
    ListRef list = m_view->objects();
    return list ? list : qlry::List::make();
}

// ---------------------------------------------------------------------------------------------
// The list

void SmartViewEvaluator::attachContent()
{
    m_root = m_view ? m_view->rootContainer() : nullptr;
    // ObserveOld asks for the previous value, from which observeValueForKeyPath learns which items
    // a removal took out; by then they are gone from the list.
    if (m_root && m_mode == Mode::Live)
        m_root->addObserver(this, QStringLiteral("objects"), qlry::ObserveOld, &contentContext);
    resyncContent();
}

void SmartViewEvaluator::detachContent()
{
    // Reached just from a change of the view, which is observed in Live mode alone, so
    // attachContent did add this observer. m_content stays as it is: the next resyncContent
    // compares it with the new list.
    if (m_root)
        m_root->removeObserver(this, QStringLiteral("objects"), &contentContext);
    m_root.reset();
}

void SmartViewEvaluator::resyncContent()
{
    // Brings m_content in line with the list by difference, so items present before and after keep
    // their sets and texts. Going from A, B, C to B, C, D removes A, passes over B and C in
    // addItem, and adds D.
    const ListRef list = content();
    QSet<const qlry::Object *> now;
    now.reserve(list->count());
    for (const Value &entry : *list)
        if (qlry::ObjectRef object = entry.toObject())
            now.insert(object.get());
    // Items to remove are collected first because removeItem changes m_content, which must not
    // happen while it is being iterated.
    QVector<const qlry::Object *> gone;
    for (auto it = m_content.cbegin(); it != m_content.cend(); ++it)
        if (!now.contains(it.key()))
            gone.append(it.key());
    for (const qlry::Object *item : gone)
        removeItem(item);
    m_content.reserve(list->count());
    for (const Value &entry : *list)
        addItem(entry);
    markRelationshipsDirty();
}

void SmartViewEvaluator::addItem(const Value &entry)
{
    // Entries that are not objects are ignored, and an object listed twice is entered once, since
    // m_content goes by identity.
    qlry::ObjectRef object = entry.toObject();
    if (!object || m_content.contains(object.get()))
        return;
    // Must come before the tests below: testItem and searchTextOf look the item up in m_content,
    // and without the entry the one would answer false and the other would cache an empty text.
    m_content.insert(object.get(), object);
    watch(object.get());
    // Dirty conditions are left out because computeCondition will go through all of m_content for
    // them anyway.
    for (Condition &condition : m_conditions)
        if (condition.perItem() && !condition.dirty)
            condition.set.setContains(object.get(), testItem(condition, object.get()));
    updateSearchMembership(object.get());
}

void SmartViewEvaluator::removeItem(const qlry::Object *item)
{
    // The pointer serves as a key throughout and is not dereferenced. Its traces are wiped from
    // the sets and caches because a later object could be created at the same address and would
    // inherit them. The m_content entry goes last, as it may be the last reference to the item.
    m_watches.remove(item);
    for (Condition &condition : m_conditions)
        condition.set.forget(item);
    m_searchMatches.remove(item);
    m_pastMatches.clear();
    m_searchTexts.remove(item);
    // This hash leads from a text storage to its item, so the entries of an item have to be found
    // by value.
    if (!m_storageOwners.isEmpty())
        m_storageOwners.removeIf(
                [item](QHash<const qlry::Object *, const qlry::Object *>::iterator it) { return it.value() == item; });
    m_content.remove(item);
}

void SmartViewEvaluator::watch(qlry::Object *item)
{
    if (m_mode != Mode::Live || m_watchedKeys.isEmpty())
        return;
    auto watch = std::make_shared<ItemWatch>(this, item);
    watch->observe(m_watchedKeys);
    m_watches.insert(item, std::move(watch));
}

void SmartViewEvaluator::updateWatchedKeys()
{
    // Builds the union of reported keys, search keys and condition properties, each once: reported
    // "title", searched "title" and "notes" and a condition on "status" give title, notes, status.
    QStringList keys = m_reportedKeys;
    for (const QString &key : m_searchKeys)
        if (!keys.contains(key))
            keys.append(key);
    for (const Condition &condition : m_conditions)
        if (condition.registersSet() && !keys.contains(condition.property))
            keys.append(condition.property);
    // Registering again touches the whole list, so it is skipped when nothing differs. The
    // comparison includes the order of the keys; the same keys in another order cause new watches.
    if (keys == m_watchedKeys)
        return;
    m_watchedKeys = keys;
    if (m_mode != Mode::Live)
        return;
    m_watches.clear();
    for (auto it = m_content.cbegin(); it != m_content.cend(); ++it)
        watch(it.value().get());
}

void SmartViewEvaluator::setReportedKeys(const QStringList &keys)
{
    m_reportedKeys = keys;
    updateWatchedKeys();
}

// ---------------------------------------------------------------------------------------------
// Conditions

void SmartViewEvaluator::loadConditions()
{
    m_itemClass = m_view->objectClass();
    const QLRYmodelClassOperations *ops = m_itemClass ? QLRYmodelClassOperations::forClass(m_itemClass) : nullptr;
    const QStringList searchKeys = ops && ops->searchKeys ? ops->searchKeys() : QStringList();
    // Cached texts were joined from the old keys, so they and the matches drawn from them are
    // void. Clearing m_matchedNeedle also keeps ensureSearch from remembering the old matches as
    // if they still held.
    if (searchKeys != m_searchKeys) {
        m_searchKeys = searchKeys;
        m_searchTexts.clear();
        m_storageOwners.clear();
        m_searchDirty = true;
        m_matchedNeedle.clear();
        m_pastMatches.clear();
    }
    m_any = m_view->isFilterSet() && m_view->smartViewType() == anySmartViewType;

    // The old conditions are kept by uniqueID so that one that did not change can hand its
    // computed set on to its successor.
    QHash<QString, Condition> previous;
    for (Condition &condition : m_conditions)
        previous.insert(condition.uid, std::move(condition));

    // Goes through the filters observed at the last load and not the view's present ones, which
    // may already lack a filter that was removed.
    for (const auto &filter : std::as_const(m_observedFilters))
        for (const QString &key : filterKeys())
            filter->removeObserver(this, key, &filterContext);
    m_observedFilters.clear();

    QVector<Condition> conditions;
    // Without a filter set there are no conditions, and meetsConditions then lets all items
    // through.
    const ListRef filters = m_view->isFilterSet() ? m_view->filters() : nullptr;
    if (filters) {
        for (const Value &entry : *filters) {
            auto filter = entry.as<QLRYfilter>();
            if (!filter)
                continue;
            if (m_mode == Mode::Live) {
                for (const QString &key : filterKeys())
                    filter->addObserver(this, key, 0, &filterContext);
                m_observedFilters.append(filter);
            }
            Condition condition;
            condition.uid = filter->uniqueID();
            condition.filter = filter;
            condition.property = stringOf(filter->propertyName());
            condition.op = stringOf(filter->op());
            condition.test = FilteringOperators::selector(condition.op);
            condition.criteria = filter->criteria();
            // A condition still being written (no property, operator or criteria yet) narrows
            // nothing: a new row in the editor must not empty the list.
            condition.kind = filter->isComplete() ? SmartViewConditions::kindOfCondition(m_itemClass, condition.property)
                                                  : Kind::None;
            // computeCondition and propertyChanged read through this pointer for kind
            // Relationship, so kindOfCondition and relationshipRule have to agree on which
            // properties are relationships.
            condition.rule = SmartViewConditions::relationshipRule(m_itemClass, condition.property);
            auto old = previous.find(condition.uid);
            if (old != previous.end() && old->property == condition.property && old->op == condition.op
                && old->kind == condition.kind && old->criteria == condition.criteria
                && old->criteria.kind() == condition.criteria.kind()) {
                // Editing the criteria of one condition out of three leaves the sets of the other
                // two as they were. The dirty flag moves along with the set, so a set that was out
                // of date is not taken for a current one.
                condition.set = std::move(old->set);
                condition.relatedWatch = std::move(old->relatedWatch);
                condition.dirty = old->dirty;
            }
            // Such a condition registers no set, so it is logged and otherwise narrows nothing.
            if (condition.kind == Kind::Unknown)
                qlry::systemLog(QLRYformat(QStringLiteral("Filter by unknown property %@"), {condition.property}));
            conditions.append(std::move(condition));
        }
    }
    m_conditions = std::move(conditions);
    m_conditionsLoaded = true;
    updateWatchedKeys();
}

// Each query passes through here before it reads a set. Loading comes first because it may bring
// in new conditions, which start out dirty and are computed in the loop right after.
void SmartViewEvaluator::ensureConditions()
{
    if (!m_conditionsLoaded)
        loadConditions();
    for (Condition &condition : m_conditions)
        if (condition.dirty && condition.registersSet())
            computeCondition(condition);
}

void SmartViewEvaluator::computeCondition(Condition &condition)
{
    // Cleared before the work, so a change that marks the condition while it is being computed is
    // not lost.
    condition.dirty = false;
    if (condition.kind == Kind::Relationship) {
        qlry::ObjectRef named;
        condition.set = SmartViewConditions::relationshipSet(*condition.rule, condition.op, condition.criteria,
                                                             m_view->owningDoc(), &named);
        condition.relatedWatch.reset();
        if (named && m_mode == Mode::Live) {
            // The other side of a relationship can change without any item of the list changing
            // (a scene being deleted unlinks itself from its characters first).
            condition.relatedWatch = std::make_shared<qlry::FunctionObserver>(
                    [this](const QString &, qlry::Object *, const qlry::KeyValueChange &) {
                        // The closure captures the evaluator and not the condition: loadConditions
                        // moves conditions into a new vector, so a reference to this one would
                        // dangle. Hence all relationship conditions are marked.
                        markRelationshipsDirty();
                        emit changed();
                    });
            named->addObserver(condition.relatedWatch.get(), condition.rule->relatedKey);
        }
        return;
    }
    // With such criteria the answer does not depend on the items, so none is tested.
    if (condition.kind == Kind::Date && SmartViewConditions::dateConditionSelectsEverything(condition.criteria)) {
        condition.set = SmartViewItemSet::everything();
        return;
    }
    QSet<const qlry::Object *> members;
    for (auto it = m_content.cbegin(); it != m_content.cend(); ++it)
        if (testItem(condition, it.key()))
            members.insert(it.key());
    condition.set = SmartViewItemSet::only(std::move(members));
}

// The item has to be in m_content already. Relationship conditions do not get here:
// computeCondition handles them in its own branch and the other callers ask perItem first.
bool SmartViewEvaluator::testItem(const Condition &condition, const qlry::Object *item) const
{
    QLRYbaseModel *model = modelOf(m_content.value(item));
    if (!model)
        return false;
    switch (condition.kind) {
    case Kind::Text:
        return SmartViewConditions::textConditionMatches(*model, condition.property, condition.test,
                                                         condition.criteria);
    case Kind::Tag:
        return SmartViewConditions::tagConditionMatches(*model, condition.property, condition.op, condition.criteria);
    case Kind::Date:
        return SmartViewConditions::dateConditionMatches(*model, condition.property, condition.test,
                                                         condition.criteria);
    default:
        return false;
    }
}

// An empty key means that the changed property is not known, so no condition is skipped on account
// of its property. With the key "title", a condition on "status" keeps its set untouched. Dirty
// conditions wait for their full computation.
void SmartViewEvaluator::retestItem(const qlry::Object *item, const QString &key)
{
    for (Condition &condition : m_conditions) {
        if (condition.dirty || (!key.isEmpty() && condition.property != key))
            continue;
        if (condition.perItem())
            condition.set.setContains(item, testItem(condition, item));
        else if (condition.kind == Kind::Relationship)
            condition.dirty = true;
    }
}

void SmartViewEvaluator::markRelationshipsDirty()
{
    for (Condition &condition : m_conditions)
        if (condition.kind == Kind::Relationship)
            condition.dirty = true;
}

void SmartViewEvaluator::invalidateConditions()
{
    // The conditions themselves are not read from the view again, as m_conditionsLoaded stays set;
    // just their sets are recomputed.
    for (Condition &condition : m_conditions)
        condition.dirty = true;
    emit changed();
}

QStringList SmartViewEvaluator::filterSetNames()
{
    ensureConditions();
    QStringList names;
    for (const Condition &condition : std::as_const(m_conditions))
        if (condition.registersSet())
            names.append(condition.uid);
    return names;
}

// The pointer leads into m_conditions and holds until the conditions are next loaded, which any
// later query may do; fetch it again instead of keeping it. Null means that no condition with a
// set has this uniqueID.
const SmartViewItemSet *SmartViewEvaluator::filterSet(const QString &uniqueID)
{
    ensureConditions();
    for (const Condition &condition : std::as_const(m_conditions))
        if (condition.registersSet() && condition.uid == uniqueID)
            return &condition.set;
    return nullptr;
}

bool SmartViewEvaluator::passesConditions(const qlry::Object *item)
{
    ensureConditions();
    return meetsConditions(item);
}

// Reads the sets as they stand, so the caller must have run ensureConditions. That is left outside
// so that a loop over the list does it once.
bool SmartViewEvaluator::meetsConditions(const qlry::Object *item) const
{
    bool registered = false;
    for (const Condition &condition : std::as_const(m_conditions)) {
        if (!condition.registersSet())
            continue;
        registered = true;
        const bool member = condition.set.contains(item);
        if (m_any && member)
            return true;
        if (!m_any && !member)
            return false;
    }
    // Reached when no set decided. Under "all" each set held the item, so it passes; under "any"
    // none did, so it fails, unless no set was registered at all, in which case nothing narrows
    // the list.
    return !registered || !m_any;
}

// ---------------------------------------------------------------------------------------------
// Search

void SmartViewEvaluator::setSearchText(const QString &text)
{
    if (text == m_searchText)
        return;
    m_searchText = text;
    m_searchNeedle = StringUtilities::lowercaseString(text);
    // Matching waits for the next request, so several letters typed in between cost one search.
    m_searchDirty = true;
    emit changed();
}

// The reference points into m_searchTexts and may not outlive the next change to that hash;
// callers use it at once. The item must be in m_content, or an empty text is cached for it.
const QString &SmartViewEvaluator::searchTextOf(const qlry::Object *item)
{
    auto it = m_searchTexts.find(item);
    if (it != m_searchTexts.end())
        return *it;
    QString text;
    if (QLRYbaseModel *model = modelOf(m_content.value(item))) {
        for (int i = 0; i < m_searchKeys.size(); ++i) {
            Value value;
            // A key the item cannot answer adds an empty part instead of ending the search for all
            // items.
            try {
                value = model->valueForKey(m_searchKeys.at(i));
            } catch (const qlry::ProgrammingError &) {
            }
            // Noted so that textStorageChanged can get from a storage to the item whose cached
            // text it outdates.
            if (auto storage = value.as<qlry::TextStorage>())
                m_storageOwners.insert(storage.get(), item);
            if (i > 0)
                text.append(searchSeparator);
            text.append(SmartViewConditions::searchTextOfValue(value));
        }
    }
    return *m_searchTexts.insert(item, text);
}

bool SmartViewEvaluator::readSearchTexts(qsizetype maximumCharacters)
{
    if (m_searchKeys.isEmpty())
        return true;
    // The list of unread items is built once and worked off over several calls, instead of
    // scanning m_content each time.
    if (m_unread.isEmpty()) {
        for (auto it = m_content.cbegin(); it != m_content.cend(); ++it)
            if (!m_searchTexts.contains(it.key()))
                m_unread.append(it.key());
    }
    qsizetype read = 0;
    // The limit is checked between items, so the last text may overshoot it. With a limit of 1000
    // and three texts of 600, the first call reads two and answers false, the second reads the
    // third and answers true.
    while (!m_unread.isEmpty() && read < maximumCharacters) {
        // Only a pointer: an item that left the list is never looked at.
        const qlry::Object *item = m_unread.takeLast();
        if (m_content.contains(item) && !m_searchTexts.contains(item))
            read += searchTextOf(item).size();
    }
    return m_unread.isEmpty();
}

void SmartViewEvaluator::ensureSearch()
{
    if (!m_searchDirty)
        return;
    m_searchDirty = false;
    // The matches of the text just left are stored before they are overwritten. An empty
    // m_matchedNeedle says that they no longer fit any text and must not be stored.
    if (!m_matchedNeedle.isEmpty())
        rememberMatches(m_matchedNeedle, m_searchMatches);
    if (m_searchNeedle.isEmpty()) {
        m_searchMatches.clear();
        m_matchedNeedle.clear();
        return;
    }
    m_matchedNeedle = m_searchNeedle;
    // Deleting a letter comes back to a text searched before.
    if (const auto past = m_pastMatches.constFind(m_searchNeedle); past != m_pastMatches.cend()) {
        m_searchMatches = *past;
        return;
    }
    // A longer text that holds one searched before can only match what that one matched: the
    // smallest such set is narrowed.
    const QSet<const qlry::Object *> *narrowed = nullptr;
    // If "f" matched 40 items and "ox" matched 3, a search for "fox" tests those 3.
    for (auto it = m_pastMatches.cbegin(); it != m_pastMatches.cend(); ++it)
        if (m_searchNeedle.contains(it.key()) && (!narrowed || it->size() < narrowed->size()))
            narrowed = &it.value();
    QSet<const qlry::Object *> matches;
    if (!m_searchNeedle.contains(searchSeparator)) {
        if (narrowed) {
            matches.reserve(narrowed->size());
            // The set being walked lies inside m_pastMatches, so nothing called from this loop may
            // change that hash; searchTextOf touches just the texts and the storage owners.
            for (const qlry::Object *item : *narrowed)
                if (searchTextOf(item).contains(m_searchNeedle))
                    matches.insert(item);
        } else {
            for (auto it = m_content.cbegin(); it != m_content.cend(); ++it)
                if (searchTextOf(it.key()).contains(m_searchNeedle))
                    matches.insert(it.key());
        }
    }
    m_searchMatches = std::move(matches);
}

void SmartViewEvaluator::rememberMatches(const QString &needle, const QSet<const qlry::Object *> &matches)
{
    // A full store is emptied as a whole. The text just left goes in right afterwards, so typing
    // on can still narrow from it.
    if (m_pastMatches.size() >= maximumPastSearches && !m_pastMatches.contains(needle))
        m_pastMatches.clear();
    m_pastMatches.insert(needle, matches);
}

// If the text of the item changed, the caller must have removed it from m_searchTexts, or the old
// text would be tested again.
void SmartViewEvaluator::updateSearchMembership(const qlry::Object *item)
{
    // The item's text changed: what earlier searches found may no longer hold.
    m_pastMatches.clear();
    if (m_searchDirty) {
        // The last matches, not yet brought to the new text, cannot be narrowed any more.
        m_matchedNeedle.clear();
        return;
    }
    if (m_searchNeedle.isEmpty())
        return;
    if (textMatchesNeedle(searchTextOf(item), m_searchNeedle))
        m_searchMatches.insert(item);
    else
        m_searchMatches.remove(item);
}

bool SmartViewEvaluator::matchesSearch(const qlry::Object *item)
{
    ensureSearch();
    return m_searchNeedle.isEmpty() || m_searchMatches.contains(item);
}

// ---------------------------------------------------------------------------------------------
// Results

qlry::ValueList SmartViewEvaluator::selectedItems()
{
    // Walks the list and not m_content, because the hash has no order and holds an object once
    // even if the list holds it twice.
    ensureConditions();
    qlry::ValueList items;
    const ListRef list = content();
    items.reserve(list->count());
    for (const Value &entry : *list) {
        qlry::ObjectRef object = entry.toObject();
        if (object && meetsConditions(object.get()))
            items.append(entry);
    }
    return items;
}

qlry::ValueList SmartViewEvaluator::arrangedItems()
{
    ensureConditions();
    ensureSearch();
    qlry::ValueList items;
    const ListRef list = content();
    items.reserve(list->count());
    for (const Value &entry : *list) {
        const qlry::Object *object = entry.objectPointer();
        // The empty needle needs its own test: ensureSearch leaves m_searchMatches empty for it,
        // which would otherwise reject each item.
        if (object && meetsConditions(object) && (m_searchNeedle.isEmpty() || m_searchMatches.contains(object)))
            items.append(entry);
    }
    return items;
}

// ---------------------------------------------------------------------------------------------
// Changes

void SmartViewEvaluator::observeValueForKeyPath(const QString &keyPath, qlry::Object *, const qlry::KeyValueChange &change,
                                                void *context)
{
    if (context == &contentContext) {
        const ListRef list = content();
        // The indexes are looked up in the list as it is now; one that no longer fits is skipped.
        if (change.kind == qlry::ChangeKind::Insertion) {
            for (int index : change.indexes)
                if (index >= 0 && index < list->count())
                    addItem(list->at(index));
        } else if (change.kind == qlry::ChangeKind::Removal && change.oldValue.isList()) {
            // An entry still found in the list, such as an object that was listed twice, must keep
            // its place in m_content.
            for (const Value &entry : *change.oldValue.toList())
                if (qlry::ObjectRef object = entry.toObject(); object && !list->containsIdentical(entry))
                    removeItem(object.get());
        } else {
            // Any other change, or a removal without its old value, does not say which items are
            // affected, so the whole list is compared.
            resyncContent();
        }
        markRelationshipsDirty();
        emit contentChanged();
        emit changed();
        return;
    }
    if (context == &viewContext || context == &filterContext) {
        if (context == &viewContext
            && (keyPath == QLatin1String("sourceContainer") || keyPath == QLatin1String("isFilterSet"))) {
            // The order matters: attachContent overwrites m_root, so the old root has to be
            // released first, and the conditions have to be loaded before new items are added and
            // watched.
            detachContent();
            m_conditionsLoaded = false;
            loadConditions();
            attachContent();
            emit contentChanged();
        } else {
            // The old conditions stay in use until ensureConditions loads the new ones at the next
            // query.
            m_conditionsLoaded = false;
        }
        emit changed();
    }
}

void SmartViewEvaluator::itemKeyChanged(qlry::Object *item, const QString &key)
{
    if (!m_content.contains(item))
        return;
    if (m_searchKeys.contains(key)) {
        // Removed first, so that updateSearchMembership reads the new text.
        m_searchTexts.remove(item);
        updateSearchMembership(item);
    }
    retestItem(item, key);
    emit itemValueChanged(item, key);
    emit changed();
}

void SmartViewEvaluator::propertyChanged(const qlry::Notification &notification)
{
    const qlry::Object *object = notification.object;
    if (!object)
        return;
    if (m_content.contains(object)) {
        // The property is not taken from the notification, so the item is tested again for each
        // condition that is not already dirty.
        retestItem(object, QString());
        emit changed();
        return;
    }
    if (m_notificationsSuspended)
        return;
    // Edits outside the list come in bursts (a paste of many items): they are reported apart,
    // so that whoever shows the list can take them together.
    bool affected = false;
    // An item of the list's own kind may bear on any condition; another object matters just to
    // relationship conditions whose related class has exactly its class name.
    const bool sameKind = m_itemClass && object->isKindOf(*m_itemClass);
    const QString className = sameKind ? QString() : object->className();
    for (Condition &condition : m_conditions) {
        const bool touched = sameKind
                || (condition.kind == Kind::Relationship && condition.rule->relatedClass == className);
        // Conditions already dirty do not count, so a paste of 50 items emits the signal once as
        // long as nobody asks for results in between.
        if (touched && condition.registersSet() && !condition.dirty) {
            condition.dirty = true;
            affected = true;
        }
    }
    if (affected)
        emit conditionsInvalidated();
}

void SmartViewEvaluator::textStorageChanged(const qlry::Notification &notification)
{
    // A storage whose item has not had its search text read yet is not in the hash and can be
    // ignored, as there is no cached text to drop.
    const qlry::Object *owner = m_storageOwners.value(notification.object);
    if (!owner || !m_content.contains(owner))
        return;
    m_searchTexts.remove(owner);
    m_pastMatches.clear();
    // Without a search the shown items do not depend on the text, so dropping the cached copy is
    // enough and no signal is sent.
    if (!m_searchNeedle.isEmpty()) {
        updateSearchMembership(owner);
        emit changed();
    }
}
