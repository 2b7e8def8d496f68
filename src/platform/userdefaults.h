#pragma once

#include "platform/object.h"

#include <QObject>
#include <QSettings>

#include <atomic>
#include <memory>

namespace qlry {

// The user's stored settings, persistent in the XDG config location. Values keep their kinds
// (numbers, bools, strings, data, dates, lists, dictionaries). Every write is stored at once.
class UserDefaults : public QObject
{
    Q_OBJECT
public:
    explicit UserDefaults(const QString &filePath, QObject *parent = nullptr);
    ~UserDefaults() override;

    // The shared store. Its file is $QUILLORY_DEFAULTS_FILE when set, else
    // <config>/Quillory/defaults.json. Tests point it elsewhere with setStandardPath.
    static UserDefaults &standard();
    static void setStandardPath(const QString &filePath);
    static QString defaultPath();

    QString filePath() const;
    Value objectForKey(const QString &key) const;
    void setObjectForKey(const Value &value, const QString &key); // nothing removes the key
    void removeObjectForKey(const QString &key) { setObjectForKey(Value(), key); }
    bool contains(const QString &key) const;
    QStringList keys() const;
    // Whether the last write reached the file.
    QSettings::Status status() const;
    // Counts the changes of any value (and of the store itself): a value decoded from the
    // defaults stays good while this stays the same.
    quint64 revision() const { return m_revision.load(std::memory_order_acquire); }

    static QVariant toVariant(const Value &value);
    static Value fromVariant(const QVariant &variant);

signals:
    void valueChanged(const QString &key);

private:
    void changed() { m_revision.fetch_add(1, std::memory_order_acq_rel); }

    std::unique_ptr<QSettings> m_settings;
    std::atomic<quint64> m_revision{0};
};

class UserDefaultsValues;

// The shared controller of the defaults: initial values that are never written, and the
// "values" proxy through which settings are read and written by key and observed by key path
// ("values.autoSaveTimeInterval"). A key without a stored value reads as its initial value.
class UserDefaultsController : public Object
{
    QLRY_OBJECT(UserDefaultsController)
public:
    UserDefaultsController();
    static std::shared_ptr<UserDefaultsController> shared();

    std::shared_ptr<UserDefaultsValues> values() const { return m_values; }
    UserDefaults &defaults() const { return UserDefaults::standard(); }

    QMap<QString, Value> initialValues() const { return m_initialValues; }
    void setInitialValues(const QMap<QString, Value> &values);

    // Removes the user's value, so the key reads as its initial value again.
    void revertToInitialValueForKey(const QString &key);

    // Changes whenever any key may read differently: a stored value or the initial values.
    quint64 revision() const
    {
        return UserDefaults::standard().revision() + m_initialRevision.load(std::memory_order_acquire);
    }

private:
    friend class UserDefaultsValues;
    QMap<QString, Value> m_initialValues;
    std::atomic<quint64> m_initialRevision{0};
    std::shared_ptr<UserDefaultsValues> m_values;
};

// The values proxy: any key can be read, written and observed.
class UserDefaultsValues : public Object
{
    QLRY_OBJECT(UserDefaultsValues)
public:
    explicit UserDefaultsValues(UserDefaultsController *controller = nullptr);
    ~UserDefaultsValues() override;

    Value valueForKey(const QString &key) override;
    void setValueForKey(const Value &value, const QString &key) override;

private:
    UserDefaultsController *m_controller;
    QMetaObject::Connection m_connection;
    bool m_writing = false;
};

} // namespace qlry
