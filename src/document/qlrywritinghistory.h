#pragma once

#include "platform/result.h"

#include <QDate>
#include <QMap>
#include <QString>
#include <QVector>

#include <functional>

// One day of writing in one project.
struct QLRYwritingDay
{
    QDate date;
    qint64 netWords = 0;   // words added minus words removed
    qint64 grossWords = 0; // words added, whatever was removed
    int sessions = 0;      // runs of the project that wrote on the day
    bool goalMet = false;  // the progress meter's goal was reached on the day

    bool isEmpty() const { return netWords == 0 && grossWords == 0 && sessions == 0 && !goalMet; }
    bool operator==(const QLRYwritingDay &) const = default;
};

// Every project's writing per day, kept across runs in one JSON file of the data folder and
// keyed by the project file's path. Each change is a read, merge and atomic write of the whole
// file under a lock file, so two processes (the application and the command-line tool, or two
// sessions) lose nothing of each other. The file is outside input: only a regular file of at
// most maximumFileSize bytes is read, entries that are not well formed are left out, and a
// file with such entries is copied aside before a write replaces it.
class QLRYwritingHistory
{
public:
    explicit QLRYwritingHistory(const QString &filePath = defaultFilePath());

    // <data folder>/writing-history.json, following $XDG_DATA_HOME as it is now.
    static QString defaultFilePath();
    QString filePath() const { return m_filePath; }
    static constexpr qint64 maximumFileSize = 32 * 1024 * 1024;
    static inline const QString errorDomain = QStringLiteral("Quillory writing history");

    // The days kept for the project, oldest first; none when nothing is kept. A file that
    // cannot be read at all is an error.
    qlry::Result<QVector<QLRYwritingDay>> daysForProject(const QString &projectPath) const;
    // Adds the days to those kept for the project (words and sessions summed, a goal met stays
    // met).
    qlry::Result<void> addDays(const QString &projectPath, const QVector<QLRYwritingDay> &days);
    // A project saved under a new name takes its days along: the new name gets the days of the
    // old one (in place of any it had), and the old one keeps its own.
    qlry::Result<void> copyProject(const QString &fromPath, const QString &toPath);

    // The key of a project file: its canonical path when it exists, else its absolute path.
    static QString keyForPath(const QString &path);

    // Days on which the goal was met in a row, up to today; a today without it yet does not
    // break the streak of the days before.
    static int currentStreak(const QVector<QLRYwritingDay> &days, const QDate &today);
    // The count days ending today, oldest first, one entry per day (days without writing empty).
    static QVector<QLRYwritingDay> lastDays(const QVector<QLRYwritingDay> &days, const QDate &today, int count);
    // The two lists added day by day, oldest first.
    static QVector<QLRYwritingDay> merged(const QVector<QLRYwritingDay> &a, const QVector<QLRYwritingDay> &b);

private:
    struct Store;
    qlry::Result<Store> load() const;
    // Runs the edit on the file's contents under the lock; writes them when it answers true.
    qlry::Result<void> change(const std::function<bool(Store &)> &edit);

    QString m_filePath;
};
