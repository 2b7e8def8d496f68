/*
 * Finds the sounds of one theme on disk and plays them by name through libcanberra. play() first
 * resolves the name against the theme's files, then takes the mutex, checks for a recent failure,
 * opens the libcanberra context if there is none yet, and starts the sound. The mutex guards the
 * context and the failure timer; the lookups by name use neither and run without it. Listing and
 * playback take the theme from the same themeName(), so a listed name is looked for in that theme.
 */
#include "platform/sound/soundservice.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMutexLocker>
#include <QSet>
#include <QStandardPaths>

#include <canberra.h>

Q_LOGGING_CATEGORY(lcSound, "quillory.sound", QtWarningMsg)

namespace qlry {

namespace {

const char *const applicationId = "org.quillory.Quillory";

// Extensions libcanberra looks for, in its order.
const QStringList soundExtensions{QStringLiteral("oga"), QStringLiteral("ogg"), QStringLiteral("wav")};

// The "Directories" key of the [Sound Theme] group; "stereo" when the file or key is missing.
QStringList themeSubfolders(const QString &themeFolder)
{
    // Follows the group headers, so a "Directories=" line in another group is ignored. The prefix
    // is 12 characters long; "Directories=stereo, 5.1" gives "stereo" and "5.1". If no entry of a
    // line is usable, reading goes on, and in the end "stereo" is returned.
    QFile file(themeFolder + QStringLiteral("/index.theme"));
    if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        bool inThemeGroup = false;
        while (!file.atEnd()) {
            const QString line = QString::fromUtf8(file.readLine()).trimmed();
            if (line.startsWith(u'[')) {
                inThemeGroup = line == QLatin1String("[Sound Theme]");
            } else if (inThemeGroup && line.startsWith(QLatin1String("Directories="))) {
                QStringList dirs;
                for (const QString &dir : line.mid(12).split(u',', Qt::SkipEmptyParts)) {
                    const QString trimmed = dir.trimmed();
                    // A sub-folder name only: never leave the theme folder.
                    if (!trimmed.isEmpty() && !trimmed.contains(u'/') && trimmed != QLatin1String("..")
                        && trimmed != QLatin1String("."))
                        dirs.append(trimmed);
                }
                if (!dirs.isEmpty())
                    return dirs;
            }
        }
    }
    return {QStringLiteral("stereo")};
}

} // namespace

SoundService &SoundService::instance()
{
    // Never destroyed: playback threads of libcanberra may still run while the program exits.
    static SoundService *service = new SoundService;
    return *service;
}

SoundService::SoundService() = default;

// Not reached for instance(), which is never deleted. The context is null if nothing was ever
// played.
SoundService::~SoundService()
{
    if (m_context)
        ca_context_destroy(m_context);
}

QStringList SoundService::themeFolders()
{
    QStringList folders;
    for (const QString &dataDir : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
        const QString themeFolder = dataDir + QStringLiteral("/sounds/") + themeName();
        if (!QFileInfo(themeFolder).isDir())
            continue;
        for (const QString &sub : themeSubfolders(themeFolder)) {
            const QString folder = themeFolder + u'/' + sub;
            if (QFileInfo(folder).isDir() && !folders.contains(folder))
                folders.append(folder);
        }
    }
    return folders;
}

// Reads the folders anew on every call, so sounds installed meanwhile are found. A name present in
// several folders or with several extensions is listed once.
QStringList SoundService::availableSoundNames() const
{
    QSet<QString> seen;
    QStringList names;
    for (const QString &folder : themeFolders()) {
        const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::Readable);
        for (const QFileInfo &entry : entries) {
            // The comparison is case-sensitive and looks at the last extension only: "a.b.oga" is
            // listed as "a.b", "a.OGA" not at all.
            if (!soundExtensions.contains(entry.suffix()))
                continue;
            const QString name = entry.completeBaseName();
            if (!name.isEmpty() && !seen.contains(name)) {
                seen.insert(name);
                names.append(name);
            }
        }
    }
    names.sort(Qt::CaseSensitive);
    return names;
}

QString SoundService::resolvedSoundName(const QString &name) const
{
    if (name.isEmpty())
        return QString();
    const QStringList names = availableSoundNames();
    if (names.contains(name))
        return name;
    if (names.contains(fallbackSoundName()))
        return fallbackSoundName();
    return QString();
}

// The context stays local until it is fully open, so m_context is either null or usable. Each step
// runs only if the one before succeeded, and a failure destroys what was created, which lets a
// later call start afresh.
bool SoundService::openContext()
{
    if (m_context)
        return true;
    ca_context *context = nullptr;
    int status = ca_context_create(&context);
    if (status == CA_SUCCESS) {
        // The theme availableSoundNames() lists, whatever theme the desktop prefers.
        const QByteArray theme = themeName().toUtf8();
        // The list of properties ends with a null pointer. The cast matters, as a plain NULL may
        // be passed to a variadic function as an int.
        status = ca_context_change_props(context, CA_PROP_APPLICATION_NAME, "Quillory", CA_PROP_APPLICATION_ID,
                                         applicationId, CA_PROP_APPLICATION_ICON_NAME, applicationId,
                                         CA_PROP_CANBERRA_XDG_THEME_NAME, theme.constData(),
                                         static_cast<const char *>(nullptr));
    }
    if (status == CA_SUCCESS)
        status = ca_context_open(context);
    if (status != CA_SUCCESS) {
        qCDebug(lcSound) << "no sound output:" << ca_strerror(status);
        if (context)
            ca_context_destroy(context);
        return false;
    }
    m_context = context;
    return true;
}

bool SoundService::play(const QString &name)
{
    // Done before locking, so the mutex is not held while folders are read.
    const QString resolved = resolvedSoundName(name);
    if (resolved.isEmpty()) {
        qCDebug(lcSound) << "no sound for" << name;
        return false;
    }
    QMutexLocker lock(&m_mutex);
    // Within the pause nothing of libcanberra is called: after a failure, a call 10 seconds later
    // returns false at once, one after 31 seconds tries again.
    if (failedRecently())
        return false;
    if (!openContext()) {
        m_sinceFailure.start();
        return false;
    }
    const QByteArray eventId = resolved.toUtf8();
    const int status = ca_context_play(m_context, 0, CA_PROP_EVENT_ID, eventId.constData(),
                                       static_cast<const char *>(nullptr));
    if (status != CA_SUCCESS) {
        qCDebug(lcSound) << "could not play" << resolved << ":" << ca_strerror(status);
        // The context is kept, so the next attempt after the pause uses it again.
        m_sinceFailure.start();
        return false;
    }
    m_sinceFailure.invalidate();
    return true;
}

// Call with m_mutex held, as play() changes the timer. An invalid timer means no failure since the
// last success.
bool SoundService::failedRecently() const
{
    return m_sinceFailure.isValid() && !m_sinceFailure.hasExpired(retryInterval());
}

} // namespace qlry
