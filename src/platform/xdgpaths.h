#pragma once

#include <QString>

namespace qlry {

// Where Quillory keeps its files, by the XDG base-directory rules. Nothing here creates or
// writes anything; callers make a folder when they first store something in it.
class XdgPaths
{
public:
    // <XDG_CONFIG_HOME>/Quillory (~/.config/Quillory by default).
    static QString configFolder();
    // The defaults store: UserDefaults::defaultPath(), <config folder>/defaults.json unless
    // $QUILLORY_DEFAULTS_FILE names another file.
    static QString settingsFile();

    // <XDG_DATA_HOME>/Quillory (~/.local/share/Quillory by default).
    static QString dataFolder();
    // The user's templates: <data folder>/Templates.
    static QString templatesFolder();

    // The registered value of "backupDestination", as stored: "~/Quillory Backups/".
    static QString defaultBackupDestination();
    // A leading "~" (alone or followed by "/") replaced by the home folder; other paths as given.
    static QString expandTilde(const QString &path);
    // The default backup folder with "~" expanded and without the trailing slash.
    static QString defaultBackupFolder();

    // QStandardPaths::TempLocation ($TMPDIR or /tmp). Shared with other users: make files and
    // folders in it through QTemporaryFile / QTemporaryDir, never under fixed names.
    static QString temporaryFolder();
};

} // namespace qlry
