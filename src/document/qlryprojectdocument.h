#pragma once

#include "document/document.h"
#include "document/qlryeditorwindowcontroller.h"
#include "document/qlryprojectcontents.h"
#include "document/qlrywritingsession.h"

#include "model/items/documentservices.h"

#include "platform/clock.h"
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

// Posted by a project document (the object) when its progress meter reaches the goal.
inline const QString QLRYprogressMeterGoalMetNotification = QStringLiteral("progressMeterGoalMet");
// Posted without an object when the writer picks another unit for the goal; every document
// clears the counter of the new unit.
inline const QString QLRYprogressMeterGoalUnitsChangedNotification = QStringLiteral("QLRYprogressMeterGoalUnitsChanged");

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

    // The progress meter: session counters in words, characters (1500 make a page) and
    // minutes, measured against "progressMeterGoal" in the unit "progressMeterGoalUnits". Each
    // counter starts at 0 when the document is made or opened; only the project goal is saved.
    static constexpr quint32 charactersPerPage = 1500;
    // The project goal of a project file that stores none.
    static constexpr quint32 defaultProjectGoal = 100000;
    quint32 charactersEnteredForProgressMeter() const { return m_charactersEntered; }
    void setCharactersEnteredForProgressMeter(quint32 count);
    quint32 wordsEnteredForProgressMeter() const { return m_wordsEntered; }
    void setWordsEnteredForProgressMeter(quint32 count);
    quint32 minutesPassedForProgressMeter() const { return m_minutesPassed; }
    void setMinutesPassedForProgressMeter(quint32 count);
    // The word goal of the whole project; 0 reads as defaultProjectGoal, which is then kept.
    quint32 progressMeterProjectGoal();
    void setProgressMeterProjectGoal(quint32 goal);
    // The sum of the word counts of chapters(); announced with every edit of a chapter's text.
    quint32 totalWordCount();
    // The session's count in the current unit: words, whole pages or minutes. Announced.
    quint32 progress() const;
    static QString progressMeterGoalUnits();
    // Adds the difference to the counter of the current unit, never below zero. When the
    // count grows to the goal, "progressMeterGoalMet" is posted (the document as object) and the
    // current unit's counter starts again. A goal of 0 or less is no goal; a difference of 0 or
    // less (deleting) never meets one.
    void adjustProgressMeter(qint64 difference);
    // Clears the counter of the current unit, the others keep theirs; under "Minutes" the
    // minute timer starts again, so the next minute is a whole one. Run on
    // "QLRYprogressMeterGoalUnitsChanged" too, which clears the new unit's counter.
    void resetProgressMeter();
    // The minute timer: started when the window is made under "Minutes" and by a reset under
    // "Minutes", it repeats every minute until the document closes; a tick adds a minute only
    // while the unit is "Minutes".
    void resetProgressMeterTimer();
    void progressMeterTimerFired();
    bool progressMeterTimerIsActive() const;
    // The statistics notification of a chapter text of this project: the document is edited,
    // the chapter modified, and the edit's words (under "Words") or characters (under "Pages")
    // go to the progress meter and its words to the writing history. Storages of other
    // projects are left alone. Every amount of typing, pasting or undoing reaches the meter
    // this one way.
    void textStorageStatisticsChanged(const qlry::Notification &notification);

    // The writing history of this run, handed to the store of the data folder when the project
    // is saved or closed, and a minute after writing began. A project saved under a new name
    // takes its history along.
    const QLRYwritingSession &writingSession() const { return m_writingSession; }
    // Hands the pending history to the store; a failure is logged and kept for the next time.
    qlry::Result<void> flushWritingHistory();
    // The project's days: what the store keeps for its file and what this run has not yet
    // handed over.
    qlry::Result<QVector<QLRYwritingDay>> writingHistoryDays() const;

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
    // Reading the file skipped this many entries (keys, values, views, chapter files), each with
    // a log line (the first of them kept here). The writer is told once, when the project opens,
    // and the first save into the file keeps it as it was (QLRYbackupFolder::keepDatedCopy).
    int unreadEntries() const { return m_unreadEntries; }
    QStringList readProblems() const { return m_readProblems; }

    // The project file.
    qlry::Result<QByteArray> dataOfType(const QString &type) override;
    qlry::Result<void> readFromFileOfType(const QString &path, const QString &type) override;
    qlry::Result<void> readFileContents(const QString &path, const QString &type);
    qlry::Result<void> readFromDataOfType(const QByteArray &data, const QString &type) override;
    bool canWriteType(const QString &type) const override;
    // The chapter file of an outline package ("<name>.qlrydoc", else "<name>.rtf"), or empty.
    QString filePathForChapterName(const QString &name) const;
    static QString chapterFileIn(const QString &package, const QString &name);
    // A chapter file of an outline package larger than this is not read (logged, empty text).
    static constexpr qint64 MaximumChapterFileSize = qint64(256) << 20;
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
    void progressChanging();
    void progressChanged();
    void scheduleHistoryFlush();
    void keepWritingHistory();
    void filePathDidChange(const QString &path);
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
    std::unique_ptr<qlry::Timer> m_progressMeterTimer;
    QLRYwritingSession m_writingSession;
    std::unique_ptr<qlry::Timer> m_historyTimer;
    // The file the history of this run belongs to, to follow a save under a new name.
    QString m_historyPath;
    qlry::NotificationToken m_goalUnitsToken;
    qlry::NotificationToken m_statisticsToken;
    bool m_observingDefaults = false;
    bool m_writesBackups = true;
    // What the last read from a file left out, and whether the file must be kept as it was
    // before the first save replaces it.
    int m_unreadEntries = 0;
    QStringList m_readProblems;
    bool m_keepsOriginalBeforeSave = false;
};
