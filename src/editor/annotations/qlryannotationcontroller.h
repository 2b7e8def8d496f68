#pragma once

#include "controls/commandtarget.h"

#include "platform/notificationcenter.h"
#include "platform/object.h"
#include "platform/richtext/textrange.h"
#include "platform/richtext/textstoragelistener.h"

#include <QObject>
#include <QPointer>
#include <QTextCharFormat>

#include <memory>
#include <vector>

class QTextEdit;
class QLRYannotation;
class QLRYannotationDrawer;
class QLRYchapter;
class ZWWordCountingTextStorage;

namespace qlry {
class TextStorageMirror;
class UndoManager;
} // namespace qlry

// The annotations of one chapter editor: notes attached to passages of the chapter text as the
// value of the link attribute, mirrored by the chapter's annotation list. It annotates and
// removes (undoable as "Insert Annotation" on the document's undo manager), keeps the list the
// bookmarks pop-up shows (sorted by name when "sortBookmarks" is on), jumps to an annotation,
// shows one in the notes drawer, and shows or hides the marks of every pane. A click on an
// annotation shows it while the marks are shown and does nothing while they are hidden; a
// click on a web or mail link opens it (http, https and mailto only).
//
// It is a command target for the annotation commands (QLRYannotationCommands); the window
// registers it for a widget around its panes, or forwards those commands to it.
class QLRYannotationController : public QObject, public qlry::CommandTarget, private qlry::TextStorageListener
{
    Q_OBJECT
public:
    QLRYannotationController(std::shared_ptr<QLRYchapter> chapter, qlry::UndoManager *undoManager,
                             QObject *parent = nullptr);
    ~QLRYannotationController() override;

    std::shared_ptr<QLRYchapter> chapter() const { return m_chapter; }
    std::shared_ptr<ZWWordCountingTextStorage> textStorage() const;

    // The first pane added is the main one. A pane shows the chapter through its mirror; the
    // mirror must outlive the pane's registration (removePane, or the view going).
    void addPane(QTextEdit *view, qlry::TextStorageMirror *mirror);
    void removePane(QTextEdit *view);
    // The pane the commands act on: a second pane while it has the window's focus, otherwise
    // the main one.
    QTextEdit *currentPane() const;
    qlry::TextRange selectedRange() const;

    void setDrawer(QLRYannotationDrawer *drawer);
    QLRYannotationDrawer *drawer() const;

    // Annotates a range: an annotation named after its first 32 characters (as they stand);
    // nothing for an empty range or one of white space only.
    void annotateRange(qlry::TextRange range);
    // Raises ProgrammingError (InvalidArgument) for no annotation; the text is then unchanged.
    void annotateRangeWithObject(qlry::TextRange range, const std::shared_ptr<QLRYannotation> &annotation);
    // Removes the link over the range; the annotation leaves the list when its whole passage
    // was the range. Undo puts back exactly the links that were there.
    void removeAnnotationFromRange(qlry::TextRange range);
    // On the current pane's selection.
    void linkSelection();
    void removeAnnotation();

    // The chapter's annotations for the bookmarks pop-up.
    qlry::ValueList annotationList() const;
    // Selects the start of the annotation's first passage in the current pane and shows it.
    bool gotoBookmark(const std::shared_ptr<QLRYannotation> &annotation);
    void showAnnotationDetail(const std::shared_ptr<QLRYannotation> &annotation);
    // Rebuilds the chapter's annotation list from the text.
    void annotationsChanged();

    bool annotationsAreVisible() const { return m_visible; }
    void setAnnotationsAreVisible(bool visible);
    void toggleAnnotations() { setAnnotationsAreVisible(!m_visible); }

    bool isDrawerOpen() const;
    void toggleDrawer();

    // How marked links look: blue and underlined.
    static QTextCharFormat linkTextFormat();

    bool validateCommand(const QString &id, qlry::CommandState &state) override;
    bool performCommand(const QString &id) override;

signals:
    void annotationListChanged();
    void annotationsVisibilityChanged(bool visible);
    // A command's state may have changed (the selection moved, the drawer opened).
    void validationNeeded();

private:
    struct Pane
    {
        QPointer<QTextEdit> view;
        qlry::TextStorageMirror *mirror = nullptr;
    };

    void linkClicked(const qlry::Value &link);
    bool selectionStartHasLink() const;
    void textStorageDidProcessEditing(qlry::TextStorage &storage, const qlry::TextStorageEdit &edit) override;
    bool holdsAnnotation(const QLRYannotation *annotation) const;

    std::shared_ptr<QLRYchapter> m_chapter;
    QPointer<qlry::UndoManager> m_undoManager;
    std::vector<Pane> m_panes;
    QPointer<QLRYannotationDrawer> m_drawer;
    bool m_visible = true;
    std::unique_ptr<qlry::FunctionObserver> m_listObserver;
    qlry::NotificationToken m_deletedToken;
    qlry::NotificationToken m_propertyToken;
};
