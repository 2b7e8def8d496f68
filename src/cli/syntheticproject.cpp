/*
 * Builds a whole project document in memory from a few sizes: chapters filled with random
 * sentences, then characters, places, scenes, tasks, research notes, submissions and three smart
 * views. One generator with a fixed seed is passed by reference through all helpers, so the same
 * sizes give the same words and links, and an extra draw anywhere shifts what follows it.
 * Chapters, characters and places are made before the scenes, because each scene picks its links
 * from those lists. The document is marked unchanged only after everything has been inserted.
 */
#include "cli/syntheticproject.h"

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

#include "platform/richtext/attributedstring.h"
#include "platform/undomanager.h"

#include <QRandomGenerator>
#include <QStringList>

#include <algorithm>

using namespace qlry;

namespace {
// Entries must not be empty, since the first letter of a sentence is taken from its word without a
// check. Adding or reordering words changes the text produced for a given seed.
const QStringList vocabulary = {
    "the",    "a",      "and",     "of",     "to",      "in",     "was",    "she",    "he",     "that",
    "it",     "with",   "for",     "on",     "her",     "his",    "at",     "as",     "had",    "but",
    "night",  "door",   "letter",  "river",  "morning", "silence", "window", "garden", "voice",  "road",
    "slowly", "never",  "already", "almost", "again",   "before", "behind", "across", "under",  "toward",
    "walked", "looked", "turned",  "opened", "waited",  "heard",  "smiled", "wrote",  "stood",  "listened",
    "cold",   "quiet",  "bright",  "narrow", "old",     "strange", "small", "heavy",  "distant", "familiar",
};
// The smart views filter on "First Draft" and "Idea" by spelling, so renaming either here would
// leave its view without matches.
const QStringList statuses = {"Idea", "First Draft", "Second Draft", "Revised", "Final", "Submitted"};
const QStringList tagNames = {"main", "minor", "flashback", "subplot", "red", "blue", "revisit"};

// Each sentence ends in a full stop and a space, so callers can join sentences directly. A count
// of zero gives an empty string.
QString sentenceWords(QRandomGenerator &random, int count)
{
    QString text;
    for (int i = 0; i < count; ++i) {
        QString word = vocabulary.at(int(random.bounded(quint32(vocabulary.size()))));
        if (i == 0)
            word[0] = word.at(0).toUpper();
        text += word;
        text += (i + 1 == count) ? QStringLiteral(". ") : QStringLiteral(" ");
    }
    return text;
}

// Paragraphs of sentences until the chapter has its words.
AttributedString chapterText(QRandomGenerator &random, int words)
{
    QString text;
    text.reserve(words * 7);
    int written = 0;
    int inParagraph = 0;
    while (written < words) {
        // A sentence has 6 to 19 words, but the last is cut to what remains, so the chapter gets
        // exactly its word count. With 4 words left, a draw of 12 becomes 4.
        const int n = std::min(words - written, 6 + int(random.bounded(14u)));
        text += sentenceWords(random, n);
        written += n;
        inParagraph += n;
        // A paragraph closes at the first sentence that takes it past 90 words, so it holds 91 to
        // 109. No break follows the last sentence, which keeps the text from ending in an empty
        // paragraph.
        if (inParagraph > 90 && written < words) {
            text += QLatin1Char('\n');
            inParagraph = 0;
        }
    }
    AttributedString rich(text);
    // Both status ranges fit only in a text of some length. At 201 characters the second starts at
    // 100 and ends at 180, still inside; short or empty chapters get no status ranges.
    if (text.size() > 200) {
        rich.addAttribute(QLRYtextStatusAttribute, statuses.at(int(random.bounded(quint32(statuses.size())))),
                          TextRange{0, 120});
        rich.addAttribute(QLRYtextStatusAttribute, QStringLiteral("Revised"), TextRange{int(text.size()) / 2, 80});
    }
    return rich;
}

// Sets what all kinds of item share. About one item in three also gets a tag, and the tag name is
// drawn only then, so the number of draws differs between items.
void fill(QLRYbaseModel &item, QRandomGenerator &random, const QString &name)
{
    item.setValueForKey(name, QStringLiteral("name"));
    item.setValueForKey(statuses.at(int(random.bounded(quint32(statuses.size())))), QStringLiteral("status"));
    item.setValueForKey(QStringLiteral("Notes on %1. ").arg(name) + sentenceWords(random, 25), QStringLiteral("notes"));
    if (random.bounded(3u) == 0)
        item.insertObjectInTagsAtIndex(
            Value(Dictionary::make({{QStringLiteral("name"), tagNames.at(int(random.bounded(quint32(tagNames.size()))))}})),
            0);
}

// Adds the item at the end of the view. The name must be the display name of a container the
// document already has.
void append(QLRYprojectDocument &document, const QString &viewName, const ObjectRef &item)
{
    auto view = document.containerWithDisplayName(viewName);
    view->insertObjectInObjectsAtIndex(Value(item), view->countOfObjects());
}

// Makes a view with a single filter over the container named by source, which is looked up by
// display name and so must exist in the document beforehand.
void smartView(QLRYprojectDocument &document, const QString &name, const QString &source, const QString &key,
               const QString &op, const QString &criteria)
{
    auto view = QLRYcustomObjectContainer::initWithDocument(&document);
    view->setDisplayName(name);
    view->setIsFilterSet(true);
    view->setSourceContainer(document.containerWithDisplayName(source));
    auto filter = std::make_shared<QLRYfilter>();
    filter->setPropertyName(key);
    filter->setOp(op);
    filter->setCriteria(criteria);
    view->setFilters(List::make({Value(filter)}));
    document.insertObjectInCustomObjectsAtIndex(Value(view), document.countOfCustomObjects());
}
} // namespace

std::shared_ptr<QLRYprojectDocument> QLRYmakeSyntheticProject(const QLRYsyntheticProjectSize &size)
{
    QRandomGenerator random(20061);
    auto document = std::make_shared<QLRYprojectDocument>();
    QLRYprojectDocument &d = *document;
    const int words = std::max(0, size.words);
    // Three chapters for every 10,000 words, rounded to the nearest and never fewer than one:
    // 20,000 words give 65,000 / 10,000 = 6. The 64-bit product keeps large word counts from
    // overflowing.
    const int chapterCount = std::max(1, int((qint64(words) * 3 + 5000) / 10000));

    QVector<std::shared_ptr<QLRYchapter>> chapters;
    for (int i = 0; i < chapterCount; ++i) {
        auto chapter = std::make_shared<QLRYchapter>();
        fill(*chapter, random, QStringLiteral("Chapter %1").arg(i + 1));
        // The remainder goes to the first chapters one word each, so the shares add up to the
        // total. For 20,000 words in 6 chapters, two get 3,334 and four get 3,333.
        const int share = words / chapterCount + (i < words % chapterCount ? 1 : 0);
        chapter->setValueForKey(Value(ZWWordCountingTextStorage::make(chapterText(random, share))), QStringLiteral("text"));
        append(d, QStringLiteral("Chapters"), chapter);
        chapters.append(chapter);
    }

    QVector<std::shared_ptr<QLRYactor>> characters;
    for (int i = 0; i < std::max(0, size.characters); ++i) {
        auto actor = std::make_shared<QLRYactor>();
        fill(*actor, random, QStringLiteral("Character %1").arg(i + 1));
        append(d, QStringLiteral("Characters"), actor);
        characters.append(actor);
    }

    QVector<std::shared_ptr<QLRYlocation>> locations;
    // One place for every 20 scenes, and at least one, because each scene draws from this list and
    // needs it filled.
    const int locationCount = std::max(1, size.scenes / 20);
    for (int i = 0; i < locationCount; ++i) {
        auto location = std::make_shared<QLRYlocation>();
        fill(*location, random, QStringLiteral("Place %1").arg(i + 1));
        append(d, QStringLiteral("Locations"), location);
        locations.append(location);
    }

    for (int i = 0; i < std::max(0, size.scenes); ++i) {
        auto scene = std::make_shared<QLRYscene>();
        fill(*scene, random, QStringLiteral("Scene %1").arg(i + 1));
        append(d, QStringLiteral("Scenes"), scene);
        // Spreads the scenes over the chapters in story order. With 100 scenes and 30 chapters,
        // scenes 0 to 3 go to chapter 0, scene 4 to chapter 1 and scene 99 to chapter 29, so the
        // index stays in range.
        scene->setValueForKey(Value(chapters.at(int(qint64(i) * chapterCount / std::max(1, size.scenes)))),
                              QStringLiteral("chapterForScene"));
        scene->setValueForKey(Value(locations.at(int(random.bounded(quint32(locations.size()))))),
                              QStringLiteral("locationForScene"));
        if (!characters.isEmpty()) {
            // One to three picks, limited by the number of characters. The picks are independent
            // of each other, so a character can come up twice.
            const int cast = std::min(int(characters.size()), 1 + int(random.bounded(3u)));
            for (int c = 0; c < cast; ++c)
                scene->insertObjectInActorsInSceneAtIndex(
                    characters.at(int(random.bounded(quint32(characters.size())))), scene->countOfActorsInScene());
        }
    }

    for (int i = 0; i < std::max(3, chapterCount / 10); ++i) {
        auto task = std::make_shared<QLRYtask>();
        fill(*task, random, QStringLiteral("Task %1").arg(i + 1));
        append(d, QStringLiteral("Tasks"), task);
        auto research = std::make_shared<QLRYresearch>();
        fill(*research, random, QStringLiteral("Research %1").arg(i + 1));
        append(d, QStringLiteral("Research"), research);
    }
    for (int i = 0; i < 5; ++i) {
        auto submission = std::make_shared<QLRYsubmission>();
        fill(*submission, random, QStringLiteral("Agency %1").arg(i + 1));
        submission->setValueForKey(QStringLiteral("%1 Market Street").arg(i + 1), QStringLiteral("address"));
        submission->setValueForKey(QStringLiteral("agent%1@example.com").arg(i + 1), QStringLiteral("email"));
        append(d, QStringLiteral("Submissions"), submission);
    }

    smartView(d, QStringLiteral("Drafts in progress"), QStringLiteral("Chapters"), QStringLiteral("status"),
              QLRYisOperator, QStringLiteral("First Draft"));
    smartView(d, QStringLiteral("Main characters"), QStringLiteral("Characters"), QStringLiteral("tags"),
              QLRYcontainsOperator, QStringLiteral("main"));
    smartView(d, QStringLiteral("Scene ideas"), QStringLiteral("Scenes"), QStringLiteral("status"), QLRYisOperator,
              QStringLiteral("Idea"));
    // Runs after the last item is filled, when all tags are in place.
    d.buildAllTags();
    // A made-up project has nothing to undo.
    d.undoManager()->removeAllActions();
    d.updateChangeCount(qlry::DocumentChange::Cleared);
    return document;
}
