#pragma once

#include "controls/commandtarget.h"

#include "document/qlryeditorwindowcontroller.h"

#include "model/text/qlrypendingtypingattributes.h"

#include "platform/notificationcenter.h"
#include "platform/object.h"
#include "platform/richtext/attributes.h"
#include "platform/richtext/textrange.h"

#include <QMainWindow>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QComboBox;
class QLineEdit;
class QMenu;
class QSplitter;
class QToolButton;
class QLRYchapter;
class QLRYchapterTextView;
class QLRYconfigurableToolBar;
class QLRYeditChapterStatsController;
class QLRYprojectDocument;
class ZWWordCountingTextStorage;

namespace Ui {
class QLRYeditChapterWindow;
}

namespace qlry {
class TextStorageMirror;
class UndoManager;
} // namespace qlry

// The window of one chapter (editChapter.ui). Each pane shows the chapter's own storage through
// a mirror of its own, so the list's preview, the other pane and any other view show every
// keystroke at once, while each pane wraps at its own width and zooms on its own. Typing goes
// into the storage as it is typed and is undone through the document's undo manager (the
// window's one Undo menu), one word or pause at a time (QLRYtypingRules); the text commands of
// the Format menu go to the focused pane's text utilities.
//
// Kept in the user defaults: the selection under "<chapter name>.selection" (shared with the
// chapter list), the zoom under "editChapterWindowZoomLevel" (one for all editors), the frame
// under "NSWindow Frame chapter <name> window", the toolbar under
// "NSToolbar Configuration QLRYeditChapterToolbar2".
class QLRYeditChapterWC : public QObject,
                          public QLRYeditorWindowController,
                          public qlry::CommandTarget,
                          public qlry::Observer
{
    Q_OBJECT
public:
    // The tag of the split asking for panes side by side.
    static constexpr int QLRYsplitVertically = 314;
    inline static const QString ToolbarIdentifier = QStringLiteral("QLRYeditChapterToolbar2");

    // The editor's commands (with the text utilities' and the application's).
    struct Commands
    {
        // Argument: QLRYsplitVertically for panes side by side, anything else one above the other.
        inline static const QString Split = QStringLiteral("split");
        inline static const QString Unsplit = QStringLiteral("unsplit");
        // Argument: the zoom item's title ("150%").
        inline static const QString ZoomText = QStringLiteral("zoomText");
        inline static const QString ZoomIn = QStringLiteral("zoomIn");
        inline static const QString ZoomOut = QStringLiteral("zoomOut");
        inline static const QString Fade = QStringLiteral("fade");
        inline static const QString FullScreen = QStringLiteral("fullScreen");
        // Puts the focus into the toolbar's highlight field.
        inline static const QString Highlight = QStringLiteral("highlight");
        inline static const QString CustomizeToolbar = QStringLiteral("runToolbarCustomizationPalette");
        inline static const QString WordFrequency = QStringLiteral("wordFrequency");
    };

    // Full screen lives in a layer above: it installs how an editor opens it and whether one is
    // showing (one at a time). Without it the editor offers no full screen.
    struct FullScreenHooks
    {
        std::function<void(QLRYeditChapterWC &editor, qlry::TextRange selection)> open;
        std::function<bool()> isActive;
    };
    static void setFullScreenHooks(FullScreenHooks hooks);
    // Called on every new editor once its window is built (annotations, say, add their items,
    // menu entries and pane hooks here).
    using Installer = std::function<void(QLRYeditChapterWC &editor)>;
    static void addInstaller(const QString &name, Installer installer);
    static void removeInstaller(const QString &name);

    QLRYeditChapterWC(QLRYprojectDocument &document, const std::shared_ptr<QLRYchapter> &chapter);
    ~QLRYeditChapterWC() override;

    // The editor the lists open for a chapter; nothing for anything else.
    static std::shared_ptr<QLRYeditChapterWC> editorForChapter(QLRYprojectDocument &document,
                                                               const qlry::ObjectRef &chapter);

    // QLRYeditorWindowController
    EditorKind editorKind() const override { return EditorKind::Chapter; }
    qlry::ObjectRef editedObject() const override;
    void setDocument(qlry::Document *document) override;
    qlry::Document *document() const override;
    void showWindow() override;
    void closeWindow() override;
    // Every keystroke is in the chapter already; this ends the typing step, so that what was
    // typed before a save is undone on its own.
    void commitEditing() override;

    bool validateCommand(const QString &id, qlry::CommandState &state) override;
    bool performCommand(const QString &id) override;
    bool performCommandWithArgument(const QString &id, const QVariant &argument) override;

    std::shared_ptr<QLRYchapter> representedChapter() const { return m_chapter; }
    std::shared_ptr<ZWWordCountingTextStorage> textStorage() const { return m_text; }
    QMainWindow *window() const { return m_window; }
    QLRYconfigurableToolBar *toolBar() const { return m_toolBar; }
    // The window's own menu (split, zoom, full screen…), for installers to add to.
    QMenu *chapterMenu() const { return m_chapterMenu; }
    QLRYchapterTextView *mainTextView() const;
    QLRYchapterTextView *auxTextView() const;
    // The pane commands act on: the second one while it has the focus, else the main one.
    QLRYchapterTextView *currentTextView() const;
    QList<QLRYchapterTextView *> textViews() const;
    qlry::TextStorageMirror *mirrorOf(const QTextEdit *view) const;

    QString windowTitleForDocumentDisplayName(const QString &displayName) const;
    QString windowFrameAutosaveName() const;
    bool shouldCascadeWindows() const { return false; }

    // Split and zoom.
    bool isSplit() const { return m_aux != nullptr; }
    void split(bool sideBySide);
    void unsplit();
    QSplitter *splitView() const { return m_splitter; }
    static QStringList zoomTitles();
    void zoomText(const QString &title);
    QString zoomTitle() const { return m_zoomTitle; }
    QToolButton *zoomButton() const { return m_zoomButton; }
    void saveZoom();
    void restoreZoom();

    // The selection of the current pane, kept under the chapter's name.
    QString selectionKey() const;
    void saveSelection();
    void restoreSelection();
    // Selects the range in the current pane when it fits the text (full screen hands it back).
    bool selectRange(qlry::TextRange range);

    // Search highlights, in the main pane only: every case-insensitive match of the text.
    void highlight(const QString &text);
    QLineEdit *searchField() const;
    int highlightCount() const;
    QComboBox *highlighterPopup() const;
    void setTextStatus(const QString &status);

    void fade();
    // Brings the status bar up to date at the next turn of the event loop.
    void updateStatusBar();

    void observeValueForKeyPath(const QString &keyPath, qlry::Object *object, const qlry::KeyValueChange &change,
                                void *context) override;

signals:
    // A pane was made (the main one, or the second one of a split).
    void textViewAdded(QLRYchapterTextView *view);
    // The second pane is about to go.
    void textViewWillBeRemoved(QLRYchapterTextView *view);
    // The chapter's annotation list was rebuilt from its text (an edit touched annotated text).
    void annotationListChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Pane
    {
        std::unique_ptr<qlry::TextStorageMirror> mirror;
        QPointer<QLRYchapterTextView> view;
    };
    void setUpPane(Pane &pane);
    void tearDownPane(Pane &pane);
    void buildToolbar();
    void buildMenu();
    void buildStatusBar();
    void loadHighlighterStatuses();
    void updateTitle();
    void closeRequested();
    void windowWillClose();
    void saveFrame();
    void restoreFrame();
    void annotationsChanged();
    void openWordFrequency();
    void print(bool preview);
    void stepZoom(int direction);
    QString chapterName() const;
    qlry::UndoManager *undoManager() const;

    std::shared_ptr<QLRYchapter> m_chapter;
    std::shared_ptr<ZWWordCountingTextStorage> m_text;
    QPointer<QLRYprojectDocument> m_document;
    QMetaObject::Connection m_documentNameConnection;
    QMetaObject::Connection m_documentEditedConnection;
    std::unique_ptr<Ui::QLRYeditChapterWindow> m_ui;
    QPointer<QMainWindow> m_window;
    const QObject *m_windowObject = nullptr;
    Pane m_main;
    std::unique_ptr<Pane> m_aux;
    QPointer<QSplitter> m_splitter;
    QLRYconfigurableToolBar *m_toolBar = nullptr;
    QMenu *m_chapterMenu = nullptr;
    QToolButton *m_zoomButton = nullptr;
    QMenu *m_zoomMenu = nullptr;
    QLRYeditChapterStatsController *m_stats = nullptr;
    QString m_zoomTitle = QStringLiteral("100%");
    // The default font and paragraph style, for the first text typed into an empty chapter.
    QLRYpendingTypingAttributes m_pendingTyping;
    std::vector<qlry::NotificationToken> m_tokens;
    bool m_closing = false;
    bool m_placed = false;
    bool m_statusUpdateQueued = false;
};
