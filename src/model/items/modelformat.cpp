/*
 * Builds strings for the model: messages from a template and its arguments, and identifiers from
 * new UUIDs.
 */
#include "model/items/modelformat.h"

#include <QUuid>

QString QLRYformat(const QString &format, const QStringList &arguments)
{
    QString out;
    out.reserve(format.size());
    int next = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        if (format.at(i) == u'%' && i + 1 < format.size() && format.at(i + 1) == u'@') {
            // "%@ in %@" with the single argument "a" gives "a in (null)"; surplus arguments are
            // ignored.
            out += next < arguments.size() ? arguments.at(next) : QStringLiteral("(null)");
            ++next;
            ++i;
        } else {
            out += format.at(i);
        }
    }
    return out;
}

QString QLRYnewUUIDString()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}
