#pragma once

#include "platform/object.h"
#include "platform/result.h"

#include <QByteArray>
#include <QString>

class QMimeData;

// The one place that knows the item pasteboard format: copied items travel as a keyed archive
// whose root is the list of their copies, under the MIME type of "QLRYoutlinePboardType", with
// their text fields as plain text beside it.
namespace QLRYoutlinePasteboard {

inline const QString pboardTypeName = QStringLiteral("QLRYoutlinePboardType");
inline const QString mimeType = QStringLiteral("application/x-qlry-outline");

// New items of the same classes (their own identifiers and creation dates) with every value
// but the relationships, archived as one list.
QByteArray dataForItems(const qlry::ValueList &items);
// Each item's string values, one per line, in key order; an empty line after each item.
QString stringForItems(const qlry::ValueList &items);
QMimeData *mimeDataForItems(const qlry::ValueList &items);

bool offersItems(const QMimeData *data);
// The archived items; data that holds no list of items gives an empty list.
qlry::Result<qlry::ValueList> itemsFromData(const QByteArray &data);

// Fills an item of another kind from a pasted one: keys the new item has take the pasted
// values, the others are written into its notes as "\n<key>: <text>\n".
void convertPastedItem(qlry::Object &pasted, qlry::Object &into);
// The text a key's value gives in the notes of a converted item.
QString textForConvertedValue(const qlry::Value &value);

} // namespace QLRYoutlinePasteboard
