#pragma once

#include "document/qlrywritinghistory.h"

#include <QDate>
#include <QMap>
#include <QSet>
#include <QString>
#include <QVector>

// What one open project wrote in this run and has not yet handed to the writing history: words
// per day, net and gross, and the days its goal was met. A run counts as one session on each
// day it wrote on.
class QLRYwritingSession
{
public:
    void addWords(qint64 difference, const QDate &day);
    void goalMet(const QDate &day);

    bool hasPending() const { return !m_pending.isEmpty(); }
    // What is pending, oldest first, with the session counted on days not yet handed over.
    QVector<QLRYwritingDay> pendingDays() const;
    // Adds what is pending to the project's days; on failure it stays pending for the next try.
    qlry::Result<void> flush(QLRYwritingHistory &history, const QString &projectPath);

private:
    QMap<QDate, QLRYwritingDay> m_pending;
    QSet<QDate> m_countedDays;
};
