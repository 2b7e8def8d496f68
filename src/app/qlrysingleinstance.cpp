/*
 * Lets one process per session own a D-Bus name and receive file paths from later launches.
 * claim() tries to take the name; a process that gets Running can pass its arguments through
 * absolutePaths() and send them with handOver(). That call arrives in the owner's Open(), which
 * checks the caller and the paths and emits filesHandedOver(). m_registered marks ownership, so a
 * repeated claim() answers First and the destructor withdraws only what this process registered.
 */
#include "qlrysingleinstance.h"

#include "platform/log.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <unistd.h>

namespace {
// A running instance answers at once; one that does not is taken as hung.
constexpr int handOverTimeout = 10000;
} // namespace

QLRYsingleInstance::QLRYsingleInstance(QObject *parent) : QObject(parent) {}

QLRYsingleInstance::~QLRYsingleInstance()
{
    if (!m_registered)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterObject(objectPath);
    bus.unregisterService(serviceName);
}

QLRYsingleInstance::Claim QLRYsingleInstance::claim()
{
    if (m_registered)
        return Claim::First;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        qlry::systemLog(QStringLiteral("No session bus (%1): this Quillory runs on its own.").arg(bus.lastError().message()));
        return Claim::NoBus;
    }
    // The object comes before the name: once others can see the name, a call to it must find
    // Open() in place.
    if (!bus.registerObject(objectPath, this, QDBusConnection::ExportScriptableSlots))
        return Claim::NoBus;
    if (!bus.registerService(serviceName)) {
        bus.unregisterObject(objectPath);
        // The name can be refused because another process owns it or because the bus failed; only
        // an owner that can be found counts as Running.
        return bus.interface() && bus.interface()->isServiceRegistered(serviceName) ? Claim::Running : Claim::NoBus;
    }
    m_registered = true;
    return Claim::First;
}

bool QLRYsingleInstance::handOver(const QStringList &paths)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName, QStringLiteral("Open"));
    call << paths;
    const QDBusMessage reply = bus.call(call, QDBus::Block, handOverTimeout);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        qlry::systemLog(QStringLiteral("The running Quillory did not take the files: %1").arg(reply.errorMessage()));
        return false;
    }
    return true;
}

QStringList QLRYsingleInstance::absolutePaths(const QStringList &arguments)
{
    QStringList paths;
    for (const QString &argument : arguments) {
        // File managers may hand over addresses instead of paths.
        const QUrl url(argument);
        const QString path = url.isLocalFile() ? url.toLocalFile() : argument;
        if (!path.isEmpty())
            paths.append(QFileInfo(path).absoluteFilePath());
    }
    return paths;
}

void QLRYsingleInstance::Open(const QStringList &paths)
{
    if (calledFromDBus()) {
        // The session bus is the user's; a caller of another user is refused all the same.
        const QDBusConnectionInterface *bus = connection().interface();
        const QDBusReply<uint> uid = bus ? bus->serviceUid(message().service()) : QDBusReply<uint>();
        // A failed lookup of the user id is refused like a foreign one. The error reply makes
        // handOver() answer false at the other end.
        if (!uid.isValid() || uid.value() != uint(::getuid())) {
            sendErrorReply(QDBusError::AccessDenied, QStringLiteral("Only the session's user hands files over."));
            return;
        }
    }
    QStringList taken;
    for (const QString &path : paths) {
        // Counts accepted paths, so skipped ones do not use up the limit.
        if (taken.size() >= maximumFiles)
            break;
        if (path.size() > maximumPathLength || !QDir::isAbsolutePath(path))
            continue;
        taken.append(QDir::cleanPath(path));
    }
    // Emitted for an empty list too, which still asks for the window. The reply leaves after this
    // slot returns, so directly connected receivers run within the caller's timeout.
    emit filesHandedOver(taken);
}
