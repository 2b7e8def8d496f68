#pragma once

#include "platform/result.h"

#include <QString>
#include <QStringList>

#include <memory>

class QTemporaryDir;

// Unpacks the tutorial project from its compressed tar archive into a private temporary folder
// (made fresh for each unpacking, readable only by the user) and removes it again. The archive
// is read with the system's tar, started directly with an argument list. Before anything is
// extracted the archive is listed: it must hold the tutorial file, and an entry with an
// absolute path, a ".." component or of any kind but file or folder (links above all) makes
// the whole archive refused. Only the tutorial file is extracted, and it must arrive as a plain
// file inside the folder.
class QLRYtutorialUnpacker
{
public:
    QLRYtutorialUnpacker();
    ~QLRYtutorialUnpacker();
    QLRYtutorialUnpacker(const QLRYtutorialUnpacker &) = delete;
    QLRYtutorialUnpacker &operator=(const QLRYtutorialUnpacker &) = delete;

    static QString tutorialFileName() { return QStringLiteral("tutorial.quilloryproj"); }
    // The archive among the application's resources.
    static QString bundledArchivePath() { return QStringLiteral(":/Quillory/tutorial/tutorial.tar.gz"); }
    // /usr/bin/tar, else the first tar on the PATH; empty when there is none.
    static QString tarProgram();

    // Removes what an earlier unpacking left, then unpacks the archive (a file or a resource);
    // answers the path of the unpacked tutorial project. A failure leaves no folder behind.
    qlry::Result<QString> unpack(const QString &archivePath);
    // The private folder of the last unpacking, or empty.
    QString folder() const;
    QString unpackedPath() const;
    void removeUnpacked();

    // The archive's entry names; an error when tar cannot list it.
    static qlry::Result<QStringList> listEntries(const QString &archivePath, bool verbose);
    // Why an entry name is refused, or empty when it is acceptable.
    static QString refusalForEntryName(const QString &name);

    static inline const QString errorDomain = QStringLiteral("Quillory tutorial");

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_unpacked;
};
