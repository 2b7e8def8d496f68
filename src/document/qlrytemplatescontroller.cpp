/*
 * Keeps a folder of template files and moves content between those files and open project
 * documents. The only state is the folder path: each listing or lookup reads the folder again, so
 * changes made outside the program are seen at the next call. A template is known by its file name
 * without the last extension, and applying, removing and renaming all find the file through the
 * same lookup. Applying and saving pass the values of a fixed key list through a short-lived
 * document, which must give up its views before it goes away. At start-up one call archives an old
 * folder, lists what is there and copies the shipped templates when the list is empty.
 */
#include "document/qlrytemplatescontroller.h"

#include "document/qlrydocumentcontroller.h"
#include "document/qlryprojectdocument.h"

#include "model/filtering/stringutilities.h"
#include "model/items/qlrycustomobjectcontainer.h"

#include "platform/alertpresenter.h"
#include "platform/log.h"
#include "platform/notificationcenter.h"
#include "platform/userdefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>

#ifndef QUILLORY_VERSION
// Must stay a string literal, because applicationVersion() wraps it in QStringLiteral.
#define QUILLORY_VERSION "0"
#endif

using namespace qlry;

namespace {
QString withoutExtension(const QString &name)
{
    // Only the last period counts, and one at position 0 does not: "v1.2.quilloryproj" gives
    // "v1.2", while ".hidden" and "plain" come back whole.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.left(dot) : name;
}

// Splits at the same period as withoutExtension, so the two halves of a name always match. A name
// without a usable period has an empty extension.
QString extensionOf(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.mid(dot + 1) : QString();
}
} // namespace

const ClassInfo &QLRYtemplatesController::staticClassInfo()
{
    // Built once, on the first call, and shared from then on. Both properties are registered with
    // a getter alone.
    static const ClassInfo info = ClassInfo::build<QLRYtemplatesController>(
        QStringLiteral("QLRYtemplatesController"), &Object::staticClassInfo(),
        [](PropertyBuilder<QLRYtemplatesController> &b) {
            b.readOnly(QStringLiteral("userTemplateDir"), &QLRYtemplatesController::userTemplateDir);
            b.readOnly(QStringLiteral("defaultTemplate"), &QLRYtemplatesController::defaultTemplate);
        });
    return info;
}

QLRYtemplatesController::QLRYtemplatesController() : m_folder(defaultUserTemplateDir()) {}

// The folder is taken as given, neither checked nor created here; the methods that write into it
// make it when needed.
QLRYtemplatesController::QLRYtemplatesController(QString folder) : m_folder(std::move(folder)) {}

QString QLRYtemplatesController::defaultUserTemplateDir()
{
    // The generic data location carries no application name, so the program's own subfolder is
    // appended here.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Quillory/Templates");
}

QStringList QLRYtemplatesController::templatesFromWithExtension(const QString &folder, bool withExtension) const
{
    QStringList names;
    // AllEntries takes in directories as well as files, so a subfolder is listed like a template.
    // A missing folder simply yields an empty list.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        const QString name = it.fileName();
        if (name.startsWith(QLatin1Char('.')))
            continue;
        // Without extensions the list can hold duplicates: "Novel.a" and "Novel.b" both appear as
        // "Novel".
        names.append(withExtension ? name : withoutExtension(name));
    }
    return names;
}

QStringList QLRYtemplatesController::templateNames() const
{
    QStringList names = templatesFromWithExtension(m_folder, false);
    // The directory iterator promises no order, so the names are sorted to give a stable list.
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) { return a.compare(b) < 0; });
    return names;
}

// Reads the preference at each call and does not check that the folder holds a template of that
// name; applyTemplateNamedToDocument deals with a missing one.
QString QLRYtemplatesController::defaultTemplate() const
{
    return UserDefaultsController::shared()->values()->valueForKey(QStringLiteral("defaultTemplate")).toString();
}

std::optional<QLRYtemplateInfo> QLRYtemplatesController::fileSystemInfoForTemplateNamed(const QString &name) const
{
    std::optional<QLRYtemplateInfo> found;
    // There is no early exit, so a later match replaces an earlier one. If the folder yields
    // "Novel.a" and then "Novel.b", asking for "Novel" gives the path and type of "Novel.b". The
    // comparison is exact, including case.
    for (const QString &entry : templatesFromWithExtension(m_folder, true)) {
        if (withoutExtension(entry) != name)
            continue;
        found = QLRYtemplateInfo{QDir(m_folder).filePath(entry),
                                 QLRYdocumentController::typeForExtension(extensionOf(entry))};
    }
    return found;
}

// Finds the file, opens it as a separate document and copies the template keys across. Both
// failures alert the user and return before the first value is set, so the target document is then
// unchanged.
bool QLRYtemplatesController::applyTemplateNamedToDocument(const QString &name, QLRYprojectDocument &document)
{
    const std::optional<QLRYtemplateInfo> info = fileSystemInfoForTemplateNamed(name);
    if (!info || info->fullPath.isEmpty()) {
        presentAlert(QStringLiteral("Template does not exist"),
                     QStringLiteral("Your default template could not be found. Please check your templates folder or "
                                    "change your default template."),
                     QStringLiteral("OK"));
        return false;
    }
    Result<std::shared_ptr<QLRYprojectDocument>> opened =
        QLRYdocumentController::makeProjectWithContentsOfFile(info->fullPath, info->documentType);
    if (!opened) {
        presentAlert(QStringLiteral("Failed to open template"), QStringLiteral("The template could not be read."),
                     QStringLiteral("OK"), opened.errorString());
        return false;
    }
    // This reference is valid only while the opened result lives, which is until the method
    // returns.
    QLRYprojectDocument &source = **opened;
    for (const QString &key : QLRYprojectDocument::templateKeys())
        document.setValueForKey(source.valueForKey(key), key);
    // The views now belong to the new project; the template document lets them go untouched.
    source.relinquishViews();
    // The copied views still have to be pointed at their new document. This comes after the keys
    // are copied, since the loop walks the target's own list, and before the tags are built.
    for (const auto &view : document.customObjectsList())
        view->setOwningDoc(&document);
    document.buildAllTags();
    return true;
}

// Copies the template keys into a scratch document and saves that one, so the caller's project is
// not itself saved to the template's path. The name is checked before anything on disk is touched.
Result<void> QLRYtemplatesController::saveAsTemplateWithName(QLRYprojectDocument &document, const QString &name)
{
    if (Result<void> valid = validateTemplateName(name); !valid)
        return valid;
    if (!QFileInfo(m_folder).isDir() && !QDir().mkpath(m_folder))
        return Error{errorDomain, 3, QStringLiteral("The templates folder “%1” could not be created.").arg(m_folder)};
    auto templateDocument = std::make_shared<QLRYprojectDocument>();
    for (const QString &key : QLRYprojectDocument::templateKeys())
        templateDocument->setValueForKey(document.valueForKey(key), key);
    // A template is not a project: its copy must not replace the backup of a project of the
    // same name.
    templateDocument->setWritesBackups(false);
    // Both values go in with a single arg call, so a name that itself contains "%1" is not
    // substituted a second time.
    const QString path = QStringLiteral("%1/%2.quilloryproj").arg(m_folder, name);
    const bool written = templateDocument->saveToFileOfTypeSaveOperation(path, QLRYprojectDocument::projectType,
                                                                         SaveOperation::SaveAs);
    // The error is taken before anything else is done with the scratch document. The views are
    // then given up on success and failure alike, because they still belong to the caller's
    // project.
    const Error error = templateDocument->lastError();
    templateDocument->relinquishViews();
    if (!written)
        return error;
    postTemplatesChangedNotification();
    return {};
}

// A name that matches no file counts as success, since there is nothing left to remove. The
// notification is posted whatever the outcome.
Result<void> QLRYtemplatesController::removeTemplateNamed(const QString &name)
{
    Result<void> result;
    if (const auto info = fileSystemInfoForTemplateNamed(name)) {
        QFile file(info->fullPath);
        if (file.exists() && !file.remove())
            result = Error{errorDomain, 4,
                           QStringLiteral("The template “%1” could not be removed: %2").arg(name, file.errorString())};
    }
    postTemplatesChangedNotification();
    return result;
}

Result<void> QLRYtemplatesController::renameTemplateToName(const QString &oldName, const QString &newName)
{
    if (Result<void> valid = validateTemplateName(newName); !valid)
        return valid;
    Result<void> result;
    if (const auto info = fileSystemInfoForTemplateNamed(oldName)) {
        // The extension is carried over so the document type stays the same: renaming
        // "Old.quilloryproj" to "New" gives "New.quilloryproj".
        const QString extension = extensionOf(QFileInfo(info->fullPath).fileName());
        const QString target = extension.isEmpty() ? QStringLiteral("%1/%2").arg(m_folder, newName)
                                                   : QStringLiteral("%1/%2.%3").arg(m_folder, newName, extension);
        // Renaming a template to its present name is a successful no-op. Without this test the
        // existence check below would find the template itself and report a clash.
        if (QFileInfo(target).absoluteFilePath() != QFileInfo(info->fullPath).absoluteFilePath()) {
            if (QFileInfo::exists(target))
                result = Error{errorDomain, 5, QStringLiteral("There is already a template named “%1”.").arg(newName)};
            else if (!QFile::rename(info->fullPath, target))
                result = Error{errorDomain, 6,
                               QStringLiteral("The template “%1” could not be renamed to “%2”.").arg(oldName, newName)};
        }
    }
    postTemplatesChangedNotification();
    return result;
}

// One bad path does not stop the rest. If the folder cannot be made, the copies fail and their
// paths end up in the returned list, so the result of mkpath needs no check of its own.
QStringList QLRYtemplatesController::installTemplateFiles(const QStringList &paths)
{
    QStringList failed;
    QDir().mkpath(m_folder);
    for (const QString &path : paths) {
        const QString target = QStringLiteral("%1/%2").arg(m_folder, QFileInfo(path).fileName());
        // Directories are refused by isFile, and QFile::copy fails when the target exists, which
        // keeps a template already in the folder.
        if (!QFileInfo(path).isFile() || !QFile::copy(path, target))
            failed.append(path);
    }
    NotificationCenter::defaultCenter().postNotificationName(QLRYtemplatesDidChangeNotification, nullptr);
    return failed;
}

void QLRYtemplatesController::copyDefaultTemplates()
{
    if (!QFileInfo(m_folder).isDir() && !QDir().mkpath(m_folder)) {
        systemLog(QStringLiteral("Could not copy templates."));
        return;
    }
    QDirIterator it(defaultTemplatesResourceDir(), QDir::Files);
    while (it.hasNext()) {
        it.next();
        const QString target = QStringLiteral("%1/%2").arg(m_folder, it.fileName());
        // An existing target also makes the copy fail; it is logged and the loop goes on to the
        // next shipped file.
        if (!QFile::copy(it.filePath(), target)) {
            systemLog(QStringLiteral("Could not copy templates."));
            continue;
        }
        // Resources are read-only; the user's copies are the user's to change.
        QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                          QFileDevice::ReadOther);
    }
}

void QLRYtemplatesController::archiveTemplatesDir()
{
    // Cleaning drops a trailing slash, so "Templates/" becomes "Templates" before a new name is
    // derived from it.
    const QString current = QDir::cleanPath(m_folder);
    if (!QFileInfo::exists(current))
        return;
    const QString aside = StringUtilities::safeFilePath(current);
    // A failed move is only logged. The folder then stays where it is and prepareTemplateNames
    // lists its contents as usual.
    if (aside.isEmpty() || !QDir().rename(current, aside))
        systemLog(QStringLiteral("Could not archive old templates folder %1 to %2.").arg(current, aside));
}

void QLRYtemplatesController::postTemplatesChangedNotification()
{
    NotificationCenter::defaultCenter().postNotificationName(QLRYtemplatesDidChangeNotification, this);
}

// With "1.0" recorded and "1.1" running, the folder is moved aside, the first listing is empty,
// the shipped templates are copied and the second listing returns them. The version is noted even
// if the move failed, so archiving is tried once per version change. Archiving must come before
// the listing, or the old names would be returned.
QStringList QLRYtemplatesController::prepareTemplateNames()
{
    if (isFirstStartOfThisVersion()) {
        archiveTemplatesDir();
        noteThisVersionStarted();
    }
    QStringList names = templateNames();
    if (names.isEmpty()) {
        copyDefaultTemplates();
        names = templateNames();
    }
    return names;
}

QString QLRYtemplatesController::applicationVersion()
{
    const QString version = QCoreApplication::applicationVersion();
    return version.isEmpty() ? QStringLiteral(QUILLORY_VERSION) : version;
}

bool QLRYtemplatesController::isFirstStartOfThisVersion()
{
    // Tests for a difference, not for a higher number, so going back to an older version also
    // counts as a first start.
    return UserDefaults::standard().objectForKey(versionKey).toString() != applicationVersion();
}

void QLRYtemplatesController::noteThisVersionStarted()
{
    UserDefaults::standard().setObjectForKey(applicationVersion(), versionKey);
}

// The first rule broken decides the error. Trimming serves only the emptiness test: "  Draft " is
// accepted and keeps its spaces. A slash is refused because the name is pasted into a path and
// would point into another folder.
Result<void> QLRYtemplatesController::validateTemplateName(const QString &name)
{
    if (name.trimmed().isEmpty())
        return Error{errorDomain, 1, QStringLiteral("A template needs a name.")};
    if (name.contains(QLatin1Char('/')))
        return Error{errorDomain, 2, QStringLiteral("Template names cannot contain “/”.")};
    if (name.contains(QChar(0)))
        return Error{errorDomain, 2, QStringLiteral("Template names cannot contain a null character.")};
    if (name.startsWith(QLatin1Char('.')))
        return Error{errorDomain, 2, QStringLiteral("Template names cannot begin with a period.")};
    return {};
}
