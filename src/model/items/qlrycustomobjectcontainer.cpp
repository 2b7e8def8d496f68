/*
 * Keeps a named list of model items, or a smart view that shows the list at the end of its chain
 * of sources. Questions about a smart view's items or class are answered by walking to that end,
 * so the links between views must never form a ring; setSourceContainer checks this before it
 * links. Insertions and removals register their own inverse with the document's undo manager,
 * while property edits inside an item arrive through observation and are registered from there.
 * Archiving writes a different set of keys for each of the two forms, so reading settles the form
 * before anything else.
 */
#include "model/items/qlrycustomobjectcontainer.h"

#include "model/items/modelclassoperations.h"
#include "model/items/modelconstants.h"
#include "model/items/modelformat.h"
#include "model/items/modelregistration.h"

#include "platform/archive/keyedarchiver.h"
#include "platform/archive/decodeerror.h"
#include "platform/archive/keyedunarchiver.h"
#include "platform/log.h"
#include "platform/localization.h"
#include "platform/programmingerror.h"
#include "platform/undomanager.h"

using qlry::List;
using qlry::ListRef;
using qlry::Value;

namespace {

struct KindRow {
    const char *typeName;
    const char *className;
    const char *descriptionKey;
};

// Each type and each class occurs once, so the lookup maps built from these rows are inverses of
// each other. The names need not match: "Generic" stands for "QLRYtask". A new kind needs a row
// here and one in iconRows, or it is shown with otherIcons.
constexpr KindRow kindRows[] = {
        {"Actor", "QLRYactor", "actor description"},
        {"Chapter", "QLRYchapter", "chapter description"},
        {"Generic", "QLRYtask", "task description"},
        {"Scene", "QLRYscene", "scene description"},
        {"Submission", "QLRYsubmission", "submission description"},
        {"Location", "QLRYlocation", "location description"},
        {"Research", "QLRYresearch", "research description"},
};

struct IconRow {
    const char *className;
    const char *plain;
    const char *smart;
    const char *large;
};

constexpr IconRow iconRows[] = {
        {"QLRYactor", "Actors20", "smart-actors", "Actors32"},
        {"QLRYchapter", "Chapters20", "smart-chapters", "Chapters32"},
        {"QLRYscene", "Scenes20", "smart-scenes", "Scenes32"},
        {"QLRYsubmission", "Submissions20", "smart-submissions", "Submissions32"},
        {"QLRYtask", "Tasks20", "smart-tasks", "Tasks32"},
        {"QLRYlocation", "Locations20", "smart-locations", "Locations32"},
        {"QLRYresearch", "Research20", "smart-research", "Research32"},
};
// Used for a class without a row of its own. It mixes kinds: the plain and large images are those
// of actors, the smart one that of tasks.
constexpr IconRow otherIcons = {"", "Actors20", "smart-tasks", "Actors32"};

// Scans the rows in order and returns a reference to static data, so the result stays valid for
// the whole run and the caller owns nothing.
const IconRow &iconRowFor(const QString &className)
{
    for (const IconRow &row : iconRows)
        if (className == QLatin1String(row.className))
            return row;
    return otherIcons;
}

// Keeps "not in the table" apart from an entry that holds an empty string: only a missing key
// gives a Value that holds nothing. setObjectTypeName depends on this to ignore unknown types.
Value stringOrNothing(const QMap<QString, QString> &table, const QString &key)
{
    auto it = table.constFind(key);
    return it == table.constEnd() ? Value() : Value(it.value());
}

Value stringList(const QStringList &strings)
{
    qlry::ValueList items;
    for (const QString &s : strings)
        items.append(Value(s));
    return List::make(std::move(items));
}

QString objectsKey()
{
    return QStringLiteral("objects");
}
QString isEmptyKey()
{
    return QStringLiteral("isEmpty");
}

} // namespace

// The table that makes the accessors reachable by key. The strings must equal those passed to
// willChangeValueForKey and didChangeValueForKey and those used in the archive, or a change would
// be announced under a key that is not registered here.
const qlry::ClassInfo &QLRYcustomObjectContainer::staticClassInfo()
{
    using V = QLRYcustomObjectContainer;
    static const qlry::ClassInfo info = qlry::ClassInfo::build<V>(
            QStringLiteral("QLRYcustomObjectContainer"), &qlry::Object::staticClassInfo(), [](auto &b) {
                b.property(QStringLiteral("objectClassName"), &V::objectClassName, &V::setObjectClassName);
                b.property(QStringLiteral("objectTypeName"), &V::objectTypeName, &V::setObjectTypeName);
                b.readOnly(QStringLiteral("objectTypeDescription"), &V::objectTypeDescription);
                b.property(QStringLiteral("displayName"), &V::displayName, &V::setDisplayName);
                b.property(objectsKey(), &V::objects, &V::setObjects);
                // The list is registered twice under one key: the property replaces it whole,
                // these accessors change it one index at a time.
                b.toMany(objectsKey(), &V::countOfObjects, &V::objectInObjectsAtIndex, &V::insertObjectInObjectsAtIndex,
                         &V::removeObjectFromObjectsAtIndex);
                b.readOnly(isEmptyKey(), &V::isEmpty);
                b.property(QStringLiteral("icon"), &V::icon, &V::setIcon);
                b.property(QStringLiteral("isFilterSet"), &V::isFilterSet, &V::setIsFilterSet);
                b.property(QStringLiteral("filters"), &V::filters, &V::setFilters);
                b.toMany(QStringLiteral("filters"), &V::countOfFilters, &V::objectInFiltersAtIndex,
                         &V::insertObjectInFiltersAtIndex, &V::removeObjectFromFiltersAtIndex);
                b.property(QStringLiteral("sourceContainer"), &V::sourceContainer, &V::setSourceContainer);
                b.property(QStringLiteral("smartViewType"), &V::smartViewType, &V::setSmartViewType);
                // classFilteringKeys returns a QStringList, so its getter is written by hand to
                // wrap the strings in a value list. No setter is given, since the keys come from
                // the item class.
                qlry::PropertyAccessors keys;
                keys.get = [](qlry::Object &o) { return stringList(static_cast<V &>(o).classFilteringKeys()); };
                b.custom(QStringLiteral("classFilteringKeys"), keys);
            });
    return info;
}

QLRYcustomObjectContainer::QLRYcustomObjectContainer() : QLRYcustomObjectContainer(nullptr) {}

QLRYcustomObjectContainer::QLRYcustomObjectContainer(QLRYdocumentServices *document)
    : m_owningDoc(document ? document->handle() : nullptr), m_objects(List::make())
{
    // Class names are looked up in the registry; make sure the model's classes are there.
    registerModelClasses();
    // The descriptions are localized here, once per view, so a view keeps the wording that was
    // current when it was constructed.
    buildTables();
}

QLRYcustomObjectContainer::~QLRYcustomObjectContainer()
{
    // A long chain of sources is released link by link, not by nested destructors.
    std::shared_ptr<QLRYcustomObjectContainer> next = std::move(m_sourceContainer);
    // A use count of 1 means that only this local pointer holds the view, so it is about to die
    // and its source can be taken from it first. With A over B over C, A's destructor takes B,
    // moves C out of B, then lets B go with no source left. The walk stops at a view somebody else
    // still holds, whose own link must stay intact.
    while (next && next.use_count() == 1) {
        std::shared_ptr<QLRYcustomObjectContainer> after = std::move(next->m_sourceContainer);
        next = std::move(after);
    }
}

std::shared_ptr<QLRYcustomObjectContainer> QLRYcustomObjectContainer::initWithDocument(QLRYdocumentServices *document)
{
    return std::make_shared<QLRYcustomObjectContainer>(document);
}

void QLRYcustomObjectContainer::buildTables()
{
    for (const KindRow &row : kindRows) {
        const QString type = QString::fromLatin1(row.typeName);
        const QString cls = QString::fromLatin1(row.className);
        // QMap::insert replaces an existing entry, so a second row for the same type or class
        // would silently win over the first.
        m_classForType.insert(type, cls);
        m_typeForClass.insert(cls, type);
        m_descriptionForClass.insert(
                cls, qlry::localizedString(QString::fromLatin1(row.descriptionKey), QStringLiteral("")));
    }
}

QLRYdocumentServices *QLRYcustomObjectContainer::owningDoc() const
{
    return QLRYdocumentServices::resolve(m_owningDoc);
}

void QLRYcustomObjectContainer::setOwningDoc(QLRYdocumentServices *document)
{
    m_owningDoc = document ? document->handle() : nullptr;
}

// Gives nothing when there is no document. Callers then still make their change, but it cannot be
// undone.
qlry::UndoManager *QLRYcustomObjectContainer::undoManager() const
{
    QLRYdocumentServices *document = owningDoc();
    return document ? document->undoManager() : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Kind

Value QLRYcustomObjectContainer::objectClassName()
{
    if (m_isFilterSet) {
        const auto root = rootContainer();
        // A root that is still smart means the chain ends without a plain view, so there is no
        // class to report. The test also stops endless recursion: a smart view without a source is
        // its own root and would call itself again.
        return root->m_isFilterSet ? Value() : root->objectClassName();
    }
    // Reading can therefore change the view: the default goes through the setter, so that it is
    // announced and the class pointer is filled in along with the name.
    if (m_objectClassName.isNothingOrNull())
        setObjectClassName(Value(QStringLiteral("QLRYtask")));
    return m_objectClassName;
}

void QLRYcustomObjectContainer::setObjectClassName(const Value &className)
{
    if (className.isIdenticalTo(m_objectClassName))
        return;
    // The type name and description follow the class name.
    willChangeValueForKey(QStringLiteral("objectTypeName"));
    // The three announcements are opened before the assignment and closed in reverse order after
    // it, so that observers of the derived keys see the old state before and the new state after.
    willChangeValueForKey(QStringLiteral("objectTypeDescription"));
    willChangeValueForKey(QStringLiteral("objectClassName"));
    m_objectClassName = className;
    // The class pointer is resolved together with the name, so the two cannot drift apart. Any
    // value that is not a string clears it.
    m_objectClass = className.isString() ? qlry::ClassRegistry::classNamed(className.toString()) : nullptr;
    didChangeValueForKey(QStringLiteral("objectClassName"));
    didChangeValueForKey(QStringLiteral("objectTypeDescription"));
    didChangeValueForKey(QStringLiteral("objectTypeName"));
}

const qlry::ClassInfo *QLRYcustomObjectContainer::objectClass()
{
    if (m_isFilterSet) {
        const auto root = rootContainer();
        return root->m_isFilterSet ? nullptr : root->objectClass();
    }
    // Called for its side effect: on a plain view without a class it sets the default, and
    // m_objectClass with it, before the pointer is returned.
    objectClassName();
    return m_objectClass;
}

// Derived on each call from the class name; no type name is stored. A view of "QLRYscene" answers
// "Scene", and a smart view answers for the class at the end of its chain.
Value QLRYcustomObjectContainer::objectTypeName()
{
    return objectTypeNameForClassName(objectClassName().toString());
}

// Translates to a class name and stores that: "Chapter" sets "QLRYchapter". An unknown type leaves
// the present class as it is.
void QLRYcustomObjectContainer::setObjectTypeName(const Value &typeName)
{
    const Value className = objectClassNameForTypeName(typeName.toString());
    if (className.isString())
        setObjectClassName(className);
}

Value QLRYcustomObjectContainer::objectTypeDescription()
{
    return objectTypeDescriptionForClassName(objectClassName().toString());
}

Value QLRYcustomObjectContainer::objectTypeNameForClassName(const QString &className) const
{
    return stringOrNothing(m_typeForClass, className);
}

Value QLRYcustomObjectContainer::objectClassNameForTypeName(const QString &typeName) const
{
    return stringOrNothing(m_classForType, typeName);
}

Value QLRYcustomObjectContainer::objectTypeDescriptionForClassName(const QString &className) const
{
    return stringOrNothing(m_descriptionForClass, className);
}

// ---------------------------------------------------------------------------------------------
// Name and icon

void QLRYcustomObjectContainer::setDisplayName(const Value &name)
{
    // Does not check for duplicates. A caller that needs unique names must ask validateValueForKey
    // first.
    setAnnounced(QStringLiteral("displayName"), m_displayName, name);
}

// Accepts a missing or null name, and accepts any name while there is no document, because there
// are then no other views to compare with.
qlry::Result<void> QLRYcustomObjectContainer::validateDisplayNameError(const Value &proposedName) const
{
    if (proposedName.isNothingOrNull())
        return qlry::Result<void>::success();
    QLRYdocumentServices *document = owningDoc();
    if (!document)
        return qlry::Result<void>::success();
    for (const auto &view : document->customObjectsList()) {
        // Empty entries in the document's list are skipped. The first view with an equal name
        // decides the result.
        if (view && proposedName.isEqualTo(view->displayName()))
            return qlry::Result<void>::failure(
                    QUILLORY_ERROR_DOMAIN, DUPLICATE_CONTAINER_DISPLAYNAME,
                    QLRYformat(qlry::localizedString(QStringLiteral(
                                       "There is already a view named %@. Please choose a unique name for this view")),
                               {proposedName.description()}));
    }
    return qlry::Result<void>::success();
}

qlry::Result<void> QLRYcustomObjectContainer::validateValueForKey(const Value &value, const QString &key) const
{
    if (key == QLatin1String("displayName"))
        return validateDisplayNameError(value);
    return qlry::Result<void>::success();
}

Value QLRYcustomObjectContainer::icon()
{
    // Both an unset and a null image fall through to the name of the kind's image, so setting null
    // restores the default.
    if (m_icon.isSomething() && !m_icon.isNull())
        return m_icon;
    return Value(iconName());
}

void QLRYcustomObjectContainer::setIcon(const Value &image)
{
    setAnnounced(QStringLiteral("icon"), m_icon, image);
}

QString QLRYcustomObjectContainer::iconName()
{
    // The class comes from the root but the smart flag from this view, so a smart view over scenes
    // gets "smart-scenes" while its source gets "Scenes20".
    return iconNameForClassNameSmartView(objectClassName().toString(), m_isFilterSet);
}

QString QLRYcustomObjectContainer::iconNameForClassNameSmartView(const QString &className, bool smartView)
{
    const IconRow &row = iconRowFor(className);
    return QString::fromLatin1(smartView ? row.smart : row.plain);
}

QString QLRYcustomObjectContainer::largeIconNameForClassName(const QString &className)
{
    return QString::fromLatin1(iconRowFor(className).large);
}

// ---------------------------------------------------------------------------------------------
// Objects

ListRef QLRYcustomObjectContainer::objects()
{
    if (m_isFilterSet && m_sourceContainer) {
        // The list is created on the root rather than here, so that every view over the same root
        // shares one list and an insertion through one is seen by the others.
        const auto root = rootContainer();
        if (!root->m_objects)
            root->m_objects = List::make();
        m_objects = root->m_objects;
        return m_objects;
    }
    // Also reached by a smart view without a source, which then has a list of its own.
    if (!m_objects)
        m_objects = List::make();
    return m_objects;
}

void QLRYcustomObjectContainer::setObjects(ListRef objects)
{
    setObjectsObserveObjects(std::move(objects), true);
}

// observeObjects must be false when the items are not to be subscribed to. With true, the items of
// the old list are released from observation and those of the new one taken up, which assumes that
// the old items were being observed.
void QLRYcustomObjectContainer::setObjectsObserveObjects(ListRef objects, bool observeObjects)
{
    if (objects == m_objects)
        return;
    // Announced before the change, so that observers asking for old values get them.
    willChangeValueForKey(isEmptyKey());
    willChangeValueForKey(objectsKey());
    // A separate reference keeps the old list alive while its items are unsubscribed, and
    // separates that loop from the assignment that follows.
    const ListRef old = m_objects;
    if (observeObjects && old)
        for (const Value &item : *old)
            stopObservingObject(item);
    m_objects = std::move(objects);
    const ListRef now = m_objects;
    if (observeObjects && now)
        for (const Value &item : *now)
            startObservingObject(item);
    didChangeValueForKey(objectsKey());
    didChangeValueForKey(isEmptyKey());
}

int QLRYcustomObjectContainer::countOfObjects()
{
    return objects()->count();
}

Value QLRYcustomObjectContainer::objectInObjectsAtIndex(int index)
{
    ListRef list = objects();
    if (index < 0 || index >= list->count())
        throw qlry::ProgrammingError(qlry::ProgrammingError::RangeError,
                                     QStringLiteral("objectInObjectsAtIndex: index %1 beyond bounds").arg(index));
    return list->at(index);
}

// Puts the object in front of the one at index. An index equal to the count appends, so a list of
// three accepts 0 to 3, while removal accepts only 0 to 2. A bad index throws before anything is
// observed, registered or announced.
void QLRYcustomObjectContainer::insertObjectInObjectsAtIndex(Value object, int index)
{
    ListRef list = objects();
    if (index < 0 || index > list->count())
        throw qlry::ProgrammingError(qlry::ProgrammingError::RangeError,
                                     QStringLiteral("insertObjectInObjectsAtIndex: index %1 beyond bounds [0 .. %2]")
                                             .arg(index)
                                             .arg(list->count()));
    startObservingObject(object);
    if (qlry::UndoManager *undo = undoManager()) {
        auto me = std::static_pointer_cast<QLRYcustomObjectContainer>(self());
        // The inverse is the matching removal at the same index, which in turn registers an
        // insertion; that is how redo comes about. The index is right only if later changes to the
        // list have been undone first. The closure holds a strong reference, so the view lives as
        // long as the action does.
        undo->registerUndoWithTarget(me, [me, index] { me->removeObjectFromObjectsAtIndex(index); });
        // Undoing a removal runs this method too. Without the test, that action would be renamed
        // "Insert" although the user removed something.
        if (!undo->isUndoing())
            undo->setActionName(
                    QLRYformat(QStringLiteral("%@ %@"),
                               {qlry::localizedString(QStringLiteral("Insert")), m_displayName.description()}));
    }
    // isEmpty is announced on every insertion, even when its value stays the same, as from two
    // items to three. It encloses the announcement for the list, so the pairs stay nested.
    willChangeValueForKey(isEmptyKey());
    willChange(qlry::ChangeKind::Insertion, {index}, objectsKey());
    list->insert(index, object);
    didChange(qlry::ChangeKind::Insertion, {index}, objectsKey());
    didChangeValueForKey(isEmptyKey());
}

void QLRYcustomObjectContainer::removeObjectFromObjectsAtIndex(int index)
{
    ListRef list = objects();
    if (index < 0 || index >= list->count())
        throw qlry::ProgrammingError(
                qlry::ProgrammingError::RangeError,
                QStringLiteral("removeObjectFromObjectsAtIndex: index %1 beyond bounds").arg(index));
    // Taken before the removal, since the undo action needs the object itself to put it back at
    // the same index. Holding it in the closure also keeps it from being lost once the list lets
    // go of it.
    const Value object = list->at(index);
    // Ends the observation begun when the object was inserted. Undo goes through
    // insertObjectInObjectsAtIndex, which begins it again.
    stopObservingObject(object);
    if (qlry::UndoManager *undo = undoManager()) {
        auto me = std::static_pointer_cast<QLRYcustomObjectContainer>(self());
        undo->registerUndoWithTarget(me, [me, object, index] { me->insertObjectInObjectsAtIndex(object, index); });
        if (!undo->isUndoing())
            undo->setActionName(
                    QLRYformat(QStringLiteral("%@ %@"),
                               {qlry::localizedString(QStringLiteral("Remove")), m_displayName.description()}));
    }
    willChangeValueForKey(isEmptyKey());
    willChange(qlry::ChangeKind::Removal, {index}, objectsKey());
    list->removeAt(index);
    didChange(qlry::ChangeKind::Removal, {index}, objectsKey());
    didChangeValueForKey(isEmptyKey());
}

bool QLRYcustomObjectContainer::isEmpty()
{
    return objects()->isEmpty();
}

// ---------------------------------------------------------------------------------------------
// Smart view settings

void QLRYcustomObjectContainer::setIsFilterSet(bool smart)
{
    setAnnounced(QStringLiteral("isFilterSet"), m_isFilterSet, smart);
}

void QLRYcustomObjectContainer::setFilters(ListRef filters)
{
    setAnnounced(QStringLiteral("filters"), m_filters, std::move(filters));
}

int QLRYcustomObjectContainer::countOfFilters()
{
    // Counts a missing list as empty without creating one; only an insertion creates it.
    return m_filters ? m_filters->count() : 0;
}

Value QLRYcustomObjectContainer::objectInFiltersAtIndex(int index)
{
    // With no list, every index is out of range, including 0.
    if (!m_filters || index < 0 || index >= m_filters->count())
        throw qlry::ProgrammingError(qlry::ProgrammingError::RangeError,
                                     QStringLiteral("objectInFiltersAtIndex: index %1 beyond bounds").arg(index));
    return m_filters->at(index);
}

void QLRYcustomObjectContainer::insertObjectInFiltersAtIndex(Value filter, int index)
{
    // The list has to exist before the bounds are tested, so that a first filter can go in at 0;
    // index 1 would still throw.
    if (!m_filters)
        m_filters = List::make();
    if (index < 0 || index > m_filters->count())
        throw qlry::ProgrammingError(qlry::ProgrammingError::RangeError,
                                     QStringLiteral("insertObjectInFiltersAtIndex: index %1 beyond bounds").arg(index));
    // Unlike the changes to the objects, these are only announced: no undo action is registered
    // here and the filters are not observed.
    willChange(qlry::ChangeKind::Insertion, {index}, QStringLiteral("filters"));
    m_filters->insert(index, filter);
    didChange(qlry::ChangeKind::Insertion, {index}, QStringLiteral("filters"));
}

void QLRYcustomObjectContainer::removeObjectFromFiltersAtIndex(int index)
{
    if (!m_filters || index < 0 || index >= m_filters->count())
        throw qlry::ProgrammingError(
                qlry::ProgrammingError::RangeError,
                QStringLiteral("removeObjectFromFiltersAtIndex: index %1 beyond bounds").arg(index));
    willChange(qlry::ChangeKind::Removal, {index}, QStringLiteral("filters"));
    m_filters->removeAt(index);
    didChange(qlry::ChangeKind::Removal, {index}, QStringLiteral("filters"));
}

void QLRYcustomObjectContainer::setSourceContainer(std::shared_ptr<QLRYcustomObjectContainer> source)
{
    // A refused source returns before any announcement, so observers hear nothing. Callers that
    // must know can ask acceptsSourceContainer themselves or compare the source afterwards.
    if (!acceptsSourceContainer(source))
        return;
    setAnnounced(QStringLiteral("sourceContainer"), m_sourceContainer, std::move(source));
}

bool QLRYcustomObjectContainer::acceptsSourceContainer(const std::shared_ptr<QLRYcustomObjectContainer> &source) const
{
    // Links are followed whatever isFilterSet says, since a view can become smart later:
    // so no chain of links ever closes, and every walk over sources ends.
    int steps = 0;
    // The proposed source counts as the first step, so a chain of 16 views passes and the 17th is
    // refused. If A already has B as its source, giving B the source A visits A, then reaches B
    // itself and fails. A null source skips the loop and is accepted, which is how a source is
    // cleared.
    for (const QLRYcustomObjectContainer *v = source.get(); v; v = v->m_sourceContainer.get()) {
        if (v == this || ++steps > MaximumSourceDepth)
            return false;
    }
    return true;
}

std::shared_ptr<QLRYcustomObjectContainer> QLRYcustomObjectContainer::rootContainer()
{
    auto root = std::static_pointer_cast<QLRYcustomObjectContainer>(self());
    // A plain view ends the walk even if it still holds a source from a time when it was smart.
    // Callers must test the result's m_isFilterSet, because a smart view that has no source is
    // returned as well.
    while (root->m_isFilterSet && root->m_sourceContainer)
        root = root->m_sourceContainer;
    return root;
}

bool QLRYcustomObjectContainer::leadsToPlainViewWithin(int steps) const
{
    const QLRYcustomObjectContainer *v = this;
    // A step is one link followed. A plain view passes with 0 steps, a smart view directly over a
    // plain one needs 1, and two smart views in a row need 2. A chain that runs out of sources
    // leaves v null and fails.
    for (int step = 0; v && v->m_isFilterSet; ++step) {
        if (step >= steps)
            return false;
        v = v->m_sourceContainer.get();
    }
    return v != nullptr;
}

QString QLRYcustomObjectContainer::smartViewType() const
{
    // The default is supplied on reading only; m_smartViewType stays unset. Since encodeWithCoder
    // writes this result, an archived smart view carries the default explicitly.
    return m_smartViewType.isNothingOrNull() ? allSmartViewType : m_smartViewType.toString();
}

void QLRYcustomObjectContainer::setSmartViewType(const Value &type)
{
    setAnnounced(QStringLiteral("smartViewType"), m_smartViewType, type);
}

QStringList QLRYcustomObjectContainer::classFilteringKeys()
{
    // objectClass answers for the end of the chain, so a smart view offers the keys of the items
    // it really shows.
    const QLRYmodelClassOperations *ops = QLRYmodelClassOperations::forClass(objectClass());
    return ops ? ops->filteringKeys() : QStringList();
}

QStringList QLRYcustomObjectContainer::classFilteringOperatorsForKey(const QString &key)
{
    const QLRYmodelClassOperations *ops = QLRYmodelClassOperations::forClass(objectClass());
    return ops ? ops->filteringOperatorsForKey(key) : QStringList();
}

QStringList QLRYcustomObjectContainer::keysToObserve()
{
    // The list of objects is absent here: its insertions and removals register their own undo
    // actions.
    return {QStringLiteral("displayName"), QStringLiteral("sourceContainer"), QStringLiteral("smartViewType")};
}

// ---------------------------------------------------------------------------------------------
// Observing items

void QLRYcustomObjectContainer::startObservingObject(const Value &object)
{
    const qlry::ObjectRef item = object.toObject();
    if (!item)
        return;
    // Old values are requested because observeValueForKeyPath restores them on undo. Calls must be
    // paired with stopObservingObject, which goes through the same keys. A value that is not an
    // object is skipped.
    for (const QString &key : QLRYmodelClassOperations::mutableKeysOfObject(*item))
        item->addObserver(this, key, qlry::ObserveOld);
}

void QLRYcustomObjectContainer::stopObservingObject(const Value &object)
{
    const qlry::ObjectRef item = object.toObject();
    if (!item)
        return;
    for (const QString &key : QLRYmodelClassOperations::mutableKeysOfObject(*item))
        item->removeObserver(this, key);
}

void QLRYcustomObjectContainer::observeValueForKeyPath(const QString &keyPath, qlry::Object *object,
                                                       const qlry::KeyValueChange &change, void *)
{
    QLRYdocumentServices *document = owningDoc();
    if (!document || !object)
        return;
    // Insertions and removals within an item's own lists carry no single old value to restore, so
    // they only mark the document as changed.
    if (change.kind != qlry::ChangeKind::Setting) {
        document->updateChangeCount(QLRYdocumentServices::ChangeType::Done);
        return;
    }
    qlry::UndoManager *undo = document->undoManager();
    if (!undo)
        return;
    auto me = std::static_pointer_cast<QLRYcustomObjectContainer>(self());
    const qlry::ObjectRef item = object->self();
    const Value old = change.oldValue;
    // Undo writes the old value back through changeKeyPathOfObjectToValue. If a title goes from
    // "A" to "B", the action holds "A"; when undo sets it, the item announces the change, this
    // method runs again with "B" as the old value, and that becomes the redo. The closure keeps
    // both the view and the item alive.
    undo->registerUndoWithTarget(me,
                                 [me, keyPath, item, old] { me->changeKeyPathOfObjectToValue(keyPath, item, old); });
    undo->setActionName(qlry::localizedString(QStringLiteral("Edit")));
}

void QLRYcustomObjectContainer::changeKeyPathOfObjectToValue(const QString &keyPath, qlry::ObjectRef object,
                                                             const Value &value)
{
    // Sets through the key path rather than a field, so that the change is announced and observed
    // like any other edit, which redo needs.
    if (object)
        object->setValueForKeyPath(value, keyPath);
}

// ---------------------------------------------------------------------------------------------
// Archiving

void QLRYcustomObjectContainer::encodeWithCoder(qlry::KeyedArchiver &coder)
{
    auto write = [&](const Value &own, const QString &key) {
        // While values from the file could not be taken in, m_unread decides between the kept
        // value and the view's own; otherwise the view's own is written.
        coder.encodeObjectForKey(m_unread.isEmpty() ? own : m_unread.valueToWrite(key, own), key);
    };
    // A smart view leaves its objects out, because they belong to the view at the end of its chain
    // and are found again through the source.
    if (m_isFilterSet) {
        write(Value(m_filters), QStringLiteral("filters"));
        write(Value(m_sourceContainer), QStringLiteral("sourceContainer"));
        write(Value(smartViewType()), QStringLiteral("smartViewType"));
    } else {
        write(Value(objects()), objectsKey());
    }
    coder.encodeBoolForKey(m_isFilterSet, QStringLiteral("isFilterSet"));
    // Goes through the getter, so a plain view without a class is archived with the default and a
    // smart view with the class of its root.
    write(objectClassName(), QStringLiteral("objectClassName"));
    write(m_displayName, QStringLiteral("displayName"));
}

void QLRYcustomObjectContainer::initWithCoder(qlry::KeyedUnarchiver &coder)
{
    const QString isFilterSetKey = QStringLiteral("isFilterSet");
    try {
        // Read first, because the flag decides which of the keys below are looked for. If decoding
        // throws, the flag keeps its present value, which is false for a newly constructed view,
        // and the rest is read as for a plain view.
        setIsFilterSet(coder.decodeBoolForKey(isFilterSetKey));
    } catch (const qlry::DecodeError &) {
        qlry::systemLog(QLRYformat(QStringLiteral("An exception occurred decoding %@ in a %@\n"), {isFilterSetKey, className()}));
    }
    QLRYdecodeKey(*this, coder, QStringLiteral("displayName"), false, &m_unread);
    QLRYdecodeKey(*this, coder, QStringLiteral("objectClassName"), false, &m_unread);
    if (m_isFilterSet) {
        QLRYdecodeKey(*this, coder, QStringLiteral("filters"), true, &m_unread);
        const QString sourceKey = QStringLiteral("sourceContainer");
        QLRYdecodeKey(*this, coder, sourceKey, true, &m_unread);
        // A source the view refused (it would close a cycle) is noted and dropped.
        const qlry::Result<Value> stored = coder.decodeObjectForKeyChecked(sourceKey);
        // Logs only when the file does hold a view as source and it is not the one now set; a
        // missing source or a value of another kind is not reported here. The comparison relies on
        // the second decoding giving the same object as the first.
        if (stored && stored->as<QLRYcustomObjectContainer>() && stored->toObject() != m_sourceContainer)
            qlry::systemLog(QStringLiteral("The smart view %1 of a project was its own source, or its sources lead too "
                                           "far; its source was removed.")
                                    .arg(m_displayName.description(80)));
        QLRYdecodeKey(*this, coder, QStringLiteral("smartViewType"), false, &m_unread);
    } else {
        QLRYdecodeKey(*this, coder, objectsKey(), true, &m_unread);
        // A file without a list gets an empty one rather than a view that holds nothing.
        if (!m_objects)
            setObjects(List::make());
    }
}
