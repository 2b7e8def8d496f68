// Full screen from the chapter list's preview: its selection opens there, what is typed shows
// in the preview at once, and Escape puts the selection back into the preview.
#include "../projectwindow/projectwindowtestsupport.h"

#include "fullscreen/qlryfullscreencontroller.h"
#include "fullscreen/qlryfullscreenwindowcontroller.h"

#include "projectwindow/qlrychapterviewcontroller.h"
#include "projectwindow/qlryfilteringarraycontroller.h"
#include "projectwindow/qlryprojectcommands.h"
#include "projectwindow/qlryprojectwc.h"

#include "controls/commandrouter.h"
#include "controls/qlrywindowfade.h"

#include "model/items/qlrychapter.h"
#include "model/text/zwwordcountingtextstorage.h"

#include <QMainWindow>
#include <QTest>
#include <QTextEdit>

// Runs the whole way from the list's preview to full screen and back, with the hooks installed in
// init as the link between the list's controller and QLRYfullScreenController.
class TestFullScreenFromList : public QObject
{
    Q_OBJECT

private slots:
    // The list's controller reaches full screen through two static hooks: one opens a stay and
    // passes on the function that takes the selection back, the other tells whether a stay is
    // running. Without them the command sent below would open nothing.
    void init()
    {
        m_environment = std::make_unique<TestEnvironment>();
        QLRYwindowFade::setMode(QLRYwindowFade::Mode::Instant);
        QLRYchapterViewController::setFullScreenHooks(
                {[](QLRYprojectDocument *document, const std::shared_ptr<QLRYchapter> &chapter, qlry::TextRange selection,
                    std::function<void(qlry::TextRange)> onLeave) {
                     QLRYfullScreenController::openForChapter(document, chapter, selection, std::move(onLeave));
                 },
                 [] { return QLRYfullScreenController::isActive(); }});
    }
    // The hooks are static and outlive the test, so they are cleared before the environment goes.
    void cleanup()
    {
        QLRYchapterViewController::setFullScreenHooks({});
        QCoreApplication::processEvents();
        m_environment.reset();
    }

    void previewToFullScreenAndBack()
    {
        auto document = std::make_shared<QLRYprojectDocument>();
        auto chapter = appendItem<QLRYchapter>(viewNamed(*document, QStringLiteral("Chapters")), QStringLiteral("Night"));
        chapter->setText(ZWWordCountingTextStorage::make(qlry::AttributedString(QStringLiteral("It was night."))));
        QLRYprojectWC wc(*document);
        wc.switchToView(QStringLiteral("Chapters"));
        // Selecting the only row puts its chapter into the preview.
        wc.activeArrayController()->setSelectionIndexes({0});
        auto *list = qobject_cast<QLRYchapterViewController *>(wc.activeViewController());
        QTextEdit *preview = list->textView();
        QVERIFY(focusInShownWindow(preview));
        // "It was night." has 13 characters, so End and one step left put the caret at 12, before
        // the full stop. Full screen must open at {12, 0}.
        pressOnFocus(Qt::Key_End, Qt::ControlModifier);
        pressOnFocus(Qt::Key_Left);

        QVERIFY(qlry::CommandRouter::instance().validate(QLRYprojectCommands::fullScreen).enabled);
        qlry::CommandRouter::instance().send(QLRYprojectCommands::fullScreen);
        QLRYfullScreenWindowController *fs = QLRYfullScreenController::active();
        QVERIFY(fs);
        QCOMPARE(fs->selection(), (qlry::TextRange{12, 0}));
        QVERIFY(QTest::qWaitForWindowActive(fs->window()));
        // Not a second one while it shows.
        qlry::CommandState listState;
        // The return value says that the list knows the command, the state that it is not enabled
        // now. The router, asked further down during a second stay, reports it enabled, because
        // there it means leaving.
        QVERIFY(list->validateCommand(QLRYprojectCommands::fullScreen, listState));
        QVERIFY(!listState.enabled);

        typeIntoFocus(QStringLiteral(" Rain fell"));
        // Checked before Escape, so the preview must follow each change while the stay lasts and
        // not catch up at its end.
        QCOMPARE(preview->toPlainText(), QStringLiteral("It was night Rain fell."));
        pressOnFocus(Qt::Key_Left, Qt::ShiftModifier);
        pressOnFocus(Qt::Key_Escape);
        QVERIFY(!QLRYfullScreenController::isActive());
        // The ten typed characters move the caret from 12 to 22, and one step left with Shift
        // selects 21 to 22. The preview must take over this selection in place of the caret at 12
        // it had before.
        QCOMPARE(preview->textCursor().selectionStart(), 21);
        QCOMPARE(preview->textCursor().selectionEnd(), 22);

        // The Full Screen command leaves full screen as well.
        QVERIFY(QTest::qWaitForWindowActive(preview->window()));
        qlry::CommandRouter::instance().send(QLRYprojectCommands::fullScreen);
        QVERIFY(QLRYfullScreenController::isActive());
        QVERIFY(QTest::qWaitForWindowActive(QLRYfullScreenController::active()->window()));
        QVERIFY(qlry::CommandRouter::instance().validate(QLRYprojectCommands::fullScreen).enabled);
        // The same command that opened the stay now ends it, without Escape.
        qlry::CommandRouter::instance().send(QLRYprojectCommands::fullScreen);
        QVERIFY(!QLRYfullScreenController::isActive());
    }

private:
    std::unique_ptr<TestEnvironment> m_environment;
};

QTEST_MAIN(TestFullScreenFromList)
#include "tst_fullscreenfromlist.moc"
