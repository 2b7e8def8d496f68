// The template manager and saving a project as a template: renaming through the table,
// removing, installing with one alert per file that cannot be copied, and the name sheet.

#include "apptestsupport.h"

#include "qlrydocumentcommands.h"
#include "qlrymanagetemplateswc.h"
#include "qlrysavetemplatesheet.h"

#include "document/qlrytemplatescontroller.h"

#include "platform/dictionary.h"
#include "platform/list.h"

#include <QFile>
#include <QMenu>
#include <QTableWidget>

// Each test works on real files in the templates folder of its own AppTestEnvironment and compares
// three things: the folder, the table and the alerts recorded. Most also count the change
// notifications, through an observer that init() registers and cleanup() removes.
class TestManageTemplates : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void editingANameRenamesTheTemplate();
    void refusedNameIsToldAndPutBack_data();
    void refusedNameIsToldAndPutBack();
    void removingARowDeletesTheTemplate();
    void installCopiesEachFileAndTellsEachFailure();
    void saveAsTemplate();
    void nameSheetOffersOnlyNamesTheFolderTakes();

private:
    // Maps a template's name to its file, so "Novel" is Novel.quilloryproj in the templates
    // folder.
    QString templateFile(const QString &name) const
    {
        return m_env->templatesFolder() + QLatin1Char('/') + name + QStringLiteral(".quilloryproj");
    }
    // The file holds nothing but its own name, so "Novel" is 5 bytes long. The install test uses
    // that size to see that the user's file was kept.
    void addTemplate(const QString &name) const
    {
        // QFile creates no folders, so the path has to exist before the file is opened for
        // writing.
        QDir().mkpath(m_env->templatesFolder());
        QFile file(templateFile(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(name.toUtf8());
    }
    // Gives the names as the table shows them, top to bottom, so a comparison covers their order
    // too. Every row needs an item in column 0.
    static QStringList rows(const QLRYmanageTemplatesWC &wc)
    {
        QStringList names;
        for (int row = 0; row < wc.table()->rowCount(); ++row)
            names << wc.table()->item(row, 0)->text();
        return names;
    }

    std::unique_ptr<AppTestEnvironment> m_env;
    // Raised by the observer on each change of the templates and set back to zero in init(), so a
    // test can expect an exact count.
    int m_notifications = 0;
    // Keeps the observer registered; resetting it ends the registration.
    qlry::NotificationToken m_token;
};

// Qt Test calls this before each test function and again before each data row, so no templates,
// alerts or counts carry over.
void TestManageTemplates::init()
{
    m_env = std::make_unique<AppTestEnvironment>();
    m_notifications = 0;
    m_token = qlry::NotificationCenter::defaultCenter().addObserver(
        QLRYtemplatesDidChangeNotification, nullptr, [this](const qlry::Notification &) { ++m_notifications; });
}

// The observer goes first, so that nothing is counted while the environment is taken down.
void TestManageTemplates::cleanup()
{
    m_token.reset();
    m_env.reset();
}

void TestManageTemplates::editingANameRenamesTheTemplate()
{
    addTemplate(QStringLiteral("Novel"));
    addTemplate(QStringLiteral("Essay"));
    QLRYmanageTemplatesWC wc;
    // The table is sorted by name and not by the order of creation. The tests rely on it: row 0 is
    // "Essay" and row 1 is "Novel".
    QCOMPARE(rows(wc), (QStringList{"Essay", "Novel"}));
    QCOMPARE(wc.templatesArray()->count(), 2);

    // Setting an item's text makes the table report a change just as an edit in the cell does. The
    // file is renamed within this call, since the checks follow without waiting.
    wc.table()->item(1, 0)->setText(QStringLiteral("Thriller"));
    QVERIFY(QFileInfo(templateFile(QStringLiteral("Thriller"))).isFile());
    QVERIFY(!QFileInfo::exists(templateFile(QStringLiteral("Novel"))));
    // A rename counts as one change, although one file name disappears and another appears.
    QCOMPARE(m_notifications, 1);
    // The array behind the table has to follow the rename. "Thriller" still sorts after "Essay",
    // so its index stays 1.
    QCOMPARE(wc.templatesArray()->at(1).toDictionary()->objectForKey(QStringLiteral("name")).toString(),
             QStringLiteral("Thriller"));
    QVERIFY(m_env->alerts->alerts.isEmpty());
}

void TestManageTemplates::refusedNameIsToldAndPutBack_data()
{
    QTest::addColumn<QString>("newName");
    // Three reasons to refuse a name: another template has it, it contains the path separator, or
    // its leading dot would make a hidden file.
    QTest::newRow("taken") << "Essay";
    QTest::newRow("with a slash") << "Act/One";
    QTest::newRow("hidden") << ".secret";
}

void TestManageTemplates::refusedNameIsToldAndPutBack()
{
    QFETCH(QString, newName);
    addTemplate(QStringLiteral("Novel"));
    addTemplate(QStringLiteral("Essay"));
    QLRYmanageTemplatesWC wc;
    // Row 1 is "Novel", so the "taken" row tries to give it the name of the other template.
    wc.table()->item(1, 0)->setText(newName);
    QCOMPARE(alertMessages(*m_env->alerts), QStringList{"The template could not be renamed."});
    QVERIFY(!m_env->alerts->alerts.first().informativeText.isEmpty());
    // Polled, because the old name may be put back only after the change signal has been handled.
    QTRY_COMPARE(rows(wc), (QStringList{"Essay", "Novel"}));
    QCOMPARE(QFile(templateFile(QStringLiteral("Essay"))).size(), qint64(5)); // not replaced
    QVERIFY(QFileInfo(templateFile(QStringLiteral("Novel"))).isFile());
}

void TestManageTemplates::removingARowDeletesTheTemplate()
{
    addTemplate(QStringLiteral("Novel"));
    addTemplate(QStringLiteral("Essay"));
    QLRYmanageTemplatesWC wc;
    // Index 0 is "Essay" by the sorting, although it was added second. Removing it from the array
    // deletes its file as well.
    wc.removeObjectFromTemplatesArrayAtIndex(0);
    QVERIFY(!QFileInfo::exists(templateFile(QStringLiteral("Essay"))));
    QCOMPARE(rows(wc), QStringList{"Novel"});
    QCOMPARE(wc.templatesArray()->count(), 1);
    QCOMPARE(m_notifications, 1);

    // Adding a row through the table adds no template.
    wc.insertObjectInTemplatesArrayAtIndex(qlry::Value(qlry::Dictionary::make({{"name", QStringLiteral("New")}})), 0);
    // The insert is ignored: neither the array nor the folder gains an entry.
    QCOMPARE(wc.templatesArray()->count(), 1);
    QCOMPARE(QDir(m_env->templatesFolder()).entryList(QDir::Files), QStringList{"Novel.quilloryproj"});
}

void TestManageTemplates::installCopiesEachFileAndTellsEachFailure()
{
    addTemplate(QStringLiteral("Novel"));
    QLRYmanageTemplatesWC wc;
    // Three sources: one with a new name, one whose name is taken in the folder, and a path at
    // which no file was written.
    const QString fresh = m_env->writeProject(QStringLiteral("Mystery"));
    const QString clash = m_env->writeProject(QStringLiteral("Novel"));
    const QString missing = m_env->path(QStringLiteral("Gone.quilloryproj"));

    // The result counts the files copied, 1 of 3. A failure does not end the run, so the missing
    // file gets its own alert after the clash.
    QCOMPARE(wc.installTemplateFiles({fresh, clash, missing}), 1);
    QCOMPARE(alertMessages(*m_env->alerts),
             (QStringList{"Could not copy the specified file to the templates folder",
                          "Could not copy the specified file to the templates folder"}));
    QCOMPARE(m_env->alerts->alerts.first().title, QStringLiteral("Failed to copy file"));
    // The new template appears in its sorted place without the window being opened again.
    QCOMPARE(rows(wc), (QStringList{"Mystery", "Novel"}));
    QCOMPARE(QFile(templateFile(QStringLiteral("Novel"))).size(), qint64(5)); // the user's template kept
    // The whole install is announced once, not once per file.
    QCOMPARE(m_notifications, 1);
}

void TestManageTemplates::saveAsTemplate()
{
    // Stored before the menu is built. The test later expects the menu to list only the two
    // templates made here.
    qlry::UserDefaults::standard().setObjectForKey(QLRYtemplatesController::applicationVersion(),
                                                   QLRYtemplatesController::versionKey);
    addTemplate(QStringLiteral("Novel"));
    QLRYappDelegate delegate;
    // The menu is built while the folder holds just "Novel" and is not built again by the test, so
    // "Beat Sheet" can only get there because saving updates the menu.
    delegate.buildTemplatesMenu();
    auto project = std::make_shared<QLRYprojectDocument>();
    project->containerWithDisplayName(QStringLiteral("Tasks"))->setDisplayName(QStringLiteral("Beats"));

    // A refused name returns false, raises one alert and leaves no file behind.
    QVERIFY(!QLRYdocumentCommands::saveDocumentAsTemplateWithName(*project, QStringLiteral(".hidden")));
    QCOMPARE(alertMessages(*m_env->alerts), QStringList{"The project could not be saved as a template."});
    QVERIFY(!QFileInfo::exists(templateFile(QStringLiteral(".hidden"))));

    QVERIFY(QLRYdocumentCommands::saveDocumentAsTemplateWithName(*project, QStringLiteral("Beat Sheet")));
    QVERIFY(QFileInfo(templateFile(QStringLiteral("Beat Sheet"))).isFile());
    QStringList items;
    // The names are taken from the actions' data and not from their visible text.
    for (QAction *action : delegate.newFromTemplateMenu()->actions())
        items << action->data().toString();
    QCOMPARE(items, (QStringList{"Beat Sheet", "Novel"}));
    // The one alert is from the refused name above; the successful save adds none.
    QCOMPARE(m_env->alerts->alerts.size(), 1);
    project->close();
}

void TestManageTemplates::nameSheetOffersOnlyNamesTheFolderTakes()
{
    addTemplate(QStringLiteral("Novel"));
    QLRYsaveTemplateSheet sheet(std::make_shared<QLRYtemplatesController>(m_env->templatesFolder()));
    // An empty name cannot be accepted but gets no message, as the writer has not typed anything
    // wrong yet.
    sheet.setTemplateName(QString());
    QVERIFY(!sheet.canAccept());
    QVERIFY(sheet.message().isEmpty());
    sheet.setTemplateName(QStringLiteral("Act/One"));
    QVERIFY(!sheet.canAccept());
    QVERIFY(sheet.message().contains(QLatin1String("/")));
    // Unlike renaming in the table, saving under a taken name is allowed; the message says that
    // the template will be replaced.
    sheet.setTemplateName(QStringLiteral("Novel"));
    QVERIFY(sheet.canAccept());
    QVERIFY(sheet.message().contains(QLatin1String("replaced")));
    // A free name clears the message left by the one before.
    sheet.setTemplateName(QStringLiteral("Screenplay"));
    QVERIFY(sheet.canAccept());
    QVERIFY(sheet.message().isEmpty());
}

// The test class is local to this .cpp file, so its moc output is included after it.
QTEST_MAIN(TestManageTemplates)
#include "tst_managetemplates.moc"
