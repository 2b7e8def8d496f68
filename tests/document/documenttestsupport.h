/*
 * Gives document tests a private place to run in, small file helpers and a filled sample project.
 * A TestEnvironment has to exist before code that reads defaults or the home folder, because its
 * constructor redirects both for the whole process. RichProject then builds its items through
 * key-value setters, links them, and files them in the document's views by display name. The free
 * functions look up a view, append to it, and read or write whole files.
 */
#pragma once

#include "document/qlryprojectdocument.h"

#include "model/defaults/qlrydefaults.h"
#include "model/items/qlryactor.h"
#include "model/items/qlryannotation.h"
#include "model/items/qlrychapter.h"
#include "model/items/qlrycustomobjectcontainer.h"
#include "model/items/qlryfilter.h"
#include "model/items/qlrylocation.h"
#include "model/items/qlryscene.h"
#include "model/items/qlrysubmission.h"
#include "model/items/qlrytask.h"
#include "model/text/zwwordcountingtextstorage.h"

#include "platform/alertpresenter.h"
#include "platform/richtext/attributes.h"
#include "platform/userdefaults.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTest>

#include <memory>

// A private home for one test executable: HOME, the XDG folders and the defaults file point
// into a temporary folder, the registered defaults are installed, alerts are recorded, and the
// backups folder is a temporary one.
class TestEnvironment
{
public:
    // The order matters: the home folder and the defaults path are set before the defaults are
    // initialized, and setDefault comes after that, so the values land in the temporary file. The
    // home path is assigned here in the body because m_dir is declared after it and would not yet
    // exist in a member initializer.
    TestEnvironment()
    {
        home = m_dir.path() + QStringLiteral("/home");
        QDir().mkpath(home);
        qputenv("HOME", home.toUtf8());
        qputenv("XDG_DATA_HOME", (home + QStringLiteral("/.local/share")).toUtf8());
        qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/.config")).toUtf8());
        qlry::UserDefaults::setStandardPath(m_dir.path() + QStringLiteral("/defaults.json"));
        QLRYdefaults::initialize();
        alerts = std::make_shared<qlry::RecordingAlertPresenter>();
        qlry::AlertPresenter::setInstance(alerts);
        // The tilde stands for the HOME set above, which makes this the same folder that backups()
        // returns.
        setDefault(QStringLiteral("backupDestination"), QStringLiteral("~/Backups"));
        setDefault(QStringLiteral("autoSaveTimeInterval"), 0);
    }
    // Takes the recorder out of the global slot, so alerts raised after the environment is gone no
    // longer reach it.
    ~TestEnvironment() { qlry::AlertPresenter::setInstance(nullptr); }

    // Takes the key first, while the controller's setter takes the value first. The change goes to
    // the process-wide defaults and stays until it is set again.
    static void setDefault(const QString &key, const qlry::Value &value)
    {
        qlry::UserDefaultsController::shared()->values()->setValueForKey(value, key);
    }

    // Joins names only. The file or its parent folder need not exist, so callers create folders
    // themselves.
    QString path(const QString &relative) const { return m_dir.path() + QLatin1Char('/') + relative; }
    QString backups() const { return home + QStringLiteral("/Backups"); }

    QString home;
    std::shared_ptr<qlry::RecordingAlertPresenter> alerts;

private:
    // QTemporaryDir deletes the folder with its contents when it is destroyed, so paths handed out
    // by path() end with the environment.
    QTemporaryDir m_dir;
};

inline std::shared_ptr<QLRYcustomObjectContainer> view(QLRYprojectDocument &document, const QString &name)
{
    return document.containerWithDisplayName(name);
}

// Appends by inserting at the current count. The view is used without a null check, so a view with
// that display name must already be in the document.
inline void appendItem(QLRYprojectDocument &document, const QString &viewName, const qlry::ObjectRef &item)
{
    auto v = view(document, viewName);
    v->insertObjectInObjectsAtIndex(qlry::Value(item), v->countOfObjects());
}

// Gives an empty array both for an empty file and for one that cannot be opened, so check
// existence separately where the difference matters.
inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces earlier content, since WriteOnly truncates. A write that takes fewer bytes than given
// counts as a failure.
inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A project holding every kind, links from both sides, a smart view with filters, a chapter
// whose text carries a status run and an annotation, notes, tags and dates.
struct RichProject
{
    std::shared_ptr<QLRYprojectDocument> document = std::make_shared<QLRYprojectDocument>();
    std::shared_ptr<QLRYchapter> chapter = std::make_shared<QLRYchapter>();
    std::shared_ptr<QLRYscene> scene = std::make_shared<QLRYscene>();
    std::shared_ptr<QLRYactor> anna = std::make_shared<QLRYactor>();
    std::shared_ptr<QLRYactor> ben = std::make_shared<QLRYactor>();
    std::shared_ptr<QLRYlocation> manor = std::make_shared<QLRYlocation>();
    std::shared_ptr<QLRYsubmission> submission = std::make_shared<QLRYsubmission>();
    std::shared_ptr<QLRYtask> task = std::make_shared<QLRYtask>();
    std::shared_ptr<QLRYannotation> annotation = std::make_shared<QLRYannotation>();
    // Taken once, before the constructor body runs, so the items that get it share exactly the
    // same moment.
    QDateTime weekAgo = QDateTime::currentDateTimeUtc().addDays(-7);

    static qlry::DictionaryRef tag(const QString &name)
    {
        return qlry::Dictionary::make({{QStringLiteral("name"), name}});
    }

    RichProject()
    {
        using qlry::Value;
        QLRYprojectDocument &d = *document;
        chapter->setValueForKey(QStringLiteral("One"), QStringLiteral("name"));
        chapter->setValueForKey(QStringLiteral("Revised"), QStringLiteral("status"));
        chapter->setValueForKey(QStringLiteral("Chapter notes"), QStringLiteral("notes"));
        chapter->insertObjectInTagsAtIndex(Value(tag(QStringLiteral("red"))), 0);
        annotation->setValueForKey(QStringLiteral("Note A"), QStringLiteral("name"));
        annotation->setValueForKey(QStringLiteral("Check the date"), QStringLiteral("notes"));
        qlry::AttributedString text(QStringLiteral("It was a dark night. The end came soon."));
        // The range is start and length: {0, 6} covers "It was", and {9, 4} below covers "dark".
        // The annotation is put in no view; the document reaches it through this link in the
        // chapter's text.
        text.addAttribute(QLRYtextStatusAttribute, QStringLiteral("First Draft"), qlry::TextRange{0, 6});
        text.addAttribute(qlry::TextAttribute::Link, Value(annotation), qlry::TextRange{9, 4});
        chapter->setValueForKey(Value(ZWWordCountingTextStorage::make(text)), QStringLiteral("text"));

        scene->setValueForKey(QStringLiteral("The Ball"), QStringLiteral("name"));
        scene->insertObjectInTagsAtIndex(Value(tag(QStringLiteral("red"))), 0);
        scene->insertObjectInTagsAtIndex(Value(tag(QStringLiteral("blue"))), 1);
        scene->setValueForKey(QDateTime(QDate(2020, 5, 1), QTime(20, 0), Qt::UTC), QStringLiteral("startDate"));
        anna->setValueForKey(QStringLiteral("Anna"), QStringLiteral("name"));
        ben->setValueForKey(QStringLiteral("Ben"), QStringLiteral("name"));
        manor->setValueForKey(QStringLiteral("Manor"), QStringLiteral("name"));
        // The links are all set on the scene: its chapter, its location and its two actors in
        // order. Nothing is set on the other ends here.
        scene->setValueForKey(Value(chapter), QStringLiteral("chapterForScene"));
        scene->setValueForKey(Value(manor), QStringLiteral("locationForScene"));
        scene->insertObjectInActorsInSceneAtIndex(anna, 0);
        scene->insertObjectInActorsInSceneAtIndex(ben, 1);

        submission->setValueForKey(QStringLiteral("Agency One"), QStringLiteral("name"));
        submission->setValueForKey(QStringLiteral("1 High Street"), QStringLiteral("address"));
        submission->setValueForKey(QStringLiteral("Leeds"), QStringLiteral("city"));
        submission->setValueForKey(QDateTime(QDate(2021, 2, 3), QTime(9, 30), Qt::UTC),
                                   QStringLiteral("dateSubmitted"));
        task->setValueForKey(QStringLiteral("Outline act two"), QStringLiteral("name"));

        // The views are found by display name, so the new document must already hold views with
        // these names.
        appendItem(d, QStringLiteral("Chapters"), chapter);
        appendItem(d, QStringLiteral("Scenes"), scene);
        appendItem(d, QStringLiteral("Characters"), anna);
        appendItem(d, QStringLiteral("Characters"), ben);
        appendItem(d, QStringLiteral("Locations"), manor);
        appendItem(d, QStringLiteral("Submissions"), submission);
        appendItem(d, QStringLiteral("Tasks"), task);

        // A smart view holds no items of its own here: it names Scenes as source and one filter,
        // tags Contains "red". "The Ball" is tagged red and blue, so it meets the condition. The
        // view goes in after the existing ones.
        auto smart = QLRYcustomObjectContainer::initWithDocument(&d);
        smart->setDisplayName(QStringLiteral("Red scenes"));
        smart->setIsFilterSet(true);
        smart->setSourceContainer(view(d, QStringLiteral("Scenes")));
        smart->setSmartViewType(anySmartViewType);
        auto filter = std::make_shared<QLRYfilter>();
        filter->setPropertyName(QStringLiteral("tags"));
        filter->setOp(QStringLiteral("Contains"));
        filter->setCriteria(QStringLiteral("red"));
        smart->setFilters(qlry::List::make({Value(filter)}));
        d.insertObjectInCustomObjectsAtIndex(Value(smart), d.countOfCustomObjects());

        d.setHeaderString(QByteArray("header"));
        d.setPrintTitlePage(true);
        d.setProgressMeterProjectGoal(50000);
        QImage image(2, 2, QImage::Format_ARGB32);
        image.fill(Qt::red);
        d.setTemplateImage(image);

        // Runs after the edits above, so the items end up with the same date a week back, whatever
        // the setters did to it.
        for (const auto &item : std::initializer_list<std::shared_ptr<QLRYbaseModel>>{
                 chapter, scene, anna, ben, manor, submission, task, annotation})
            item->setLastModifiedDate(weekAgo);
        // Comes last, when the tagged chapter and scene are both in their views.
        d.buildAllTags();
    }
};
