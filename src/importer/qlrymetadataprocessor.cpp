/*
 * Turns a project archive into lists of strings for indexing. The init functions pass the bytes to
 * readArchive(), which decodes the views and keeps the plain ones through setCustomObjects();
 * attributes() then gathers the items of those views by kind and builds the lists. Failures are
 * kept in m_readError and leave the list of views empty, so attributes() can still be called and
 * gives an empty dictionary. The decoded objects are held until the destructor cuts the links
 * between them.
 */
#include "importer/qlrymetadataprocessor.h"

#include "importer/quilloryimporter.h"

#include "model/filtering/listutilities.h"
#include "model/items/modelregistration.h"
#include "model/items/qlrybasemodel.h"
#include "model/items/qlrychapter.h"
#include "model/items/qlrycustomobjectcontainer.h"
#include "model/text/zwwordcountingtextstorage.h"

#include "platform/archive/keyedunarchiver.h"
#include "platform/regularfile.h"

#include <QHash>
#include <QSet>

#include <exception>
#include <memory>
#include <vector>

using qlry::Dictionary;
using qlry::DictionaryRef;
using qlry::List;
using qlry::ListRef;
using qlry::Value;

namespace {

const QString customObjectsKey = QStringLiteral("customObjects");
const QString chapterClassName = QStringLiteral("QLRYchapter");

// The three attributes of each kind, and the contents of chapters.
struct KindAttributes
{
    const char *names = nullptr;
    const char *notes = nullptr;
    const char *tags = nullptr;
    // Stays null for a kind without a contents attribute, which attributes() tests before it
    // collects texts.
    const char *contents = nullptr;
};

const QHash<QString, KindAttributes> &attributesByClass()
{
    // Built on the first call. Each row of the macro list sets one field of its class's entry, and
    // the first row for a class creates that entry, so the rows may come in any order.
    static const QHash<QString, KindAttributes> table = [] {
        QHash<QString, KindAttributes> t;
#define QLRY_ADD_ATTRIBUTE(symbol, name, itemClass, field) t[QStringLiteral(itemClass)].field = symbol;
        QLRY_IMPORTER_ATTRIBUTES(QLRY_ADD_ATTRIBUTE)
#undef QLRY_ADD_ATTRIBUTE
        return t;
    }();
    return table;
}

// Null for an entry that is not a view and for a view with a filter, so callers test both cases at
// once.
std::shared_ptr<QLRYcustomObjectContainer> asPlainView(const Value &entry)
{
    auto view = entry.as<QLRYcustomObjectContainer>();
    return view && !view->isFilterSet() ? view : nullptr;
}

// An item whose name is not a string still gives a value, so the names stay in step with the notes
// and tags collected beside them.
Value nameOf(QLRYbaseModel &item)
{
    const Value name = item.name();
    return name.isString() ? name : Value::null();
}

// Each tag is a dictionary of which only the name is used; tags without a string name are skipped.
// The item gives one string however many tags it has.
QString tagsOf(QLRYbaseModel &item)
{
    List names;
    if (const ListRef tags = item.tags()) {
        for (const Value &tag : *tags) {
            const DictionaryRef entry = tag.toDictionary();
            const Value name = entry ? entry->objectForKey(QStringLiteral("name")) : Value();
            if (name.isString())
                names.append(name);
        }
    }
    return ListUtilities::spaceDelimitedList(names);
}

} // namespace

const qlry::ClassInfo &QLRYmetadataProcessor::staticClassInfo()
{
    static const qlry::ClassInfo info = qlry::ClassInfo::build<QLRYmetadataProcessor>(
            QStringLiteral("QLRYmetadataProcessor"), &qlry::Object::staticClassInfo(), [](auto &) {});
    return info;
}

// The list starts empty and not null, because attributes() goes through it without a check.
QLRYmetadataProcessor::QLRYmetadataProcessor() : m_customObjects(List::make()), m_attributesDictionary(Dictionary::make())
{
}

QLRYmetadataProcessor::~QLRYmetadataProcessor()
{
    breakReferenceCycles();
}

// The result is never null: a file that could not be read shows only in readError(), which callers
// have to ask.
std::shared_ptr<QLRYmetadataProcessor> QLRYmetadataProcessor::initWithContentsOfFile(const QString &path)
{
    auto processor = std::make_shared<QLRYmetadataProcessor>();
    qlry::Result<QByteArray> bytes = qlry::KeyedUnarchiver::readFile(path, qlry::RegularFile::DefaultMaximumSize);
    if (!bytes)
        processor->m_readError = bytes.error();
    else
        processor->readArchive(*bytes);
    return processor;
}

std::shared_ptr<QLRYmetadataProcessor> QLRYmetadataProcessor::initWithData(const QByteArray &data)
{
    auto processor = std::make_shared<QLRYmetadataProcessor>();
    processor->readArchive(data);
    return processor;
}

// The reading mode for plain characters is an object of this scope, so it has to be set up before
// decoding and live until decoding is over.
void QLRYmetadataProcessor::readArchive(const QByteArray &data)
{
    registerModelClasses();
    auto opened = qlry::KeyedUnarchiver::open(data);
    if (!opened) {
        m_readError = opened.error();
        return;
    }
    std::unique_ptr<qlry::KeyedUnarchiver> unarchiver = std::move(opened).value();
    // The chapters' characters are all that is indexed: no attributes, no word counts.
    const ZWWordCountingTextStorage::PlainCharactersReading plainCharacters;
    // A failure inside one item key is logged and skipped by the model; what escapes here
    // (a broken list of views, a model error on hostile values) makes the file unreadable.
    try {
        qlry::Result<Value> views = unarchiver->decodeObjectForKeyChecked(customObjectsKey);
        if (views)
            setCustomObjects(*views);
        else
            m_readError = views.error();
    } catch (const std::exception &e) {
        // The exception's text becomes the read error, so callers see the same kind of failure as
        // for a broken archive, and the views are emptied to match.
        m_readError = qlry::Error{qlry::KeyedUnarchiver::ErrorDomain, qlry::KeyedUnarchiver::DecodeFailed,
                                  QString::fromUtf8(e.what())};
        m_customObjects = List::make();
    }
    // Placed after the try block so that it also runs when decoding failed: objects made before
    // the failure may already point at each other and need their links cut too.
    m_decoded = unarchiver->decodedObjects();
}

void QLRYmetadataProcessor::setCustomObjects(const Value &collection)
{
    auto views = List::make();
    // Generic because it serves both a list and the entries of a dictionary; looping over the
    // latter yields the values, so the keys are dropped.
    auto addPlainViews = [&](auto &&entries) {
        for (const Value &entry : entries)
            if (asPlainView(entry))
                views->append(entry);
    };
    if (const ListRef list = collection.toList())
        addPlainViews(*list);
    else if (const DictionaryRef dictionary = collection.toDictionary())
        addPlainViews(dictionary->entries());
    // Replaced only once the new list is complete. A collection of another type arrives here with
    // an empty list.
    m_customObjects = views;
}

DictionaryRef QLRYmetadataProcessor::attributes()
{
    // Items of each kind over all its plain views, in view order, each item once.
    QHash<QString, std::vector<std::shared_ptr<QLRYbaseModel>>> itemsByClass;
    // The hash has no order of its own, so the kinds are noted as they first appear.
    QStringList classOrder;
    // One set serves all kinds and compares addresses: an item found in two views counts once,
    // while two separate items with equal contents both count.
    QSet<const qlry::Object *> seen;
    for (const Value &entry : *m_customObjects) {
        const auto view = asPlainView(entry);
        if (!view)
            continue;
        const QString className = view->objectClassName().toString();
        if (!attributesByClass().contains(className))
            continue;
        // Entered before the objects are looked at, so a kind whose only view is empty still gets
        // its attributes, with empty lists.
        if (!itemsByClass.contains(className)) {
            itemsByClass.insert(className, {});
            classOrder << className;
        }
        auto &items = itemsByClass[className];
        const ListRef objects = view->objects();
        if (!objects)
            continue;
        for (const Value &object : *objects) {
            auto item = object.as<QLRYbaseModel>();
            if (item && !seen.contains(item.get())) {
                // The address is noted before the move, which leaves the pointer null.
                seen.insert(item.get());
                items.push_back(std::move(item));
            }
        }
    }

    auto attributes = Dictionary::make();
    for (const QString &className : classOrder) {
        const KindAttributes &names = attributesByClass()[className];
        const auto &items = itemsByClass[className];
        // The lists are filled side by side: entry 2 of the names, notes and tags comes from the
        // same item.
        auto nameList = List::make();
        auto notesList = List::make();
        auto tagsList = List::make();
        for (const auto &item : items) {
            nameList->append(nameOf(*item));
            notesList->append(item->notes());
            tagsList->append(Value(tagsOf(*item)));
        }
        attributes->setObjectForKey(Value(nameList), QString::fromLatin1(names.names));
        attributes->setObjectForKey(Value(ListUtilities::transformUsingSelector(*notesList,
                                                                                QStringLiteral("stringRepresentation"))),
                                    QString::fromLatin1(names.notes));
        attributes->setObjectForKey(Value(tagsList), QString::fromLatin1(names.tags));
        if (names.contents) {
            auto contents = List::make();
            for (const auto &item : items) {
                if (const auto chapter = std::dynamic_pointer_cast<QLRYchapter>(item)) {
                    const auto text = chapter->text();
                    // A chapter without a text adds an empty string, so the texts after it do not
                    // shift against the names.
                    contents->append(Value(text ? text->characters() : QString()));
                }
            }
            attributes->setObjectForKey(Value(contents), QString::fromLatin1(names.contents));
        }
    }
    // Each call builds a new dictionary, so one handed out earlier is not changed.
    m_attributesDictionary = attributes;
    return m_attributesDictionary;
}

void QLRYmetadataProcessor::breakReferenceCycles()
{
    // The importer never writes: everything it read can lose its links.
    qlry::KeyedUnarchiver::breakReferenceCycles(m_decoded);
    // Filtered views also hold a link to their source container. It is cut while m_decoded still
    // keeps the objects alive; the list is cleared only afterwards.
    for (const qlry::ObjectRef &object : m_decoded)
        if (auto view = std::dynamic_pointer_cast<QLRYcustomObjectContainer>(object); view && view->isFilterSet())
            view->setSourceContainer(nullptr);
    m_decoded.clear();
    m_customObjects = List::make();
}
