/*
 * Drives the detail area and menus for scenes: pop-ups, date fields and cast table show one scene,
 * while the menu commands work on the selected ones. A selection change runs loadSelectedScene,
 * which moves the observers to the new scene and then calls showSceneFields. Edits go back through
 * setValueForKey, and the observers redraw the fields from the model. m_loading keeps such a
 * redraw from being taken for an edit. The picker, status list and date completers are rebuilt by
 * signals, which refreshView also emits.
 */
#include "projectwindow/qlrysceneviewcontroller.h"

#include "projectwindow/masterarraycontroller.h"
#include "projectwindow/qlryactorsinscenearraycontroller.h"
#include "projectwindow/qlryactorsinscenelistview.h"
#include "projectwindow/qlryfilteringarraycontroller.h"
#include "projectwindow/qlryprojectcommands.h"
#include "projectwindow/qlryscenetabledelegate.h"
#include "projectwindow/qlrystorydates.h"
#include "ui_scenesView.h"

#include "controls/commandrouter.h"

#include "document/qlryprojectdocument.h"

#include "model/items/modelconstants.h"
#include "model/items/qlryactor.h"
#include "model/items/qlrychapter.h"
#include "model/items/qlrylocation.h"
#include "model/items/qlryscene.h"

#include "platform/alertpresenter.h"
#include "platform/localization.h"
#include "platform/notificationcenter.h"
#include "platform/userdefaults.h"

#include <QComboBox>
#include <QCompleter>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QRegularExpression>
#include <QStringListModel>
#include <QToolButton>

#include <algorithm>

using qlry::Value;
namespace Cmd = QLRYprojectCommands;

namespace {

const QString chapterKey = QStringLiteral("chapterForScene");
const QString locationKey = QStringLiteral("locationForScene");
const QString actorsKey = QStringLiteral("actorsInScene");
const QString statusKey = QStringLiteral("status");
const QString startDateKey = QStringLiteral("startDate");
const QString endDateKey = QStringLiteral("endDate");
const QString nameKey = QStringLiteral("name");

bool defaultIsSet(const QString &key)
{
    return qlry::UserDefaultsController::shared()->values()->valueForKey(key).toBool();
}

// Gives an empty string for an entry that is no model item or whose name is not a string, so
// callers need no check of their own.
QString nameOf(const Value &item)
{
    auto model = item.as<QLRYbaseModel>();
    return model && model->name().isString() ? model->name().toString() : QString();
}

// Compares by address, not by name: two characters who are both called Anna count as two items.
bool containsIdentical(const qlry::ValueList &items, const qlry::Object *item)
{
    return std::any_of(items.cbegin(), items.cend(), [item](const Value &entry) { return entry.toObject().get() == item; });
}

// Entries that hold no object are dropped, so a scene without a chapter or location adds nothing
// to the list.
void appendOnce(qlry::ValueList &items, const Value &item)
{
    if (item.toObject() && !containsIdentical(items, item.toObject().get()))
        items.append(item);
}

// Keeps the order of the first list, so the menus built from it follow the document's own order.
qlry::ValueList without(const qlry::ValueList &items, const qlry::ValueList &removed)
{
    qlry::ValueList rest;
    for (const Value &entry : items)
        if (!containsIdentical(removed, entry.toObject().get()))
            rest.append(entry);
    return rest;
}

// Fills a pop-up with a "none" entry and the items by name, and selects the current one; an
// item that is not among them still gets an entry, so that what the scene holds is shown.
void fillItemsPopup(QComboBox *popup, const QString &noneTitle, const qlry::ValueList &items, const Value &current)
{
    // Adding the first entry to an empty combo box already changes its current index. The blocker
    // holds back that signal and the ones from clear and setCurrentIndex until the pop-up is
    // complete.
    const QSignalBlocker blocker(popup);
    popup->clear();
    // The "none" entry carries an empty Value. Choosing it therefore gives the handlers a value
    // without an object, and that clears the scene's chapter or location.
    popup->addItem(noneTitle, QVariant::fromValue(Value()));
    // Row 0 is the "none" entry, so 0 also means "not found yet". With items A and B and B
    // current, the rows are none, A, B, and selected becomes 3 - 1 = 2. If C is current instead,
    // it is missing after the loop, is appended as row 3 and selected there.
    int selected = 0;
    for (const Value &item : items) {
        popup->addItem(nameOf(item), QVariant::fromValue(item));
        if (current.toObject() && item.toObject() == current.toObject())
            selected = popup->count() - 1;
    }
    if (current.toObject() && selected == 0) {
        popup->addItem(nameOf(current), QVariant::fromValue(current));
        selected = popup->count() - 1;
    }
    popup->setCurrentIndex(selected);
}

} // namespace

// Wires everything up before the first load: the array controllers, the handlers and the document
// observers are in place when reloadActorPicker and loadSelectedScene run on the last lines. A
// null document is accepted; then no lists are observed and the pop-ups hold little more than
// their lead entries.
QLRYsceneViewController::QLRYsceneViewController(QLRYprojectDocument *document, const QString &layoutName,
                                                 QObject *parent)
    : QLRYgenericViewController(document, layoutName, parent), m_ui(std::make_unique<Ui::QLRYscenesView>()),
      m_viewState(qlry::Dictionary::make()),
      m_actorsInSceneArrayController(new QLRYactorsInSceneArrayController(this)),
      m_masterActorController(new MasterArrayController(this)), m_sceneTableDelegate(new QLRYsceneTableDelegate(this)),
      m_allActorsEntry(std::make_shared<QLRYactor>()),
      m_sceneObserver([this](const QString &, qlry::Object *, const qlry::KeyValueChange &) { showSceneFields(); }),
      m_documentObserver([this](const QString &key, qlry::Object *, const qlry::KeyValueChange &) {
          // A change to chapters, actors or locations refills the fields, because a pop-up may now
          // miss an item or show an old one. The picker's content comes from the actors alone, so
          // it is rebuilt for that key only.
          showSceneFields();
          if (key == QLatin1String("actors"))
              reloadActorPicker();
      })
{
    // The picker's lead entry; named directly, so that no list re-filters for it.
    m_allActorsEntry->setName(Value(qlry::localizedString(QStringLiteral("All Actors"), QStringLiteral("All Actors"))));

    m_sceneFields = new QWidget(mdView());
    m_ui->setupUi(m_sceneFields);
    m_sceneFields->setObjectName(QStringLiteral("sceneFields"));
    m_sceneFields->setMaximumWidth(280);
    detailLayout()->insertWidget(1, m_sceneFields);

    m_actorsInSceneTable = m_ui->actorsInSceneTable;
    m_actorsInSceneTable->setArrayController(m_actorsInSceneArrayController);
    m_addActorPopup = m_ui->addActorPopup;
    m_addActorPopup->setModel(m_masterActorController);
    // This is the same object that actorList puts in front of the characters. The two must stay
    // one instance, since items are told apart by identity here.
    m_masterActorController->setPromptObject(m_allActorsEntry);
    m_masterActorController->setSlaveController(m_actorsInSceneArrayController);
    m_masterActorController->setActorsPop(m_addActorPopup);
    m_masterActorController->setDoc(document);
    m_sceneTableDelegate->setMasterActorController(m_masterActorController);
    m_sceneTableDelegate->setViewController(this);

    // QComboBox emits activated only for a choice made by the user, not for setCurrentIndex. That
    // is why refilling the pop-ups in showSceneFields does not come back here as an edit.
    connect(m_ui->chapterPopup, &QComboBox::activated, this, &QLRYsceneViewController::chapterChosen);
    connect(m_ui->locationPopup, &QComboBox::activated, this, &QLRYsceneViewController::locationChosen);
    connect(m_ui->statusPopup, &QComboBox::activated, this, &QLRYsceneViewController::statusChosen);
    // editingFinished comes on Return and again when the field loses focus, so dateEdited has to
    // cope with being called twice for one text. It does so by comparing the text with the stored
    // date first.
    connect(m_ui->startDateField, &QLineEdit::editingFinished, this, [this] { dateEdited(startDateKey); });
    connect(m_ui->endDateField, &QLineEdit::editingFinished, this, [this] { dateEdited(endDateKey); });
    connect(m_addActorPopup, &QComboBox::activated, this, &QLRYsceneViewController::actorChosen);
    connect(m_ui->showActorsButton, &QToolButton::clicked, this, &QLRYsceneViewController::showActorsPopup);
    connect(m_ui->removeActorButton, &QToolButton::clicked, this, [this] {
        // The row numbers are collected before anything is removed, because each removal changes
        // the selection and shifts the rows below it.
        QVector<int> rows;
        for (const QModelIndex &index : m_actorsInSceneTable->selectionModel()->selectedRows())
            rows.append(index.row());
        m_masterActorController->removeFromGroup(rows);
    });
    connect(this, &QLRYsceneViewController::statusListChanged, this, &QLRYsceneViewController::showSceneFields);
    // The notification is turned into the controller's own signal, so a changed status list and a
    // call of refreshView take the same path to showSceneFields.
    qlry::NotificationCenter::defaultCenter().addObserver(this, QLRYstatusListChangedNotification, nullptr,
                                                          [this](const qlry::Notification &) { emit statusListChanged(); });
    connect(this, &QLRYsceneViewController::actorListChanged, this, &QLRYsceneViewController::reloadActorPicker);
    connect(this, &QLRYsceneViewController::datesChanged, this, &QLRYsceneViewController::reloadDateCompleters);

    // A date in the writer's own form shows how to write one.
    const QString example = QLocale().toString(QDate(1890, 3, 14), QLRYstoryDates::displayFormat());
    for (QLineEdit *field : {m_ui->startDateField, m_ui->endDateField}) {
        field->setPlaceholderText(example);
        // Each field gets a completer with its own string list model, both owned by the field.
        // reloadDateCompleters casts the completer's model back to QStringListModel, and a model
        // of another type would silently stay without dates.
        auto *completer = new QCompleter(new QStringListModel(field), field);
        completer->setCaseSensitivity(Qt::CaseInsensitive);
        field->setCompleter(completer);
    }
    if (document)
        for (const QString &key : {QStringLiteral("chapters"), QStringLiteral("actors"), QStringLiteral("locations")})
            document->addObserver(&m_documentObserver, key);
    reloadActorPicker();
    loadSelectedScene();
}

QLRYsceneViewController::~QLRYsceneViewController()
{
    // The scene's fields go while the controller they report to is whole.
    m_loading = true;
    // With m_loading set, the chapter, location, status and date handlers return at once. Whatever
    // the widgets emit while they are being deleted is not written to the scene.
    delete m_sceneFields;
}

void QLRYsceneViewController::awakeFromNib()
{
    // The slot takes no index, so a double click opens every selected character and not just the
    // one under the pointer.
    connect(m_actorsInSceneTable, &QAbstractItemView::doubleClicked, this,
            &QLRYsceneViewController::editSelectedActor);
    QLRYgenericViewController::awakeFromNib();
}

QComboBox *QLRYsceneViewController::chapterPopup() const
{
    return m_ui->chapterPopup;
}

QComboBox *QLRYsceneViewController::locationPopup() const
{
    return m_ui->locationPopup;
}

QComboBox *QLRYsceneViewController::statusPopup() const
{
    return m_ui->statusPopup;
}

// Returns a list of its own, holding only entries that are scenes. Callers rely on both points:
// they cast to QLRYscene without a null check, and they may change scenes while looping over the
// result.
qlry::ValueList QLRYsceneViewController::selectedScenes() const
{
    qlry::ValueList scenes;
    for (const Value &entry : arrayController()->selectedObjects())
        if (entry.as<QLRYscene>())
            scenes.append(entry);
    return scenes;
}

// Null when nothing is shown or the shown item is not a scene; showSceneFields then empties and
// disables the fields.
std::shared_ptr<QLRYscene> QLRYsceneViewController::detailScene() const
{
    return std::dynamic_pointer_cast<QLRYscene>(shownItem());
}

// Gives an empty list when there is no document or the document has no list for the key, so the
// menus and pop-ups can be built without further checks.
qlry::ValueList QLRYsceneViewController::documentItems(const QString &key) const
{
    QLRYprojectDocument *document = owningDoc();
    const qlry::ListRef items = document ? document->objectsArrayForKey(key) : nullptr;
    return items ? items->items() : qlry::ValueList();
}

// ---------------------------------------------------------------------------------------------
// Commands

void QLRYsceneViewController::openChapterForScene()
{
    for (const Value &entry : selectedScenes()) {
        const std::shared_ptr<QLRYchapter> chapter = entry.as<QLRYscene>()->chapterForScene();
        if (!chapter)
            return;
        openChapterEditor(chapter);
    }
}

// Gives the chapter to all selected scenes. A null reference or an item of another kind is
// ignored, so this command cannot clear a chapter; that is done with the "none" entry of the
// pop-up.
void QLRYsceneViewController::setChapterNamed(const qlry::ObjectRef &chapter)
{
    if (!std::dynamic_pointer_cast<QLRYchapter>(chapter))
        return;
    // Taken before the first change: the list may re-filter and select otherwise meanwhile.
    for (const Value &scene : selectedScenes())
        scene.toObject()->setValueForKey(Value(chapter), chapterKey);
}

// Works for exactly one selected scene. With none or several selected it does nothing, which keeps
// a large selection from opening an editor for each member of every cast.
void QLRYsceneViewController::openAllActorsForScene()
{
    const qlry::ValueList scenes = selectedScenes();
    if (scenes.size() != 1)
        return;
    const qlry::ListRef actors = scenes.first().as<QLRYscene>()->actorsInScene();
    if (!actors)
        return;
    for (const Value &actor : actors->items())
        openItemEditor(actor.toObject());
}

void QLRYsceneViewController::openActorNamed(const qlry::ObjectRef &actor)
{
    if (std::dynamic_pointer_cast<QLRYactor>(actor))
        openItemEditor(actor);
}

// Adds the character to each selected scene that lacks it. With two scenes selected and the
// character already in the first, only the second one changes. The change goes through the mutable
// list proxy for the key instead of a copied list, so that it reaches the scene itself.
void QLRYsceneViewController::addActorNamed(const qlry::ObjectRef &actor)
{
    auto character = std::dynamic_pointer_cast<QLRYactor>(actor);
    if (!character)
        return;
    for (const Value &scene : selectedScenes()) {
        qlry::MutableListProxy actors = scene.toObject()->mutableArrayValueForKey(actorsKey);
        if (actors.indexOf(Value(character)) < 0)
            actors.append(Value(character));
    }
}

void QLRYsceneViewController::openLocationForScene()
{
    for (const Value &entry : selectedScenes()) {
        const std::shared_ptr<QLRYlocation> location = entry.as<QLRYscene>()->locationForScene();
        if (!location)
            return;
        openItemEditor(location);
    }
}

void QLRYsceneViewController::setLocationNamed(const qlry::ObjectRef &location)
{
    if (!std::dynamic_pointer_cast<QLRYlocation>(location))
        return;
    for (const Value &scene : selectedScenes())
        scene.toObject()->setValueForKey(Value(location), locationKey);
}

// The characters are looked up for all selected rows before the first editor opens, so the row
// numbers cannot go stale half way. This needs the table's rows to match the arranged order of its
// array controller.
void QLRYsceneViewController::editSelectedActor()
{
    qlry::ValueList actors;
    for (const QModelIndex &index : m_actorsInSceneTable->selectionModel()->selectedRows())
        actors.append(m_actorsInSceneArrayController->arrangedObjectAt(index.row()));
    for (const Value &actor : std::as_const(actors))
        openItemEditor(actor.toObject());
}

void QLRYsceneViewController::showActorsPopup()
{
    // showSceneFields disables the pop-up when no scene is shown, so this check also covers the
    // case where there is nothing to add a character to.
    if (!m_addActorPopup->isEnabled())
        return;
    m_addActorPopup->setCurrentIndex(0);
    m_addActorPopup->showPopup();
}

// The commands listed here must be the ones performCommand handles. One that is only listed would
// be handed to the base class when performed, and one that is only handled would not be reported
// as available here.
bool QLRYsceneViewController::respondsToCommand(const QString &command) const
{
    static const QStringList commands = {Cmd::openChapterForScene, Cmd::setChapterNamed,     Cmd::openAllActorsForScene,
                                         Cmd::openActorNamed,      Cmd::addActorNamed,       Cmd::openLocationForScene,
                                         Cmd::setLocationNamed};
    return commands.contains(command) || QLRYgenericViewController::respondsToCommand(command);
}

// The argument is resolved once for all commands; those that need no item ignore it. The result is
// true for each of this class's own commands, even when the selection gave it nothing to do.
bool QLRYsceneViewController::performCommand(const QString &command, const QVariant &argument)
{
    const qlry::ObjectRef item = itemOfArgument(argument);
    if (command == Cmd::openChapterForScene)
        openChapterForScene();
    else if (command == Cmd::setChapterNamed)
        setChapterNamed(item);
    else if (command == Cmd::openAllActorsForScene)
        openAllActorsForScene();
    else if (command == Cmd::openActorNamed)
        openActorNamed(item);
    else if (command == Cmd::addActorNamed)
        addActorNamed(item);
    else if (command == Cmd::openLocationForScene)
        openLocationForScene();
    else if (command == Cmd::setLocationNamed)
        setLocationNamed(item);
    else
        return QLRYgenericViewController::performCommand(command, argument);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Menus

void QLRYsceneViewController::extendContextMenu(QMenu *menu)
{
    // The submenus start out empty and are filled by menuNeedsUpdate each time they are about to
    // show, so they follow the current selection. That method recognises a submenu by its pointer,
    // so each one has to be stored in its member here.
    auto &router = qlry::CommandRouter::instance();
    auto addEntry = [&](const QString &title, const QString &command) {
        // The English title serves both as the key for the translation and as the text passed
        // along with it.
        router.bindAction(menu->addAction(qlry::localizedString(title, title)), command);
    };
    auto addSubmenu = [&](const QString &title, const QString &name) {
        QMenu *submenu = menu->addMenu(qlry::localizedString(title, title));
        submenu->setObjectName(name);
        connect(submenu, &QMenu::aboutToShow, this, [this, submenu] { menuNeedsUpdate(submenu); });
        return submenu;
    };
    menu->addSeparator();
    addEntry(QStringLiteral("Open chapter for this scene"), Cmd::openChapterForScene);
    m_otherChaptersMenu = addSubmenu(QStringLiteral("Set chapter"), QStringLiteral("otherChapters"));
    menu->addSeparator();
    addEntry(QStringLiteral("Open all actors from this scene"), Cmd::openAllActorsForScene);
    m_actorsMenu = addSubmenu(QStringLiteral("Open actor"), QStringLiteral("actors"));
    m_otherActorsMenu = addSubmenu(QStringLiteral("Add actor"), QStringLiteral("otherActors"));
    menu->addSeparator();
    addEntry(QStringLiteral("Open location for this scene"), Cmd::openLocationForScene);
    m_otherLocationsMenu = addSubmenu(QStringLiteral("Set location"), QStringLiteral("otherLocations"));
}

// The "set" and "add" submenus offer what none of the selected scenes has yet. If one scene has
// actor X and another has Y, "Add actor" lists neither of them, while "Open actor" lists both.
void QLRYsceneViewController::menuNeedsUpdate(QMenu *menu)
{
    if (!menu)
        return;
    const qlry::ValueList scenes = selectedScenes();
    // Collects what the selected scenes hold under a key, each item once. The key may give a list,
    // as for the actors, or a single item, as for the chapter. Three scenes with chapters A, A and
    // B give A, B; with A, B and C in the document, "Set chapter" then offers only C.
    auto relatedOfScenes = [&scenes](const QString &key) {
        qlry::ValueList related;
        for (const Value &scene : scenes) {
            const Value value = scene.toObject()->valueForKey(key);
            if (const qlry::ListRef list = value.toList())
                for (const Value &entry : list->items())
                    appendOnce(related, entry);
            else
                appendOnce(related, value);
        }
        return related;
    };
    if (menu == m_otherChaptersMenu)
        updateItemsMenu(menu, without(documentItems(QStringLiteral("chapters")), relatedOfScenes(chapterKey)),
                        Cmd::setChapterNamed);
    else if (menu == m_actorsMenu)
        updateItemsMenu(menu, relatedOfScenes(actorsKey), Cmd::openActorNamed);
    else if (menu == m_otherActorsMenu)
        updateItemsMenu(menu, without(documentItems(QStringLiteral("actors")), relatedOfScenes(actorsKey)),
                        Cmd::addActorNamed);
    else if (menu == m_otherLocationsMenu)
        updateItemsMenu(menu, without(documentItems(QStringLiteral("locations")), relatedOfScenes(locationKey)),
                        Cmd::setLocationNamed);
    else
        QLRYgenericViewController::menuNeedsUpdate(menu);
}

// ---------------------------------------------------------------------------------------------
// Pop-up lists

qlry::ListRef QLRYsceneViewController::statusList() const
{
    // The entries are copied before sorting, so the stored order stays as the user left it. Names
    // are compared by character code, which puts "Zero" before "draft", and an entry without a
    // name counts as empty and comes first. The lead entry is added after the sort so that it
    // stays at index 0, where showSceneFields skips it.
    const qlry::ListRef stored =
            qlry::UserDefaultsController::shared()->values()->valueForKey(QStringLiteral("statusList")).toList();
    qlry::ValueList entries = stored ? stored->items() : qlry::ValueList();
    if (defaultIsSet(QStringLiteral("sortStatus")))
        std::stable_sort(entries.begin(), entries.end(), [](const Value &a, const Value &b) {
            const qlry::DictionaryRef left = a.toDictionary();
            const qlry::DictionaryRef right = b.toDictionary();
            const QString leftName = left ? left->objectForKey(nameKey).toString() : QString();
            const QString rightName = right ? right->objectForKey(nameKey).toString() : QString();
            return leftName.compare(rightName) < 0;
        });
    entries.prepend(Value(qlry::Dictionary::make({{nameKey, Value(QStringLiteral("All Statuses"))}})));
    return qlry::List::make(entries);
}

// The lead entry goes in after the sort and so stays at index 0 whatever the names are.
// actorChosen depends on this, as it treats index 0 as no choice.
qlry::ValueList QLRYsceneViewController::actorList() const
{
    qlry::ValueList actors = documentItems(QStringLiteral("actors"));
    if (defaultIsSet(QStringLiteral("sortActors")))
        std::stable_sort(actors.begin(), actors.end(), [](const Value &a, const Value &b) {
            auto left = a.as<QLRYbaseModel>();
            auto right = b.as<QLRYbaseModel>();
            return left && right && left->compareNames(*right) < 0;
        });
    actors.prepend(Value(m_allActorsEntry));
    return actors;
}

QString QLRYsceneViewController::dateText(const QDateTime &date)
{
    return QLRYstoryDates::text(date);
}

QDateTime QLRYsceneViewController::dateFromText(const QString &text, const QDateTime &replaced)
{
    return QLRYstoryDates::fromText(text, replaced);
}

// With sorting on, the texts are ordered by the dates they stand for and not by their letters. Of
// the texts for 3 May, "spring" and 1 May, the result is "All Dates", 1 May, 3 May, "spring",
// provided "spring" cannot be read as a date. Readable dates are also written out anew in the
// present display form.
QStringList QLRYsceneViewController::dates() const
{
    QStringList texts = m_dates.value_or(QStringList());
    if (defaultIsSet(QStringLiteral("sortDates"))) {
        QVector<std::pair<QDateTime, QString>> read;
        QStringList unreadable;
        for (const QString &text : std::as_const(texts)) {
            const QDateTime date = dateFromText(text);
            if (date.isValid())
                read.append({date, text});
            else
                unreadable.append(text);
        }
        std::stable_sort(read.begin(), read.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        texts.clear();
        for (const auto &[date, text] : std::as_const(read))
            texts.append(dateText(date));
        // Texts that are no date are kept, after the dates.
        texts += unreadable;
    }
    texts.prepend(QStringLiteral("All Dates"));
    return texts;
}

// An index outside the list is clamped: in a list of three, 9 appends at 3 and -1 inserts at 0.
// The list is created by the first call, and datesChanged is emitted only when a text was really
// added.
void QLRYsceneViewController::insertObjectInDatesAtIndex(const QString &date, int index)
{
    if (!m_dates)
        m_dates.emplace();
    // A set: each text once.
    if (m_dates->contains(date))
        return;
    m_dates->insert(std::clamp(index, 0, int(m_dates->size())), date);
    emit datesChanged();
}

// Collects the scenes' start dates; end dates are not offered. Running it again adds only texts
// that are new and removes none, so the list can still hold a date that no scene has any longer.
void QLRYsceneViewController::buildDateList()
{
    QLRYprojectDocument *document = owningDoc();
    const qlry::ListRef scenes = document ? document->scenes() : nullptr;
    if (!scenes)
        return;
    for (const Value &entry : scenes->items()) {
        auto scene = entry.as<QLRYscene>();
        if (scene && scene->startDate().kind() == Value::Kind::Date && scene->startDate().toDate().isValid())
            insertObjectInDatesAtIndex(dateText(scene->startDate().toDate()),
                                       m_dates ? int(m_dates->size()) : 0);
    }
}

// The dates are gathered first so that the signals that follow find them. The willChange and
// didChange pairs change nothing themselves; they make the observers of the three lists read them
// again, among them this controller's own document observer.
void QLRYsceneViewController::refreshView(const QString &searchText)
{
    buildDateList();
    emit statusListChanged();
    emit actorListChanged();
    emit datesChanged();
    if (QLRYprojectDocument *document = owningDoc())
        for (const QString &key : {QStringLiteral("chapters"), QStringLiteral("actors"), QStringLiteral("locations")}) {
            document->willChangeValueForKey(key);
            document->didChangeValueForKey(key);
        }
    QLRYgenericViewController::refreshView(searchText);
}

// ---------------------------------------------------------------------------------------------
// Detail area

void QLRYsceneViewController::selectionDidChange()
{
    // The order matters here: the base class handles the new selection, then the scene is handed
    // to the cast's array controller, and only then does the picker filter again. Filtered
    // earlier, it would be compared with the previous scene's cast.
    QLRYgenericViewController::selectionDidChange();
    loadSelectedScene();
    m_sceneTableDelegate->tableViewSelectionDidChange();
}

void QLRYsceneViewController::loadSelectedScene()
{
    const std::shared_ptr<QLRYscene> scene = detailScene();
    // Observers are moved only when the scene really changes; otherwise selecting the same scene
    // again would register them twice. The keys in both loops must be the same, or an old scene
    // would go on reporting to this controller.
    if (scene != m_shownScene) {
        if (m_shownScene)
            for (const QString &key : {chapterKey, locationKey, statusKey, startDateKey, endDateKey})
                m_shownScene->removeObserver(&m_sceneObserver, key);
        m_shownScene = scene;
        if (m_shownScene)
            for (const QString &key : {chapterKey, locationKey, statusKey, startDateKey, endDateKey})
                m_shownScene->addObserver(&m_sceneObserver, key);
        m_actorsInSceneArrayController->setScene(scene);
    }
    showSceneFields();
}

// Rebuilds the fields from the shown scene, or empties and disables them when there is none. It
// runs on selection, on changes to the scene or the document's lists and on a new status list, so
// it must not write to the model.
void QLRYsceneViewController::showSceneFields()
{
    const std::shared_ptr<QLRYscene> scene = m_shownScene;
    m_loading = true;
    fillItemsPopup(m_ui->chapterPopup, qlry::localizedString(QStringLiteral("No Chapter"), QStringLiteral("No Chapter")),
                   documentItems(QStringLiteral("chapters")), scene ? Value(scene->chapterForScene()) : Value());
    fillItemsPopup(m_ui->locationPopup,
                   qlry::localizedString(QStringLiteral("No Location"), QStringLiteral("No Location")),
                   documentItems(QStringLiteral("locations")), scene ? Value(scene->locationForScene()) : Value());

    QComboBox *status = m_ui->statusPopup;
    {
        const QSignalBlocker blocker(status);
        status->clear();
        // Each entry carries its status name as data, and this one an empty string, which
        // statusChosen turns back into an empty value.
        status->addItem(qlry::localizedString(QStringLiteral("No Status"), QStringLiteral("No Status")), QString());
        const qlry::ListRef entries = statusList();
        // The lead entry stands for every status: a scene cannot take it.
        for (int i = 1; i < entries->count(); ++i)
            if (const qlry::DictionaryRef entry = entries->at(i).toDictionary()) {
                const QString name = entry->objectForKey(nameKey).toString();
                if (!name.isEmpty())
                    status->addItem(name, name);
            }
        const QString current = scene && scene->status().isString() ? scene->status().toString() : QString();
        // findData gives -1 when the name is missing. With Draft and Final in the list and a scene
        // marked Old, the rows are No Status, Draft, Final; Old is appended as row 3 and index
        // becomes 4 - 1 = 3.
        int index = current.isEmpty() ? 0 : status->findData(current);
        if (index < 0) {
            // A status no longer in the list is still the scene's.
            status->addItem(current, current);
            index = status->count() - 1;
        }
        status->setCurrentIndex(index);
    }

    for (auto [field, key] : {std::pair{m_ui->startDateField, startDateKey}, std::pair{m_ui->endDateField, endDateKey}}) {
        const Value date = scene ? scene->valueForKey(key) : Value();
        // A field that has the focus keeps its text, since a change elsewhere in the scene would
        // otherwise wipe out a half-typed date. Without a scene it is emptied even so.
        if (!field->hasFocus() || !scene)
            field->setText(date.kind() == Value::Kind::Date ? dateText(date.toDate()) : QString());
        field->setEnabled(bool(scene));
    }
    for (QWidget *widget : {static_cast<QWidget *>(m_ui->chapterPopup), static_cast<QWidget *>(m_ui->locationPopup),
                            static_cast<QWidget *>(status), static_cast<QWidget *>(m_addActorPopup),
                            static_cast<QWidget *>(m_ui->showActorsButton),
                            static_cast<QWidget *>(m_ui->removeActorButton),
                            static_cast<QWidget *>(m_actorsInSceneTable)})
        widget->setEnabled(bool(scene));
    m_loading = false;
}

// New content can leave the pop-up on some other row, so it is set back to the lead entry.
// setCurrentIndex does not emit activated, and no actor is added by this.
void QLRYsceneViewController::reloadActorPicker()
{
    m_masterActorController->setContent(actorList());
    m_addActorPopup->setCurrentIndex(0);
}

void QLRYsceneViewController::reloadDateCompleters()
{
    QStringList texts = dates();
    texts.removeFirst(); // "All Dates" is no date of a scene
    for (QLineEdit *field : {m_ui->startDateField, m_ui->endDateField})
        if (auto *model = qobject_cast<QStringListModel *>(field->completer()->model()))
            model->setStringList(texts);
}

// Writes only when the choice differs from the scene's chapter, so picking the same entry again
// leaves the scene untouched. After a real change the scene's observer redraws the fields.
void QLRYsceneViewController::chapterChosen(int index)
{
    if (m_loading || !m_shownScene)
        return;
    const Value chapter = m_ui->chapterPopup->itemData(index).value<Value>();
    if (chapter.toObject() != m_shownScene->chapterForScene())
        m_shownScene->setValueForKey(chapter, chapterKey);
}

void QLRYsceneViewController::locationChosen(int index)
{
    if (m_loading || !m_shownScene)
        return;
    const Value location = m_ui->locationPopup->itemData(index).value<Value>();
    if (location.toObject() != m_shownScene->locationForScene())
        m_shownScene->setValueForKey(location, locationKey);
}

// An empty name means no status and is stored as an empty Value, not as an empty string.
void QLRYsceneViewController::statusChosen(int index)
{
    if (m_loading || !m_shownScene)
        return;
    const QString name = m_ui->statusPopup->itemData(index).toString();
    const QString current = m_shownScene->status().isString() ? m_shownScene->status().toString() : QString();
    if (name != current)
        m_shownScene->setValueForKey(name.isEmpty() ? Value() : Value(name), statusKey);
}

void QLRYsceneViewController::commitEditing()
{
    QLRYgenericViewController::commitEditing();
    // A date is read once it is written out: the one being typed is read now, when it is one
    // already (an unfinished one is told about when the writer leaves the field).
    if (m_ui->startDateField->hasFocus())
        dateEdited(startDateKey, false);
    else if (m_ui->endDateField->hasFocus())
        dateEdited(endDateKey, false);
}

// Reads one date field into the scene. An empty text clears the date, a readable one is stored,
// and an unreadable one is either refused with an alert or, with tellRefusal false, left in the
// field for the user to finish.
void QLRYsceneViewController::dateEdited(const QString &key, bool tellRefusal)
{
    const std::shared_ptr<QLRYscene> scene = m_shownScene;
    if (m_loading || !scene)
        return;
    QLineEdit *field = key == startDateKey ? m_ui->startDateField : m_ui->endDateField;
    const Value current = scene->valueForKey(key);
    const QDateTime old = current.kind() == Value::Kind::Date ? current.toDate() : QDateTime();
    const QString text = field->text().trimmed();
    // An unchanged text ends here. The stored date is then not replaced by one read back from its
    // own display text, which may hold less than the date does.
    if (text == dateText(old))
        return;
    if (text.isEmpty()) {
        scene->setValueForKey(Value(), key);
        return;
    }
    QDateTime date = dateFromText(text, old);
    if (!date.isValid()) {
        if (!tellRefusal)
            return;
        // The old text goes back before the alert appears. If the alert takes the focus and the
        // field reports editingFinished once more, the comparison above finds nothing changed and
        // no second alert follows.
        field->setText(dateText(old));
        const QString format = QLRYstoryDates::displayFormat();
        qlry::presentAlert(QStringLiteral("Alert"),
                           qlry::localizedString(QStringLiteral("\"%1\" is not a date. Write it as %2, for example %3."))
                                   .arg(text, format, QLocale().toString(QDate(1890, 3, 14), format)),
                           QStringLiteral("OK"));
        return;
    }
    // A new day keeps the time of day the scene had.
    if (old.isValid())
        date.setTime(old.toLocalTime().time());
    scene->setValueForKey(Value(date), key);
    // Only start dates join the list, as in buildDateList. The text is made from the date and not
    // taken as typed, so one day written in two ways does not appear twice.
    if (key == startDateKey)
        insertObjectInDatesAtIndex(dateText(date), m_dates ? int(m_dates->size()) : 0);
}

// Index 0 is the "All Actors" entry and a negative index means no entry, so neither adds anyone.
// addToGroup is given no index, so it is called before the pop-up returns to its lead entry and
// loses the choice.
void QLRYsceneViewController::actorChosen(int index)
{
    if (index <= 0)
        return;
    m_masterActorController->addToGroup();
    m_addActorPopup->setCurrentIndex(0);
}
