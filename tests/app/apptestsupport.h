#pragma once

#include "qlryappdelegate.h"

#include "../keyboardtestsupport.h"

#include "document/documentcontroller.h"
#include "document/qlrydocumentcontroller.h"
#include "document/qlryprojectdocument.h"

#include "model/defaults/qlrydefaults.h"
#include "model/items/qlrycustomobjectcontainer.h"

#include "platform/alertpresenter.h"
#include "platform/userdefaults.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// A private home for one test: HOME, the XDG folders (templates live under XDG_DATA_HOME) and
// the defaults file point into a fresh temporary folder, alerts are recorded, backups go to a
// folder inside it and nothing saves on a timer.
class AppTestEnvironment
{
public:
    AppTestEnvironment()
    {
        home = m_dir.path() + QStringLiteral("/home");
        QDir().mkpath(home);
        qputenv("HOME", home.toUtf8());
        qputenv("XDG_DATA_HOME", (home + QStringLiteral("/.local/share")).toUtf8());
        qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/.config")).toUtf8());
        qputenv("TMPDIR", tempFolder().toUtf8());
        QDir().mkpath(tempFolder());
        qlry::UserDefaults::setStandardPath(m_dir.path() + QStringLiteral("/defaults.json"));
        QLRYdefaults::initialize();
        alerts = std::make_shared<qlry::RecordingAlertPresenter>();
        qlry::AlertPresenter::setInstance(alerts);
        setDefault(QStringLiteral("backupDestination"), QStringLiteral("~/Backups"));
        setDefault(QStringLiteral("autoSaveTimeInterval"), 0);
    }
    ~AppTestEnvironment()
    {
        qlry::AlertPresenter::setInstance(nullptr);
        qunsetenv("TMPDIR");
    }

    static void setDefault(const QString &key, const qlry::Value &value)
    {
        qlry::UserDefaultsController::shared()->values()->setValueForKey(value, key);
    }
    static qlry::Value defaultValue(const QString &key)
    {
        return qlry::UserDefaultsController::shared()->values()->valueForKey(key);
    }

    QString path(const QString &relative) const { return m_dir.path() + QLatin1Char('/') + relative; }
    // The temporary folder the application sees (TMPDIR).
    QString tempFolder() const { return m_dir.path() + QStringLiteral("/tmp"); }
    QString templatesFolder() const { return home + QStringLiteral("/.local/share/Quillory/Templates"); }

    // A saved project with one extra view, written by a document held by no controller.
    QString writeProject(const QString &name, const QString &extraView = QString()) const
    {
        auto document = std::make_shared<QLRYprojectDocument>();
        if (!extraView.isEmpty())
            document->containerWithDisplayName(QStringLiteral("Tasks"))->setDisplayName(extraView);
        const QString file = path(name + QStringLiteral(".quilloryproj"));
        const bool saved = document->saveTo(file, QLRYprojectDocument::projectType);
        document->close();
        return saved ? file : QString();
    }

    QString home;
    std::shared_ptr<qlry::RecordingAlertPresenter> alerts;

private:
    QTemporaryDir m_dir;
};

inline QStringList displayNames(const qlry::DocumentController &controller)
{
    QStringList names;
    for (const auto &document : controller.documents())
        names.append(document->displayName());
    return names;
}

inline QStringList alertMessages(const qlry::RecordingAlertPresenter &alerts)
{
    QStringList messages;
    for (const qlry::Alert &alert : alerts.alerts)
        messages.append(alert.message);
    return messages;
}

// The event loop's turns a key or a command leaves behind (queued calls, posted events and
// what they post in turn).
inline void waitForEvents()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}
