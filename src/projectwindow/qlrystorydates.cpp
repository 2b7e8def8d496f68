/*
 * Writes dates as text and reads text back as dates, in the order of the user's locale and with a
 * full year. Both directions share displayFormat(), so the order in which a date is shown is also
 * the order in which typed numbers are taken. fromText() tries month names first where the
 * locale's form has them, then three plain numbers, and fullYear() completes a short year.
 */
#include "projectwindow/qlrystorydates.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <cstdlib>

namespace QLRYstoryDates {

QString displayFormat()
{
    QString format = QLocale().dateFormat(QLocale::ShortFormat);
    // "yyyy" contains "yy" too, so without this test a form that is already long would get its
    // year doubled to eight letters.
    if (!format.contains(QLatin1String("yyyy")))
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return format;
}

QString text(const QDateTime &date)
{
    return date.isValid() ? QLocale().toString(date.toLocalTime().date(), displayFormat()) : QString();
}

QString textWithTime(const QDateTime &date)
{
    if (!date.isValid())
        return QString();
    return text(date) + QLatin1Char(' ') + QLocale().toString(date.toLocalTime().time(), QLocale::ShortFormat);
}

namespace {

// The full year a short one stands for.
int fullYear(int shortYear, const QDateTime &replaced)
{
    constexpr int span = 100;
    if (replaced.isValid()) {
        const int near = replaced.toLocalTime().date().year();
        // Starts in the century of the replaced date and moves one century either way if that is
        // nearer. Replacing a date of 1895 with year 5: 1805 is 90 years off, 1905 only 10, so
        // 1905 is taken. On a tie the first guess stays.
        int year = near - near % span + shortYear;
        for (int candidate : {year - span, year + span})
            if (std::abs(candidate - near) < std::abs(year - near))
                year = candidate;
        return year;
    }
    // If the current year were 2030, the latest would be 2050: 45 gives 2045, while 60 gives 2060,
    // which is too late and becomes 1960.
    const int latest = QDate::currentDate().year() + 20;
    int year = latest - latest % span + shortYear;
    while (year > latest)
        year -= span;
    return year;
}

} // namespace

QDateTime fromText(const QString &written, const QDateTime &replaced)
{
    const QString format = displayFormat();
    if (format.contains(QLatin1String("MMM"))) {
        // A locale that names its months reads them; numbers in its order are read below.
        const QDate named = QLocale().toDate(written.trimmed(), format);
        if (named.isValid())
            return QDateTime(named, QTime(0, 0));
    }
    // The order of day, month and year in the locale's form; the numbers may stand between any
    // separators.
    std::array<std::pair<qsizetype, QChar>, 3> order = {
            std::pair{format.indexOf(QLatin1Char('d')), QLatin1Char('d')},
            std::pair{format.indexOf(QLatin1Char('M')), QLatin1Char('M')},
            std::pair{format.indexOf(QLatin1Char('y')), QLatin1Char('y')}};
    // Pairs sort by position first. A letter the form lacks has position -1 and comes to the
    // front, so testing the front alone covers all three.
    std::sort(order.begin(), order.end());
    if (order.front().first < 0)
        return QDateTime();
    static const QRegularExpression shape(QStringLiteral(R"(^\s*(\d{1,4})\D{1,3}(\d{1,4})\D{1,3}(\d{1,4})\s*$)"));
    const QRegularExpressionMatch match = shape.match(written);
    if (!match.hasMatch())
        return QDateTime();
    int day = 0, month = 0, year = 0;
    for (int i = 0; i < 3; ++i) {
        const QString number = match.captured(i + 1);
        switch (order.at(i).second.unicode()) {
        case 'd':
            day = number.toInt();
            break;
        case 'M':
            month = number.toInt();
            break;
        default:
            // Only one or two digits are completed. "987" is the year 987, and "0045" is the year
            // 45, so early years can still be typed.
            year = number.size() <= 2 ? fullYear(number.toInt(), replaced) : number.toInt();
            break;
        }
    }
    // QDate checks the calendar, so 31 in a month of 30 days ends as an invalid date and does not
    // roll over.
    const QDate date(year, month, day);
    return date.isValid() ? QDateTime(date, QTime(0, 0)) : QDateTime();
}

} // namespace QLRYstoryDates
