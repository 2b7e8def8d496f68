#pragma once

#include "qlryfullscreenmetrics.h"

#include "controls/commandtarget.h"
#include "document/documentwindowcontroller.h"

#include "model/text/qlrypendingtypingattributes.h"

#include "platform/notificationcenter.h"
#include "platform/richtext/textrange.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QLabel;
class QMainWindow;
class QLRYchapter;
class QLRYfullScreenScroller;
class QLRYfullScreenTextView;
class QLRYprojectDocument;
class ZWWordCountingTextStorage;

namespace qlry {
class TextStorageMirror;
class Timer;
class UndoManager;
} // namespace qlry

namespace Ui {
class QLRYfullScreenWindow;
}

inline const QString QLRYfullScreenStartedNotification = QStringLiteral("QLRYfullScreenStartedNotification");
inline const QString QLRYfullScreenEndedNotification = QStringLiteral("QLRYfullScreenEndedNotification");
// The user info key of the ended notification: the selection, in the text form of a range.
inline const QString QLRYfullScreenSelectionRangeKey = QStringLiteral("QLRYfullScreenSelectionRange");

// One stay in full screen: a borderless window over the whole primary screen showing one
// chapter's own text storage through a mirror of its own, in the full-screen colours and zoom,
// with side margins, the scroll bar of the settings, spell checking and the text commands.
// It fades in when shown, and fades out when the writer leaves with Escape; the selection is
// then handed to the leave handler (the editor's current pane) and posted with
// "QLRYfullScreenEndedNotification".
//
// While it shows it is one of the document's windows, so saving, closing and quitting commit
// it. Made through QLRYfullScreenController, which keeps one at a time.
class QLRYfullScreenWindowController : public QObject,
                                       public qlry::DocumentWindowController,
                                       public qlry::CommandTarget
{
    Q_OBJECT
public:
    using LeaveHandler = std::function<void(qlry::TextRange selection)>;
    // What the application gives every text view of a chapter: the text commands (src/editor).
    using TextToolsInstaller =
            std::function<void(QTextEdit *view, qlry::TextStorageMirror *mirror, qlry::UndoManager *undoManager)>;
    static void setTextToolsInstaller(TextToolsInstaller installer);

    QLRYfullScreenWindowController(QLRYprojectDocument *document, std::shared_ptr<QLRYchapter> chapter,
                                   qlry::TextRange initialSelection);
    ~QLRYfullScreenWindowController() override;

    // Takes effect the next time the window is shown anew.
    void setInitialSelection(qlry::TextRange selection) { m_initialSelection = selection; }
    qlry::TextRange initialSelection() const { return m_initialSelection; }
    void setLeaveHandler(LeaveHandler handler) { m_leaveHandler = std::move(handler); }
    // Runs once the stay is over (the window closed), however it ended.
    void setEndedHandler(std::function<void()> handler) { m_endedHandler = std::move(handler); }

    // Leaves as Escape does: fade out, then close and hand the selection back.
    void leave();
    bool isLeaving() const { return m_leaving; }
    bool hasEnded() const { return m_ended; }

    std::shared_ptr<QLRYchapter> chapter() const { return m_chapter; }
    QMainWindow *window() const { return m_window; }
    QLRYfullScreenTextView *textView() const { return m_textView; }
    QLRYfullScreenScroller *scroller() const { return m_scroller; }
    QLabel *statusLine() const { return m_statusLine; }
    qlry::TextStorageMirror *mirror() const { return m_mirror.get(); }
    qlry::TextRange selection() const;
    const QLRYfullScreenMetrics::Settings &settings() const { return m_settings; }
    // The text's side and top insets on the screen, in pixels, as applied last.
    int horizontalInsetPixels() const { return m_horizontalPixels; }
    int verticalInsetPixels() const { return m_verticalPixels; }
    // The status line's text: the words written in this stay and the chapter's words.
    QString statusText() const;

    // qlry::DocumentWindowController
    void setDocument(qlry::Document *document) override;
    qlry::Document *document() const override;
    // The first call sets the window up and fades it in; later ones bring it to the front.
    void showWindow() override;
    // The document is closing or reverting: the window goes at once, without a fade.
    void closeWindow() override;
    void commitEditing() override;

    // qlry::CommandTarget: Close and Full Screen leave full screen; everything else goes on.
    bool validateCommand(const QString &id, qlry::CommandState &state) override;
    bool performCommand(const QString &id) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setUp();
    void applyColors();
    void applyLayout();
    void synchronizeSelection();
    void revealSelection();
    void pointerMoved(const QPoint &position);
    void updateStatusLine();
    void placeStatusLine();
    void finishLeaving();
    void end(bool handBack);

    QPointer<QLRYprojectDocument> m_document;
    std::shared_ptr<QLRYchapter> m_chapter;
    std::shared_ptr<ZWWordCountingTextStorage> m_storage;
    qlry::TextRange m_initialSelection;
    LeaveHandler m_leaveHandler;
    std::function<void()> m_endedHandler;
    QLRYfullScreenMetrics::Settings m_settings;

    std::unique_ptr<Ui::QLRYfullScreenWindow> m_ui;
    std::unique_ptr<qlry::TextStorageMirror> m_mirror;
    QPointer<QMainWindow> m_window;
    QLRYfullScreenTextView *m_textView = nullptr;
    QLRYfullScreenScroller *m_scroller = nullptr;
    QLabel *m_statusLine = nullptr;
    std::unique_ptr<qlry::Timer> m_statusLineTimer;
    qlry::NotificationToken m_statisticsToken;
    QLRYpendingTypingAttributes m_pendingTyping;

    qint64 m_wordsAtStart = 0;
    int m_horizontalPixels = -1;
    int m_verticalPixels = -1;
    int m_laidOutWidth = -1;
    int m_laidOutHeight = -1;
    bool m_setUp = false;
    bool m_shown = false;
    bool m_leaving = false;
    bool m_revealPending = false;
    bool m_ended = false;
    qlry::TextRange m_leavingSelection;
};
