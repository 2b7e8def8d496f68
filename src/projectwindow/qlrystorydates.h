#pragma once

#include <QDateTime>
#include <QString>

// Dates as the writer reads and types them: in the order of the writer's locale, with the year
// always in full, since a story may be set in any century.
namespace QLRYstoryDates {

// The locale's short date form with a four-digit year ("M/d/yyyy" in the United States).
QString displayFormat();
// The local day of the date in that form; empty for an invalid date.
QString text(const QDateTime &date);
// The day and the time of day, for the dates kept by the application (created, modified).
QString textWithTime(const QDateTime &date);
// The day written in the locale's order with any separators, at midnight local time, or an
// invalid date for text that names no day. A year of one or two digits takes the century
// that puts it nearest the date it replaces; with none, the one that puts it at most 20 years
// from now.
QDateTime fromText(const QString &text, const QDateTime &replaced = QDateTime());

} // namespace QLRYstoryDates
