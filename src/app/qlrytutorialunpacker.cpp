/*
 * Unpacks one tutorial file from a gzipped tar archive into a private temporary folder by running
 * the tar program. unpack() lists the archive, checks the names and kinds of its entries, extracts
 * the single wanted entry and then checks the result on disk. runTar() does each of these runs and
 * turns failures into errors. The object owns the folder: the returned path is valid until the
 * next unpack(), removeUnpacked() or the destructor.
 */
#include "qlrytutorialunpacker.h"

#include "platform/xdgpaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace qlry;

namespace {
// Long enough for any tutorial; a tar that hangs must not hang the application.
constexpr int tarTimeout = 30 * 1000;

// Blocks the calling thread until tar ends and returns its standard output. Starting and finishing
// each have their own time limit. Any exit code other than 0 is an error that carries tar's own
// message.
Result<QByteArray> runTar(const QStringList &arguments)
{
    const QString program = QLRYtutorialUnpacker::tarProgram();
    if (program.isEmpty())
        return Error{QLRYtutorialUnpacker::errorDomain, 1, QStringLiteral("The program tar was not found.")};
    QProcess tar;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Listings in a form that does not depend on the user's language.
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    tar.setProcessEnvironment(environment);
    tar.setProgram(program);
    tar.setArguments(arguments);
    // With an empty standard input tar cannot sit waiting for data or an answer.
    tar.setStandardInputFile(QProcess::nullDevice());
    tar.start();
    if (!tar.waitForStarted(tarTimeout))
        return Error{QLRYtutorialUnpacker::errorDomain, 2, QStringLiteral("tar could not be started: %1").arg(tar.errorString())};
    if (!tar.waitForFinished(tarTimeout)) {
        tar.kill();
        // Gives the killed process a moment to end before the QProcess is destroyed.
        tar.waitForFinished(1000);
        return Error{QLRYtutorialUnpacker::errorDomain, 3, QStringLiteral("tar did not finish.")};
    }
    if (tar.exitStatus() != QProcess::NormalExit || tar.exitCode() != 0) {
        const QString reason = QString::fromLocal8Bit(tar.readAllStandardError()).trimmed();
        return Error{QLRYtutorialUnpacker::errorDomain, 4,
                     QStringLiteral("tar failed (exit code %1): %2").arg(tar.exitCode()).arg(reason)};
    }
    return tar.readAllStandardOutput();
}

// Compares the paths with links resolved. The added slash keeps "/tmp/project2" from counting as
// inside "/tmp/project". A missing folder has an empty canonical path, which would reduce the
// prefix to "/" and match everything, hence the first test.
bool isInside(const QString &path, const QString &folder)
{
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    const QString canonicalPath = QFileInfo(path).canonicalFilePath();
    return !canonicalFolder.isEmpty() && canonicalPath.startsWith(canonicalFolder + QLatin1Char('/'));
}
} // namespace

QLRYtutorialUnpacker::QLRYtutorialUnpacker() = default;

QLRYtutorialUnpacker::~QLRYtutorialUnpacker()
{
    removeUnpacked();
}

// Prefers the system's tar over one found through PATH; empty when there is neither.
QString QLRYtutorialUnpacker::tarProgram()
{
    const QString system = QStringLiteral("/usr/bin/tar");
    if (QFileInfo(system).isExecutable())
        return system;
    return QStandardPaths::findExecutable(QStringLiteral("tar"));
}

QString QLRYtutorialUnpacker::folder() const
{
    return m_dir ? m_dir->path() : QString();
}

QString QLRYtutorialUnpacker::unpackedPath() const
{
    return m_unpacked;
}

// The path is cleared along with the folder, so unpackedPath() does not name a deleted file.
void QLRYtutorialUnpacker::removeUnpacked()
{
    m_unpacked.clear();
    m_dir.reset(); // QTemporaryDir removes its folder with everything in it
}

Result<QStringList> QLRYtutorialUnpacker::listEntries(const QString &archivePath, bool verbose)
{
    Result<QByteArray> listing =
        runTar({verbose ? QStringLiteral("-tvzf") : QStringLiteral("-tzf"), archivePath});
    if (!listing)
        return listing.error();
    QStringList entries = QString::fromUtf8(*listing).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return entries;
}

// Returns the reason for refusing a name, or an empty string if it is accepted. Whole path
// components are compared: "a/../b" is refused even though it would stay inside, while "a..b"
// passes.
QString QLRYtutorialUnpacker::refusalForEntryName(const QString &name)
{
    if (name.startsWith(QLatin1Char('/')))
        return QStringLiteral("The tutorial archive holds an absolute path: %1").arg(name);
    if (name.split(QLatin1Char('/')).contains(QStringLiteral("..")))
        return QStringLiteral("The tutorial archive holds a path that leaves its folder: %1").arg(name);
    return QString();
}

Result<QString> QLRYtutorialUnpacker::unpack(const QString &archivePath)
{
    removeUnpacked();
    // Each failure goes through here, so no half-filled folder remains. The reason is built before
    // the call, which lets it still read m_dir's error text.
    auto fail = [this](int code, const QString &reason) -> Result<QString> {
        removeUnpacked();
        return Error{errorDomain, code, reason};
    };

    m_dir = std::make_unique<QTemporaryDir>(XdgPaths::temporaryFolder() + QStringLiteral("/quillory-tutorial-XXXXXX"));
    if (!m_dir->isValid())
        return fail(10, QStringLiteral("No temporary folder could be made: %1").arg(m_dir->errorString()));
    // The owner's execute permission is what allows entering the folder.
    QFile::setPermissions(m_dir->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // tar reads files only: a resource is copied out first.
    QString archive = archivePath;
    if (archivePath.startsWith(QLatin1Char(':'))) {
        archive = m_dir->filePath(QStringLiteral("tutorial.tar.gz"));
        if (!QFile::copy(archivePath, archive))
            return fail(11, QStringLiteral("The tutorial archive could not be copied out of the application."));
    }
    // A subfolder of its own keeps the extracted file apart from the copied archive.
    const QString target = m_dir->filePath(QStringLiteral("project"));
    if (!QDir().mkdir(target))
        return fail(12, QStringLiteral("No temporary folder could be made."));

    Result<QStringList> names = listEntries(archive, false);
    if (!names)
        return fail(13, names.errorString());
    QString entry;
    // All names are checked before anything is extracted, and one refused name rejects the whole
    // archive. The entry keeps the archive's spelling, with or without "./", because tar has to be
    // asked for the member by that name.
    for (const QString &name : *names) {
        const QString refusal = refusalForEntryName(name);
        if (!refusal.isEmpty())
            return fail(14, refusal);
        if (name == tutorialFileName() || name == QStringLiteral("./") + tutorialFileName())
            entry = name;
    }
    if (entry.isEmpty())
        return fail(15, QStringLiteral("The tutorial archive does not hold %1.").arg(tutorialFileName()));

    // The first letter of a verbose line is the entry's kind: "-" file, "d" folder.
    Result<QStringList> lines = listEntries(archive, true);
    if (!lines)
        return fail(13, lines.errorString());
    // A line starting "-rw-r--r--" passes, while "lrwxrwxrwx", a symbolic link, is refused.
    for (const QString &line : *lines) {
        if (!line.startsWith(QLatin1Char('-')) && !line.startsWith(QLatin1Char('d')))
            return fail(16, QStringLiteral("The tutorial archive holds a link or a special file: %1").arg(line));
    }

    // Extracts the one entry only. The "--" ends the options, so the entry's name cannot be read
    // as one, and the two "no-same" options keep the archive's owner and exact permissions from
    // being applied.
    Result<QByteArray> extracted =
        runTar({QStringLiteral("-xzf"), archive, QStringLiteral("-C"), target, QStringLiteral("--no-same-owner"),
                QStringLiteral("--no-same-permissions"), QStringLiteral("--"), entry});
    if (!extracted)
        return fail(17, extracted.errorString());

    const QString path = QDir(target).filePath(tutorialFileName());
    const QFileInfo info(path);
    // isFile() follows links, so isSymLink() is asked separately; isInside() also covers links in
    // the folders above the file.
    if (info.isSymLink() || !info.isFile() || !isInside(path, target))
        return fail(18, QStringLiteral("The tutorial archive did not hold a plain %1.").arg(tutorialFileName()));
    // Set only after the last check, so unpackedPath() is empty after a failure.
    m_unpacked = path;
    return path;
}
