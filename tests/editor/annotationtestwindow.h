/*
 * Puts the annotation parts together in a real window, so that tests can drive them with key
 * presses and clicks and then look at the chapter. Text flows from the chapter's storage through
 * one mirror per pane into the text views, and the controller is told of each pane along with its
 * mirror. Commands reach WindowTarget, which asks the controller first. The document is not owned
 * and must outlive the window. Building and taking apart both follow a fixed order, because the
 * parts hold plain pointers to each other.
 */
#pragma once

// A shown chapter editor of the test's own: one or two annotation text views of a chapter, the
// annotation controller with its drawer and bookmarks pop-up, and the commands bound to
// shortcuts (Ctrl+F1 to Ctrl+F5 in the order of commands(); Undo and Redo by their keys).

#include "editortestsupport.h"

#include "editor/annotations/qlryannotationcommands.h"
#include "editor/annotations/qlryannotationcontroller.h"
#include "editor/annotations/qlryannotationdrawer.h"
#include "editor/annotations/qlryannotationtextview.h"
#include "editor/annotations/qlrybookmarkspopup.h"

#include "controls/commandnames.h"
#include "controls/commandrouter.h"
#include "controls/undokeystowindow.h"

#include "document/document.h"

#include "model/items/modelregistration.h"
#include "model/items/qlryannotation.h"
#include "model/items/qlrychapter.h"
#include "model/text/zwwordcountingtextstorage.h"

#include "platform/richtext/textstoragemirror.h"
#include "platform/undomanager.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QTest>
#include <QToolBar>
#include <QVBoxLayout>

namespace annotationtest {

using namespace qlry;

// The window's target: the annotation commands go to the controller (from the panes and from
// the drawer alike), Undo and Redo to the document's undo manager.
class WindowTarget : public editortest::UndoTarget
{
public:
    using UndoTarget::UndoTarget;
    // Not owned. It is null until the controller exists and again during teardown, when commands
    // go straight to the undo target.
    QLRYannotationController *annotations = nullptr;
    bool validateCommand(const QString &id, CommandState &state) override
    {
        if (annotations && annotations->validateCommand(id, state))
            return true;
        return UndoTarget::validateCommand(id, state);
    }
    bool performCommand(const QString &id) override
    {
        if (annotations && annotations->performCommand(id))
            return true;
        return UndoTarget::performCommand(id);
    }
};

inline std::shared_ptr<QLRYchapter> makeChapter(const QString &name, const AttributedString &text)
{
    // The model classes are registered before the first model object is made, so a test need not
    // do so itself.
    registerModelClasses();
    auto chapter = std::make_shared<QLRYchapter>();
    chapter->setName(Value(name));
    chapter->setText(ZWWordCountingTextStorage::make(text));
    return chapter;
}

struct EditorWindow
{
    std::shared_ptr<QLRYchapter> chapter;
    Document *document;
    TextStorageMirror mirror;
    // Used only when the window is split. Both mirrors attach to the same storage, so the two
    // panes show one text.
    TextStorageMirror secondMirror;
    // Members are destroyed in reverse order, so the window and the child widgets it owns go
    // before the mirrors declared above it. Keep this order when adding members.
    QMainWindow window;
    QWidget *central = new QWidget;
    QLRYannotationTextView *view = new QLRYannotationTextView;
    QLRYannotationTextView *second = nullptr;
    QLRYannotationController *controller = nullptr;
    QLRYannotationDrawer *drawer = new QLRYannotationDrawer;
    QLRYbookmarksPopup *bookmarks = new QLRYbookmarksPopup;
    WindowTarget windowTarget;
    QList<QAction *> actions;

    static QStringList commands()
    {
        return {QLRYannotationCommands::LinkSelection, QLRYannotationCommands::RemoveAnnotation,
                QLRYannotationCommands::ToggleAnnotations, QLRYannotationCommands::ToggleDrawer,
                QLRYannotationCommands::OrderFrontLinkPanel};
    }

    // The body uses the member chapter, as the parameter has been moved from by then. The undo
    // manager comes from the document, so both panes and the controller record into the same one.
    EditorWindow(std::shared_ptr<QLRYchapter> shownChapter, Document *doc, bool split = false)
        : chapter(std::move(shownChapter)), document(doc), windowTarget(doc->undoManager())
    {
        mirror.attach(chapter->text().get());
        view->setTextStorageMirror(&mirror);
        view->setUndoManager(document->undoManager());
        UndoKeysToWindow::install(view);
        auto *layout = new QVBoxLayout(central);
        layout->addWidget(view);
        if (split) {
            second = new QLRYannotationTextView;
            secondMirror.attach(chapter->text().get());
            second->setTextStorageMirror(&secondMirror);
            second->setUndoManager(document->undoManager());
            UndoKeysToWindow::install(second);
            layout->addWidget(second);
        }
        window.setCentralWidget(central);
        controller = new QLRYannotationController(chapter, document->undoManager(), &window);
        controller->addPane(view, &mirror);
        if (second)
            controller->addPane(second, &secondMirror);
        drawer->setParent(&window);
        drawer->setDocument(document);
        controller->setDrawer(drawer);
        bookmarks->setController(controller);
        window.addToolBar(QStringLiteral("tools"))->addWidget(bookmarks);
        windowTarget.annotations = controller;
        CommandTarget::setTargetForWidget(&window, &windowTarget);
        actions = editortest::bindCommandShortcuts(window, commands());
        window.resize(800, 400);
        window.show();
        window.activateWindow();
        // Simulated keys go to the focus widget, which exists only in an active window. A failure
        // here is just a warning, and the key presses that follow may then go nowhere.
        if (!QTest::qWaitForWindowActive(&window))
            qWarning("the window did not become active");
        view->setFocus();
    }
    ~EditorWindow()
    {
        // The target is a member declared after the window and so is destroyed before it; the
        // window must not keep a pointer to it.
        CommandTarget::setTargetForWidget(&window, nullptr);
        windowTarget.annotations = nullptr;
        // The controller goes while its panes and their mirrors are still connected, since it was
        // given pointers to both.
        delete controller;
        controller = nullptr;
        // The views let go of the mirrors' documents before the mirrors go.
        view->setTextStorageMirror(nullptr);
        if (second)
            second->setTextStorageMirror(nullptr);
    }

    // The actions lie in the order of commands(), so the position in one list serves for the
    // other. The command must be in that list: otherwise indexOf() gives -1, which at() does not
    // accept.
    QAction *action(const QString &command) const { return actions.at(commands().indexOf(command)); }

    // The pane's selection made with the keyboard.
    static void selectWithKeys(QTextEdit *pane, int start, int length)
    {
        pane->setFocus();
        // Starting from the top of the text makes the result independent of the previous cursor
        // position. With start 4 and length 3, four steps right and three with Shift select the
        // characters 4 to 6.
        QTest::keyClick(pane, Qt::Key_Home, Qt::ControlModifier);
        for (int i = 0; i < start; ++i)
            QTest::keyClick(pane, Qt::Key_Right);
        for (int i = 0; i < length; ++i)
            QTest::keyClick(pane, Qt::Key_Right, Qt::ShiftModifier);
        QCoreApplication::processEvents();
    }
    void selectWithKeys(int start, int length) { selectWithKeys(view, start, length); }

    // The command by its shortcut, pressed where the focus is.
    void press(const QString &command)
    {
        // The key is worked out from the command's position: ToggleAnnotations is at index 2, so
        // it is pressed as Ctrl+F3. A command that is not in commands() would give the wrong key.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(Qt::Key_F1 + commands().indexOf(command)), Qt::ControlModifier);
        QCoreApplication::processEvents();
    }
    void pressUndo(bool redo = false)
    {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z,
                        redo ? Qt::ControlModifier | Qt::ShiftModifier : Qt::ControlModifier);
        QCoreApplication::processEvents();
    }
    bool enabled(const QString &command) { return CommandRouter::instance().validate(command).enabled; }

    // A click on the middle of the character at the index of the pane.
    static void clickCharacter(QTextEdit *pane, int index) { editortest::clickCharacter(pane, index); }

    std::shared_ptr<QLRYannotation> annotationAt(int index) const
    {
        // Reads the chapter's storage and not a pane, so a test sees what the model holds,
        // whatever the view displays.
        return chapter->text()->storedAttributeAtIndex(TextAttribute::Link, index).as<QLRYannotation>();
    }
};

} // namespace annotationtest
