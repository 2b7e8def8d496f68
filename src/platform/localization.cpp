/*
 * Keeps one table for the whole process, filled from JSON objects and asked first on each lookup,
 * before Qt's translator and the default.
 */
#include "platform/localization.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>

namespace qlry {

namespace {
QHash<QString, QString> &table()
{
    static QHash<QString, QString> t;
    return t;
}
} // namespace

bool loadLocalizationTable(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll());
    if (!doc.isObject())
        return false;
    const QJsonObject o = doc.object();
    // A value that is not a string is stored as an empty text, which a lookup then finds and
    // returns.
    for (auto it = o.begin(); it != o.end(); ++it)
        table().insert(it.key(), it.value().toString());
    return true;
}

QString localizedString(const QString &key, const QString &defaultValue)
{
    auto it = table().constFind(key);
    if (it != table().constEnd())
        return it.value();
    const QByteArray utf8 = key.toUtf8();
    const QString translated = QCoreApplication::translate("Quillory", utf8.constData());
    // translate hands the key back when no translator has it, so an equal result counts as not
    // found.
    if (translated != key)
        return translated;
    return defaultValue.isNull() ? key : defaultValue;
}

} // namespace qlry
