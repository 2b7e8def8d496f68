/*
 * Gathers one run's words per day in memory until flush hands them to the history. Days handed
 * over stay noted, so this run adds its session to a day only once.
 */
#include "document/qlrywritingsession.h"

void QLRYwritingSession::addWords(qint64 difference, const QDate &day)
{
    if (difference == 0 || !day.isValid())
        return;
    QLRYwritingDay &entry = m_pending[day];
    entry.date = day;
    entry.netWords += difference;
    if (difference > 0)
        entry.grossWords += difference;
}

void QLRYwritingSession::goalMet(const QDate &day)
{
    if (!day.isValid())
        return;
    QLRYwritingDay &entry = m_pending[day];
    entry.date = day;
    entry.goalMet = true;
}

QVector<QLRYwritingDay> QLRYwritingSession::pendingDays() const
{
    QVector<QLRYwritingDay> days;
    for (QLRYwritingDay day : m_pending) {
        // A day handed over earlier gives 0, so a second flush adds its words without a second
        // session.
        day.sessions = m_countedDays.contains(day.date) ? 0 : 1;
        days.append(day);
    }
    return days;
}

qlry::Result<void> QLRYwritingSession::flush(QLRYwritingHistory &history, const QString &projectPath)
{
    if (m_pending.isEmpty())
        return {};
    const QVector<QLRYwritingDay> days = pendingDays();
    qlry::Result<void> added = history.addDays(projectPath, days);
    // Nothing has been cleared yet, so the same days go out again next time.
    if (!added)
        return added;
    for (const QLRYwritingDay &day : days)
        m_countedDays.insert(day.date);
    m_pending.clear();
    return {};
}
