// The preferences window: its panes bound to the defaults, the status list editor that the
// Highlight menu follows at once, fields being edited stored when the window closes, the
// start-up pair, the fade preview restored by the clock, and no online account.

#include "apptestsupport.h"

#include "qlryprefswc.h"
#include "qlrystatuslistmodel.h"
#include "ui_prefs.h"

#include "model/defaults/settingarchive.h"

#include "platform/clock.h"
#include "platform/dictionary.h"
#include "platform/list.h"
#include "platform/richtext/textformatconversion.h"

#include <QAction>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QTableView>

using qlry::Value;

namespace {

// Builds one row of the status list in the shape the defaults hold it: a dictionary with the
// strings "name" and "color", the same two keys the readers below look up.
qlry::Value entry(const QString &name, const QString &color)
{
    return Value(qlry::Dictionary::make({{QStringLiteral("name"), name}, {QStringLiteral("color"), color}}));
}

// Takes the status name from each action's data, not from its visible text, and leaves separators
// out. A position in this list is therefore not always the position in actions().
QStringList menuTitles(const QMenu *menu)
{
    QStringList result;
    for (const QAction *action : menu->actions())
        if (!action->isSeparator())
            result << action->data().toString();
    return result;
}

// Reads the names from the defaults, not from the table model, so a test sees what has really been
// stored, in stored order.
QStringList storedStatusNames()
{
    QStringList names;
    // The list is held in a named local for the whole loop. Before C++23, a temporary dereferenced
    // in the range expression is destroyed before the first pass.
    const qlry::ListRef list = AppTestEnvironment::defaultValue(QStringLiteral("statusList")).toList();
    for (const Value &e : *list)
        names << e.toDictionary()->objectForKey(QStringLiteral("name")).toString();
    return names;
}

// The first entry with the name wins if there are duplicates. "(none)" means that no entry has
// that name, which keeps this case apart from an entry whose colour is empty.
QString storedColorOf(const QString &status)
{
    const qlry::ListRef list = AppTestEnvironment::defaultValue(QStringLiteral("statusList")).toList();
    for (const Value &e : *list)
        if (e.toDictionary()->objectForKey(QStringLiteral("name")).toString() == status)
            return e.toDictionary()->objectForKey(QStringLiteral("color")).toString();
    return QStringLiteral("(none)");
}

} // namespace

// Qt Test calls init() before and cleanup() after each test slot, so each test starts with a fresh
// environment, the same three statuses and its own delegate. The tests work the real widgets
// through ui() and then check the defaults, the Highlight menu or the window itself.
class TestPreferences : public QObject
{
    Q_OBJECT

    std::unique_ptr<AppTestEnvironment> env;
    // Declared after env, so that it is also destroyed first if the members are torn down without
    // cleanup().
    std::unique_ptr<QLRYappDelegate> delegate;

    // Shows the window and returns its controller. The reference is good until cleanup() resets
    // the delegate, and the tests go on using it after closing and reopening the window.
    QLRYprefsWC &prefs()
    {
        delegate->showPrefs();
        return *delegate->prefsWC();
    }

private slots:
    void init()
    {
        // The environment comes first, then the defaults, and only then the delegate, whose launch
        // has to find these values in place.
        env = std::make_unique<AppTestEnvironment>();
        AppTestEnvironment::setDefault(QStringLiteral("tutorialHasRun"), true);
        AppTestEnvironment::setDefault(QStringLiteral("lastDocAtStartup"), false);
        AppTestEnvironment::setDefault(QStringLiteral("statusList"),
                                       qlry::List::make({entry("First Draft", "Red"), entry("Revised", "Yellow"),
                                                         entry("Final", "Green")}));
        delegate = std::make_unique<QLRYappDelegate>();
        delegate->applicationDidFinishLaunching();
    }
    void cleanup()
    {
        // The choosers are set through a static function and would outlast the test. Those of
        // choosersStoreTheChoice() capture its locals by reference, so they must be dropped even
        // when that test stops early.
        QLRYprefsWC::setChoosersForTesting({}, {}, {});
        // The delegate goes before the environment it was started in, the reverse of init().
        delegate.reset();
        env.reset();
    }

    // One window for the run, its panes in the toolbar's order.
    void oneWindowWithFourPanes()
    {
        QLRYprefsWC &wc = prefs();
        QVERIFY(QTest::qWaitForWindowExposed(wc.window()));
        delegate->showPrefs();
        // Compares addresses: the second showPrefs() has to bring back the same controller, not
        // make another.
        QCOMPARE(delegate->prefsWC(), &wc);
        QCOMPARE(wc.shownPane(), QStringLiteral("generalItem"));
        QStringList items;
        // The object names of the toolbar actions double as pane identifiers, the strings that
        // switchView() takes and shownPane() returns.
        for (QAction *action : wc.ui().prefsToolbar->actions())
            items << action->objectName();
        QCOMPARE(items, QLRYprefsWC::toolbarDefaultItemIdentifiers());
        wc.ui().statusItem->trigger();
        QCOMPARE(wc.shownPane(), QStringLiteral("statusItem"));
        QCOMPARE(wc.ui().panes->currentWidget(), wc.ui().statusView);
        // An unknown identifier falls back to the general pane. The status pane was showing just
        // before, so the fallback is a visible change.
        wc.switchView(QStringLiteral("somethingElse"));
        QCOMPARE(wc.ui().panes->currentWidget(), wc.ui().generalView);
        // There is no online account to have, and nothing offers to sign up for one.
        QVERIFY(!wc.userHasValidDotMacAccount());
        QVERIFY(wc.dotMacAccountHasBeenValidated());
        // findChildren() searches the whole tree, so buttons on panes that are not showing are
        // checked too. Any text containing "sign" fails, even inside a longer word such as
        // "Design".
        for (QPushButton *button : wc.window()->findChildren<QPushButton *>())
            QVERIFY2(!button->text().contains(QStringLiteral("Sign"), Qt::CaseInsensitive), qPrintable(button->text()));
    }

    // A short pane after a tall one: the window shrinks and its top edge stays.
    void switchingPanesKeepsTheTopEdge()
    {
        QLRYprefsWC &wc = prefs();
        QVERIFY(QTest::qWaitForWindowExposed(wc.window()));
        wc.switchView(QStringLiteral("editorItem"));
        // The geometry is read straight after switchView(), with no turn of the event loop
        // between, so the resize must be done by the time that call returns.
        const QRect tall = wc.window()->geometry();
        wc.switchView(QStringLiteral("statusItem"));
        const QRect shorter = wc.window()->geometry();
        QVERIFY2(shorter.height() < tall.height(), qPrintable(QStringLiteral("%1 %2").arg(shorter.height()).arg(tall.height())));
        QCOMPARE(shorter.top(), tall.top());
    }

    // Edits of the status table are stored whole and reach the Highlight menu at once.
    void statusListEditsReachTheHighlightMenu()
    {
        // The menu is fetched once and read again after each edit, so edits have to change this
        // very menu; a replacement would leave the pointer behind.
        QMenu *highlight = delegate->highlighterMenu();
        // "None" comes from the menu itself and is not in the stored list, which is why the menu
        // has one title more than there are statuses.
        QCOMPARE(menuTitles(highlight), (QStringList{"None", "First Draft", "Revised", "Final"}));
        QLRYprefsWC &wc = prefs();
        wc.switchView(QStringLiteral("statusItem"));
        QTableView *table = wc.ui().statusListTable;
        QVERIFY(focusInShownWindow(table));

        // Renaming by typing over the selected name.
        table->setCurrentIndex(wc.statusListModel()->index(1, QLRYstatusListModel::NameColumn));
        // F2 opens the editor on the current cell and focus moves into it. The next line makes
        // sure of that, as the typed keys would otherwise go to the table.
        pressOnFocus(Qt::Key_F2);
        QVERIFY(QApplication::focusWidget() != table);
        // Selects the old name so that typing replaces "Revised" instead of adding to it.
        pressOnFocus(Qt::Key_A, Qt::ControlModifier);
        typeIntoFocus(QStringLiteral("Second Draft"));
        pressOnFocus(Qt::Key_Return); // the view commits on its next turn of the event loop
        QTRY_COMPARE(storedStatusNames(), (QStringList{"First Draft", "Second Draft", "Final"}));
        QCOMPARE(menuTitles(highlight), (QStringList{"None", "First Draft", "Second Draft", "Final"}));

        // A new status after the selected one, then moved to the top.
        QTest::mouseClick(wc.ui().addStatusButton, Qt::LeftButton);
        // Adding a row opens its name for editing; Escape leaves the default "New Status". Row 1
        // was selected, so the new row is row 2, ahead of "Final".
        pressOnFocus(Qt::Key_Escape);
        QTRY_COMPARE(QApplication::focusWidget(), table);
        QCOMPARE(menuTitles(highlight), (QStringList{"None", "First Draft", "Second Draft", "New Status", "Final"}));
        table->setCurrentIndex(wc.statusListModel()->index(2, QLRYstatusListModel::NameColumn));
        // The selection has to travel with the row for repeated clicks to work: row 2 goes to 1,
        // then to 0, and the third click leaves it there.
        QTest::mouseClick(wc.ui().moveStatusUpButton, Qt::LeftButton);
        QTest::mouseClick(wc.ui().moveStatusUpButton, Qt::LeftButton);
        QTest::mouseClick(wc.ui().moveStatusUpButton, Qt::LeftButton); // already at the top
        QCOMPARE(menuTitles(highlight), (QStringList{"None", "New Status", "First Draft", "Second Draft", "Final"}));

        // A colour: the item gets its swatch.
        QVERIFY(highlight->actions().at(2)->icon().isNull());
        // Row 0 of the table is action 2 of the menu: "None" and an entry that menuTitles() skips
        // come before it.
        QVERIFY(wc.statusListModel()->setData(wc.statusListModel()->index(0, QLRYstatusListModel::ColorColumn),
                                              QStringLiteral("Purple")));
        QCOMPARE(storedColorOf(QStringLiteral("New Status")), QStringLiteral("Purple"));
        QVERIFY(!highlight->actions().at(2)->icon().isNull());
        // Not a colour name: refused, nothing stored.
        QVERIFY(!wc.statusListModel()->setData(wc.statusListModel()->index(0, QLRYstatusListModel::ColorColumn),
                                               QStringLiteral("purple")));
        QCOMPARE(storedColorOf(QStringLiteral("New Status")), QStringLiteral("Purple"));

        // Removing the selected one.
        table->setCurrentIndex(wc.statusListModel()->index(2, QLRYstatusListModel::NameColumn));
        // After the move the rows are New Status, First Draft, Second Draft, Final, so row 2 is
        // "Second Draft".
        QTest::mouseClick(wc.ui().removeStatusButton, Qt::LeftButton);
        QCOMPARE(storedStatusNames(), (QStringList{"New Status", "First Draft", "Final"}));
        QCOMPARE(menuTitles(highlight), (QStringList{"None", "New Status", "First Draft", "Final"}));
    }

    // Closing the window stores what fields still hold: a status name being typed, a
    // half-typed number, the paragraph style.
    void closingStoresTheFieldsBeingEdited()
    {
        QLRYprefsWC &wc = prefs();
        wc.switchView(QStringLiteral("statusItem"));
        QTableView *table = wc.ui().statusListTable;
        QVERIFY(focusInShownWindow(table));
        table->setCurrentIndex(wc.statusListModel()->index(2, QLRYstatusListModel::NameColumn));
        pressOnFocus(Qt::Key_F2);
        pressOnFocus(Qt::Key_A, Qt::ControlModifier);
        typeIntoFocus(QStringLiteral("Sent Out"));
        // The typed text is still only in the cell editor. This check shows that the change seen
        // below comes from closing the window.
        QCOMPARE(storedStatusNames(), (QStringList{"First Draft", "Revised", "Final"}));
        // Return is not pressed, and the result is compared without waiting, so close() itself
        // must commit the editor before it returns.
        wc.window()->close();
        QCOMPARE(storedStatusNames(), (QStringList{"First Draft", "Revised", "Sent Out"}));
        QVERIFY(menuTitles(delegate->highlighterMenu()).contains(QStringLiteral("Sent Out")));

        delegate->showPrefs();
        wc.switchView(QStringLiteral("editorItem"));
        QVERIFY(focusInShownWindow(wc.ui().indentSpin));
        pressOnFocus(Qt::Key_A, Qt::ControlModifier);
        typeIntoFocus(QStringLiteral("36"));
        wc.window()->close();
        // The style is stored as one archived value, so it has to be unarchived before its parts
        // can be compared. Only the indent was edited; the spacing of 12 and the line height of 1
        // must come through the rewrite unchanged.
        const qlry::ParagraphStyle style =
                unarchiveSettingValue(AppTestEnvironment::defaultValue(QStringLiteral("editorDefaultParagraphStyle")).toData())
                        .toParagraphStyle();
        QCOMPARE(style.firstLineHeadIndent, 36.0);
        QCOMPARE(style.paragraphSpacing, 12.0);
        QCOMPARE(style.lineHeightMultiple, 1.0);

        delegate->showPrefs();
        wc.switchView(QStringLiteral("generalItem"));
        QVERIFY(focusInShownWindow(wc.ui().authorField));
        typeIntoFocus(QStringLiteral("A. Writer"));
        // Focus leaves the author field here, so at the close only the interval is still being
        // edited.
        QVERIFY(focusInShownWindow(wc.ui().autoSaveSpin));
        pressOnFocus(Qt::Key_A, Qt::ControlModifier);
        typeIntoFocus(QStringLiteral("25"));
        wc.window()->close();
        QCOMPARE(AppTestEnvironment::defaultValue(QStringLiteral("authorName")), Value("A. Writer"));
        QCOMPARE(AppTestEnvironment::defaultValue(QStringLiteral("autoSaveTimeInterval")).toInt(), 25);
        // Keys nobody touched keep following their registered value.
        QVERIFY(!qlry::UserDefaults::standard().contains(QStringLiteral("fullScreenZoom")));
        // Asks whether the key is stored, not what it holds: a stored copy equal to the registered
        // value would compare the same but no longer follow it.
        QVERIFY(!qlry::UserDefaults::standard().contains(QStringLiteral("quoteHandling")));
    }

    // The start-up choice sets its two keys as a pair.
    void startupChoiceIsAPair()
    {
        QLRYprefsWC &wc = prefs();
        QVERIFY(QTest::qWaitForWindowExposed(wc.window()));
        QTest::mouseClick(wc.ui().openUntitledRadio, Qt::LeftButton);
        QCOMPARE(AppTestEnvironment::defaultValue(QStringLiteral("untitledAtStartup")), Value(true));
        QCOMPARE(AppTestEnvironment::defaultValue(QStringLiteral("lastDocAtStartup")), Value(false));
        // The second click is what proves that the other key is cleared, since init() had already
        // set lastDocAtStartup to false before the first.
        QTest::mouseClick(wc.ui().openLastRadio, Qt::LeftButton);
        QCOMPARE(AppTestEnvironment::defaultValue(QStringLiteral("untitledAtStartup")), Value(false));
        QCOMPARE(AppTestEnvironment::defaultValue(QStringLiteral("lastDocAtStartup")), Value(true));
    }

    // Moving the fade slider shows the opacity until a second after the last move.
    void fadePreviewIsRestoredASecondAfterTheLastMove()
    {
        // Declared before the ScopedClock that refers to it, so it is destroyed after it.
        qlry::ManualClock clock;
        qlry::ScopedClock installed(clock);
        delegate->showPrefs(); // made while the test clock is installed
        QLRYprefsWC &wc = *delegate->prefsWC();
        wc.switchView(QStringLiteral("editorItem"));
        QVERIFY(focusInShownWindow(wc.ui().fadeSlider));
        // Each move is followed by 400 ms. After the third the clock stands at 1200 ms, more than
        // a second after the first move, and the window is still faded: every move restarts the
        // delay.
        for (int move = 0; move < 3; ++move) {
            pressOnFocus(Qt::Key_Left);
            clock.advance(400);
            QVERIFY(wc.window()->windowOpacity() < 1.0);
        }
        QCOMPARE(AppTestEnvironment::defaultValue(QStringLiteral("fadeTransparency")).toDouble(), 0.35);
        // QWidget keeps the opacity in steps of 1/255, so 0.35 reads back as about 0.349 and needs
        // a tolerance. Full opacity is exact.
        QVERIFY(qAbs(wc.window()->windowOpacity() - 0.35) < 0.01);
        // 400 ms have passed since the last move, so this reaches 999 ms and the next step exactly
        // 1000.
        clock.advance(599);
        QVERIFY(wc.window()->windowOpacity() < 1.0);
        clock.advance(1);
        QCOMPARE(wc.window()->windowOpacity(), 1.0);
    }

    // The choosers store what the writer picks; a cancelled one changes nothing.
    void choosersStoreTheChoice()
    {
        QString offeredFolder;
        QString folder = env->path(QStringLiteral("My Backups"));
        // These stand in for the folder, font and colour dialogs, in that order. The folder one
        // captures by reference, so changing folder later changes what it answers.
        QLRYprefsWC::setChoosersForTesting(
                [&](QWidget *, const QString &start) {
                    offeredFolder = start;
                    return folder;
                },
                [](QWidget *, const QFont &initial) -> std::optional<QFont> {
                    QFont font = initial;
                    font.setFamily(QStringLiteral("DejaVu Serif"));
                    font.setPointSize(14);
                    font.setItalic(true);
                    return font;
                },
                [](QWidget *, const QColor &) -> std::optional<QColor> { return QColor(20, 30, 40); });
        QLRYprefsWC &wc = prefs();
        QTest::mouseClick(wc.ui().browseBackupButton, Qt::LeftButton);
        // Before anything is chosen, the chooser starts at the Backups folder in the test's home.
        QCOMPARE(offeredFolder, env->home + QStringLiteral("/Backups"));
        QCOMPARE(AppTestEnvironment::defaultValue(QStringLiteral("backupDestination")), Value(folder));
        // An empty path is how the folder chooser reports a cancel; the other two return an
        // optional instead.
        folder.clear(); // cancelled
        QTest::mouseClick(wc.ui().browseBackupButton, Qt::LeftButton);
        QCOMPARE(AppTestEnvironment::defaultValue(QStringLiteral("backupDestination")),
                 Value(env->path(QStringLiteral("My Backups"))));

        QTest::mouseClick(wc.ui().chooseFontButton, Qt::LeftButton);
        const qlry::Font font =
                unarchiveSettingValue(AppTestEnvironment::defaultValue(QStringLiteral("editorDefaultFont")).toData()).toFont();
        // The stored name joins family and style in one string. The conversion back to a QFont has
        // to split it again into the family and the italic flag.
        QCOMPARE(font.name, QStringLiteral("DejaVu Serif-Italic"));
        QCOMPARE(font.pointSize, 14.0);
        const QFont back = qlry::textformat::qfontForFont(font);
        QCOMPARE(back.families().first(), QStringLiteral("DejaVu Serif"));
        QVERIFY(back.italic());
        QVERIFY(wc.ui().fontPreviewTextField->text().contains(QStringLiteral("14")));

        QTest::mouseClick(wc.ui().backgroundButton, Qt::LeftButton);
        // rgb() reduces both colours to 8 bits a channel and ignores alpha, so rounding in the
        // archive does not matter.
        QCOMPARE(unarchiveSettingValue(AppTestEnvironment::defaultValue(QStringLiteral("fullScreenBackgroundColor")).toData())
                         .toColor()
                         .rgb(),
                 QColor(20, 30, 40).rgb());
    }

    // The full-screen pane edits the keys full screen reads, the new options among them.
    void fullScreenPaneEditsItsKeys()
    {
        QLRYprefsWC &wc = prefs();
        wc.switchView(QStringLiteral("fullscreenItem"));
        QCOMPARE(wc.ui().zoomCombo->count(), 5);
        // The item data holds the zoom factor. 1.4 is the one selected at first, and index 0,
        // chosen below, stands for 1.0.
        QCOMPARE(wc.ui().zoomCombo->currentData().toDouble(), 1.4);
        QVERIFY(!wc.ui().marginSpin->isEnabled());
        // The margin field is enabled only while the automatic margin is off, so this click has to
        // come before it can take focus.
        QTest::mouseClick(wc.ui().autoMarginCheck, Qt::LeftButton);
        QVERIFY(wc.ui().marginSpin->isEnabled());
        QCOMPARE(wc.ui().marginSpin->value(), 10.0);
        QVERIFY(focusInShownWindow(wc.ui().marginSpin));
        pressOnFocus(Qt::Key_A, Qt::ControlModifier);
        // The field shows a percentage and the key holds a fraction: 15 is stored as 0.15. The
        // window is not closed in this test, so the value has to be stored without that.
        typeIntoFocus(QStringLiteral("15"));
        QTest::mouseClick(wc.ui().typewriterCheck, Qt::LeftButton);
        QTest::mouseClick(wc.ui().statusLineCheck, Qt::LeftButton);
        wc.ui().zoomCombo->setCurrentIndex(0);
        QCOMPARE(AppTestEnvironment::defaultValue(QStringLiteral("autoFullscreenMargin")), Value(false));
        QCOMPARE(AppTestEnvironment::defaultValue(QStringLiteral("fullScreenHorizontalMargin")).toDouble(), 0.15);
        QCOMPARE(AppTestEnvironment::defaultValue(QStringLiteral("fullScreenTypewriterScrolling")), Value(true));
        QCOMPARE(AppTestEnvironment::defaultValue(QStringLiteral("fullScreenShowStatusLine")), Value(true));
        QCOMPARE(AppTestEnvironment::defaultValue(QStringLiteral("fullScreenZoom")).toDouble(), 1.0);
    }
};

// Supplies main() with the application object the widgets need. The moc file is included because
// the Q_OBJECT class is defined in this source and not in a header.
QTEST_MAIN(TestPreferences)
#include "tst_preferences.moc"
