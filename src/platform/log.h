#pragma once

#include <QLoggingCategory>
#include <QStringList>

Q_DECLARE_LOGGING_CATEGORY(lcSystemLog)

namespace qlry {

// One line for the system log: recoverable problems and notes the application records.
void systemLog(const QString &line);

// Collects the system-log lines written while it lives (tests read them).
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    QStringList lines() const { return m_lines; }
    void clear() { m_lines.clear(); }

private:
    static void handler(QtMsgType type, const QMessageLogContext &context, const QString &message);
    QStringList m_lines;
    QtMessageHandler m_previous = nullptr;
    LogCapture *m_outer = nullptr;
};

// Counts the system-log lines written on this thread while it lives, and keeps the first of
// them: a reader tells from it whether it skipped anything, and what.
class LogTally
{
public:
    static constexpr int MaximumLines = 200;

    LogTally();
    ~LogTally();
    LogTally(const LogTally &) = delete;
    LogTally &operator=(const LogTally &) = delete;

    int count() const { return m_count; }
    QStringList lines() const { return m_lines; }

private:
    friend void systemLog(const QString &line);
    int m_count = 0;
    QStringList m_lines;
    LogTally *m_outer = nullptr;
};

} // namespace qlry
