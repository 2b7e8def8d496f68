/*
 * Turns items into pasteboard data and back, and fits a pasted item into one of another kind.
 * Copying builds fresh items without relationships and archives them as one list, with a plain
 * text version beside it in the same MIME object. Pasting reads the list back and keeps only model
 * items. Conversion then works key by key: what the target can hold is set directly, and the rest
 * becomes lines of text in its notes.
 */
#include "projectwindow/qlryoutlinepasteboard.h"

#include "model/filtering/filteringoperators.h"
#include "model/items/modelclassoperations.h"
#include "model/items/modelregistration.h"
#include "model/items/qlrybasemodel.h"

#include "platform/archive/keyedarchiver.h"
#include "platform/archive/keyedunarchiver.h"
#include "platform/programmingerror.h"

#include <QMimeData>

using qlry::Value;

namespace QLRYoutlinePasteboard {

namespace {

// Reads a key without letting a failed lookup end the whole copy or conversion: a key that raises
// a programming error counts as having no value.
Value valueOf(qlry::Object &object, const QString &key)
{
    try {
        return object.valueForKey(key);
    } catch (const qlry::ProgrammingError &) {
        return Value();
    }
}

} // namespace

QByteArray dataForItems(const qlry::ValueList &items)
{
    registerModelClasses();
    qlry::ValueList copies;
    for (const Value &entry : items) {
        auto source = entry.as<QLRYbaseModel>();
        if (!source)
            continue;
        // Created from the source's runtime class, so a list of mixed kinds keeps the kind of each
        // item.
        auto copy = std::dynamic_pointer_cast<QLRYbaseModel>(source->classInfo().create());
        if (!copy)
            continue;
        const QStringList toMany = copy->toManyRelationshipKeysOfClass();
        const QStringList toOne = copy->toOneRelationshipKeysOfClass();
        // Relationships are left out because archiving them would draw the linked items into the
        // copy.
        for (const QString &key : copy->mutableKeysOfClass())
            if (!toMany.contains(key) && !toOne.contains(key))
                copy->setValueForKey(source->valueForKey(key), key);
        copies.append(Value(copy));
    }
    return qlry::KeyedArchiver::archivedDataWithRootObject(Value(qlry::List::make(copies)));
}

QString stringForItems(const qlry::ValueList &items)
{
    QString text;
    for (const Value &entry : items) {
        qlry::ObjectRef item = entry.toObject();
        if (!item)
            continue;
        for (const QString &key : QLRYmodelClassOperations::mutableKeysOfObject(*item)) {
            const Value value = valueOf(*item, key);
            // Values that are not strings add no line. An item with the strings "Harbour" and
            // "Draft" gives those two lines and then an empty one.
            if (value.isString())
                text += value.toString() + QLatin1Char('\n');
        }
        text += QLatin1Char('\n');
    }
    return text;
}

QMimeData *mimeDataForItems(const qlry::ValueList &items)
{
    // Made without a parent, so the caller has to take ownership or hand it on, for example to the
    // clipboard.
    auto *data = new QMimeData;
    data->setData(mimeType, dataForItems(items));
    data->setText(stringForItems(items));
    return data;
}

bool offersItems(const QMimeData *data)
{
    return data && data->hasFormat(mimeType);
}

qlry::Result<qlry::ValueList> itemsFromData(const QByteArray &data)
{
    registerModelClasses();
    qlry::Result<Value> root = qlry::KeyedUnarchiver::unarchiveObjectWithData(data);
    // Only an archive that cannot be read is an error; a readable one with another kind of root
    // passes on and gives an empty list.
    if (!root)
        return root.error();
    qlry::ValueList items;
    if (qlry::ListRef list = root->toList())
        for (const Value &entry : *list)
            if (entry.as<QLRYbaseModel>())
                items.append(entry);
    return items;
}

QString textForConvertedValue(const Value &value)
{
    if (value.isNothingOrNull())
        return QStringLiteral("(null)");
    if (value.isString())
        return value.toString();
    if (qlry::ListRef list = value.toList()) {
        QStringList names;
        for (const Value &entry : *list) {
            Value name;
            if (qlry::DictionaryRef d = entry.toDictionary())
                name = d->objectForKey(QStringLiteral("name"));
            else if (qlry::ObjectRef o = entry.toObject(); o && o->respondsToKey(QStringLiteral("name")))
                name = o->valueForKey(QStringLiteral("name"));
            // An entry without a string name is represented by the description of whatever was
            // found, so each entry still has its place in the text.
            names.append(name.isString() ? name.toString() : name.description());
        }
        return names.join(QLatin1Char('\n'));
    }
    return value.description();
}

void convertPastedItem(qlry::Object &pasted, qlry::Object &into)
{
    const QStringList targetKeys = QLRYmodelClassOperations::mutableKeysOfObject(into);
    const QString notesKey = QStringLiteral("notes");
    for (const QString &key : QLRYmodelClassOperations::mutableKeysOfObject(pasted)) {
        const Value value = valueOf(pasted, key);
        if (targetKeys.contains(key)) {
            into.setValueForKey(value, key);
            continue;
        }
        // Read anew for each key, so that the text added for an earlier key is kept and the next
        // one goes after it.
        const Value notes = valueOf(into, notesKey);
        QString text = notes.kind() == Value::Kind::Data ? FilteringOperators::stringRepresentation(notes.toData())
                                                         : (notes.isString() ? notes.toString() : QString());
        // Both places are filled in one call, so a "%1" or "%2" inside the value stays as typed.
        // The key "response" with the value "Yes" adds "response: Yes" on a line of its own.
        text += QStringLiteral("\n%1: %2\n").arg(key, textForConvertedValue(value));
        into.setValueForKey(text, notesKey);
    }
}

} // namespace QLRYoutlinePasteboard
