/*
 * Keeps an open project together: its views and settings, the tag catalogue, the progress counters
 * and the words not yet written to the history. A file is read by QLRYprojectArchive, taken over
 * by takeContents and then searched for tags. From then on a change to an observed key of a view
 * registers an undo step, while a change in a chapter's text arrives as a notification and moves
 * the chapter's date, the word total, the writing session and the progress meter. Saving goes
 * through writeWithBackupToFileOfTypeSaveOperation, and close undoes the timers, observers and
 * item links in a fixed order.
 */
#include "document/qlryprojectdocument.h"

#include "document/qlrybackupfolder.h"
#include "document/qlryprojectarchive.h"

#include "model/filtering/stringutilities.h"
#include "model/items/qlrybasemodel.h"
#include "model/items/qlrychapter.h"
#include "model/items/qlrycustomobjectcontainer.h"
#include "model/text/zwwordcountingtextstorage.h"

#include "platform/alertpresenter.h"
#include "platform/archive/keyedunarchiver.h"
#include "platform/dictionary.h"
#include "platform/localization.h"
#include "platform/log.h"
#include "platform/programmingerror.h"
#include "platform/regularfile.h"
#include "platform/rtf/rtfreader.h"
#include "platform/undomanager.h"
#include "platform/userdefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <limits>

using namespace qlry;

namespace {
// These two key paths are how observeValueForKeyPath tells a changed preference from a changed
// view, so they must be the same strings at registration, removal and comparison.
const QString autoSaveTimeKeyPath = QStringLiteral("values.autoSaveTimeInterval");
const QString autoSaveCharsKeyPath = QStringLiteral("values.autoSaveCharsInterval");

// The factory is shared by all documents and built at the first call, which keeps it usable
// whatever the order in which static objects are set up. It starts empty, and
// makeWindowControllers then opens no window.
QLRYprojectDocument::WindowControllerFactory &windowFactory()
{
    static QLRYprojectDocument::WindowControllerFactory factory;
    return factory;
}

// Gives null for an entry that is not a view; callers check before use.
std::shared_ptr<QLRYcustomObjectContainer> viewAt(const ListRef &views, int index)
{
    return views->at(index).as<QLRYcustomObjectContainer>();
}

QString tagName(const Value &tag)
{
    DictionaryRef dictionary = tag.toDictionary();
    if (!dictionary)
        return QString();
    const Value name = dictionary->objectForKey(QStringLiteral("name"));
    return name.isString() ? name.toString() : QString();
}

// Asks whether there is a name at all, of whatever kind, while tagName gives text only for a
// string.
bool tagHasName(const Value &tag)
{
    DictionaryRef dictionary = tag.toDictionary();
    return dictionary && dictionary->objectForKey(QStringLiteral("name")).isSomething();
}

// Builds the text under which a tag is counted. The prefixes keep the two forms apart: a tag with
// just the name "Red" becomes "s:Red", while one with further entries becomes "d:" and its
// description, so the two are counted separately even if they share the name. A value that is not
// a dictionary gives an empty key.
QString tagKey(const Value &tag)
{
    // Tags are equal when their dictionaries are; with the single key "name" that is the name.
    DictionaryRef dictionary = tag.toDictionary();
    if (!dictionary)
        return QString();
    if (dictionary->count() == 1)
        return QStringLiteral("s:") + tagName(tag);
    return QStringLiteral("d:") + dictionary->description();
}
} // namespace

// Makes the document's values reachable by key for bindings and observers. Views and tags are also
// registered with indexed accessors, so that a single insertion or removal can be announced with
// its index instead of as a new list. A key given here must match the string its setter announces,
// or observers of that key miss the change.
const ClassInfo &QLRYprojectDocument::staticClassInfo()
{
    using D = QLRYprojectDocument;
    static const ClassInfo info = ClassInfo::build<D>(
        QStringLiteral("QLRYprojectDocument"), &Document::staticClassInfo(), [](PropertyBuilder<D> &b) {
            b.property(QStringLiteral("docVersion"), &D::docVersion, &D::setDocVersion);
            b.property(QStringLiteral("customObjects"), &D::customObjects, &D::setCustomObjects);
            b.toMany(QStringLiteral("customObjects"), &D::countOfCustomObjects, &D::objectInCustomObjectsAtIndex,
                     &D::insertObjectInCustomObjectsAtIndex, &D::removeObjectFromCustomObjectsAtIndex);
            b.property(QStringLiteral("templateImage"), &D::templateImage, &D::setTemplateImage);
            b.property(QStringLiteral("headerString"), &D::headerString, &D::setHeaderString);
            b.property(QStringLiteral("printTitlePage"), &D::printTitlePage, &D::setPrintTitlePage);
            b.readOnly(QStringLiteral("allTags"), &D::allTags);
            b.toMany(QStringLiteral("allTags"), &D::countOfAllTags, &D::objectInAllTagsAtIndex,
                     &D::insertObjectInAllTagsAtIndex, &D::removeObjectFromAllTagsAtIndex);
            b.property(QStringLiteral("charactersEnteredForProgressMeter"), &D::charactersEnteredForProgressMeter,
                       &D::setCharactersEnteredForProgressMeter);
            b.property(QStringLiteral("wordsEnteredForProgressMeter"), &D::wordsEnteredForProgressMeter,
                       &D::setWordsEnteredForProgressMeter);
            b.property(QStringLiteral("minutesPassedForProgressMeter"), &D::minutesPassedForProgressMeter,
                       &D::setMinutesPassedForProgressMeter);
            b.property(QStringLiteral("progressMeterProjectGoal"), &D::progressMeterProjectGoal,
                       &D::setProgressMeterProjectGoal);
            b.readOnly(QStringLiteral("totalWordCount"), &D::totalWordCount);
            b.readOnly(QStringLiteral("progress"), &D::progress);
            b.readOnly(QStringLiteral("actors"), &D::actors);
            b.readOnly(QStringLiteral("chapters"), &D::chapters);
            b.readOnly(QStringLiteral("locations"), &D::locations);
            b.readOnly(QStringLiteral("scenes"), &D::scenes);
            b.readOnly(QStringLiteral("tasks"), &D::tasks);
        });
    return info;
}

// Leaves a new document ready for use with the blank template's views. Reading a file later
// replaces them through takeContents. The callbacks set up here capture this, and close is what
// ends them.
QLRYprojectDocument::QLRYprojectDocument() : m_customObjects(List::make()), m_allTags(List::make())
{
    setFileType(projectType);
    m_docVersion = documentClassVersion();
    NotificationCenter &center = NotificationCenter::defaultCenter();
    // Observed for any sender, since the unit is a preference and not a value of one document.
    m_goalUnitsToken = center.addObserver(QLRYprogressMeterGoalUnitsChangedNotification, nullptr,
                                          [this](const Notification &) { resetProgressMeter(); });
    // The sender is left open here too: every text storage in the program reports, and
    // textStorageStatisticsChanged sorts out which ones are chapters of this project.
    m_statisticsToken = center.addObserver(ZWTextStorageStatisticsDidChangeNotification, nullptr,
                                           [this](const Notification &n) { textStorageStatisticsChanged(n); });
    m_progressMeterTimer = std::make_unique<Timer>([this] { progressMeterTimerFired(); });
    m_historyTimer = std::make_unique<Timer>([this] { keepWritingHistory(); });
    connect(this, &Document::filePathChanged, this, &QLRYprojectDocument::filePathDidChange);
    auto defaults = UserDefaultsController::shared();
    defaults->addObserver(this, autoSaveTimeKeyPath, ObserveOld | ObserveNew);
    defaults->addObserver(this, autoSaveCharsKeyPath, ObserveOld | ObserveNew);
    // Remembered so that close removes the two observers exactly when they were added.
    m_observingDefaults = true;
    // Called by hand because the registrations above ask for old and new values on a change, not
    // for the value as it is now.
    setupAutoSave();
    applyBlankTemplate();
}

QLRYprojectDocument::~QLRYprojectDocument()
{
    // Does nothing if the document was closed before. Otherwise it ends the callbacks that capture
    // this before the members go away.
    close();
}

QStringList QLRYprojectDocument::templateKeys()
{
    return {QStringLiteral("customObjects"), QStringLiteral("docVersion"), QStringLiteral("templateImage"),
            QStringLiteral("headerString")};
}

QString QLRYprojectDocument::objectClassNameForBuiltinType(const QString &typeKey)
{
    // The lookup ignores case because the key is lowered first: "Scenes" gives "QLRYscene". An
    // unknown key gives an empty string, which the callers test for.
    static const QHash<QString, QString> table{
        {QStringLiteral("actors"), QStringLiteral("QLRYactor")},       {QStringLiteral("chapters"), QStringLiteral("QLRYchapter")},
        {QStringLiteral("locations"), QStringLiteral("QLRYlocation")}, {QStringLiteral("queries"), QStringLiteral("QLRYquery")},
        {QStringLiteral("scenes"), QStringLiteral("QLRYscene")},       {QStringLiteral("tasks"), QStringLiteral("QLRYtask")},
    };
    return table.value(typeKey.toLower());
}

// The kinds of view a project may add. availableContainers takes away those in use and keeps this
// order.
QStringList QLRYprojectDocument::allContainers()
{
    return {QStringLiteral("QLRYscript"),   QStringLiteral("QLRYscriptPlaceholder"), QStringLiteral("QLRYscene"),
            QStringLiteral("QLRYactor"),    QStringLiteral("QLRYlocation"),          QStringLiteral("QLRYresearch"),
            QStringLiteral("QLRYtask"),     QStringLiteral("QLRYsubmission"),        QStringLiteral("QLRYquery"),
            QStringLiteral("QLRYsynopsis"), QStringLiteral("QLRYtitlePage")};
}

// Display name and item class of each starting view, in the order shown. The two need not resemble
// each other: the view of QLRYactor items is called "Characters", so a search for "actors" has to
// find it by its class.
QVector<QPair<QString, QString>> QLRYprojectDocument::blankTemplateViews()
{
    return {{QStringLiteral("Chapters"), QStringLiteral("QLRYchapter")},
            {QStringLiteral("Scenes"), QStringLiteral("QLRYscene")},
            {QStringLiteral("Characters"), QStringLiteral("QLRYactor")},
            {QStringLiteral("Locations"), QStringLiteral("QLRYlocation")},
            {QStringLiteral("Research"), QStringLiteral("QLRYresearch")},
            {QStringLiteral("Tasks"), QStringLiteral("QLRYtask")},
            {QStringLiteral("Submissions"), QStringLiteral("QLRYsubmission")}};
}

void QLRYprojectDocument::applyBlankTemplate()
{
    const auto views = blankTemplateViews();
    // Walks the table backwards and inserts at the front each time: Submissions goes in first and
    // is pushed down by the others until Chapters lands at index 0. The result has the order of
    // the table.
    for (auto it = views.rbegin(); it != views.rend(); ++it) {
        auto view = QLRYcustomObjectContainer::initWithDocument(this);
        view->setDisplayName(it->first);
        view->setObjectClassName(it->second);
        insertObjectInCustomObjectsAtIndex(Value(view), 0);
    }
}

void QLRYprojectDocument::setDocVersion(qint32 version)
{
    setAnnounced(QStringLiteral("docVersion"), m_docVersion, version);
}

void QLRYprojectDocument::setTemplateImage(const Value &image)
{
    setAnnounced(QStringLiteral("templateImage"), m_templateImage, image.isNull() ? Value() : image);
}

void QLRYprojectDocument::setHeaderString(const Value &header)
{
    const Value value = header.isNull() ? Value() : header;
    // Replacing nothing with nothing, or a value with itself, is neither announced nor counted as
    // a change.
    if (m_headerString.isIdenticalTo(value) || (m_headerString.isNothing() && value.isNothing()))
        return;
    // Compared before the assignment, which overwrites the old value. A different object with
    // equal contents is stored and announced, yet does not mark the project as edited.
    const bool different = !(m_headerString == value);
    setAnnounced(QStringLiteral("headerString"), m_headerString, value);
    if (different)
        Document::updateChangeCount(DocumentChange::Done);
}

void QLRYprojectDocument::setPrintTitlePage(bool print)
{
    setAnnounced(QStringLiteral("printTitlePage"), m_printTitlePage, print);
}

// A goal of 0 means "not set" and is replaced by the default at the first read. The member itself
// can still be 0 until then, which is what contents() would write.
quint32 QLRYprojectDocument::progressMeterProjectGoal()
{
    if (m_projectGoal == 0)
        m_projectGoal = defaultProjectGoal;
    return m_projectGoal;
}

void QLRYprojectDocument::setProgressMeterProjectGoal(quint32 goal)
{
    setAnnounced(QStringLiteral("progressMeterProjectGoal"), m_projectGoal, goal);
}

// Views

void QLRYprojectDocument::setCustomObjects(ListRef views)
{
    if (!views)
        views = List::make();
    // Compares the list itself, not its entries: a second list with the same views goes through
    // the full exchange.
    if (views == m_customObjects)
        return;
    willChangeValueForKey(QStringLiteral("customObjects"));
    // The old list is released before the new one is observed. In the other order a view that is
    // in both lists would be registered twice for a moment, and it would depend on the observer
    // bookkeeping which registration is removed.
    unobserveViews(m_customObjects);
    m_customObjects = views;
    observeViews(m_customObjects);
    didChangeValueForKey(QStringLiteral("customObjects"));
}

int QLRYprojectDocument::countOfCustomObjects()
{
    return m_customObjects->count();
}

Value QLRYprojectDocument::objectInCustomObjectsAtIndex(int index)
{
    if (index < 0 || index >= m_customObjects->count())
        throw ProgrammingError(ProgrammingError::RangeError,
                               QStringLiteral("objectInCustomObjectsAtIndex: index %1 beyond bounds").arg(index));
    return m_customObjects->at(index);
}

void QLRYprojectDocument::insertObjectInCustomObjectsAtIndex(Value view, int index)
{
    // An index equal to the count is allowed and appends; anything outside 0 to the count throws
    // before observers hear of a change.
    if (index < 0 || index > m_customObjects->count())
        throw ProgrammingError(ProgrammingError::RangeError,
                               QStringLiteral("insertObjectInCustomObjectsAtIndex: index %1 beyond bounds").arg(index));
    willChange(ChangeKind::Insertion, {index}, QStringLiteral("customObjects"));
    m_customObjects->insert(index, view);
    // Observation begins with the insertion, so that edits to the view from here on can be undone.
    // removeObjectFromCustomObjectsAtIndex is its counterpart, and the two must stay paired.
    if (ObjectRef object = view.toObject())
        startObservingObject(object.get());
    didChange(ChangeKind::Insertion, {index}, QStringLiteral("customObjects"));
}

void QLRYprojectDocument::removeObjectFromCustomObjectsAtIndex(int index)
{
    if (index < 0 || index >= m_customObjects->count())
        throw ProgrammingError(ProgrammingError::RangeError,
                               QStringLiteral("removeObjectFromCustomObjectsAtIndex: index %1 beyond bounds").arg(index));
    willChange(ChangeKind::Removal, {index}, QStringLiteral("customObjects"));
    // Holds the view beyond its removal from the list, so it is still there while its observers
    // are taken off and the removal is announced.
    const Value view = m_customObjects->at(index);
    if (ObjectRef object = view.toObject())
        stopObservingObject(object.get());
    m_customObjects->removeAt(index);
    didChange(ChangeKind::Removal, {index}, QStringLiteral("customObjects"));
}

// Matches the name exactly, including case, and returns the first view that has it.
// objectsArrayForKey is the looser search that ignores case.
std::shared_ptr<QLRYcustomObjectContainer> QLRYprojectDocument::containerWithDisplayName(const QString &name) const
{
    for (int i = 0; i < m_customObjects->count(); ++i) {
        auto view = viewAt(m_customObjects, i);
        if (view && view->displayName().isString() && view->displayName().toString() == name)
            return view;
    }
    return nullptr;
}

QStringList QLRYprojectDocument::usedContainers()
{
    QStringList used;
    for (int i = 0; i < m_customObjects->count(); ++i)
        if (auto view = viewAt(m_customObjects, i))
            used.append(view->objectClassName().toString());
    return used;
}

// The kinds no view of the project uses yet. A smart view counts as use of its kind as well,
// because usedContainers does not look at filters.
QStringList QLRYprojectDocument::availableContainers()
{
    const QStringList used = usedContainers();
    QStringList available;
    for (const QString &kind : allContainers())
        if (!used.contains(kind))
            available.append(kind);
    return available;
}

// The typed form of the list of views. Entries that are not views are skipped, so a position here
// can differ from the index in the stored list.
QVector<std::shared_ptr<QLRYcustomObjectContainer>> QLRYprojectDocument::customObjectsList()
{
    QVector<std::shared_ptr<QLRYcustomObjectContainer>> views;
    for (int i = 0; i < m_customObjects->count(); ++i)
        if (auto view = viewAt(m_customObjects, i))
            views.append(view);
    return views;
}

// Items by kind

ListRef QLRYprojectDocument::aggregateArrayForKey(const QString &typeKey)
{
    const QString className = objectClassNameForBuiltinType(typeKey);
    if (className.isEmpty())
        return valueForUndefinedKey(typeKey).toList();
    ListRef items = List::make();
    for (const auto &view : customObjectsList()) {
        // Smart views show items that belong to a plain view; including them would list those
        // items twice.
        if (view->isFilterSet() || view->objectClassName().toString() != className)
            continue;
        const ListRef objects = view->objects();
        for (const Value &item : *objects)
            items->append(item);
    }
    return items;
}

// Finds one view's items instead of gathering from several. A display name is tried first and the
// class after it: in the blank template "actors" matches no name, so the first view of QLRYactor
// items, "Characters", answers. Unlike aggregateArrayForKey it can return the items of a smart
// view. Null means that the type is known but no view has it.
ListRef QLRYprojectDocument::objectsArrayForKey(const QString &typeKey)
{
    const auto views = customObjectsList();
    for (const auto &view : views)
        if (view->displayName().isString() && view->displayName().toString().compare(typeKey, Qt::CaseInsensitive) == 0)
            return view->objects();
    const QString className = objectClassNameForBuiltinType(typeKey);
    if (className.isEmpty())
        return valueForUndefinedKey(typeKey).toList();
    for (const auto &view : views)
        if (view->objectClassName().toString() == className)
            return view->objects();
    return nullptr;
}

// Goes through the plain views alone, so each chapter of a view comes once even when smart views
// show it too.
QVector<std::shared_ptr<QLRYchapter>> QLRYprojectDocument::allChapters()
{
    QVector<std::shared_ptr<QLRYchapter>> chapters;
    const ListRef items = aggregateArrayForKey(QStringLiteral("chapters"));
    for (const Value &item : *items)
        if (auto chapter = item.as<QLRYchapter>())
            chapters.append(chapter);
    return chapters;
}

// Ignores case and returns the first match in the order of the views, so with two items of the
// same name the later one is not reached.
ObjectRef QLRYprojectDocument::objectNamedOfType(const QString &name, const QString &typeKey)
{
    const ListRef items = aggregateArrayForKey(typeKey);
    for (const Value &item : *items) {
        auto model = item.as<QLRYbaseModel>();
        if (model && model->name().isString() && model->name().toString().compare(name, Qt::CaseInsensitive) == 0)
            return model;
    }
    return nullptr;
}

// Tag catalogue

ListRef QLRYprojectDocument::allTags()
{
    return m_allTags;
}

int QLRYprojectDocument::countOfAllTags()
{
    return m_allTags->count();
}

Value QLRYprojectDocument::objectInAllTagsAtIndex(int index)
{
    if (index < 0 || index >= m_allTags->count())
        throw ProgrammingError(ProgrammingError::RangeError,
                               QStringLiteral("objectInAllTagsAtIndex: index %1 beyond bounds").arg(index));
    return m_allTags->at(index);
}

// Counts each use of a tag but lists it once. Adding "Red" three times gives one entry with a
// count of 3, and only the first addition is announced. A tag without a name is ignored.
void QLRYprojectDocument::insertObjectInAllTagsAtIndex(Value tag, int index)
{
    if (!tagHasName(tag))
        return;
    const QString key = tagKey(tag);
    // Read before the count goes up, since afterwards a new tag would look like a listed one.
    const bool listed = m_allTagsCounts.value(key) > 0;
    m_allTagsCounts[key] += 1;
    if (listed)
        return;
    // An index outside the list is moved to its nearest end here, where the accessors that read or
    // remove throw.
    index = std::clamp(index, 0, int(m_allTags->count()));
    willChange(ChangeKind::Insertion, {index}, QStringLiteral("allTags"));
    m_allTags->insert(index, tag);
    didChange(ChangeKind::Insertion, {index}, QStringLiteral("allTags"));
}

// Takes away one use, not necessarily the entry. With a count of 3 the first two calls only lower
// it to 1, and the third removes the tag from the list and announces that. Callers must not assume
// that the list is shorter afterwards.
void QLRYprojectDocument::removeObjectFromAllTagsAtIndex(int index)
{
    if (index < 0 || index >= m_allTags->count())
        throw ProgrammingError(ProgrammingError::RangeError,
                               QStringLiteral("removeObjectFromAllTagsAtIndex: index %1 beyond bounds").arg(index));
    const QString key = tagKey(m_allTags->at(index));
    const int remaining = m_allTagsCounts.value(key) - 1;
    if (remaining > 0) {
        m_allTagsCounts[key] = remaining;
        return;
    }
    m_allTagsCounts.remove(key);
    willChange(ChangeKind::Removal, {index}, QStringLiteral("allTags"));
    m_allTags->removeAt(index);
    didChange(ChangeKind::Removal, {index}, QStringLiteral("allTags"));
}

// The number of uses recorded for the tag, or 0 for one that was never added.
int QLRYprojectDocument::countForTag(const Value &tag) const
{
    return m_allTagsCounts.value(tagKey(tag));
}

// Adds to what the catalogue already holds, so it has to start empty. takeContents clears both the
// list and the counts just before; calling this twice without that would double every count.
void QLRYprojectDocument::buildAllTags()
{
    // Each tag goes through the indexed accessor at the end, as the list proxy would send it.
    for (const auto &view : customObjectsList()) {
        ListRef items = view->objects();
        if (!items)
            continue;
        for (const Value &entry : *items) {
            auto item = entry.as<QLRYbaseModel>();
            if (!item)
                continue;
            ListRef tags = item->tags();
            if (!tags)
                continue;
            for (const Value &tag : *tags)
                insertObjectInAllTagsAtIndex(tag, countOfAllTags());
        }
    }
}

// Editor windows

QVector<QLRYeditorWindowController *> QLRYprojectDocument::editorsFor(QLRYeditorWindowController::EditorKind kind,
                                                                      const ObjectRef &object) const
{
    // Windows of other kinds, editors of the other kind and editors without an object are passed
    // over. Objects are compared with isEqual and not by address, and several windows may match.
    QVector<QLRYeditorWindowController *> editors;
    if (!object)
        return editors;
    for (const auto &controller : windowControllers()) {
        auto *editor = dynamic_cast<QLRYeditorWindowController *>(controller.get());
        if (!editor || editor->editorKind() != kind)
            continue;
        const ObjectRef edited = editor->editedObject();
        if (edited && edited->isEqual(*object))
            editors.append(editor);
    }
    return editors;
}

bool QLRYprojectDocument::editorWindowIsOpenForChapter(const ObjectRef &chapter) const
{
    return !editorsFor(QLRYeditorWindowController::EditorKind::Chapter, chapter).isEmpty();
}

void QLRYprojectDocument::bringWindowToFrontForChapter(const ObjectRef &chapter)
{
    for (auto *editor : editorsFor(QLRYeditorWindowController::EditorKind::Chapter, chapter))
        editor->showWindow();
}

bool QLRYprojectDocument::editorWindowIsOpenForItem(const ObjectRef &item) const
{
    return !editorsFor(QLRYeditorWindowController::EditorKind::Item, item).isEmpty();
}

void QLRYprojectDocument::bringWindowToFrontForItem(const ObjectRef &item)
{
    for (auto *editor : editorsFor(QLRYeditorWindowController::EditorKind::Item, item))
        editor->showWindow();
}

// Observation

namespace {
// Which keys to watch comes from the object's class. A view whose class names none falls back on
// the keys that QLRYcustomObjectContainer lists. The answer has to be the same when observation
// starts and when it ends, since stopObservingObject asks again instead of remembering.
QStringList observedKeysOf(Object *object)
{
    QStringList keys = QLRYmodelClassOperations::mutableKeysOfObject(*object);
    if (keys.isEmpty() && dynamic_cast<QLRYcustomObjectContainer *>(object))
        keys = QLRYcustomObjectContainer::keysToObserve();
    return keys;
}
} // namespace

void QLRYprojectDocument::startObservingObject(Object *object)
{
    if (!object)
        return;
    // The old value is requested because the undo step needs it; the new one is never read.
    for (const QString &key : observedKeysOf(object))
        object->addObserver(this, key, ObserveOld);
}

void QLRYprojectDocument::stopObservingObject(Object *object)
{
    if (!object)
        return;
    const QStringList keys = observedKeysOf(object);
    // Removes the keys in the reverse of the order in which they were added, for the same reason
    // as in unobserveViews.
    for (auto key = keys.crbegin(); key != keys.crend(); ++key)
        object->removeObserver(this, *key);
}

void QLRYprojectDocument::observeViews(const ListRef &views)
{
    if (!views)
        return;
    for (const Value &view : *views)
        if (ObjectRef object = view.toObject())
            startObservingObject(object.get());
}

void QLRYprojectDocument::unobserveViews(const ListRef &views)
{
    if (!views)
        return;
    // Newest registrations first: each is then found at the end of the observer's list, so that
    // ending the observation of many views stays linear.
    for (qsizetype i = views->count() - 1; i >= 0; --i)
        if (ObjectRef object = views->at(i).toObject())
            stopObservingObject(object.get());
}

// Receives two sorts of change. A changed auto-save preference sets the timer up again and ends
// there; anything else is a change to a view and becomes an undo step that puts the old value
// back.
void QLRYprojectDocument::observeValueForKeyPath(const QString &keyPath, Object *object, const KeyValueChange &change,
                                                 void *)
{
    if (keyPath == autoSaveTimeKeyPath || keyPath == autoSaveCharsKeyPath) {
        setupAutoSave();
        return;
    }
    if (!object)
        return;
    // The step holds its own reference to the object, so a view that has been removed from the
    // project can still be restored to its old value.
    const ObjectRef target = object->self();
    // "No value" is reported as a null object; it is turned into the empty Value so that undo
    // restores it as such.
    const Value oldValue = change.oldValue.isNull() ? Value() : change.oldValue;
    UndoManager *undo = undoManager();
    undo->registerUndoWithTarget(target, [this, keyPath, target, oldValue] {
        changeKeyPathOfObjectToValue(keyPath, target, oldValue);
    });
    undo->setActionName(localizedString(QStringLiteral("Edit")));
}

// Sets the value through its key and not directly, so that the change is observed once more and
// registers the opposite step, which is what makes a redo possible.
void QLRYprojectDocument::changeKeyPathOfObjectToValue(const QString &keyPath, const ObjectRef &object, const Value &value)
{
    if (object)
        object->setValueForKeyPath(value, keyPath);
}

// Progress meter

quint32 QLRYprojectDocument::totalWordCount()
{
    // Summed in 64 bits and capped at the end: a total above 4294967295 is shown as that number
    // and does not wrap round to a small one.
    quint64 total = 0;
    ListRef items = chapters();
    if (!items)
        return 0;
    for (const Value &item : *items)
        if (auto chapter = item.as<QLRYchapter>())
            total += chapter->text()->wordCount();
    return quint32(std::min<quint64>(total, std::numeric_limits<quint32>::max()));
}

// Read from the preferences at each call and not kept, so a new unit applies at once. The code
// compares it with "Words", "Pages" and "Minutes".
QString QLRYprojectDocument::progressMeterGoalUnits()
{
    return UserDefaultsController::shared()->values()->valueForKey(QStringLiteral("progressMeterGoalUnits")).toString();
}

quint32 QLRYprojectDocument::progress() const
{
    const QString unit = progressMeterGoalUnits();
    if (unit == QLatin1String("Words"))
        return m_wordsEntered;
    // Whole pages only: the division drops the rest, so progress stays at 0 until the first page
    // is full.
    if (unit == QLatin1String("Pages"))
        return m_charactersEntered / charactersPerPage;
    return m_minutesPassed;
}

// "progress" is worked out from the three counters and has no setter. The counter setters
// therefore put this call and progressChanged around their own change, or displays bound to
// "progress" would not update.
void QLRYprojectDocument::progressChanging()
{
    willChangeValueForKey(QStringLiteral("progress"));
}

void QLRYprojectDocument::progressChanged()
{
    didChangeValueForKey(QStringLiteral("progress"));
}

void QLRYprojectDocument::setCharactersEnteredForProgressMeter(quint32 count)
{
    progressChanging();
    setAnnounced(QStringLiteral("charactersEnteredForProgressMeter"), m_charactersEntered, count);
    progressChanged();
}

void QLRYprojectDocument::setWordsEnteredForProgressMeter(quint32 count)
{
    progressChanging();
    setAnnounced(QStringLiteral("wordsEnteredForProgressMeter"), m_wordsEntered, count);
    progressChanged();
}

void QLRYprojectDocument::setMinutesPassedForProgressMeter(quint32 count)
{
    progressChanging();
    setAnnounced(QStringLiteral("minutesPassedForProgressMeter"), m_minutesPassed, count);
    progressChanged();
}

namespace {
// The counter after adding the difference: unchanged when that would take it below zero,
// never past the largest count.
quint32 adjusted(quint32 count, qint64 difference)
{
    // Worked out with a sign and in 64 bits, so the sum can go below zero to be tested. A count of
    // 10 with -4 gives 6; a count of 3 with -5 would give -2 and stays at 3.
    const qint64 sum = qint64(count) + difference;
    if (sum < 0)
        return count;
    return quint32(std::min<qint64>(sum, std::numeric_limits<quint32>::max()));
}
} // namespace

// Adds a difference to the counter of the current unit and checks whether the goal has been
// reached. The other two counters are left alone. "Pages" is counted in characters here, and
// progress() turns them into pages.
void QLRYprojectDocument::adjustProgressMeter(qint64 difference)
{
    if (isClosed() || difference == 0)
        return;
    const QString unit = progressMeterGoalUnits();
    if (unit == QLatin1String("Minutes"))
        setMinutesPassedForProgressMeter(adjusted(m_minutesPassed, difference));
    else if (unit == QLatin1String("Words"))
        setWordsEnteredForProgressMeter(adjusted(m_wordsEntered, difference));
    else
        setCharactersEnteredForProgressMeter(adjusted(m_charactersEntered, difference));

    // Deleting takes the writer away from the goal, never to it; and a goal of 0 is no goal
    // at all, not one met by every keystroke.
    if (difference < 0)
        return;
    const qint64 goal = UserDefaultsController::shared()->values()->valueForKey(QStringLiteral("progressMeterGoal")).toInteger();
    // With a goal of 500 words and 498 counted, adding 3 gives 501 and the goal is met. The reset
    // then starts again from 0, so the extra word is not carried over.
    if (goal <= 0 || qint64(progress()) < goal)
        return;
    m_writingSession.goalMet(Clock::current().now().date());
    scheduleHistoryFlush();
    // Posted before the reset, so that whoever listens still finds the counter at the value that
    // met the goal.
    NotificationCenter::defaultCenter().postNotificationName(QLRYprogressMeterGoalMetNotification, this);
    resetProgressMeter();
}

// Clears the counter of the current unit, either because the goal was met or because the unit
// preference changed. For minutes the timer starts afresh too, so that the first minute is a full
// one.
void QLRYprojectDocument::resetProgressMeter()
{
    if (isClosed())
        return;
    const QString unit = progressMeterGoalUnits();
    if (unit == QLatin1String("Minutes")) {
        setMinutesPassedForProgressMeter(0);
        resetProgressMeterTimer();
    } else if (unit == QLatin1String("Words")) {
        setWordsEnteredForProgressMeter(0);
    } else {
        setCharactersEnteredForProgressMeter(0);
    }
}

void QLRYprojectDocument::resetProgressMeterTimer()
{
    if (!isClosed())
        m_progressMeterTimer->start(60 * 1000, true);
}

void QLRYprojectDocument::progressMeterTimerFired()
{
    // The unit may have changed while the timer was running, so a firing under another unit is
    // ignored. Each one that counts stands for one minute.
    if (progressMeterGoalUnits() == QLatin1String("Minutes"))
        adjustProgressMeter(1);
}

bool QLRYprojectDocument::progressMeterTimerIsActive() const
{
    return m_progressMeterTimer && m_progressMeterTimer->isActive();
}

void QLRYprojectDocument::textStorageStatisticsChanged(const Notification &notification)
{
    // The notification reaches the document for any text in the program, and one without a sender
    // cannot be matched to a chapter.
    if (isClosed() || !notification.object)
        return;
    std::shared_ptr<QLRYchapter> edited;
    for (const std::shared_ptr<QLRYchapter> &chapter : allChapters()) {
        // Matched by address: two chapters with the same words still have separate storages. Text
        // that belongs to no chapter of a plain view, such as another project's, leaves the
        // project untouched.
        if (chapter->text().get() == notification.object) {
            edited = chapter;
            break;
        }
    }
    if (!edited)
        return;

    // Typing in a chapter's text (the list's preview, an editor) changes the project: it is
    // edited from the first character on, and the chapter's modification date moves. The
    // change is counted by the undo step the edit belongs to (a word typed is one), so that
    // undoing back to the saved text leaves the project unedited; the date has no step.
    Document::noteEdit();
    undoManager()->disableUndoRegistration();
    edited->setLastModifiedDate(Value(Clock::current().now()));
    undoManager()->enableUndoRegistration();

    const DictionaryRef info = notification.userInfo;
    // Missing details count as a difference of 0, which still marks the edit and moves the date
    // but leaves all counters as they are.
    const qint64 words = info ? info->objectForKey(ZWTextStorageWordDifferenceKey).toInteger() : 0;
    const qint64 characters = info ? info->objectForKey(ZWTextStorageCharacterDifferenceKey).toInteger() : 0;
    if (words != 0) {
        // The total is computed on demand and the text has already changed, so the pair just tells
        // observers to read it again.
        willChangeValueForKey(QStringLiteral("totalWordCount"));
        didChangeValueForKey(QStringLiteral("totalWordCount"));
        m_writingSession.addWords(words, Clock::current().now().date());
        scheduleHistoryFlush();
    }
    const QString unit = progressMeterGoalUnits();
    // Minutes are missing here because typing does not move them; the timer does.
    if (unit == QLatin1String("Words"))
        adjustProgressMeter(words);
    else if (unit == QLatin1String("Pages"))
        adjustProgressMeter(characters);
}

// Writing history

void QLRYprojectDocument::scheduleHistoryFlush()
{
    // A timer that is already running is left to run out. Restarting it with each word would put
    // off the writing for as long as someone keeps typing.
    if (!isClosed() && !m_historyTimer->isActive())
        m_historyTimer->start(60 * 1000);
}

// Writes the pending words under the project's path. Without a path it succeeds and leaves them in
// the session, where they wait until filePathDidChange brings one. The timer is stopped first,
// because whatever it was waiting to write is dealt with here.
Result<void> QLRYprojectDocument::flushWritingHistory()
{
    m_historyTimer->stop();
    if (m_historyPath.isEmpty() || !m_writingSession.hasPending())
        return {};
    QLRYwritingHistory history;
    Result<void> flushed = m_writingSession.flush(history, m_historyPath);
    if (!flushed)
        systemLog(QStringLiteral("The writing history of %1 was not kept: %2").arg(m_historyPath, flushed.errorString()));
    return flushed;
}

void QLRYprojectDocument::keepWritingHistory()
{
    // Failures are logged; the session keeps what it holds for the next time.
    static_cast<void>(flushWritingHistory());
}

// Joins the days on disk with those still in the session, so that the answer includes words typed
// since the last write. A project without a file has the pending days alone; a history that cannot
// be read is an error and not an empty list.
Result<QVector<QLRYwritingDay>> QLRYprojectDocument::writingHistoryDays() const
{
    QVector<QLRYwritingDay> kept;
    if (!m_historyPath.isEmpty()) {
        Result<QVector<QLRYwritingDay>> read = QLRYwritingHistory().daysForProject(m_historyPath);
        if (!read)
            return read.error();
        kept = *read;
    }
    return QLRYwritingHistory::merged(kept, m_writingSession.pendingDays());
}

void QLRYprojectDocument::filePathDidChange(const QString &path)
{
    if (path == m_historyPath)
        return;
    // A first save comes with an empty old path, so there is nothing to copy.
    if (!m_historyPath.isEmpty() && !path.isEmpty()) {
        // Saved under a new name: what was written so far belongs to the old file as well, and
        // the project goes on under the new one with its days.
        keepWritingHistory();
        QLRYwritingHistory history;
        if (Result<void> copied = history.copyProject(m_historyPath, path); !copied)
            systemLog(QStringLiteral("The writing history of %1 did not follow it to %2: %3")
                              .arg(m_historyPath, path, copied.errorString()));
    }
    // Set before the last call, so that words still pending, such as those typed before the first
    // save, are written under the new path.
    m_historyPath = path;
    keepWritingHistory();
}

// Saving

bool QLRYprojectDocument::writeWithBackupToFileOfTypeSaveOperation(const QString &path, const QString &type,
                                                                   SaveOperation operation)
{
    const QString setting = QLRYbackupFolder::destinationSetting();
    if (QLRYbackupFolder::isPathInsideBackupFolder(path, setting)) {
        const QString message = QStringLiteral("Documents cannot be saved to your automatic backups folder.");
        setLastError(Error{errorDomain, 30, message});
        presentAlert(QStringLiteral("Failed to save document"), message, QStringLiteral("OK"));
        return false;
    }
    // A file that was read only in part is kept as it was before anything replaces it.
    if (m_keepsOriginalBeforeSave && !filePath().isEmpty() && QFileInfo(path).absoluteFilePath() == filePath()
        && QFileInfo::exists(filePath())) {
        Result<QString> kept = QLRYbackupFolder::keepDatedCopy(filePath(), setting);
        // Without the copy the save would destroy the entries that could not be read, so it stops
        // here and the file stays as it is.
        if (!kept) {
            setLastError(Error{errorDomain, 31, kept.errorString()});
            presentSaveError(lastError());
            return false;
        }
        systemLog(QStringLiteral("Kept %1 as it was opened in %2.").arg(filePath(), *kept));
        // Cleared once the copy exists, so later saves do not make another.
        m_keepsOriginalBeforeSave = false;
    }
    Result<void> written = writeSafelyToFileOfType(path, type, operation);
    if (!written) {
        setLastError(written.error());
        presentSaveError(written.error());
        return false;
    }
    // The history stays: a writer undoes typing from before a save as from after it. The
    // document is clean until something is done or undone.
    // A save under a new name hands the history over once the document has taken the name.
    if (operation == SaveOperation::Save || operation == SaveOperation::AutoSave)
        keepWritingHistory();
    if (m_writesBackups && !setting.isEmpty())
        archiveBackupForFile(path);
    return true;
}

void QLRYprojectDocument::archiveBackupForFile(const QString &path)
{
    // Called after the project itself has been written. A destination that is not a folder is
    // shown, since the user has to choose another; a copy that failed goes to the log.
    const QLRYbackupFolder::Result result =
        QLRYbackupFolder::archiveBackupForFile(path, QLRYbackupFolder::destinationSetting());
    switch (result.outcome) {
    case QLRYbackupFolder::Outcome::NotAFolder:
        presentAlert(QStringLiteral("ERROR"), QStringLiteral("Backup destination must be a folder"), QStringLiteral("OK"));
        break;
    case QLRYbackupFolder::Outcome::Failed:
        systemLog(QStringLiteral("Could not copy %1 to the backup folder: %2").arg(path, result.reason));
        break;
    default:
        break;
    }
}

void QLRYprojectDocument::setupAutoSave()
{
    // The old timer goes first in every case, so that an interval of 0 or a closed document ends
    // auto-save and a new interval never leaves two timers running.
    m_autoSaveTimer.reset();
    if (isClosed())
        return;
    const qint64 minutes =
        UserDefaultsController::shared()->values()->valueForKey(QStringLiteral("autoSaveTimeInterval")).toInteger();
    if (minutes <= 0)
        return;
    // QTimer takes an int of milliseconds: about 24 days at most.
    const qint64 milliseconds = std::min<qint64>(minutes * 60 * 1000, std::numeric_limits<int>::max());
    m_autoSaveTimer = std::make_unique<QTimer>();
    m_autoSaveTimer->setInterval(int(milliseconds));
    m_autoSaveTimer->setSingleShot(false);
    QObject::connect(m_autoSaveTimer.get(), &QTimer::timeout, this, [this] { autoSave(); });
    m_autoSaveTimer->start();
}

void QLRYprojectDocument::autoSave()
{
    // A project that has never been saved has no path to write to and is left alone.
    if (isClosed() || StringUtilities::isEmptyString(filePath()) || StringUtilities::isEmptyString(fileType()))
        return;
    // A read-only outline, or a project open elsewhere, needs a new name first; only the user
    // can give it one.
    if (!canSaveInPlace())
        return;
    // The save waits for the event loop instead of running inside the timer's call.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Asked again because the document may have been closed, or lost the right to write in
            // place, between the timer and this call. Path and type are read here for the same
            // reason.
            if (!isClosed() && canSaveInPlace())
                saveToFileOfTypeSaveOperation(filePath(), fileType(), SaveOperation::AutoSave);
        },
        Qt::QueuedConnection);
}

// The older outline types can be read but not written; they are saved as a project.
bool QLRYprojectDocument::canWriteType(const QString &type) const
{
    return type == projectType;
}

// Windows

void QLRYprojectDocument::setProjectWindowControllerFactory(WindowControllerFactory factory)
{
    windowFactory() = std::move(factory);
}

// May be called more than once: a second call creates no second window and does not restart a
// running timer.
void QLRYprojectDocument::makeWindowControllers()
{
    // The minutes of the session count from the window on.
    if (progressMeterGoalUnits() == QLatin1String("Minutes") && !progressMeterTimerIsActive())
        resetProgressMeterTimer();
    if (m_wc || !windowFactory())
        return;
    m_wc = windowFactory()(*this);
    addWindowController(m_wc);
}

// Closing

void QLRYprojectDocument::breakItemCycles()
{
    for (const auto &view : customObjectsList()) {
        if (view->isFilterSet())
            continue;
        ListRef items = view->objects();
        if (!items)
            continue;
        for (const Value &entry : *items)
            if (auto item = entry.as<QLRYbaseModel>())
                item->breakReferenceCycles();
    }
}

// Lets go of the views without changing them: the items keep their links to each other, and the
// views keep their owning document. close and takeContents go further and undo both.
void QLRYprojectDocument::relinquishViews()
{
    unobserveViews(m_customObjects);
    m_customObjects = List::make();
    m_allTags = List::make();
    m_allTagsCounts.clear();
}

// Ends everything that could still call into the document, then frees the items. A second call
// returns at once, which lets the destructor call it again.
void QLRYprojectDocument::close()
{
    if (isClosed())
        return;
    // The sources of new work go first: the auto-save timer, and further down the other timers,
    // the notifications and the observed preferences. Words still pending are written in between,
    // while the path is known.
    m_autoSaveTimer.reset();
    keepWritingHistory();
    m_historyTimer->stop();
    m_progressMeterTimer->stop();
    m_goalUnitsToken.reset();
    m_statisticsToken.reset();
    if (m_observingDefaults) {
        auto defaults = UserDefaultsController::shared();
        defaults->removeObserver(this, autoSaveTimeKeyPath);
        defaults->removeObserver(this, autoSaveCharsKeyPath);
        m_observingDefaults = false;
    }
    Document::close();
    m_wc.reset();
    // Undo actions hold items; the items hold each other through their relationships.
    undoManager()->removeAllActions();
    // These steps go through m_customObjects, so the list is emptied after them. Views that
    // something else still holds are left without an owner and not with a pointer to a closed
    // document.
    unobserveViews(m_customObjects);
    breakItemCycles();
    for (const auto &view : customObjectsList())
        view->setOwningDoc(nullptr);
    m_customObjects = List::make();
    m_allTags = List::make();
    m_allTagsCounts.clear();
}

// Translates the change type the items use into the one the base class uses; a new type needs its
// own case here.
void QLRYprojectDocument::updateChangeCount(QLRYdocumentServices::ChangeType change)
{
    switch (change) {
    case QLRYdocumentServices::ChangeType::Done:
        Document::updateChangeCount(DocumentChange::Done);
        break;
    case QLRYdocumentServices::ChangeType::Undone:
        Document::updateChangeCount(DocumentChange::Undone);
        break;
    case QLRYdocumentServices::ChangeType::Cleared:
        Document::updateChangeCount(DocumentChange::Cleared);
        break;
    }
}

// The project file

QLRYprojectContents QLRYprojectDocument::contents()
{
    // The goal is copied as stored and not through its getter, so a goal that is not set is saved
    // as 0 and gets the default again after reading.
    QLRYprojectContents contents;
    contents.docVersion = m_docVersion;
    contents.customObjects = m_customObjects;
    contents.templateImage = m_templateImage;
    contents.headerString = m_headerString;
    contents.printTitlePage = m_printTitlePage;
    contents.progressMeterProjectGoal = m_projectGoal;
    return contents;
}

// Replaces everything the project holds with what was read. The old items are detached first,
// while the list of views still leads to them. The tag catalogue is left empty, and the caller has
// to run buildAllTags afterwards.
void QLRYprojectDocument::takeContents(QLRYprojectContents contents)
{
    // The views read replace the blank ones; the old items are no one's any more.
    undoManager()->removeAllActions();
    breakItemCycles();
    for (const auto &view : customObjectsList())
        view->setOwningDoc(nullptr);
    m_allTags = List::make();
    m_allTagsCounts.clear();
    setDocVersion(contents.docVersion);
    setCustomObjects(contents.customObjects ? contents.customObjects : List::make());
    // The views come from the archive without an owner, unlike those of the blank template, which
    // get theirs when they are made.
    for (const auto &view : customObjectsList())
        view->setOwningDoc(this);
    setTemplateImage(contents.templateImage);
    // Set directly because setHeaderString counts a change, and a project just opened would then
    // appear as edited.
    m_headerString = contents.headerString;
    setPrintTitlePage(contents.printTitlePage);
    setProgressMeterProjectGoal(contents.progressMeterProjectGoal);
}

Result<QByteArray> QLRYprojectDocument::dataOfType(const QString &)
{
    return QLRYprojectArchive::write(contents());
}

Result<void> QLRYprojectDocument::readFromDataOfType(const QByteArray &data, const QString &type)
{
    // The contents are taken over only after a complete read, so a failure leaves the document
    // with what it had.
    Result<QLRYprojectContents> read = QLRYprojectArchive::read(data, type);
    if (!read)
        return read.error();
    takeContents(std::move(*read));
    buildAllTags();
    return {};
}

Result<void> QLRYprojectDocument::readFromFileOfType(const QString &path, const QString &type)
{
    // Lives across the whole reading, so each problem the readers log and skip, be it a foreign
    // entry among the views or a chapter file, adds to the number reported here.
    LogTally tally;
    Result<void> read = readFileContents(path, type);
    // A read that failed altogether counts as 0 entries: the caller gets the error, and nothing
    // was taken in part that would need a copy.
    m_unreadEntries = read ? tally.count() : 0;
    m_readProblems.clear();
    if (read)
        for (const QString &line : tally.lines())
            m_readProblems.append(line.trimmed());
    // Checked at the next save over the same file, which would otherwise remove the unread entries
    // for good.
    m_keepsOriginalBeforeSave = m_unreadEntries > 0;
    if (m_unreadEntries > 0) {
        const QString name = QFileInfo(path).fileName();
        const QString message =
                m_unreadEntries == 1
                        ? localizedString(QStringLiteral("1 entry of “%1” could not be read and was left out.")).arg(name)
                        : localizedString(QStringLiteral("%1 entries of “%2” could not be read and were left out."))
                                  .arg(QString::number(m_unreadEntries), name);
        AlertPresenter::instance().present(
                Alert{localizedString(QStringLiteral("The project was damaged")), message,
                      localizedString(QStringLiteral("OK")),
                      localizedString(QStringLiteral("The file as it is now is kept as a dated copy in the backup folder "
                                                     "before the project is first saved.")),
                      m_readProblems.join(QLatin1Char('\n'))});
    }
    return read;
}

// Reads either a single archive or an outline package. In a package the file "Outline" holds the
// items and each chapter's text lies in a file of its own, so the texts are fetched in a second
// pass. A chapter file that cannot be read is logged and its chapter left empty; the rest of the
// project still opens.
Result<void> QLRYprojectDocument::readFileContents(const QString &path, const QString &type)
{
    QFileInfo info(path);
    if (type == outlinePackageType) {
        // The path may name the package folder or the outline file itself. With the file alone
        // there is no folder to search, and the chapters come out empty.
        if (info.isDir())
            info = QFileInfo(QDir(path).filePath(QStringLiteral("Outline")));
        if (!info.isFile())
            return Error{errorDomain, 2,
                         QStringLiteral("“%1” is not a Quillory outline: it has no “Outline” file.").arg(QFileInfo(path).fileName())};
    }
    Result<QByteArray> data = KeyedUnarchiver::readFile(info.filePath(), RegularFile::DefaultMaximumSize);
    if (!data) {
        // Contents of the wrong sort are reported as "not a project", under the archive's error
        // domain; other failures are reported as trouble with reading the file.
        if (data.error().code == RegularFile::WrongContents)
            return Error{QLRYprojectArchive::errorDomain, QLRYprojectArchive::NotAnArchive,
                         QStringLiteral("Not a Quillory project (%1).").arg(data.errorString())};
        return Error{errorDomain, 3, QStringLiteral("“%1” could not be read: %2").arg(path, data.errorString())};
    }
    // The bytes are moved in so that the reader can release them before it decodes the objects.
    Result<QLRYprojectContents> read = QLRYprojectArchive::read(std::move(*data), type);
    if (!read)
        return read.error();
    // Has to come before the chapter texts, because allChapters looks through the document's own
    // views.
    takeContents(std::move(*read));

    if (type == outlinePackageType) {
        const QString package = QFileInfo(path).isDir() ? QFileInfo(path).absoluteFilePath() : QString();
        for (const auto &chapter : allChapters()) {
            AttributedString text;
            const QString chapterFile = package.isEmpty() || !chapter->name().isString()
                                            ? QString()
                                            : chapterFileIn(package, chapter->name().toString());
            if (!chapterFile.isEmpty()) {
                RegularFile::Options limits;
                limits.maximumSize = MaximumChapterFileSize;
                const Result<QByteArray> bytes = RegularFile::read(chapterFile, limits);
                Result<AttributedString> stored = bytes ? QLRYprojectArchive::readOutlineChapter(*bytes)
                                                        : Result<AttributedString>(bytes.error());
                // A chapter kept as "<name>.rtf" is usually RTF rather than an archive.
                if (!stored && bytes && chapterFile.endsWith(QLatin1String(".rtf")))
                    if (Result<AttributedString> rtf = readRtf(*bytes))
                        stored = rtf;
                if (stored)
                    text = *stored;
                else
                    systemLog(QStringLiteral("The chapter file %1 could not be read: %2").arg(chapterFile, stored.errorString()));
            }
            // Runs for each chapter of an outline, with or without a file, so that each one ends
            // up with a text storage, if need be an empty one.
            chapter->setValueForKey(Value(ZWWordCountingTextStorage::make(text)), QStringLiteral("text"));
        }
    }
    // Comes last, when the views and their items are in place; takeContents has cleared the
    // catalogue.
    buildAllTags();
    return {};
}

QString QLRYprojectDocument::chapterFileIn(const QString &package, const QString &name)
{
    // The name becomes a file name: one that would reach outside the package finds nothing.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QChar(0)) || name == QLatin1String(".") ||
        name == QLatin1String(".."))
        return QString();
    // The archive form wins over RTF when both exist: for a chapter "One" the package is searched
    // for "One.qlrydoc" and then for "One.rtf". An empty result means that there is no such file.
    const QString qlrydoc = package + QStringLiteral("/%1.qlrydoc").arg(name);
    if (QFileInfo::exists(qlrydoc))
        return qlrydoc;
    const QString rtf = package + QStringLiteral("/%1.rtf").arg(name);
    if (QFileInfo::exists(rtf))
        return rtf;
    return QString();
}

// Treats the project's own path as the package. A project that was never saved has none and gives
// an empty string, as does a name without a file.
QString QLRYprojectDocument::filePathForChapterName(const QString &name) const
{
    if (isUntitled())
        return QString();
    return chapterFileIn(filePath(), name);
}
