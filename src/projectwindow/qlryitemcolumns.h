#pragma once

#include "platform/value.h"

#include <QString>
#include <QStringList>

// The columns of an item table: one per key, chosen by the kind of the items.
namespace QLRYitemColumns {

// The column of a chapter's words: a key path into its text, shown and never typed into.
inline const QString wordCountKey = QStringLiteral("text.wordCount");

QStringList keysForClassName(const QString &className);
QString titleForKey(const QString &key);
// What a cell shows for a value: text as it is, an item its name, tags and lists of items
// their names, dates in the short local form.
QString displayText(const qlry::Value &value);
// Keys whose cells take typed text: plain text fields, and the to-one links that typing a
// name ties (a scene's chapter and location).
bool isEditableKey(const QString &className, const QString &key);

} // namespace QLRYitemColumns
