#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

namespace qlry {

// Raised while decoding a keyed archive when a value cannot be read: a reference out of range,
// an entry of the wrong type, an unknown class, nesting beyond the limit, malformed run data.
// Callers may catch it per key and go on (the model logs and skips that key); the top-level
// helpers of KeyedUnarchiver turn it into a Result.
class DecodeError : public std::exception
{
public:
    explicit DecodeError(QString reason) : m_reason(std::move(reason)), m_what(m_reason.toUtf8()) {}

    // One line, for logs and error descriptions.
    const QString &reason() const { return m_reason; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_reason;
    QByteArray m_what;
};

} // namespace qlry
