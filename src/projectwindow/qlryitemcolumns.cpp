/*
 * Decides what an item table shows: which keys become columns for a class, how each column is
 * headed, what text a cell gives for a value, and whether a cell takes typing. The functions hold
 * no state and are tied together by key strings alone, so a new column needs its key in the
 * class's list and a title, and a look at the editing rule. Keys are compared exactly, including
 * the word count's key path.
 */
#include "projectwindow/qlryitemcolumns.h"

#include "projectwindow/qlrystorydates.h"

#include "model/items/qlrybasemodel.h"

#include "platform/dictionary.h"
#include "platform/list.h"
#include "platform/localization.h"


namespace QLRYitemColumns {

QStringList keysForClassName(const QString &className)
{
    if (className == QLatin1String("QLRYscene"))
        return {QStringLiteral("name"), QStringLiteral("chapterForScene"), QStringLiteral("locationForScene"),
                QStringLiteral("startDate"), QStringLiteral("status")};
    if (className == QLatin1String("QLRYsubmission"))
        return {QStringLiteral("name"), QStringLiteral("agency"), QStringLiteral("dateSubmitted"),
                QStringLiteral("response"), QStringLiteral("status")};
    if (className == QLatin1String("QLRYchapter"))
        return {QStringLiteral("name"), QStringLiteral("status"), wordCountKey, QStringLiteral("tags"),
                QStringLiteral("lastModifiedDate")};
    // A class without a list of its own, and an unknown name, gets these general columns.
    return {QStringLiteral("name"), QStringLiteral("status"), QStringLiteral("tags"),
            QStringLiteral("lastModifiedDate")};
}

QString titleForKey(const QString &key)
{
    static const QHash<QString, QString> titles = {
            {QStringLiteral("name"), QStringLiteral("Name")},
            {QStringLiteral("status"), QStringLiteral("Status")},
            {QStringLiteral("tags"), QStringLiteral("Tags")},
            {QStringLiteral("lastModifiedDate"), QStringLiteral("Modified")},
            {QStringLiteral("creationDate"), QStringLiteral("Created")},
            {QStringLiteral("chapterForScene"), QStringLiteral("Chapter")},
            {QStringLiteral("locationForScene"), QStringLiteral("Location")},
            {QStringLiteral("startDate"), QStringLiteral("Start Date")},
            {QStringLiteral("agency"), QStringLiteral("Agency")},
            {QStringLiteral("dateSubmitted"), QStringLiteral("Submitted")},
            {QStringLiteral("response"), QStringLiteral("Response")},
            {wordCountKey, QStringLiteral("Words")},
    };
    // A key without an entry serves as its own title: "endDate" is not in the table, so it would
    // be headed "endDate".
    const QString title = titles.value(key, key);
    return qlry::localizedString(title, title);
}

// Calls itself for the entries of a list, so a list of tags and a list of items both come out as
// names.
QString displayText(const qlry::Value &value)
{
    switch (value.kind()) {
    case qlry::Value::Kind::Nothing:
    case qlry::Value::Kind::Null:
        return QString();
    case qlry::Value::Kind::String:
        return value.toString();
    case qlry::Value::Kind::Date: {
        // A date of the story shows its day; the bookkeeping dates show their time too.
        const QDateTime date = value.toDate();
        // The test is on local time: a date at 00:00 local shows the day alone, one at 14:30 shows
        // the time as well.
        return date.toLocalTime().time() == QTime(0, 0) ? QLRYstoryDates::text(date)
                                                        : QLRYstoryDates::textWithTime(date);
    }
    case qlry::Value::Kind::Bool:
    case qlry::Value::Kind::Integer:
    case qlry::Value::Kind::Double:
        return value.description();
    case qlry::Value::Kind::List: {
        QStringList names;
        // Entries without text still take their place: "A", null and "B" give "A, , B", while an
        // empty list gives an empty cell.
        for (const qlry::Value &entry : *value.toList())
            names.append(displayText(entry));
        return names.join(QStringLiteral(", "));
    }
    case qlry::Value::Kind::Dictionary:
        if (value.toDictionary()->objectForKey(QStringLiteral("name")).isString())
            return value.toDictionary()->objectForKey(QStringLiteral("name")).toString();
        return value.description();
    default:
        break;
    }
    // An item whose name is not a string leaves the cell empty and does not fall through to the
    // description below.
    if (auto item = value.as<QLRYbaseModel>())
        return item->name().isString() ? item->name().toString() : QString();
    return value.description();
}

bool isEditableKey(const QString &className, const QString &key)
{
    // The class matters for these two links only; the rule below judges by the key alone.
    if (key == QLatin1String("chapterForScene") || key == QLatin1String("locationForScene"))
        return className == QLatin1String("QLRYscene");
    static const QStringList dates = {QStringLiteral("lastModifiedDate"), QStringLiteral("creationDate"),
                                      QStringLiteral("startDate"), QStringLiteral("endDate"),
                                      QStringLiteral("dateSubmitted")};
    // The dot shuts out key paths such as "text.wordCount", which are read through another object.
    return key != QLatin1String("tags") && key != QLatin1String("notes") && !key.contains(QLatin1Char('.'))
           && !dates.contains(key);
}

} // namespace QLRYitemColumns
