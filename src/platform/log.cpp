#include "platform/log.h"

Q_LOGGING_CATEGORY(lcSystemLog, "quillory.system", QtInfoMsg)

namespace qlry {

namespace {
LogCapture *s_capture = nullptr;
}

void systemLog(const QString &line)
{
    qCInfo(lcSystemLog).noquote() << line;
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
