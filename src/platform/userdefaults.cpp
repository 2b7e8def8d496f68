/*
 * Keeps settings in a JSON file through QSettings and offers them as Value objects, directly or
 * through an observable proxy. A write turns the Value into a QVariant, escapes the key, and
 * reaches the file through variantToJson(); a read takes the same steps backwards. UserDefaults
 * counts its changes in a revision and emits valueChanged, which the proxy passes on to its own
 * observers unless it made the write itself. Both conversion pairs have to stay in step, or a
 * value comes back as another kind than it was stored.
 */
#include "platform/userdefaults.h"

#include "platform/log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

namespace qlry {

namespace {

// QSettings sees '/' as a group separator and '\' as special; project and view names may
// hold either, so keys are escaped on their way into the store.
QString escapeKey(const QString &key)
{
    QString out;
    out.reserve(key.size());
    for (QChar c : key) {
        // The escape sign is escaped as well, which makes the mapping reversible: "a/b%" becomes
        // "a%2Fb%25", and a key that already contains "%2F" is stored as "%252F" and does not turn
        // into a slash when read.
        if (c == u'%')
            out += QLatin1String("%25");
        else if (c == u'/')
            out += QLatin1String("%2F");
        else if (c == u'\\')
            out += QLatin1String("%5C");
        else
            out += c;
    }
    return out;
}

QString unescapeKey(const QString &key)
{
    QString out;
    out.reserve(key.size());
    for (int i = 0; i < key.size(); ++i) {
        // Both characters of the code must be there, so a "%" among the last two characters is
        // copied as it is. The same goes for codes that escapeKey() does not produce, such as
        // "%41".
        if (key[i] == u'%' && i + 2 < key.size()) {
            const QString code = key.mid(i + 1, 2);
            if (code == QLatin1String("25")) { out += u'%'; i += 2; continue; }
            if (code == QLatin1String("2F")) { out += u'/'; i += 2; continue; }
            if (code == QLatin1String("5C")) { out += u'\\'; i += 2; continue; }
        }
        out += key[i];
    }
    return out;
}

// The store is JSON; kinds that JSON lacks are tagged objects with one "$kind" key.
QJsonValue variantToJson(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Bool: return v.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong: return QJsonValue(v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float: {
        // JSON has a single number type, so a plain 2.0 would be read back as the integer 2. The
        // tag keeps it a double.
        QJsonObject o;
        o.insert(QStringLiteral("$real"), v.toDouble());
        return o;
    }
    case QMetaType::QString: return v.toString();
    case QMetaType::QByteArray: {
        QJsonObject o;
        o.insert(QStringLiteral("$data"), QString::fromLatin1(v.toByteArray().toBase64()));
        return o;
    }
    case QMetaType::QDateTime: {
        QJsonObject o;
        // Stored in UTC with milliseconds, so the instant survives but the original time zone does
        // not.
        o.insert(QStringLiteral("$date"), v.toDateTime().toUTC().toString(Qt::ISODateWithMs));
        return o;
    }
    case QMetaType::QVariantList: {
        QJsonArray a;
        for (const QVariant &e : v.toList())
            a.append(variantToJson(e));
        return a;
    }
    case QMetaType::QVariantMap: {
        QJsonObject o;
        const QVariantMap m = v.toMap();
        // A leading "$" is doubled so that a user's map cannot pass for a tag: {"$real": 1} is
        // written as {"$$real": 1}, and jsonToVariant() takes one "$" off again.
        for (auto it = m.cbegin(); it != m.cend(); ++it)
            o.insert(it.key().startsWith(u'$') ? u'$' + it.key() : it.key(), variantToJson(it.value()));
        return o;
    }
    default:
        // An invalid variant counts as null here, so a nothing inside a list is written with the
        // null tag and comes back as null. The list keeps its length and its order.
        if (v.isNull() || v.typeId() == QMetaType::Nullptr) {
            QJsonObject o;
            o.insert(QStringLiteral("$null"), true);
            return o;
        }
        return v.toString();
    }
}

QVariant jsonToVariant(const QJsonValue &j)
{
    switch (j.type()) {
    case QJsonValue::Bool: return j.toBool();
    case QJsonValue::Double: {
        const double d = j.toDouble();
        // Untagged numbers come from integers or from a file edited by hand: 3 becomes an integer
        // and 2.5 a double.
        return qint64(d) == d ? QVariant(qint64(d)) : QVariant(d);
    }
    case QJsonValue::String: return j.toString();
    case QJsonValue::Array: {
        QVariantList l;
        for (const QJsonValue &e : j.toArray())
            l.append(jsonToVariant(e));
        return l;
    }
    case QJsonValue::Object: {
        const QJsonObject o = j.toObject();
        // Tags are looked for only in objects with exactly one key. An object with more keys, or
        // with one unknown key, is an ordinary map.
        if (o.size() == 1) {
            const QString k = o.begin().key();
            if (k == QLatin1String("$real"))
                return o.begin().value().toDouble();
            if (k == QLatin1String("$data"))
                return QByteArray::fromBase64(o.begin().value().toString().toLatin1());
            if (k == QLatin1String("$date"))
                return QDateTime::fromString(o.begin().value().toString(), Qt::ISODateWithMs);
            if (k == QLatin1String("$null"))
                return QVariant::fromValue(nullptr);
        }
        QVariantMap m;
        for (auto it = o.begin(); it != o.end(); ++it)
            m.insert(it.key().startsWith(QLatin1String("$$")) ? it.key().mid(1) : it.key(), jsonToVariant(it.value()));
        return m;
    }
    default: return QVariant();
    }
}

bool readJson(QIODevice &device, QSettings::SettingsMap &map)
{
    const QByteArray bytes = device.readAll();
    // An empty file counts as a store without settings and not as a format error.
    if (bytes.trimmed().isEmpty())
        return true;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    // Returning false is what gives QSettings its FormatError status, which openStore() looks for.
    // The root must be an object, since its members are the settings.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    const QJsonObject o = doc.object();
    // Root keys are taken as they stand, with no "$" removed, because writeJson() doubles none at
    // this level.
    for (auto it = o.begin(); it != o.end(); ++it)
        map.insert(it.key(), jsonToVariant(it.value()));
    return true;
}

bool writeJson(QIODevice &device, const QSettings::SettingsMap &map)
{
    QJsonObject o;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        o.insert(it.key(), variantToJson(it.value()));
    return device.write(QJsonDocument(o).toJson(QJsonDocument::Indented)) >= 0;
}

QSettings::Format jsonFormat()
{
    // Registered once and kept: each call to registerFormat() would take up another of the few
    // custom formats that QSettings allows.
    static const QSettings::Format format = QSettings::registerFormat(QStringLiteral("json"), readJson, writeJson);
    return format;
}

// Read by standard() when it creates the store; empty means that defaultPath() decides.
QString s_standardPath;

} // namespace

// An invalid result stands for "no value", and setObjectForKey() takes it as a request to remove
// the key. Null is different: it is a valid variant and gets stored.
QVariant UserDefaults::toVariant(const Value &value)
{
    switch (value.kind()) {
    case Value::Kind::Nothing: return QVariant();
    case Value::Kind::Null: return QVariant::fromValue(nullptr);
    case Value::Kind::Bool: return value.toBool();
    case Value::Kind::Integer: return value.toInteger();
    case Value::Kind::Double: return value.toDouble();
    case Value::Kind::String: return value.toString();
    case Value::Kind::Date: return value.toDate();
    case Value::Kind::Data: return value.toData();
    // A URL is stored as its text, so it is read back as a string value and not as a URL.
    case Value::Kind::Url: return value.toUrl().toString();
    case Value::Kind::List: {
        QVariantList l;
        for (const Value &e : *value.toList())
            l.append(toVariant(e));
        return l;
    }
    case Value::Kind::Dictionary: {
        QVariantMap m;
        const auto &entries = value.toDictionary()->entries();
        for (auto it = entries.cbegin(); it != entries.cend(); ++it)
            m.insert(it.key(), toVariant(it.value()));
        return m;
    }
    default:
        // Colours, fonts, paragraph styles and images are archived to data by their owners.
        return QVariant();
    }
}

// Takes more types than toVariant() makes, such as 32-bit integers and string lists. A type it
// does not know becomes nothing.
Value UserDefaults::fromVariant(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Bool: return Value(v.toBool());
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong: return Value(v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float: return Value(v.toDouble());
    case QMetaType::QString: return Value(v.toString());
    case QMetaType::QByteArray: return Value(v.toByteArray());
    case QMetaType::QDateTime: return Value(v.toDateTime());
    case QMetaType::Nullptr: return Value::null();
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        ValueList items;
        for (const QVariant &e : v.toList())
            items.append(fromVariant(e));
        return List::make(std::move(items));
    }
    case QMetaType::QVariantMap: {
        QMap<QString, Value> entries;
        const QVariantMap m = v.toMap();
        for (auto it = m.cbegin(); it != m.cend(); ++it)
            entries.insert(it.key(), fromVariant(it.value()));
        return Dictionary::make(std::move(entries));
    }
    default: return Value();
    }
}

namespace {
// A store that cannot be read is kept aside before the first write replaces it.
std::unique_ptr<QSettings> openStore(const QString &filePath)
{
    auto settings = std::make_unique<QSettings>(filePath, jsonFormat());
    settings->allKeys();
    if (settings->status() == QSettings::FormatError) {
        const QString aside = filePath + QStringLiteral(".unreadable-")
                              + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmss"));
        // A copy and not a rename, so the file stays where QSettings expects it. Failure is only
        // logged, and the store is returned in either case.
        if (QFile::copy(filePath, aside))
            systemLog(QStringLiteral("Settings file %1 could not be read; kept a copy as %2.").arg(filePath, aside));
        else
            systemLog(QStringLiteral("Settings file %1 could not be read.").arg(filePath));
    }
    return settings;
}
} // namespace

namespace {

// Of one kind as well: a whole double stays a double, not an equal integer.
bool sameStored(const QVariant &stored, const QVariant &value)
{
    // QVariant compares numbers across types, so 2.0 and 2 would pass as equal and a change from
    // one to the other would not be stored.
    return stored.metaType() == value.metaType() && stored == value;
}

} // namespace

UserDefaults::UserDefaults(const QString &filePath, QObject *parent) : QObject(parent), m_settings(openStore(filePath))
{}

UserDefaults::~UserDefaults() = default;

QString UserDefaults::defaultPath()
{
    const QByteArray env = qgetenv("QUILLORY_DEFAULTS_FILE");
    // A variable that is set but empty counts as unset.
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/Quillory/defaults.json");
}

UserDefaults &UserDefaults::standard()
{
    // Created on first use and never deleted, so it is still there when other static objects, such
    // as the shared controller, are destroyed at exit.
    static UserDefaults *defaults = new UserDefaults(s_standardPath.isEmpty() ? defaultPath() : s_standardPath);
    return *defaults;
}

void UserDefaults::setStandardPath(const QString &filePath)
{
    // Set before standard() is called, so that a first call opens this file and not the default
    // one.
    s_standardPath = filePath;
    UserDefaults &d = standard();
    // Only the file behind the object is exchanged. The object and the connections to it stay, and
    // the revision tells holders of decoded values to read again; valueChanged is not emitted for
    // single keys.
    d.m_settings = openStore(filePath);
    d.changed();
}

QString UserDefaults::filePath() const
{
    return m_settings->fileName();
}

Value UserDefaults::objectForKey(const QString &key) const
{
    const QString k = escapeKey(key);
    // A missing key gives nothing, while a stored null gives null.
    if (!m_settings->contains(k))
        return Value();
    return fromVariant(m_settings->value(k));
}

void UserDefaults::setObjectForKey(const Value &value, const QString &key)
{
    const QString k = escapeKey(key);
    const QVariant v = toVariant(value);
    // Storing what is stored already (a selection restored and stored back as a window opens)
    // writes no file and tells nobody.
    if (!v.isValid() ? !m_settings->contains(k) : m_settings->contains(k) && sameStored(m_settings->value(k), v))
        return;
    if (!v.isValid())
        m_settings->remove(k);
    else
        m_settings->setValue(k, v);
    // Written out at once, so that status() afterwards speaks of this very write.
    m_settings->sync();
    // The revision goes up before the signal, so a listener that compares revisions already sees
    // its decoded copy as outdated.
    changed();
    // Listeners get the key as the caller wrote it, not the escaped form.
    emit valueChanged(key);
}

bool UserDefaults::contains(const QString &key) const
{
    return m_settings->contains(escapeKey(key));
}

QStringList UserDefaults::keys() const
{
    QStringList out;
    for (const QString &k : m_settings->allKeys())
        out << unescapeKey(k);
    return out;
}

QSettings::Status UserDefaults::status() const
{
    return m_settings->status();
}

// ---------------------------------------------------------------------------------------------

const ClassInfo &UserDefaultsController::staticClassInfo()
{
    static const ClassInfo info = ClassInfo::build<UserDefaultsController>(
        QStringLiteral("UserDefaultsController"), &Object::staticClassInfo(),
        [](PropertyBuilder<UserDefaultsController> &b) { b.readOnly(QStringLiteral("values"), &UserDefaultsController::values); });
    return info;
}

// The proxy gets a plain pointer back, since an owning one would form a cycle with m_values.
// Creating the proxy also opens the shared store if nothing has done so yet.
UserDefaultsController::UserDefaultsController() : m_values(std::make_shared<UserDefaultsValues>(this)) {}

std::shared_ptr<UserDefaultsController> UserDefaultsController::shared()
{
    static std::shared_ptr<UserDefaultsController> controller = std::make_shared<UserDefaultsController>();
    return controller;
}

void UserDefaultsController::setInitialValues(const QMap<QString, Value> &values)
{
    // Replaces the whole set without merging. The revision is raised after the assignment, and
    // observers of single keys are not notified.
    m_initialValues = values;
    m_initialRevision.fetch_add(1, std::memory_order_acq_rel);
}

void UserDefaultsController::revertToInitialValueForKey(const QString &key)
{
    // Goes through the proxy and not straight to the store, so the change is announced on both
    // sides of the write.
    m_values->setValueForKey(Value(), key);
}

const ClassInfo &UserDefaultsValues::staticClassInfo()
{
    static const ClassInfo info =
        ClassInfo::build<UserDefaultsValues>(QStringLiteral("UserDefaultsValues"), &Object::staticClassInfo(), [](auto &) {});
    return info;
}

UserDefaultsValues::UserDefaultsValues(UserDefaultsController *controller) : m_controller(controller)
{
    // Writes that bypass the proxy are announced after the fact.
    m_connection = QObject::connect(&UserDefaults::standard(), &UserDefaults::valueChanged,
                                    [this](const QString &key) {
                                        // The signal arrives in the middle of setValueForKey(),
                                        // which sends both notifications itself; without this test
                                        // observers would hear of one write twice.
                                        if (m_writing)
                                            return;
                                        willChangeValueForKey(key);
                                        didChangeValueForKey(key);
                                    });
}

UserDefaultsValues::~UserDefaultsValues()
{
    // The closure holds this object's pointer and has no context object that would end the
    // connection, so it must be cut by hand before the proxy is gone.
    QObject::disconnect(m_connection);
}

Value UserDefaultsValues::valueForKey(const QString &key)
{
    UserDefaults &d = UserDefaults::standard();
    // A stored value wins even when it is null; the initial value serves only keys that are absent
    // from the store.
    if (d.contains(key))
        return d.objectForKey(key);
    return m_controller ? m_controller->m_initialValues.value(key) : Value();
}

void UserDefaultsValues::setValueForKey(const Value &value, const QString &key)
{
    // Sent while the store still holds the old value, so an observer can read it. Both
    // notifications go out even if the store finds the value unchanged and writes nothing.
    willChangeValueForKey(key);
    m_writing = true;
    UserDefaults::standard().setObjectForKey(value, key);
    m_writing = false;
    didChangeValueForKey(key);
}

} // namespace qlry
