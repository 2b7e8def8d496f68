#pragma once

#include "platform/object.h"
#include "platform/result.h"

#include <QString>
#include <QStringList>

#include <optional>

class QLRYprojectDocument;

// Posted on the default notification center whenever the application changed the templates
// folder.
inline const QString QLRYtemplatesDidChangeNotification = QStringLiteral("QLRYtemplatesDidChangeNotification");

// What a template's file is: its path and the document type of its extension.
struct QLRYtemplateInfo
{
    QString fullPath;
    QString documentType;
};

// Everything done to the templates folder: listing, applying a template to a new project,
// saving a project as a template, renaming and removing templates, installing the default
// templates and moving an old folder aside. Make it with std::make_shared (it is the sender of
// its notifications).
class QLRYtemplatesController : public qlry::Object
{
    QLRY_OBJECT(QLRYtemplatesController)
public:
    // The user's templates folder.
    QLRYtemplatesController();
    // Another folder (tests).
    explicit QLRYtemplatesController(QString folder);

    // <XDG data>/Quillory/Templates.
    static QString defaultUserTemplateDir();
    QString userTemplateDir() const { return m_folder; }
    // The shipped templates among the resources.
    static QString defaultTemplatesResourceDir() { return QStringLiteral(":/Quillory/Templates"); }

    // The names of the folder's entries in the file system's order, without those that begin
    // with "."; with withExtension false, each without its extension.
    QStringList templatesFromWithExtension(const QString &folder, bool withExtension) const;
    // Sorted case-sensitively (upper case before lower case).
    QStringList templateNames() const;
    // The default "defaultTemplate".
    QString defaultTemplate() const;
    // The entry whose name without extension is the name (the last such in folder order).
    std::optional<QLRYtemplateInfo> fileSystemInfoForTemplateNamed(const QString &name) const;

    // Gives the document the template's views, version, image and page header. A missing
    // template is told to the user and leaves the document as it is.
    bool applyTemplateNamedToDocument(const QString &name, QLRYprojectDocument &document);
    // Writes the document's template keys as "<folder>/<name>.quilloryproj".
    qlry::Result<void> saveAsTemplateWithName(QLRYprojectDocument &document, const QString &name);
    qlry::Result<void> removeTemplateNamed(const QString &name);
    qlry::Result<void> renameTemplateToName(const QString &oldName, const QString &newName);
    // Copies project files into the folder under their own names (never over an existing
    // file), then posts the notification with no object. Answers the files that could not be
    // copied; the window tells the user about each.
    QStringList installTemplateFiles(const QStringList &paths);
    // Copies the shipped templates into the folder, making it (and its parent) when missing.
    void copyDefaultTemplates();
    // Moves the folder aside to the first free "Templates N".
    void archiveTemplatesDir();
    void postTemplatesChangedNotification();

    // Start-up of the templates menu: moves an old folder aside on the first start of this
    // version, copies the shipped templates when there are none, and answers the names.
    QStringList prepareTemplateNames();
    // The version record: the defaults key "templatesVersion" holds the version that last ran.
    static bool isFirstStartOfThisVersion();
    static void noteThisVersionStarted();
    static QString applicationVersion();

    // A template name is a file name: refused when empty, holding "/" or NUL, "." or "..",
    // or beginning with "." (such a template would be hidden).
    static qlry::Result<void> validateTemplateName(const QString &name);

    static inline const QString errorDomain = QStringLiteral("Quillory templates");
    static inline const QString versionKey = QStringLiteral("templatesVersion");

private:
    QString m_folder;
};
