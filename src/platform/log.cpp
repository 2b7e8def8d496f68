/*
 * Sends system-log lines through one Qt category and lets scoped objects listen in: tallies are
 * called from systemLog on their own thread, a capture takes over Qt's message handler for the
 * process. Tallies chain through m_outer, so they must be destroyed in reverse order of creation.
 */
#include "platform/log.h"

Q_LOGGING_CATEGORY(lcSystemLog, "quillory.system", QtInfoMsg)

namespace qlry {

namespace {
LogCapture *s_capture = nullptr;
thread_local LogTally *t_tally = nullptr;
}

void systemLog(const QString &line)
{
    for (LogTally *tally = t_tally; tally; tally = tally->m_outer) {
        ++tally->m_count;
        // Only the stored lines are capped: after 250 lines the count is 250 and the list holds
        // the first 200.
        if (tally->m_lines.size() < LogTally::MaximumLines)
            tally->m_lines << line;
    }
    qCInfo(lcSystemLog).noquote() << line;
}

LogTally::LogTally() : m_outer(t_tally)
{
    t_tally = this;
}

LogTally::~LogTally()
{
    t_tally = m_outer;
}

LogCapture::LogCapture() : m_outer(s_capture)
{
    s_capture = this;
    m_previous = qInstallMessageHandler(&LogCapture::handler);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(m_previous);
    s_capture = m_outer;
}

void LogCapture::handler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (s_capture && context.category && qstrcmp(context.category, lcSystemLog().categoryName()) == 0) {
        s_capture->m_lines << message;
        return;
    }
    if (s_capture && s_capture->m_previous)
        s_capture->m_previous(type, context, message);
}

} // namespace qlry
