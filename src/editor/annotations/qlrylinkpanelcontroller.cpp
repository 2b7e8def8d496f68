/*
 * Turns the text typed in one shared dialog into a link on the selection of the pane that last
 * brought the panel up. Ordering the panel front records the view, its document, its storage and
 * the undo manager. OK then reads the selection as it is at that moment and hands the range to
 * QLRYlinkRuns, which edits the storage and registers the undo. The recorded targets are held
 * weakly, so a pane closed in the meantime leaves nothing to edit and the action only beeps.
 */
#include "editor/annotations/qlrylinkpanelcontroller.h"

#include "ui_linkPanel.h"

#include "editor/annotations/qlrylinkruns.h"

#include "platform/richtext/textstorage.h"
#include "platform/richtext/textstoragemirror.h"
#include "platform/undomanager.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTextEdit>

using qlry::TextRange;

QLRYlinkPanelController *QLRYlinkPanelController::sharedInstance()
{
    // Never released: it lives as long as the application.
    static QLRYlinkPanelController *shared = new QLRYlinkPanelController;
    return shared;
}

QLRYlinkPanelController::QLRYlinkPanelController() = default;
// Defined here, where ui_linkPanel.h makes Ui::QLRYlinkPanel a complete type, which the unique_ptr
// needs to delete it.
QLRYlinkPanelController::~QLRYlinkPanelController() = default;

QDialog *QLRYlinkPanelController::linkPanel()
{
    // m_panel is a QPointer: once a parent window has deleted the dialog it reads null, and a new
    // one is built below.
    if (m_panel)
        return m_panel;
    // A panel goes with the window it was a sheet on; the next one shows the last address.
    m_panel = new QDialog;
    m_ui = std::make_unique<Ui::QLRYlinkPanel>();
    m_ui->setupUi(m_panel);
    m_ui->urlTextField->setText(m_lastText);
    connect(m_ui->buttonBox, &QDialogButtonBox::accepted, this, &QLRYlinkPanelController::okAction);
    connect(m_ui->buttonBox, &QDialogButtonBox::rejected, this, &QLRYlinkPanelController::cancelAction);
    connect(m_ui->urlTextField, &QLineEdit::textChanged, this, [this](const QString &text) { m_lastText = text; });
    return m_panel;
}

QLineEdit *QLRYlinkPanelController::urlTextField()
{
    // Has to come first: m_ui is null before the first use and points at deleted widgets after a
    // panel went with its window.
    linkPanel();
    return m_ui->urlTextField;
}

void QLRYlinkPanelController::orderFrontLinkPanel(QTextEdit *view, qlry::TextStorageMirror *mirror,
                                                  qlry::UndoManager *undoManager)
{
    QWidget *window = view ? view->window() : nullptr;
    if (!window || !window->isVisible() || !mirror || !mirror->storage()) {
        QApplication::beep();
        return;
    }
    m_activeTextView = view;
    // Kept besides the view so that linkSelectionInTextView notices a view that has since been
    // given another document, whose positions would not fit the storage.
    m_activeDocument = mirror->document();
    m_activeStorage = std::static_pointer_cast<qlry::TextStorage>(mirror->storage()->shared_from_this());
    m_undoManager = undoManager;
    QDialog *panel = linkPanel();
    if (panel->parentWidget() != window)
        panel->setParent(window, Qt::Dialog | Qt::Sheet);
    panel->setWindowModality(Qt::WindowModal);
    m_ui->urlTextField->selectAll();
    m_ui->urlTextField->setFocus();
    // Returns at once; the outcome arrives later through the accepted and rejected signals
    // connected in linkPanel().
    panel->open();
}

void QLRYlinkPanelController::orderOutLinkPanel()
{
    if (m_panel)
        m_panel->hide();
}

void QLRYlinkPanelController::okAction()
{
    // The result is not looked at: the panel closes after a beep too, and the typed text is still
    // there next time.
    linkSelectionInTextView();
    orderOutLinkPanel();
}

void QLRYlinkPanelController::cancelAction()
{
    orderOutLinkPanel();
}

QUrl QLRYlinkPanelController::urlForText(const QString &typed)
{
    QString text = typed.trimmed();
    if (text.isEmpty())
        return QUrl();
    // A secure page is what a writer means by a bare address.
    if (!text.contains(QLatin1String("://")) && !text.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive))
        text.prepend(QLatin1String("https://"));
    // Strict mode gives an invalid URL for malformed text where the default mode would try to
    // repair it.
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() ? url : QUrl();
}

bool QLRYlinkPanelController::linkSelectionInTextView()
{
    const std::shared_ptr<qlry::TextStorage> storage = m_activeStorage.lock();
    if (!m_activeTextView || !storage || m_activeTextView->document() != m_activeDocument) {
        QApplication::beep();
        return false;
    }
    const QTextCursor cursor = m_activeTextView->textCursor();
    // Selection start and end are in text order whichever way the writer dragged: from 12 back to
    // 5 gives location 5 and length 7.
    const TextRange range{cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart()};
    if (range.length <= 0 || range.end() > storage->length()) {
        QApplication::beep();
        return false;
    }
    if (urlTextField()->text().trimmed().isEmpty()) {
        removeLinkFromRange(range, storage, m_undoManager);
        return true;
    }
    const QUrl url = urlForText(urlTextField()->text());
    if (!url.isValid()) {
        QApplication::beep();
        return false;
    }
    linkRange(range, storage, m_undoManager, url);
    return true;
}

void QLRYlinkPanelController::linkRange(TextRange range, const std::shared_ptr<qlry::TextStorage> &storage,
                                        qlry::UndoManager *undoManager, const QUrl &url)
{
    // One run covering the whole range, so any links inside it give way to this one.
    QLRYlinkRuns::setLinkRuns(storage, range, {{range, qlry::Value(url)}}, undoManager,
                              QCoreApplication::translate("Quillory", "Set Link"));
}

void QLRYlinkPanelController::removeLinkFromRange(TextRange range, const std::shared_ptr<qlry::TextStorage> &storage,
                                                  qlry::UndoManager *undoManager)
{
    // With no runs to add, setLinkRuns only clears the range.
    QLRYlinkRuns::setLinkRuns(storage, range, {}, undoManager, QCoreApplication::translate("Quillory", "Remove Link"));
}
