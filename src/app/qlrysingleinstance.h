#pragma once

#include <QDBusContext>
#include <QObject>
#include <QStringList>

// One Quillory per user session. The first process owns the name "org.quillory.Quillory" on the
// session bus and takes the files later launches (a double-click in the file manager) hand
// over; a later process hands its files to it and ends, so that no project is open in two
// processes of one session that would save over each other. Calls from another user are
// refused, and only absolute paths are taken.
class QLRYsingleInstance : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.quillory.Quillory")
public:
    static inline const QString serviceName = QStringLiteral("org.quillory.Quillory");
    static inline const QString objectPath = QStringLiteral("/org/quillory/Quillory");
    static inline const QString interfaceName = QStringLiteral("org.quillory.Quillory");
    // At most this many files in one hand-over, each path at most this long.
    static constexpr int maximumFiles = 256;
    static constexpr int maximumPathLength = 4096;

    enum class Claim {
        First,   // this process is the one; it takes hand-overs from now on
        Running, // another process of the session has the name
        NoBus    // no session bus: every process runs on its own
    };

    explicit QLRYsingleInstance(QObject *parent = nullptr);
    ~QLRYsingleInstance() override;

    Claim claim();
    // Hands the files to the running process, which opens them (none: it comes to the front).
    // Answers whether it took them.
    bool handOver(const QStringList &paths);

    // The files named on a command line as absolute paths (file addresses become paths).
    static QStringList absolutePaths(const QStringList &arguments);

public slots:
    // The method of the bus: opens the files of a later launch.
    Q_SCRIPTABLE void Open(const QStringList &paths);

signals:
    void filesHandedOver(const QStringList &paths);

private:
    bool m_registered = false;
};
