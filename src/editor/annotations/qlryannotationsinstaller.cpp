/*
 * Fits a chapter editor with its annotation controller, notes drawer, toolbar items and menu
 * items. install registers a callback that runs installInEditor for an editor; that makes the
 * controller, hands it the panes and the drawer, routes commands to it and then adds the controls.
 * Toolbar and menu entries carry command ids instead of handlers, apart from the pop-up, which
 * talks to the controller directly. The window's dynamic property is the one record that an editor
 * is already fitted, and controllerForEditor reads it back.
 */
#include "editor/annotations/qlryannotationsinstaller.h"

#include "editor/annotations/qlryannotationcommands.h"
#include "editor/annotations/qlryannotationcontroller.h"
#include "editor/annotations/qlryannotationdrawer.h"
#include "editor/annotations/qlrybookmarkspopup.h"
#include "editor/qlrychaptertextview.h"
#include "editor/qlryeditchapterwc.h"

#include "controls/commandrouter.h"
#include "controls/qlryconfigurabletoolbar.h"

#include "document/document.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QStyle>

namespace Commands = QLRYannotationCommands;

namespace QLRYannotationsInstaller {

namespace {

// Key of the window property that holds the controller; installInEditor writes it and
// controllerForEditor reads it.
const char *const controllerProperty = "qlryAnnotationController";
// Must be the same for adding and removing, since uninstall finds the registration by this name.
const QString installerName = QStringLiteral("annotations");

QString text(const char *source)
{
    return QCoreApplication::translate("Quillory", source);
}

// The style's standard icon stands in where the desktop theme has no icon of that name, as on
// platforms without icon themes.
QIcon themeIcon(const QString &name, QStyle::StandardPixmap fallback, const QWidget *widget)
{
    return QIcon::fromTheme(name, widget->style()->standardIcon(fallback));
}

// The icon shows what a click will do, not the present state: visible marks give the "hidden"
// icon.
QIcon marksIcon(bool visible, const QWidget *widget)
{
    return visible ? themeIcon(QStringLiteral("view-hidden"), QStyle::SP_DialogNoButton, widget)
                   : themeIcon(QStringLiteral("view-visible"), QStyle::SP_DialogYesButton, widget);
}

void addToolbarItems(QLRYeditChapterWC &editor, QLRYannotationController *controller)
{
    QLRYconfigurableToolBar *bar = editor.toolBar();
    if (!bar)
        return;
    using Item = QLRYconfigurableToolBar::Item;
    const QWidget *window = editor.window();
    bar->addItem(Item{QStringLiteral("annotateItem"), text("Annotate"),
                      themeIcon(QStringLiteral("document-edit"), QStyle::SP_FileDialogContentsView, window),
                      Commands::LinkSelection, {}});
    bar->addItem(Item{QStringLiteral("removeAnnotationItem"), text("Remove Note"),
                      themeIcon(QStringLiteral("edit-delete"), QStyle::SP_DialogDiscardButton, window),
                      Commands::RemoveAnnotation, {}});
    bar->addItem(Item{QStringLiteral("toggleDrawerItem"), text("Note Details"),
                      themeIcon(QStringLiteral("dialog-information"), QStyle::SP_MessageBoxInformation, window),
                      Commands::ToggleDrawer, {}});
    // The toolbar has a toggle command id of its own, separate from the ToggleAnnotations id used
    // by the menu.
    bar->addItem(Item{QStringLiteral("hideAnnotationsItem"), text("Hide Notes"),
                      marksIcon(controller->annotationsAreVisible(), window), Commands::ToggleAnnotationsItem, {}});
    // No icon and no command: the bar calls the function to make the widget, and the pop-up drives
    // the controller itself.
    bar->addItem(Item{QStringLiteral("bookmarksItem"), text("Annotations"), QIcon(), QString(),
                      [controller](QWidget *parent) {
                          auto *popup = new QLRYbookmarksPopup(parent);
                          popup->setController(controller);
                          // Taking the focus would move it out of the text pane, and the
                          // controller picks a second pane as the current one only while that pane
                          // has the focus. A jump would then go to the main pane.
                          popup->setFocusPolicy(Qt::NoFocus);
                          return popup;
                      }});
    bar->reload();
    // The bar is the context object, so the connection ends with it. The action is looked up by
    // identifier each time, and a bar that has no such item at the moment is passed over.
    QObject::connect(controller, &QLRYannotationController::annotationsVisibilityChanged, bar, [bar, window](bool visible) {
        if (QAction *item = bar->actionForIdentifier(QStringLiteral("hideAnnotationsItem")))
            item->setIcon(marksIcon(visible, window));
    });
}

// Relies on installInEditor having checked that the editor has a window.
void addMenuItems(QLRYeditChapterWC &editor)
{
    QMenu *menu = editor.chapterMenu();
    if (!menu)
        return;
    qlry::CommandRouter &router = qlry::CommandRouter::instance();
    menu->addSeparator();
    auto add = [&](const QString &title, const QString &command, const QKeySequence &shortcut, const char *name) {
        QAction *action = menu->addAction(title);
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcut(shortcut);
        action->setShortcutContext(Qt::WindowShortcut);
        router.bindAction(action, command);
        // The window owns a link to the action too, so the shortcut works across the window and
        // does not hang on the menu alone.
        editor.window()->addAction(action);
    };
    add(text("Annotate"), Commands::LinkSelection, QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_A), "annotateMenuItem");
    add(text("Remove Annotation"), Commands::RemoveAnnotation, QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_R),
        "removeAnnotationMenuItem");
    add(text("Hide Annotation Marks"), Commands::ToggleAnnotations, QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_M),
        "toggleAnnotationsMenuItem");
    add(text("Show Notes Drawer"), Commands::ToggleDrawer, QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_I), "toggleDrawerMenuItem");
    add(text("Link…"), Commands::OrderFrontLinkPanel, QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_K), "linkMenuItem");
}

} // namespace

QLRYannotationController *installInEditor(QLRYeditChapterWC &editor)
{
    QMainWindow *window = editor.window();
    if (!window)
        return nullptr;
    // A second call hands back the first controller before anything is added, so panes, toolbar
    // items and shortcuts are not doubled.
    if (QLRYannotationController *existing = controllerForEditor(editor))
        return existing;
    // Without a document this is null, and the controller and the panes are given no undo manager.
    qlry::UndoManager *undo = editor.document() ? editor.document()->undoManager() : nullptr;
    // A child of the window: it goes with the window, after the panes have told it they go.
    auto *controller = new QLRYannotationController(editor.representedChapter(), undo, window);
    // Stored as a plain QObject pointer, the type that controllerForEditor asks for before it
    // casts.
    window->setProperty(controllerProperty, QVariant::fromValue(static_cast<QObject *>(controller)));

    // Each pane gets the controller's undo manager, so pasting and annotating land on one undo
    // stack in the order they were done.
    auto addPane = [&editor, controller, undo](QLRYchapterTextView *view) {
        view->setUndoManager(undo);
        controller->addPane(view, editor.mirrorOf(view));
    };
    // The order matters: the first pane added becomes the controller's main pane. Panes opened
    // later come through the signal below.
    for (QLRYchapterTextView *view : editor.textViews())
        addPane(view);
    QObject::connect(&editor, &QLRYeditChapterWC::textViewAdded, controller, addPane);
    QObject::connect(&editor, &QLRYeditChapterWC::textViewWillBeRemoved, controller,
                     [controller](QLRYchapterTextView *view) { controller->removePane(view); });

    auto *drawer = new QLRYannotationDrawer(window);
    drawer->setDocument(editor.document());
    controller->setDrawer(drawer);
    // The annotation commands reach the controller from the panes and from the drawer.
    if (window->centralWidget())
        qlry::CommandTarget::setTargetForWidget(window->centralWidget(), controller);
    // The drawer is docked outside the central widget, so it needs a registration of its own for
    // commands given while it has the focus.
    qlry::CommandTarget::setTargetForWidget(drawer, controller);

    addToolbarItems(editor, controller);
    addMenuItems(editor);
    return controller;
}

QLRYannotationController *controllerForEditor(const QLRYeditChapterWC &editor)
{
    const QMainWindow *window = editor.window();
    // With the property unset, the variant yields a null pointer and the cast passes it on, so an
    // editor without annotations gives null.
    return window ? qobject_cast<QLRYannotationController *>(window->property(controllerProperty).value<QObject *>()) : nullptr;
}

void install()
{
    QLRYeditChapterWC::addInstaller(installerName, [](QLRYeditChapterWC &editor) { installInEditor(editor); });
}

// Withdraws the registration only; nothing here takes down the controller or drawer of an editor
// that already has them.
void uninstall()
{
    QLRYeditChapterWC::removeInstaller(installerName);
}

} // namespace QLRYannotationsInstaller
