#pragma once

#include <QElapsedTimer>
#include <QMutex>
#include <QString>
#include <QStringList>

struct ca_context;

namespace qlry {

// Named event sounds of the freedesktop sound theme, played through libcanberra, which starts
// playback and returns without waiting for it. Where there is no sound device (no sound
// server, no ALSA card) play() fails quietly and returns false.
class SoundService
{
public:
    // The service the application uses. Tests make their own instances.
    static SoundService &instance();

    SoundService();
    ~SoundService();
    SoundService(const SoundService &) = delete;
    SoundService &operator=(const SoundService &) = delete;

    // Starts the sound resolvedSoundName(name) names. False when nothing plays: the name
    // resolves to nothing, the sound system cannot be opened, or the sound cannot be started.
    // After a failure the sound system is left alone for retryInterval(): a machine without
    // sound output fails at once and stays quiet.
    bool play(const QString &name);
    static constexpr int retryInterval() { return 30 * 1000; } // milliseconds

    // The theme's sound names (file names without the extension), without duplicates and
    // sorted by plain string comparison, for the preferences' pop-up.
    QStringList availableSoundNames() const;

    // The name itself when the theme has that sound, else the theme's fallbackSoundName():
    // stored names from elsewhere (the registered "progressMeterCompletionSound" is "Glass")
    // still give the writer a sound. Empty for an empty name or when the theme has neither.
    QString resolvedSoundName(const QString &name) const;

    // Folders holding the theme's sound files, most important first: the sub-folders named
    // by the theme's index.theme ("stereo" without one) of sounds/freedesktop in
    // $XDG_DATA_HOME and in each of $XDG_DATA_DIRS. Only existing folders are listed.
    static QStringList themeFolders();

    static QString themeName() { return QStringLiteral("freedesktop"); }
    static QString fallbackSoundName() { return QStringLiteral("complete"); }

private:
    bool openContext(); // with m_mutex held
    bool failedRecently() const;

    QMutex m_mutex;
    ca_context *m_context = nullptr;
    QElapsedTimer m_sinceFailure; // valid after a failure
};

} // namespace qlry
