#pragma once

#include "platform/richtext/textrange.h"

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <memory>

class QDialog;
class QLineEdit;
class QTextDocument;
class QTextEdit;

namespace qlry {
class TextStorage;
class TextStorageMirror;
class UndoManager;
} // namespace qlry
namespace Ui {
class QLRYlinkPanel;
}

// The link panel (linkPanel.ui), one for the application: links the selection of a chapter
// pane to a web or mail address, or unlinks it when the address is left empty. It shows as a
// sheet on the pane's window; the address field keeps the last text typed. Linking and
// unlinking are undoable; undo puts back exactly the links that were there, annotations too.
class QLRYlinkPanelController : public QObject
{
    Q_OBJECT
public:
    static QLRYlinkPanelController *sharedInstance();

    // Shows the panel for the pane (a view of the mirror's document); beeps when the pane is in
    // no shown window.
    void orderFrontLinkPanel(QTextEdit *view, qlry::TextStorageMirror *mirror, qlry::UndoManager *undoManager);
    void orderOutLinkPanel();
    // The panel, loaded on first use (with an empty address field).
    QDialog *linkPanel();
    QLineEdit *urlTextField();

    void okAction();
    void cancelAction();
    // Links or unlinks the active pane's selection by the address field; beeps and changes
    // nothing for an empty or out-of-range selection or an address that makes no URL.
    bool linkSelectionInTextView();

    // The address for typed text: "https://" in front when it names no scheme (a mail address
    // written "mailto:" keeps its own); an invalid URL when it makes none.
    static QUrl urlForText(const QString &text);
    static void linkRange(qlry::TextRange range, const std::shared_ptr<qlry::TextStorage> &storage,
                          qlry::UndoManager *undoManager, const QUrl &url);
    static void removeLinkFromRange(qlry::TextRange range, const std::shared_ptr<qlry::TextStorage> &storage,
                                    qlry::UndoManager *undoManager);

private:
    QLRYlinkPanelController();
    ~QLRYlinkPanelController() override;

    std::unique_ptr<Ui::QLRYlinkPanel> m_ui;
    QPointer<QDialog> m_panel;
    QString m_lastText;
    QPointer<QTextEdit> m_activeTextView;
    QPointer<QTextDocument> m_activeDocument;
    std::weak_ptr<qlry::TextStorage> m_activeStorage;
    QPointer<qlry::UndoManager> m_undoManager;
};
