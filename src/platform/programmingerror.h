#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

namespace qlry {

// Raised for programming errors (an undefined key, nothing given to a scalar, an index out of
// range). It carries a name and a fixed reason text. Command dispatch catches and logs it.
class ProgrammingError : public std::exception
{
public:
    ProgrammingError(QString name, QString reason)
        : m_name(std::move(name)), m_reason(std::move(reason)), m_what(m_reason.toUtf8())
    {}

    const QString &name() const { return m_name; }
    const QString &reason() const { return m_reason; }
    const char *what() const noexcept override { return m_what.constData(); }

    static inline const QString UnknownKey = QStringLiteral("UnknownKeyException");
    static inline const QString InvalidArgument = QStringLiteral("InvalidArgumentException");
    static inline const QString RangeError = QStringLiteral("RangeException");
    static inline const QString InternalInconsistency = QStringLiteral("InternalInconsistencyException");

private:
    QString m_name;
    QString m_reason;
    QByteArray m_what;
};

} // namespace qlry
