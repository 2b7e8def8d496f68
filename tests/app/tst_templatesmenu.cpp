// The "New From Template" and "Highlight" submenus: one item per distinct name, rebuilt when
// the templates change, the shipped templates copied into an empty folder, an old folder moved
// aside once per version; a template item makes a project from its template.

#include "apptestsupport.h"

#include "document/qlrytemplatescontroller.h"

#include "controls/commandrouter.h"

#include "platform/dictionary.h"
#include "platform/list.h"

#include <QAction>
#include <QFile>
#include <QMenu>

// Drives a QLRYappDelegate and compares what its menus hold, without showing them on screen. Each
// test first makes an AppTestEnvironment, then puts defaults or files in place, and only then
// builds a menu, because the items come from that state. A menu is filled by a direct build call,
// by applicationDidFinishLaunching or by emitting aboutToShow, and titles() turns it into a string
// list to compare. The template tests also store a version beforehand, since it decides whether
// the templates folder is kept or moved away.
class TestTemplatesMenu : public QObject
{
    Q_OBJECT

private slots:
    void oneItemPerDistinctName();
    void rebuiltWhenTheTemplatesChange();
    void emptyFolderGetsTheShippedTemplates();
    void newVersionMovesTheFolderAsideOnce();
    void itemMakesAProjectFromItsTemplate();
    void highlightMenuListsEachStatusOnce();
    void openRecentMenuListsTheRecentProjects();
};

namespace {
// Reads the items' data and not their text, because the text doubles each "&". An item without
// string data gives an empty string, as the last item of the recent menu does.
QStringList titles(const QMenu *menu)
{
    QStringList result;
    for (const QAction *action : menu->actions())
        result << (action->isSeparator() ? QStringLiteral("-") : action->data().toString());
    return result;
}

// Makes the folders above the file too, so a test need not create the templates folder first. If
// the open fails, QVERIFY returns from touch alone: the test is marked as failed but runs on.
void touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
}

// Stores the running version as already seen, so that building the menu keeps the templates folder
// where it is. It has to be called before the menu is built.
void markVersionStarted()
{
    qlry::UserDefaults::standard().setObjectForKey(QLRYtemplatesController::applicationVersion(),
                                                   QLRYtemplatesController::versionKey);
}
} // namespace

void TestTemplatesMenu::oneItemPerDistinctName()
{
    AppTestEnvironment env;
    markVersionStarted();
    // Five files give three items: the two B files share one name and .hidden gives none. Capitals
    // sort before small letters, so "a" comes last.
    for (const char *name : {"B.quilloryproj", "a.quilloryproj", "B.bak", ".hidden", "Tom & Jerry.quilloryproj"})
        touch(env.templatesFolder() + QLatin1Char('/') + QLatin1String(name));
    QLRYappDelegate delegate;
    delegate.buildTemplatesMenu();
    QCOMPARE(titles(delegate.newFromTemplateMenu()), (QStringList{"B", "Tom & Jerry", "a"}));
    // A name with "&" shows as it is, not as a mnemonic.
    QCOMPARE(delegate.newFromTemplateMenu()->actions().at(1)->text(), QStringLiteral("Tom && Jerry"));
}

void TestTemplatesMenu::rebuiltWhenTheTemplatesChange()
{
    AppTestEnvironment env;
    markVersionStarted();
    touch(env.templatesFolder() + QStringLiteral("/Novel.quilloryproj"));
    QLRYappDelegate delegate;
    delegate.applicationDidFinishLaunching();
    QCOMPARE(titles(delegate.newFromTemplateMenu()), QStringList{"Novel"});

    // A new file alone changes nothing: the menu keeps its one item until the notification is
    // posted.
    touch(env.templatesFolder() + QStringLiteral("/Comedy.quilloryproj"));
    QCOMPARE(titles(delegate.newFromTemplateMenu()), QStringList{"Novel"});
    // A second controller on the same folder posts the notification, so the delegate has to react
    // to one that its own controller did not send. The comparison follows without running the
    // event loop, so the rebuild must be done when the call returns.
    std::make_shared<QLRYtemplatesController>(env.templatesFolder())->postTemplatesChangedNotification();
    QCOMPARE(titles(delegate.newFromTemplateMenu()), (QStringList{"Comedy", "Novel"}));
}

void TestTemplatesMenu::emptyFolderGetsTheShippedTemplates()
{
    AppTestEnvironment env;
    markVersionStarted();
    QLRYappDelegate delegate;
    // The test puts no file into the folder, so both items can only come from the shipped
    // templates.
    delegate.buildTemplatesMenu();
    QCOMPARE(titles(delegate.newFromTemplateMenu()), (QStringList{"Novel", "Short Story"}));
    QVERIFY(QFileInfo(env.templatesFolder() + QStringLiteral("/Novel.quilloryproj")).isFile());
    // A copied file can take over read-only permissions from its source, so it is not enough that
    // the file exists.
    QVERIFY(QFileInfo(env.templatesFolder() + QStringLiteral("/Short Story.quilloryproj")).isWritable());
}

void TestTemplatesMenu::newVersionMovesTheFolderAsideOnce()
{
    AppTestEnvironment env;
    // A stored version that differs from the running one is what makes the build move the folder.
    qlry::UserDefaults::standard().setObjectForKey(QStringLiteral("0.0.1"), QLRYtemplatesController::versionKey);
    touch(env.templatesFolder() + QStringLiteral("/Mine.quilloryproj"));
    QLRYappDelegate delegate;
    delegate.buildTemplatesMenu();
    QCOMPARE(titles(delegate.newFromTemplateMenu()), (QStringList{"Novel", "Short Story"}));
    // The old folder gets " 1" added to its name and keeps its content, so Mine is missing from
    // the menu but not lost.
    QVERIFY(QFileInfo(env.templatesFolder() + QStringLiteral(" 1/Mine.quilloryproj")).isFile());

    // The same version again keeps the folder and what the user put into it.
    touch(env.templatesFolder() + QStringLiteral("/Mine.quilloryproj"));
    // The first build has stored the running version, so this one finds nothing to move. A second
    // move would have left a folder ending in " 2".
    delegate.buildTemplatesMenu();
    QCOMPARE(titles(delegate.newFromTemplateMenu()), (QStringList{"Mine", "Novel", "Short Story"}));
    QVERIFY(!QFileInfo::exists(env.templatesFolder() + QStringLiteral(" 2")));
}

void TestTemplatesMenu::itemMakesAProjectFromItsTemplate()
{
    AppTestEnvironment env;
    markVersionStarted();
    QDir().mkpath(env.templatesFolder());
    // QFile::copy does not create folders, hence the mkpath before it. The container "Plot Points"
    // marks the project, so that its content can be recognised below.
    QVERIFY(QFile::copy(env.writeProject(QStringLiteral("Plot"), QStringLiteral("Plot Points")),
                        env.templatesFolder() + QStringLiteral("/Plot.quilloryproj")));
    QLRYappDelegate delegate;
    delegate.buildTemplatesMenu();
    // Plot is the only item: the folder is not empty, so no shipped templates join it.
    QAction *item = delegate.newFromTemplateMenu()->actions().constFirst();
    QCOMPARE(item->data().toString(), QStringLiteral("Plot"));
    item->trigger();

    const auto documents = delegate.documentController()->documents();
    QCOMPARE(documents.size(), 1);
    auto *project = qobject_cast<QLRYprojectDocument *>(documents.first().get());
    // The project is untitled although it was read from a file, so it does not stand for the
    // template itself.
    QVERIFY(project->isUntitled());
    QVERIFY(project->containerWithDisplayName(QStringLiteral("Plot Points")));
    QCOMPARE(project->windowControllers().size(), 1);
    QVERIFY(env.alerts->alerts.isEmpty());
}

void TestTemplatesMenu::highlightMenuListsEachStatusOnce()
{
    AppTestEnvironment env;
    // Leaves the "color" key out altogether when no colour is given, which is how "Plain" becomes
    // a status without one.
    auto entry = [](const QString &name, const QString &color) {
        QMap<QString, qlry::Value> values{{QStringLiteral("name"), name}};
        if (!color.isEmpty())
            values.insert(QStringLiteral("color"), color);
        return qlry::Value(qlry::Dictionary::make(values));
    };
    env.setDefault(QStringLiteral("statusList"),
                   qlry::List::make({entry(QStringLiteral("Draft"), QStringLiteral("Red")),
                                     entry(QStringLiteral("Plain"), QString()),
                                     entry(QStringLiteral("Draft"), QStringLiteral("Blue")),
                                     entry(QStringLiteral("None"), QStringLiteral("Green"))}));
    QLRYappDelegate delegate;
    delegate.buildHighlighterMenu();
    QMenu *menu = delegate.highlighterMenu();
    // The second Draft is dropped, and the "None" from the list adds nothing to the fixed item at
    // the top. Draft is therefore at index 2 and Plain at index 3, after the separator.
    QCOMPARE(titles(menu), (QStringList{"None", "-", "Draft", "Plain"}));
    QVERIFY(!menu->actions().at(2)->icon().isNull());
    QVERIFY(menu->actions().at(3)->icon().isNull());
    // Nothing takes a text status yet: the items are there but disabled.
    qlry::CommandRouter::instance().validateAction(menu->actions().at(2));
    QVERIFY(!menu->actions().at(2)->isEnabled());
}

void TestTemplatesMenu::openRecentMenuListsTheRecentProjects()
{
    AppTestEnvironment env;
    const QString older = env.writeProject(QStringLiteral("Older"));
    const QString newer = env.writeProject(QStringLiteral("Newer"));
    QLRYappDelegate delegate;
    delegate.documentController()->noteNewRecentDocumentPath(older);
    delegate.documentController()->noteNewRecentDocumentPath(newer);
    QMenu *menu = delegate.openRecentMenu();
    // The menu is never opened here, so the signal that fills it is emitted by hand.
    emit menu->aboutToShow();
    QCOMPARE(titles(menu), (QStringList{newer, older, "-", ""}));
    QAction *clear = menu->actions().last();
    QVERIFY(clear->isEnabled());

    // The newest project comes first, so index 1 is Older, the one noted first.
    menu->actions().at(1)->trigger();
    QCOMPARE(displayNames(*delegate.documentController()), QStringList{"Older"});
    clear->trigger();
    // Refilling may replace the actions, so the last one is fetched from the menu again and the
    // earlier pointer is not used.
    emit menu->aboutToShow();
    QCOMPARE(titles(menu), (QStringList{"-", ""}));
    QVERIFY(!menu->actions().last()->isEnabled());
}

// The test class is declared in a .cpp file, so its moc code has to be included below it.
QTEST_MAIN(TestTemplatesMenu)
#include "tst_templatesmenu.moc"
