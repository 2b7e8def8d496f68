#pragma once

#include "model/filtering/filteringoperators.h"
#include "model/smartviews/smartviewconditions.h"
#include "model/smartviews/smartviewitemset.h"

#include "platform/notificationcenter.h"
#include "platform/object.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QVector>

#include <memory>

class QLRYcustomObjectContainer;
class QLRYfilter;

// What a view shows: the items of the view (for a smart view, its source's very list) that
// meet its conditions, combined by "all" or "any", narrowed by a search text, in the order of
// the list. Each condition's result is a set of item identities kept under the condition's
// uniqueID; an edit of one item re-tests only that item, and a condition on a related item is
// recomputed only when something it reads has changed. Results are brought up to date when
// asked for.
class SmartViewEvaluator : public QObject, public qlry::Observer
{
    Q_OBJECT
public:
    enum class Mode {
        Live,     // follows the view, its conditions and its items as they change
        Snapshot, // evaluates what is there now and observes nothing
    };

    // reportedKeys: as setReportedKeys, given at once so that the items are observed only once.
    explicit SmartViewEvaluator(std::shared_ptr<QLRYcustomObjectContainer> view, Mode mode = Mode::Live,
                                const QStringList &reportedKeys = {}, QObject *parent = nullptr);
    ~SmartViewEvaluator() override;

    std::shared_ptr<QLRYcustomObjectContainer> view() const { return m_view; }
    // The items of the view, unfiltered.
    qlry::ListRef content() const;
    bool contentContains(const qlry::Object *item) const { return m_content.contains(item); }

    // The items that meet the view's conditions, in list order (a plain view: all of them).
    qlry::ValueList selectedItems();
    // The same, narrowed by the search text.
    qlry::ValueList arrangedItems();
    bool passesConditions(const qlry::Object *item);
    bool matchesSearch(const qlry::Object *item);
    bool passes(const qlry::Object *item) { return passesConditions(item) && matchesSearch(item); }

    // An empty text narrows nothing. Otherwise an item matches when the lower-cased text of one
    // of its class's search keys contains the lower-cased search text.
    QString searchText() const { return m_searchText; }
    void setSearchText(const QString &text);
    QStringList searchKeys() const { return m_searchKeys; }
    // Reads the search texts of items not read yet (the first search needs them all) until about
    // that many characters are read; answers whether every item's is read. For spare moments
    // once a search is likely: a chapter's text is long, lower-casing it takes a while.
    bool readSearchTexts(qsizetype maximumCharacters);

    // True for a smart view of type "any".
    bool combinesAny() const { return m_any; }
    // The uniqueIDs of the conditions that registered a set, in the view's order, and each set.
    QStringList filterSetNames();
    const SmartViewItemSet *filterSet(const QString &uniqueID);

    // Keys whose changes on any item of the list are reported through itemValueChanged, on top
    // of those the evaluator needs itself.
    void setReportedKeys(const QStringList &keys);
    // While suspended, property-change notifications of items outside the list are ignored
    // (a new item being filled in before it is inserted).
    void setNotificationsSuspended(bool suspended) { m_notificationsSuspended = suspended; }
    // Recomputes every condition at the next request (what a property-change notification from
    // an item of the list's kind outside the list asks for).
    void invalidateConditions();

signals:
    // The selection may differ from the last one handed out.
    void changed();
    // An edit outside the list (an item of the list's kind or a related one) made conditions
    // out of date; they are computed again when next asked.
    void conditionsInvalidated();
    // The list itself changed (insertions, removals, a new list).
    void contentChanged();
    void itemValueChanged(const qlry::Object *item, const QString &key);

protected:
    void observeValueForKeyPath(const QString &keyPath, qlry::Object *object, const qlry::KeyValueChange &change,
                                void *context) override;

private:
    class ItemWatch;
    struct Condition {
        QString uid;
        std::shared_ptr<QLRYfilter> filter;
        SmartViewConditions::Kind kind = SmartViewConditions::Kind::None;
        const SmartViewConditions::RelationshipRule *rule = nullptr;
        QString property;
        QString op;
        FilteringOperators::Test test = FilteringOperators::Test::None;
        qlry::Value criteria;
        SmartViewItemSet set;
        // Watches the list of the item a relationship condition names.
        std::shared_ptr<qlry::FunctionObserver> relatedWatch;
        bool dirty = true;
        bool registersSet() const;
        bool perItem() const;
    };

    void attachContent();
    void detachContent();
    void resyncContent();
    void addItem(const qlry::Value &entry);
    void removeItem(const qlry::Object *item);
    void watch(qlry::Object *item);
    void updateWatchedKeys();

    void loadConditions();
    void ensureConditions();
    void computeCondition(Condition &condition);
    bool testItem(const Condition &condition, const qlry::Object *item) const;
    bool meetsConditions(const qlry::Object *item) const;
    void retestItem(const qlry::Object *item, const QString &key);
    void markRelationshipsDirty();

    void ensureSearch();
    void rememberMatches(const QString &needle, const QSet<const qlry::Object *> &matches);
    const QString &searchTextOf(const qlry::Object *item);
    void updateSearchMembership(const qlry::Object *item);

    void itemKeyChanged(qlry::Object *item, const QString &key);
    void propertyChanged(const qlry::Notification &notification);
    void textStorageChanged(const qlry::Notification &notification);

    std::shared_ptr<QLRYcustomObjectContainer> m_view;
    std::shared_ptr<QLRYcustomObjectContainer> m_root; // the plain view whose list is shown
    Mode m_mode;
    const qlry::ClassInfo *m_itemClass = nullptr;
    QHash<const qlry::Object *, qlry::ObjectRef> m_content;

    QVector<Condition> m_conditions;
    QVector<std::shared_ptr<QLRYfilter>> m_observedFilters;
    bool m_conditionsLoaded = false;
    bool m_any = false;

    QString m_searchText;
    QString m_searchNeedle; // lower-cased
    QString m_matchedNeedle; // the needle m_searchMatches was computed for
    bool m_searchDirty = false;
    QSet<const qlry::Object *> m_searchMatches;
    // The matches of the last few search texts, while no item's text changed.
    QHash<QString, QSet<const qlry::Object *>> m_pastMatches;
    static constexpr int maximumPastSearches = 16;
    QHash<const qlry::Object *, QString> m_searchTexts;
    QVector<const qlry::Object *> m_unread; // what readSearchTexts has still to read
    QHash<const qlry::Object *, const qlry::Object *> m_storageOwners;
    QStringList m_searchKeys;

    QStringList m_reportedKeys;
    QStringList m_watchedKeys;
    QHash<const qlry::Object *, std::shared_ptr<ItemWatch>> m_watches;
    bool m_notificationsSuspended = false;

    qlry::NotificationToken m_propertyToken;
    qlry::NotificationToken m_textToken;
};
