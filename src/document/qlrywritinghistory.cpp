/*
 * Keeps words written per project and day in one JSON file, and computes streaks and day ranges
 * from such records. Reading loads and checks the whole file, then picks out one project's days.
 * Each change goes through a single routine that takes a lock file, loads the file afresh, lets a
 * callback edit the data in memory and writes everything back. Entries that fail the checks are
 * skipped and mark the data as damaged, which makes the next write keep a copy of the old file
 * first. The streak, range and merge functions touch no file and work on the lists they are given.
 */
#include "document/qlrywritinghistory.h"

#include "platform/log.h"
#include "platform/savefile.h"
#include "platform/xdgpaths.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QSet>

#include <algorithm>
#include <limits>

using qlry::Error;
using qlry::Result;

namespace {

// Written into each saved file; parse accepts versions from 1 up to this number and treats
// anything else as damaged.
constexpr int formatVersion = 1;
// Far beyond what anyone writes in a day; larger numbers are damage.
constexpr qint64 maximumWords = qint64(1) << 40;
// About a million, well inside the range of int, so the capped total in addInto converts back
// without loss.
constexpr int maximumSessions = 1 << 20;

// Adds without ever overflowing, then holds the result within plus or minus maximumWords. Values
// inside that range also pass the check in parse, so a total written today can be read back
// tomorrow.
qint64 saturatingAdd(qint64 a, qint64 b)
{
    // The limits are tested before the addition because overflow of a signed integer is undefined
    // behaviour in C++.
    const qint64 sum = (b > 0 && a > std::numeric_limits<qint64>::max() - b) ? std::numeric_limits<qint64>::max()
                       : (b < 0 && a < std::numeric_limits<qint64>::min() - b) ? std::numeric_limits<qint64>::min()
                                                                                : a + b;
    return std::clamp(sum, -maximumWords, maximumWords);
}

// Adds one day's figures to another: net 200, gross 300 plus net -50, gross 20 gives net 150,
// gross 320. Net may fall below zero, gross may not, and a goal once met stays met. The date is
// left alone, so callers set it themselves.
void addInto(QLRYwritingDay &into, const QLRYwritingDay &day)
{
    into.netWords = saturatingAdd(into.netWords, day.netWords);
    into.grossWords = std::max<qint64>(0, saturatingAdd(into.grossWords, day.grossWords));
    // The sum is made in 64 bits and then capped, so two large counts cannot overflow int. A
    // negative count adds nothing.
    into.sessions = int(std::min<qint64>(maximumSessions, qint64(into.sessions) + std::max(0, day.sessions)));
    into.goalMet = into.goalMet || day.goalMet;
}

bool isWholeNumber(const QJsonValue &value, qint64 low, qint64 high)
{
    if (!value.isDouble())
        return false;
    const double d = value.toDouble();
    // JSON numbers arrive as doubles. Converting to an integer and back exposes a fraction: 2.5
    // becomes 2 and no longer matches.
    return d == double(qint64(d)) && d >= double(low) && d <= double(high);
}

} // namespace

// The whole file in memory. parse builds it from the bytes on disk, an edit changes it, and
// bytes() turns it back into JSON.
struct QLRYwritingHistory::Store
{
    // The outer key is the path made by keyForPath, the inner one the day, which keeps each
    // project's days in date order.
    QMap<QString, QMap<QDate, QLRYwritingDay>> projects;
    // Entries were left out as not well formed: the file is copied aside before it is replaced.
    bool damaged = false;
    bool exists = false;

    // Never fails outright. An unreadable document or an unknown version gives an empty store
    // marked as damaged, while a bad project or day is left out and its neighbours are kept.
    static Store parse(const QByteArray &bytes)
    {
        Store store;
        store.exists = true;
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
        if (error.error != QJsonParseError::NoError || !document.isObject()) {
            store.damaged = true;
            return store;
        }
        const QJsonObject root = document.object();
        const QJsonValue projects = root.value(QStringLiteral("projects"));
        if (!isWholeNumber(root.value(QStringLiteral("version")), 1, formatVersion) || !projects.isObject()) {
            store.damaged = true;
            return store;
        }
        const QJsonObject byPath = projects.toObject();
        for (auto project = byPath.begin(); project != byPath.end(); ++project) {
            // A project that is not an object turns into an empty one here, so its "days" value is
            // undefined and the test below catches it.
            const QJsonValue days = project.value().toObject().value(QStringLiteral("days"));
            if (project.key().isEmpty() || !days.isObject()) {
                store.damaged = true;
                continue;
            }
            // This reference points into the map, so the project exists from here on even if no
            // day is accepted; the check after the loop takes it out again.
            QMap<QDate, QLRYwritingDay> &kept = store.projects[project.key()];
            const QJsonObject byDate = days.toObject();
            for (auto entry = byDate.begin(); entry != byDate.end(); ++entry) {
                const QDate date = QDate::fromString(entry.key(), Qt::ISODate);
                const QJsonObject fields = entry.value().toObject();
                const QJsonValue net = fields.value(QStringLiteral("net"));
                const QJsonValue gross = fields.value(QStringLiteral("gross"));
                const QJsonValue sessions = fields.value(QStringLiteral("sessions"));
                const QJsonValue goal = fields.value(QStringLiteral("goalMet"));
                // The key must have exactly ten characters, as in "2024-05-01". A missing number
                // is undefined and fails isWholeNumber, whereas a missing "goalMet" is allowed and
                // reads as false.
                if (!date.isValid() || entry.key().size() != 10 || !entry.value().isObject()
                    || !isWholeNumber(net, -maximumWords, maximumWords) || !isWholeNumber(gross, 0, maximumWords)
                    || !isWholeNumber(sessions, 0, maximumSessions) || !(goal.isBool() || goal.isUndefined())) {
                    store.damaged = true;
                    continue;
                }
                QLRYwritingDay day;
                day.date = date;
                day.netWords = qint64(net.toDouble());
                day.grossWords = qint64(gross.toDouble());
                day.sessions = int(sessions.toDouble());
                day.goalMet = goal.toBool();
                kept.insert(date, day);
            }
            if (kept.isEmpty())
                store.projects.remove(project.key());
        }
        return store;
    }

    QByteArray bytes() const
    {
        QJsonObject byPath;
        for (auto project = projects.begin(); project != projects.end(); ++project) {
            QJsonObject byDate;
            for (const QLRYwritingDay &day : project.value()) {
                // Days with nothing in them are not written, and a project left without days is
                // dropped too, so the file does not fill up with blanks.
                if (day.isEmpty())
                    continue;
                // Whole numbers up to maximumWords fit a double exactly, so the conversion loses
                // nothing.
                byDate.insert(day.date.toString(Qt::ISODate),
                              QJsonObject{{QStringLiteral("net"), double(day.netWords)},
                                          {QStringLiteral("gross"), double(day.grossWords)},
                                          {QStringLiteral("sessions"), day.sessions},
                                          {QStringLiteral("goalMet"), day.goalMet}});
            }
            if (!byDate.isEmpty())
                byPath.insert(project.key(), QJsonObject{{QStringLiteral("days"), byDate}});
        }
        const QJsonObject root{{QStringLiteral("version"), formatVersion}, {QStringLiteral("projects"), byPath}};
        return QJsonDocument(root).toJson(QJsonDocument::Indented);
    }
};

QLRYwritingHistory::QLRYwritingHistory(const QString &filePath) : m_filePath(filePath) {}

QString QLRYwritingHistory::defaultFilePath()
{
    return QDir(qlry::XdgPaths::dataFolder()).filePath(QStringLiteral("writing-history.json"));
}

// Gives one project the same key however its path is spelled. For an existing file symbolic links
// are resolved; for a missing one canonicalFilePath is empty, and the absolute path is tidied as
// text only, so "/a/../b/x" becomes "/b/x".
QString QLRYwritingHistory::keyForPath(const QString &path)
{
    if (path.isEmpty())
        return QString();
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

Result<QLRYwritingHistory::Store> QLRYwritingHistory::load() const
{
    const QFileInfo info(m_filePath);
    // A missing file is an empty history, not an error. exists() follows links, so a link to a
    // missing target needs the second test; it goes on to the "not a file" error instead of
    // passing for an empty history.
    if (!info.exists() && !info.isSymLink())
        return Store{};
    const QString name = QDir::toNativeSeparators(m_filePath);
    if (!info.isFile())
        return Error{errorDomain, 1, QStringLiteral("The writing history “%1” is not a file.").arg(name)};
    if (info.size() > maximumFileSize)
        return Error{errorDomain, 2,
                     QStringLiteral("The writing history “%1” is too large to be read (%2 bytes).").arg(name).arg(info.size())};
    QFile file(m_filePath);
    if (!file.open(QIODevice::ReadOnly))
        return Error{errorDomain, 3,
                     QStringLiteral("The writing history “%1” could not be read: %2").arg(name, file.errorString())};
    // Read no more than the cap, whatever the file grew to since.
    const QByteArray bytes = file.read(maximumFileSize + 1);
    // One byte more than the cap was requested, which tells a file of exactly the allowed size
    // from a larger one.
    if (bytes.size() > maximumFileSize)
        return Error{errorDomain, 2, QStringLiteral("The writing history “%1” is too large to be read.").arg(name)};
    return Store::parse(bytes);
}

Result<QVector<QLRYwritingDay>> QLRYwritingHistory::daysForProject(const QString &projectPath) const
{
    Result<Store> store = load();
    if (!store)
        return store.error();
    // An unknown project gives an empty list, not an error. The days come out oldest first,
    // because the map is ordered by date.
    const QMap<QDate, QLRYwritingDay> days = store->projects.value(keyForPath(projectPath));
    return QVector<QLRYwritingDay>(days.begin(), days.end());
}

// The one path by which the file is modified. The callback answers whether it changed anything; on
// false nothing is written and damaged data is left on disk untouched.
Result<void> QLRYwritingHistory::change(const std::function<bool(Store &)> &edit)
{
    const QString folder = QFileInfo(m_filePath).absolutePath();
    // The folder has to exist before locking, since the lock file is created beside the history.
    if (!QDir().mkpath(folder))
        return Error{errorDomain, 4, QStringLiteral("The folder “%1” could not be made.").arg(QDir::toNativeSeparators(folder))};
    // Held until this method returns, when the destructor releases it. Loading happens under the
    // lock, so two programs adding words at once cannot both start from the same old totals and
    // lose one addition.
    QLockFile lock(m_filePath + QStringLiteral(".lock"));
    lock.setStaleLockTime(30 * 1000);
    if (!lock.tryLock(5 * 1000))
        return Error{errorDomain, 5, QStringLiteral("The writing history is in use by another program.")};
    Result<Store> store = load();
    if (!store)
        return store.error();
    if (!edit(*store))
        return {};
    // The copy must be made before the write, which drops the entries that parse left out. If
    // copying fails, the change is given up.
    if (store->damaged) {
        // Whatever could not be read stays in the copy; the new file keeps what could.
        const QString aside = m_filePath + QStringLiteral(".damaged-")
                              + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
        if (!QFile::exists(aside) && !QFile::copy(m_filePath, aside))
            return Error{errorDomain, 6,
                         QStringLiteral("The damaged writing history “%1” could not be kept aside, so it was left as it is.")
                                 .arg(QDir::toNativeSeparators(m_filePath))};
        qlry::systemLog(QStringLiteral("The writing history %1 held entries that could not be read; kept a copy as %2.")
                                .arg(m_filePath, aside));
    }
    Result<void> written = qlry::saveFileAtomically(m_filePath, store->bytes());
    if (!written)
        return Error{errorDomain, 7,
                     QStringLiteral("The writing history “%1” could not be written: %2")
                             .arg(QDir::toNativeSeparators(m_filePath), written.errorString())};
    return {};
}

// Adds to what is stored for each date and does not replace it, so passing the same day twice
// counts it twice.
Result<void> QLRYwritingHistory::addDays(const QString &projectPath, const QVector<QLRYwritingDay> &days)
{
    const QString key = keyForPath(projectPath);
    if (key.isEmpty())
        return Error{errorDomain, 8, QStringLiteral("A project without a file has no writing history.")};
    return change([&](Store &store) {
        bool added = false;
        for (const QLRYwritingDay &day : days) {
            if (!day.date.isValid() || day.isEmpty())
                continue;
            // Looked up only after the day has passed the test, because the subscripts create the
            // project and the date when they are absent.
            QLRYwritingDay &into = store.projects[key][day.date];
            into.date = day.date;
            addInto(into, day);
            added = true;
        }
        return added;
    });
}

// Makes the target's history equal to the source's. Existing target days are replaced, not summed,
// and when the source has none the target's are removed. An empty path or two equal keys count as
// success without opening the file.
Result<void> QLRYwritingHistory::copyProject(const QString &fromPath, const QString &toPath)
{
    const QString from = keyForPath(fromPath);
    const QString to = keyForPath(toPath);
    if (from.isEmpty() || to.isEmpty() || from == to)
        return {};
    return change([&](Store &store) {
        if (store.projects.contains(from)) {
            store.projects.insert(to, store.projects.value(from));
            return true;
        }
        return store.projects.remove(to) > 0;
    });
}

int QLRYwritingHistory::currentStreak(const QVector<QLRYwritingDay> &days, const QDate &today)
{
    QSet<QDate> met;
    for (const QLRYwritingDay &day : days)
        if (day.goalMet)
            met.insert(day.date);
    // A goal not yet met today does not break the streak. With goals met on the 3rd, 4th and 5th
    // and today the 6th, the count starts at the 5th and gives 3; once today is met as well it
    // gives 4.
    QDate day = met.contains(today) ? today : today.addDays(-1);
    int streak = 0;
    while (met.contains(day)) {
        ++streak;
        day = day.addDays(-1);
    }
    return streak;
}

// Returns exactly count days ending today, oldest first: count 3 on the 10th gives the 8th, 9th
// and 10th. A count of zero or less gives an empty list. If a date occurs twice in the input, the
// later entry wins.
QVector<QLRYwritingDay> QLRYwritingHistory::lastDays(const QVector<QLRYwritingDay> &days, const QDate &today, int count)
{
    QMap<QDate, QLRYwritingDay> byDate;
    for (const QLRYwritingDay &day : days)
        byDate.insert(day.date, day);
    QVector<QLRYwritingDay> result;
    for (int back = count - 1; back >= 0; --back) {
        const QDate date = today.addDays(-back);
        QLRYwritingDay day = byDate.value(date);
        // A date with no record yields a default day, so the date is filled in for it here.
        day.date = date;
        result.append(day);
    }
    return result;
}

// Sums entries that share a date, whether they come from different lists or the same one, and
// returns them in date order.
QVector<QLRYwritingDay> QLRYwritingHistory::merged(const QVector<QLRYwritingDay> &a, const QVector<QLRYwritingDay> &b)
{
    QMap<QDate, QLRYwritingDay> byDate;
    for (const QVector<QLRYwritingDay> *list : {&a, &b})
        for (const QLRYwritingDay &day : *list) {
            QLRYwritingDay &into = byDate[day.date];
            into.date = day.date;
            addInto(into, day);
        }
    return QVector<QLRYwritingDay>(byDate.begin(), byDate.end());
}
