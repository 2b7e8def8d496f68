/*
 * Implements a chapter: its scenes, its file path, its text and the annotations found in that
 * text. Scenes, path and text are archived with the base keys, while the annotations are collected
 * from the link attributes of the text when first read and then held in a list. The list accessors
 * announce changes to this chapter's lists but do not update the scenes themselves. Unlinking on
 * deletion therefore goes through each scene, which leaves the chapter in turn.
 */
#include "model/items/qlrychapter.h"

#include "model/items/qlryannotation.h"
#include "model/items/qlryscene.h"
#include "model/text/zwwordcountingtextstorage.h"

#include "platform/archive/attributedstringobject.h"
#include "platform/archive/coding.h"
#include "platform/localization.h"
#include "platform/programmingerror.h"
#include "platform/richtext/attributes.h"

#include <algorithm>

using qlry::List;
using qlry::ListRef;
using qlry::Value;

const qlry::ClassInfo &QLRYchapter::staticClassInfo()
{
    static const qlry::ClassInfo info = qlry::ClassInfo::build<QLRYchapter>(
            QStringLiteral("QLRYchapter"), &QLRYbaseModel::staticClassInfo(), [](auto &b) {
                const QString scenes = QStringLiteral("scenesInChapter");
                b.property(scenes, &QLRYchapter::scenesInChapter, &QLRYchapter::setScenesInChapter);
                b.toMany(scenes, &QLRYchapter::countOfScenesInChapter, &QLRYchapter::objectInScenesInChapterAtIndex,
                         &QLRYchapter::insertObjectInScenesInChapterAtIndex,
                         &QLRYchapter::removeObjectFromScenesInChapterAtIndex);
                b.property(QStringLiteral("filePath"), &QLRYchapter::filePath, &QLRYchapter::setFilePath);
                b.property(QStringLiteral("text"), &QLRYchapter::text, &QLRYchapter::setTextValue);
                // The predicate lists the forms that setTextValue can convert. A new form has to
                // be added to both, because setTextValue turns anything it does not know into no
                // text.
                b.accepting(QStringLiteral("text"), &QLRYchapter::isTextValue);
                const QString annotations = QStringLiteral("annotations");
                b.property(annotations, &QLRYchapter::annotations, &QLRYchapter::setAnnotations);
                b.toMany(annotations, &QLRYchapter::countOfAnnotations, &QLRYchapter::objectInAnnotationsAtIndex,
                         &QLRYchapter::insertObjectInAnnotationsAtIndex,
                         &QLRYchapter::removeObjectFromAnnotationsAtIndex);
            });
    return info;
}

// A new chapter starts with an empty scene list. The constructor used for decoding leaves it null,
// and scenesInChapter() creates it on the first read.
QLRYchapter::QLRYchapter() : m_scenes(List::make()) {}

QLRYchapter::QLRYchapter(QLRYrootInit tag) : QLRYbaseModel(tag) {}

QLRYchapter::~QLRYchapter() = default;

void QLRYchapter::setFilePath(const Value &path)
{
    setAnnounced(QStringLiteral("filePath"), m_filePath, path);
}

// Returns the chapter's own list, not a copy, so it can change under a caller who is walking it.
ListRef QLRYchapter::scenesInChapter()
{
    if (!m_scenes)
        m_scenes = List::make();
    return m_scenes;
}

// Stores the list as given: unlike the indexed insertion, it does not look for duplicates or
// entries that are not scenes.
void QLRYchapter::setScenesInChapter(ListRef scenes)
{
    setAnnounced(QStringLiteral("scenesInChapter"), m_scenes, std::move(scenes));
}

int QLRYchapter::countOfScenesInChapter()
{
    return scenesInChapter()->count();
}

std::shared_ptr<QLRYscene> QLRYchapter::objectInScenesInChapterAtIndex(int index)
{
    ListRef list = scenesInChapter();
    if (index < 0 || index >= list->count())
        throw qlry::ProgrammingError(
                qlry::ProgrammingError::RangeError,
                QStringLiteral("objectInScenesInChapterAtIndex: index %1 beyond bounds").arg(index));
    // An entry of another kind comes back as a null pointer, so callers should check the result.
    return list->at(index).as<QLRYscene>();
}

void QLRYchapter::insertObjectInScenesInChapterAtIndex(std::shared_ptr<QLRYscene> scene, int index)
{
    if (!scene)
        throw qlry::ProgrammingError(qlry::ProgrammingError::InvalidArgument,
                                     QStringLiteral("insertObjectInScenesInChapterAtIndex: not a scene"));
    const Value entry(scene);
    // A scene already in the list is ignored before the index is checked, so inserting A at 2 into
    // [A, B] leaves [A, B]. Moving a scene means removing it first.
    if (scenesInChapter()->contains(entry))
        return;
    announcedInsert(QStringLiteral("scenesInChapter"), m_scenes, entry, index);
}

void QLRYchapter::removeObjectFromScenesInChapterAtIndex(int index)
{
    scenesInChapter();
    announcedRemove(QStringLiteral("scenesInChapter"), m_scenes, index);
}

// Callers always get a storage: if none is set, an empty one is created and kept, without an
// announcement.
std::shared_ptr<ZWWordCountingTextStorage> QLRYchapter::text()
{
    if (!m_text)
        m_text = std::make_shared<ZWWordCountingTextStorage>();
    return m_text;
}

void QLRYchapter::setText(std::shared_ptr<ZWWordCountingTextStorage> text)
{
    setAnnounced(QStringLiteral("text"), m_text, std::move(text));
}

// Brings each accepted form to a word-counting storage. A list of annotations that was already
// built is not touched by the new text.
void QLRYchapter::setTextValue(const Value &text)
{
    // Tested before the general TextStorage case so that a counting storage is adopted as the same
    // object, shared with the caller. The other forms are converted into a new storage.
    if (auto storage = text.as<ZWWordCountingTextStorage>()) {
        setText(storage);
    } else if (auto plain = text.as<qlry::AttributedStringObject>()) {
        setText(ZWWordCountingTextStorage::make(plain->attributedString()));
    } else if (auto other = text.as<qlry::TextStorage>()) {
        setText(ZWWordCountingTextStorage::make(other->attributedString()));
    } else if (text.isString()) {
        setText(ZWWordCountingTextStorage::make(qlry::AttributedString(text.toString())));
    } else {
        // Reached for nothing and null, which clear the text; the next call of text() then creates
        // an empty storage.
        setText(nullptr);
    }
}

bool QLRYchapter::isTextValue(const Value &text)
{
    return text.isNothingOrNull() || text.isString() || text.as<qlry::AttributedStringObject>()
           || text.as<qlry::TextStorage>();
}

Value QLRYchapter::encodedValueForKey(const QString &key)
{
    // Goes through text(), so a chapter without text is written with an empty storage rather than
    // nothing.
    if (key == QLatin1String("text"))
        return Value(text()); // archived under "ZWWordCountingTextStorage"
    return QLRYbaseModel::encodedValueForKey(key);
}

// The first read scans the text and stores the result through setAnnotations, so merely reading
// can announce a change of this key.
ListRef QLRYchapter::annotations()
{
    if (!m_annotations)
        buildAnnotations();
    return m_annotations;
}

void QLRYchapter::setAnnotations(ListRef annotations)
{
    setAnnounced(QStringLiteral("annotations"), m_annotations, std::move(annotations));
}

int QLRYchapter::countOfAnnotations()
{
    return annotations()->count();
}

Value QLRYchapter::objectInAnnotationsAtIndex(int index)
{
    ListRef list = annotations();
    if (index < 0 || index >= list->count())
        throw qlry::ProgrammingError(qlry::ProgrammingError::RangeError,
                                     QStringLiteral("objectInAnnotationsAtIndex: index %1 beyond bounds").arg(index));
    return list->at(index);
}

void QLRYchapter::insertObjectInAnnotationsAtIndex(Value annotation, int index)
{
    // Builds the list from the text if needed. Without this call announcedInsert would start from
    // an empty list, and the annotations already in the text would be missing from it.
    annotations();
    announcedInsert(QStringLiteral("annotations"), m_annotations, annotation, index);
}

void QLRYchapter::removeObjectFromAnnotationsAtIndex(int index)
{
    // The index refers to the list built from the text, so that list must exist before the
    // removal.
    annotations();
    announcedRemove(QStringLiteral("annotations"), m_annotations, index);
}

// Walks the text run by run and adds one entry per annotated passage. If one annotation covers
// positions 2 to 5 and another attribute changes at 4, the runs 2-3 and 4-5 give a single entry.
// The same annotation on two separated passages gives two.
void QLRYchapter::buildAnnotations()
{
    // Built aside and announced as one setting: observers of the old list hear that it was
    // replaced, not only of insertions on top of entries that silently went.
    ListRef built = List::make();
    const std::shared_ptr<ZWWordCountingTextStorage> storage = text();
    const int length = storage->length();
    int i = 0;
    while (i < length) {
        qlry::TextRange range;
        const Value link = storage->storedAttributeAtIndex(qlry::TextAttribute::Link, i, &range);
        // The end of a run is the start of the next one. Taking at least i + 1 guarantees progress
        // even if the range comes back empty.
        int next = std::max(range.end(), i + 1);
        if (link.as<QLRYannotation>()) {
            // A run of the link attribute may span several attribute runs (other attributes
            // change inside it) and paragraphs; it still is one annotated passage.
            while (next < length) {
                qlry::TextRange more;
                // Compares identity, not equality, so two different annotations that touch each
                // other stay two entries.
                if (!storage->storedAttributeAtIndex(qlry::TextAttribute::Link, next, &more).isIdenticalTo(link))
                    break;
                next = std::max(more.end(), next + 1);
            }
            built->append(link);
        }
        i = next;
    }
    // An empty result is stored as well, so annotations() does not scan the text again on each
    // read.
    setAnnotations(built);
}

// Refuses only strings that contain a slash: "Part 1/2" fails, while "Part 1", an empty string and
// values that are not strings pass. The base setValueForKey does not call the validation, so a
// caller has to ask before editing.
qlry::Result<void> QLRYchapter::validateNameError(const Value &name) const
{
    if (name.isString() && name.toString().contains(QLatin1Char('/')))
        return qlry::Result<void>::failure(
                QLRYitemErrorDomain, QLRYchapterNameSlashError,
                qlry::localizedString(QStringLiteral("Chapter Names cannot contain slashes")));
    return qlry::Result<void>::success();
}

qlry::Result<void> QLRYchapter::validateValueForKey(const Value &value, const QString &key)
{
    if (key == QLatin1String("name"))
        return validateNameError(value);
    return QLRYbaseModel::validateValueForKey(value, key);
}

void QLRYchapter::removeRelationships()
{
    // Each unlinking takes the scene out of this chapter's list, so walk a copy.
    const ListRef scenes = scenesInChapter()->copy();
    // Uses the scene's setter rather than this chapter's removal accessor, which would change only
    // the chapter's list. Entries that are not scenes are skipped.
    for (const Value &entry : *scenes)
        if (auto scene = entry.as<QLRYscene>())
            scene->setChapterForScene(nullptr);
}

// The text stays. Reading afterwards gives an empty scene list, and annotations() would collect
// its list from the text again.
void QLRYchapter::breakReferenceCycles()
{
    QLRYbaseModel::breakReferenceCycles();
    m_scenes.reset();
    m_annotations.reset();
}

// The annotations are not listed, so they are not archived as a separate list. The text comes
// last, after the scenes and the path.
QStringList QLRYchapter::mutableKeys()
{
    return QLRYbaseModel::mutableKeys() << QStringLiteral("scenesInChapter") << QStringLiteral("filePath")
                                        << QStringLiteral("text");
}

QStringList QLRYchapter::searchKeys()
{
    return QLRYbaseModel::searchKeys() << QStringLiteral("text");
}

QStringList QLRYchapter::toManyRelationshipKeys()
{
    return {QStringLiteral("scenesInChapter")};
}

// Names the scene's key for the other side of the link. Any other key gives a null string, meaning
// no inverse.
QString QLRYchapter::inverseForRelationshipKey(const QString &key)
{
    if (key == QLatin1String("scenesInChapter"))
        return QStringLiteral("chapterForScene");
    return {};
}
