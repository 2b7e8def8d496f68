#pragma once

#include "document/document.h"
#include "document/qlryeditorwindowcontroller.h"
#include "document/qlryprojectcontents.h"

#include "model/items/documentservices.h"

#include "platform/notificationcenter.h"
#include "platform/object.h"

#include <QHash>
#include <QPair>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>

class QLRYchapter;
class QLRYcustomObjectContainer;

// The document of one open project: it owns the views (and through them every item), answers
// the lookups the rest of the application makes, keeps the tag catalogue, turns changes of
// view settings into undo actions, holds the settings the project file stores, saves with a
// copy in the automatic backups folder and saves itself on a timer.
class QLRYprojectDocument : public qlry::Document, public qlry::Observer, public QLRYdocumentServices
{
    Q_OBJECT
    QLRY_OBJECT(QLRYprojectDocument)
public:
    // A new project: the seven blank views, version 6, auto-save set up.
    QLRYprojectDocument();
    ~QLRYprojectDocument() override;

    static qint32 documentClassVersion() { return 6; }
    // The keys a template carries, in order.
    static QStringList templateKeys();
    // "actors", "chapters", "locations", "queries", "scenes", "tasks" (in any case) to their
    // class names; an empty string for any other key.
    static QString objectClassNameForBuiltinType(const QString &typeKey);
    static QStringList allContainers();
    // The blank views in display order: (display name, class name).
    static QVector<QPair<QString, QString>> blankTemplateViews();
    void applyBlankTemplate();

    // Project file settings.
    qint32 docVersion() const { return m_docVersion; }
    void setDocVersion(qint32 version);
    qlry::Value templateImage() const { return m_templateImage; }
    void setTemplateImage(const qlry::Value &image);
    // Setting a different value also marks the document changed.
    qlry::Value headerString() const { return m_headerString; }
    void setHeaderString(const qlry::Value &header);
    bool printTitlePage() const { return m_printTitlePage; }
    void setPrintTitlePage(bool print);

    // Views.
    qlry::ListRef customObjects() const { return m_customObjects; }
    void setCustomObjects(qlry::ListRef views);
    int countOfCustomObjects();
    qlry::Value objectInCustomObjectsAtIndex(int index);
    void insertObjectInCustomObjectsAtIndex(qlry::Value view, int index);
    void removeObjectFromCustomObjectsAtIndex(int index);
    std::shared_ptr<QLRYcustomObjectContainer> containerWithDisplayName(const QString &name) const;
    QStringList usedContainers();
    QStringList availableContainers();

    // Items by kind. A key that is not a built-in type (and, for objectsArrayForKey, not a
    // view's name) is a programming error.
    qlry::ListRef aggregateArrayForKey(const QString &typeKey);
    qlry::ListRef objectsArrayForKey(const QString &typeKey);
    qlry::ListRef actors() { return objectsArrayForKey(QStringLiteral("actors")); }
    qlry::ListRef chapters() { return objectsArrayForKey(QStringLiteral("chapters")); }
    qlry::ListRef locations() { return objectsArrayForKey(QStringLiteral("locations")); }
    qlry::ListRef scenes() { return aggregateArrayForKey(QStringLiteral("scenes")); }
    qlry::ListRef tasks() { return aggregateArrayForKey(QStringLiteral("tasks")); }
    // Every chapter of every plain view of chapters, in view order.
    QVector<std::shared_ptr<QLRYchapter>> allChapters();

    // The tag catalogue: each tag in use once, with how often it occurs.
    qlry::ListRef allTags();
    int countOfAllTags();
    qlry::Value objectInAllTagsAtIndex(int index);
    void insertObjectInAllTagsAtIndex(qlry::Value tag, int index);
    void removeObjectFromAllTagsAtIndex(int index);
    int countForTag(const qlry::Value &tag) const;
    void buildAllTags();

    // Editor windows among the document's window controllers.
    bool editorWindowIsOpenForChapter(const qlry::ObjectRef &chapter) const;
    void bringWindowToFrontForChapter(const qlry::ObjectRef &chapter);
    bool editorWindowIsOpenForItem(const qlry::ObjectRef &item) const;
    void bringWindowToFrontForItem(const qlry::ObjectRef &item);

    // Observation of view settings for undo.
    void startObservingObject(qlry::Object *object);
    void stopObservingObject(qlry::Object *object);
    void observeValueForKeyPath(const QString &keyPath, qlry::Object *object, const qlry::KeyValueChange &change,
                                void *context) override;
    void changeKeyPathOfObjectToValue(const QString &keyPath, const qlry::ObjectRef &object, const qlry::Value &value);

    // Progress meter counters and the project goal.
    quint32 charactersEnteredForProgressMeter() const { return m_charactersEntered; }
    void setCharactersEnteredForProgressMeter(quint32 count) { m_charactersEntered = count; }
    quint32 wordsEnteredForProgressMeter() const { return m_wordsEntered; }
    void setWordsEnteredForProgressMeter(quint32 count) { m_wordsEntered = count; }
    quint32 minutesPassedForProgressMeter() const { return m_minutesPassed; }
    void setMinutesPassedForProgressMeter(quint32 count) { m_minutesPassed = count; }
    quint32 progressMeterProjectGoal() const { return m_projectGoal; }
    void setProgressMeterProjectGoal(quint32 goal);
    // The sum of the word counts of chapters().
    quint32 totalWordCount();
    // "QLRYprogressMeterGoalUnitsChanged": the session counts start again.
    void resetProgressMeter();
    // "ZWTextStorageStatisticsDidChangeNotification": the progress meter's share of an edit.
    void wordCountChanged(const qlry::Notification &notification);
    // The same notification when it comes from one of the project's chapters: the document is
    // edited and the chapter modified.
    void chapterTextEdited(const qlry::Notification &notification);

    // Saving. Refuses a path inside the backups folder, writes atomically, clears the undo
    // actions and copies the saved file into the backups folder.
    bool writeWithBackupToFileOfTypeSaveOperation(const QString &path, const QString &type,
                                                  qlry::SaveOperation operation) override;
    void archiveBackupForFile(const QString &path);
    // (Re)starts the timer from "autoSaveTimeInterval" (minutes; 0: none).
    void setupAutoSave();
    // Queues a save of a titled project; leaves an untitled one alone.
    void autoSave();
    QTimer *autoSaveTimer() const { return m_autoSaveTimer.get(); }
    // Template documents are written without a backup copy.
    void setWritesBackups(bool writes) { m_writesBackups = writes; }

    // The project file.
    qlry::Result<QByteArray> dataOfType(const QString &type) override;
    qlry::Result<void> readFromFileOfType(const QString &path, const QString &type) override;
    qlry::Result<void> readFromDataOfType(const QByteArray &data, const QString &type) override;
    bool canWriteType(const QString &type) const override;
    // The chapter file of an outline package ("<name>.qlrydoc", else "<name>.rtf"), or empty.
    QString filePathForChapterName(const QString &name) const;
    static QString chapterFileIn(const QString &package, const QString &name);
    // Replaces the document's views and settings by what a file held.
    void takeContents(QLRYprojectContents contents);
    QLRYprojectContents contents();

    // Windows: the project window comes from the factory the interface installs.
    using WindowControllerFactory =
        std::function<std::shared_ptr<qlry::DocumentWindowController>(QLRYprojectDocument &)>;
    static void setProjectWindowControllerFactory(WindowControllerFactory factory);
    void makeWindowControllers() override;
    std::shared_ptr<qlry::DocumentWindowController> wc() const { return m_wc; }

    // Stops the timer and every observation and breaks the reference cycles of the items.
    void close() override;
    // Gives up the views without touching them (their items now belong to another document).
    void relinquishViews();

    // QLRYdocumentServices.
    qlry::UndoManager *undoManager() override { return qlry::Document::undoManager(); }
    using qlry::Document::updateChangeCount;
    void updateChangeCount(QLRYdocumentServices::ChangeType change) override;
    QVector<std::shared_ptr<QLRYcustomObjectContainer>> customObjectsList() override;
    qlry::ObjectRef objectNamedOfType(const QString &name, const QString &typeKey) override;

    static inline const QString projectType = QStringLiteral("quilloryproj");
    static inline const QString outlinePackageType = QStringLiteral("quillory outline");
    static inline const QString outlineDocType = QStringLiteral("QLRYoutlineDoc");

private:
    void observeViews(const qlry::ListRef &views);
    void unobserveViews(const qlry::ListRef &views);
    void breakItemCycles();
    QVector<QLRYeditorWindowController *> editorsFor(QLRYeditorWindowController::EditorKind kind,
                                                   const qlry::ObjectRef &object) const;

    qint32 m_docVersion = 6;
    std::shared_ptr<qlry::DocumentWindowController> m_wc;
    qlry::ListRef m_customObjects;
    QHash<QString, int> m_allTagsCounts;
    qlry::ListRef m_allTags;
    qlry::Value m_templateImage;
    bool m_printTitlePage = false;
    qlry::Value m_headerString;
    quint32 m_charactersEntered = 0;
    quint32 m_wordsEntered = 0;
    quint32 m_minutesPassed = 0;
    quint32 m_projectGoal = 0;
    std::unique_ptr<QTimer> m_autoSaveTimer;
    qlry::NotificationToken m_goalUnitsToken;
    qlry::NotificationToken m_statisticsToken;
    bool m_observingDefaults = false;
    bool m_writesBackups = true;
};
