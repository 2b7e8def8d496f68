/*
 * Builds the tutorial project in memory, ready to be saved. item() makes one item, fills in its
 * fields, adds it to a view and records it in a list shared with make(); setText() gives a chapter
 * its text, and smartView() adds a saved search. make() calls them in an order that matters:
 * chapters, characters and locations come first, because the scenes refer to them. When the last
 * edit is done it gives the recorded items one fixed date, collects the tags and clears the undo
 * history and the change count. The shared list is static, so two calls of make() must not run at
 * the same time.
 */
#include "tutorialproject.h"

#include "document/qlryprojectdocument.h"

#include "model/items/filteroperatornames.h"
#include "model/items/modelconstants.h"
#include "model/items/qlryactor.h"
#include "model/items/qlrychapter.h"
#include "model/items/qlrycustomobjectcontainer.h"
#include "model/items/qlryfilter.h"
#include "model/items/qlrylocation.h"
#include "model/items/qlryresearch.h"
#include "model/items/qlryscene.h"
#include "model/items/qlrysubmission.h"
#include "model/items/qlrytask.h"
#include "model/text/zwwordcountingtextstorage.h"

#include "platform/dictionary.h"
#include "platform/list.h"
#include "platform/richtext/attributedstring.h"
#include "platform/undomanager.h"

#include <QDateTime>
#include <QUuid>

using namespace qlry;

namespace {
// The namespace from which the items' identifiers are derived. Changing it changes the identifier
// of each item that item() makes.
const QUuid identifierSpace = QUuid::fromString(QStringLiteral("{6f1c2f0e-3a47-4c3e-9d61-7a5b0c1e2d90}"));
// The creation and modification date of the items, given in UTC so that the time zone of the
// building machine has no part in it.
const QDateTime written(QDate(2024, 3, 1), QTime(9, 0), Qt::UTC);

// The items made so far, in order, so that make() can go over them once more at the end. It holds
// shared pointers and would keep the items alive after the document has gone, which is why make()
// empties it before and after its work.
QList<std::shared_ptr<QLRYbaseModel>> &madeItems()
{
    static QList<std::shared_ptr<QLRYbaseModel>> items;
    return items;
}

// Makes an item of type T and appends it to a view. The view is found by its display name and used
// straight away, so it must be one the document already has. The item comes back so that the
// caller can add what is special to its type.
template<typename T>
std::shared_ptr<T> item(QLRYprojectDocument &document, const QString &view, const QString &name, const QString &status,
                        const QString &notes, const QStringList &tags = {})
{
    auto made = std::make_shared<T>();
    made->setValueForKey(name, QStringLiteral("name"));
    // An empty status means that the field is not set at all, as for the research items.
    if (!status.isEmpty())
        made->setValueForKey(status, QStringLiteral("status"));
    made->setValueForKey(notes, QStringLiteral("notes"));
    // A tag is stored as a dictionary with its word under "name", not as a bare string. Inserting
    // at the current count appends, which keeps the order given.
    for (const QString &tag : tags)
        made->insertObjectInTagsAtIndex(Value(Dictionary::make({{QStringLiteral("name"), tag}})), made->countOfTags());
    // A version 5 UUID is a hash of the namespace and a text, here for example "Characters/Ada
    // Quill", so the same item gets the same identifier in each build. Two items of one name in
    // one view would get the same one, so names must differ within a view. Renaming an item
    // changes its identifier.
    made->setValueForKey(QUuid::createUuidV5(identifierSpace, view + QLatin1Char('/') + name)
                             .toString(QUuid::WithoutBraces)
                             .toUpper(),
                         QStringLiteral("uid"));
    auto container = document.containerWithDisplayName(view);
    // Appended at the end: the order of the calls in make() is the order in the view.
    container->insertObjectInObjectsAtIndex(Value(made), container->countOfObjects());
    madeItems().append(made);
    return made;
}

// Adds a view that shows the items of another view which meet the conditions. Each condition is a
// property, an operator and a text, in that order; matching says how several conditions are
// combined. The source must be a view the document already has under that name.
void smartView(QLRYprojectDocument &document, const QString &name, const QString &source, const QString &matching,
               const QList<std::tuple<QString, QString, QString>> &conditions)
{
    auto view = QLRYcustomObjectContainer::initWithDocument(&document);
    view->setDisplayName(name);
    view->setIsFilterSet(true);
    view->setSourceContainer(document.containerWithDisplayName(source));
    view->setSmartViewType(matching);
    ValueList filters;
    // One filter object for each condition, in the order given.
    for (const auto &[key, op, criteria] : conditions) {
        auto filter = std::make_shared<QLRYfilter>();
        filter->setPropertyName(key);
        filter->setOp(op);
        filter->setCriteria(criteria);
        filters.append(Value(filter));
    }
    view->setFilters(List::make(filters));
    // The smart view goes after the views already there. It is not recorded in madeItems(), so the
    // fixed dates are not set on it.
    document.insertObjectInCustomObjectsAtIndex(Value(view), document.countOfCustomObjects());
}

// Gives a chapter its text and, when a passage is named, marks that passage with a status. Only
// the first occurrence is marked, and the passage must match the text character for character: if
// it is not found, the text goes in without a mark and nothing is reported.
void setText(QLRYchapter &chapter, const QString &text, const QString &markedPassage = QString(),
             const QString &mark = QString())
{
    AttributedString rich(text);
    if (!markedPassage.isEmpty()) {
        const int at = int(text.indexOf(markedPassage));
        if (at >= 0)
            rich.addAttribute(QLRYtextStatusAttribute, mark, TextRange{at, int(markedPassage.size())});
    }
    chapter.setValueForKey(Value(ZWWordCountingTextStorage::make(rich)), QStringLiteral("text"));
}
} // namespace

std::shared_ptr<QLRYprojectDocument> QLRYtutorialProject::make()
{
    // Starts from an empty list, so that the dates are set on the items of this document alone.
    madeItems().clear();
    auto document = std::make_shared<QLRYprojectDocument>();
    QLRYprojectDocument &d = *document;
    const QString chapters = QStringLiteral("Chapters");
    const QString scenes = QStringLiteral("Scenes");
    const QString characters = QStringLiteral("Characters");
    const QString locations = QStringLiteral("Locations");

    // The chapters carry different statuses and notes that explain what they show, so that the
    // reader meets the features in the project itself. The item is kept in a variable because a
    // scene refers to it later.
    auto welcome = item<QLRYchapter>(
        d, chapters, QStringLiteral("1. Welcome to Quillory"), QStringLiteral("Final"),
        QStringLiteral("Every item has notes like these. Use them for anything that is not part of the text."),
        {QStringLiteral("start here")});
    setText(*welcome,
            QStringLiteral(
                "Welcome to Quillory. This project is a small book about the program itself: read it, change it, "
                "take it apart. Nothing you do here touches your own work.\n"
                "A project keeps everything about one book in one file: its chapters and scenes, its characters "
                "and places, the research behind it, the tasks still to do and the agencies you sent it to.\n"
                "On the left of the project window are the views. A view is a named list of items of one kind; "
                "a new project has seven of them: Chapters, Scenes, Characters, Locations, Research, Tasks and "
                "Submissions. Click a view to show its items, and double-click an item to open it.\n"
                "The tutorial opens once, on the first start. You can open it again from the Help menu."));

    auto chaptersAndScenes = item<QLRYchapter>(
        d, chapters, QStringLiteral("2. Chapters and Scenes"), QStringLiteral("Revised"),
        QStringLiteral("A chapter holds text; a scene holds what happens. Tie them together in the scene."));
    setText(*chaptersAndScenes,
            QStringLiteral(
                "Chapters hold the text of your book. Open a chapter to write in it; Quillory counts words, "
                "characters and pages as you type and saves the project for you every few minutes.\n"
                "Scenes are the events of the story. A scene belongs to one chapter, happens in one location and "
                "has any number of characters in it. Each tie is kept on both sides: the chapter lists its scenes, "
                "the character lists the scenes they appear in.\n"
                "Plan with scenes first and write the chapters afterwards, or write first and sort the scenes out "
                "later: both work."));

    auto people = item<QLRYchapter>(
        d, chapters, QStringLiteral("3. Characters and Places"), QStringLiteral("Second Draft"),
        QStringLiteral("Characters and locations are items too: they have notes, a status and tags."));
    setText(*people,
            QStringLiteral(
                "Characters are the people of your book, locations its places. Give each one notes: a look, a "
                "voice, a history. The scenes view shows who is where and when.\n"
                "Tags group items across views. A tag is just a word; type it in an item's tags field. The "
                "characters of this tutorial carry the tags main and minor."));

    // The text of this chapter describes the two smart views added at the end of make(), with
    // their names and conditions. A change to either of them has to be made in both places.
    auto smart = item<QLRYchapter>(d, chapters, QStringLiteral("4. Smart Views"), QStringLiteral("First Draft"),
                                   QStringLiteral("Smart views never hold items of their own."));
    setText(*smart,
            QStringLiteral(
                "A smart view is a saved search over another view. It holds no items of its own: it shows those "
                "items of its source view that match its conditions, and it follows every change.\n"
                "A condition names a property, an operator (Contains, Does Not Contain, Is, Is Not, Starts With, "
                "Ends With) and a text. A smart view matches all of its conditions or any of them.\n"
                "This project has two: Main Characters shows the characters tagged main, and Scenes to Revise "
                "shows the scenes whose status is not Final. Change a scene's status and watch it come and go."));

    auto tools = item<QLRYchapter>(d, chapters, QStringLiteral("5. Tools for Writing"), QStringLiteral("Idea"),
                                   QStringLiteral("The passage about highlighting carries the status Revised."));
    // The last two arguments mark one sentence of the text with the status Revised. The sentence
    // is spread over two pieces of the literal above, which the compiler joins, so it is found as
    // a whole. Rewording it in one place only would lose the mark.
    setText(*tools,
            QStringLiteral(
                "Set yourself a goal for the session in words, pages or minutes, and the progress meter in the "
                "toolbar fills as you write; a sound tells you when you are done.\n"
                "Mark passages with a status from the Highlight menu: this sentence is marked Revised, and shows "
                "in that status's colour. Quillory also finds clichés and converts quotes while you type.\n"
                "When you want nothing but the text, write in full screen. When you are done, export the chapters "
                "as plain text, Word or RTF files, or print them.\n"
                "Every save also puts a copy of the project in your backups folder. That is all: start a project "
                "of your own with File, New."),
            QStringLiteral("this sentence is marked Revised, and shows in that status's colour."),
            QStringLiteral("Revised"));

    // The tags feed the smart view Main Characters: Ada and Milo are tagged main and meet its
    // condition, June is tagged minor and does not.
    auto ada = item<QLRYactor>(d, characters, QStringLiteral("Ada Quill"), QStringLiteral("Final"),
                               QStringLiteral("The archivist who keeps every draft. Patient, precise, "
                                              "allergic to lost work."),
                               {QStringLiteral("main")});
    auto milo = item<QLRYactor>(d, characters, QStringLiteral("Milo Marsh"), QStringLiteral("Revised"),
                                QStringLiteral("A mapmaker who plans every journey before taking it."),
                                {QStringLiteral("main")});
    auto june = item<QLRYactor>(d, characters, QStringLiteral("June Ferrow"), QStringLiteral("Idea"),
                                QStringLiteral("Runs the harbour ferry. Knows everyone's business."),
                                {QStringLiteral("minor")});

    // Two places for four scenes, so that each location has more than one scene set in it.
    auto readingRoom = item<QLRYlocation>(d, locations, QStringLiteral("The Reading Room"), QStringLiteral("Final"),
                                          QStringLiteral("Tall windows, long tables, a clock that runs slow."));
    auto harbour = item<QLRYlocation>(d, locations, QStringLiteral("The Harbour"), QStringLiteral("First Draft"),
                                      QStringLiteral("Grey water, gulls, the ferry to the island."));

    // What differs from scene to scene, so that the loop below can make them alike. The chapter,
    // the location and the cast are the objects made above, not their names, so a misspelt one
    // does not compile.
    struct SceneOutline
    {
        QString name;
        QString status;
        QString notes;
        std::shared_ptr<QLRYchapter> chapter;
        std::shared_ptr<QLRYlocation> location;
        QList<std::shared_ptr<QLRYactor>> cast;
        QDateTime start;
    };
    // Of the four scenes only the first has the status Final. The other three meet the condition
    // of Scenes to Revise, and the notes of the last two tell the reader so; their statuses must
    // not be changed without the notes.
    const QList<SceneOutline> sceneOutlines = {
        {QStringLiteral("Ada opens the archive"), QStringLiteral("Final"),
         QStringLiteral("A scene belongs to a chapter, happens in a location and has characters in it."), welcome,
         readingRoom, {ada}, QDateTime(QDate(1921, 4, 2), QTime(8, 0), Qt::UTC)},
        {QStringLiteral("Milo draws the map"), QStringLiteral("Revised"),
         QStringLiteral("Open the Characters view: Milo lists this scene among his."), chaptersAndScenes,
         readingRoom, {ada, milo}, QDateTime(QDate(1921, 4, 2), QTime(14, 0), Qt::UTC)},
        {QStringLiteral("The ferry waits"), QStringLiteral("First Draft"),
         QStringLiteral("Not final yet, so the smart view Scenes to Revise shows it."), people, harbour,
         {milo, june}, QDateTime(QDate(1921, 4, 3), QTime(6, 30), Qt::UTC)},
        {QStringLiteral("A change of plan"), QStringLiteral("Idea"),
         QStringLiteral("Set this scene's status to Final and it leaves Scenes to Revise."), smart, harbour,
         {ada, milo, june}, QDateTime(QDate(1921, 4, 3), QTime(18, 0), Qt::UTC)},
    };
    for (const SceneOutline &outline : sceneOutlines) {
        auto scene = item<QLRYscene>(d, scenes, outline.name, outline.status, outline.notes);
        // The ties are set after item() has put the scene into its view. Only the scene's end of
        // each tie is written here; this code does not touch the chapter, the location or the
        // characters.
        scene->setValueForKey(Value(outline.chapter), QStringLiteral("chapterForScene"));
        scene->setValueForKey(Value(outline.location), QStringLiteral("locationForScene"));
        scene->setValueForKey(outline.start, QStringLiteral("startDate"));
        // Appended one at a time, so the scene keeps the order of the outline: Ada before Milo in
        // the second scene.
        for (const auto &actor : outline.cast)
            scene->insertObjectInActorsInSceneAtIndex(actor, scene->countOfActorsInScene());
    }

    item<QLRYresearch>(d, QStringLiteral("Research"), QStringLiteral("Where research goes"), QString(),
                       QStringLiteral("Keep facts, quotes and links here: anything you looked up for the book."));
    item<QLRYresearch>(d, QStringLiteral("Research"), QStringLiteral("Ferries of the 1920s"), QString(),
                       QStringLiteral("An example note: timetables, fares and the names of the boats."));

    item<QLRYtask>(d, QStringLiteral("Tasks"), QStringLiteral("Write one scene of your own"), QStringLiteral("Idea"),
                   QStringLiteral("Add a scene with the + button of the Scenes view."));
    item<QLRYtask>(d, QStringLiteral("Tasks"), QStringLiteral("Make a smart view"), QStringLiteral("Idea"),
                   QStringLiteral("For example all characters tagged minor."));
    item<QLRYtask>(d, QStringLiteral("Tasks"), QStringLiteral("Start your own project"), QStringLiteral("Idea"),
                   QStringLiteral("File, New makes a project from your default template; File, New From Template "
                                  "offers the others."));

    auto agency = item<QLRYsubmission>(
        d, QStringLiteral("Submissions"), QStringLiteral("Example Literary Agency"), QStringLiteral("Submitted"),
        QStringLiteral("Record where you sent the manuscript, when, and what came back."));
    // Fields that item() does not know, since it fills in only what the kinds of items have in
    // common. The address is made up.
    agency->setValueForKey(QStringLiteral("12 Example Street"), QStringLiteral("address"));
    agency->setValueForKey(QStringLiteral("Springfield"), QStringLiteral("city"));
    agency->setValueForKey(QStringLiteral("queries@example.com"), QStringLiteral("email"));
    // Lies before the fixed date of the items, 1 March 2024, so the submission is not dated later
    // than its own record.
    agency->setValueForKey(QDateTime(QDate(2024, 2, 12), QTime(10, 0), Qt::UTC),
                           QStringLiteral("dateSubmitted"));

    // The conditions compare with the words used above, so "main" here and in the characters' tags
    // must stay the same, as must "Final" in the next view and in the scenes' statuses.
    smartView(d, QStringLiteral("Main Characters"), characters, allSmartViewType,
              {{QStringLiteral("tags"), QLRYcontainsOperator, QStringLiteral("main")}});
    smartView(d, QStringLiteral("Scenes to Revise"), scenes, allSmartViewType,
              {{QStringLiteral("status"), QLRYisNotOperator, QStringLiteral("Final")}});

    // Done after the last edit of an item, so that the fixed date replaces whatever dates the
    // making and the edits left. An item changed below this loop could carry the time of the
    // build.
    for (const auto &made : madeItems()) {
        made->setCreationDate(written);
        made->setLastModifiedDate(written);
    }
    madeItems().clear();
    // Comes after the last item has been made, so that the tags of the whole project are there to
    // be collected.
    d.buildAllTags();
    // Building the project was a long row of edits. Whoever receives the document should find
    // nothing to undo and no unsaved change, so both are cleared last.
    d.undoManager()->removeAllActions();
    d.updateChangeCount(DocumentChange::Cleared);
    return document;
}
