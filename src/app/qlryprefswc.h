#pragma once

#include "platform/clock.h"
#include "platform/font.h"
#include "platform/list.h"
#include "platform/paragraphstyle.h"

#include <QColor>
#include <QFont>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QMainWindow;
class QPushButton;
class QLRYdefaultsBinding;
class QLRYstatusListModel;

namespace Ui {
class QuilloryPreferences;
}

// The preferences window (prefs.ui), one per run: the General, Editor, Full Screen and Status
// panes chosen from its toolbar, their controls bound to the defaults. Every control stores its
// key as it changes; closing the window commits the field being edited as well. The status list
// is stored whole after each edit and announced with QLRYstatusListChangedNotification, which the
// Highlight menu and the open lists follow at once.
class QLRYprefsWC : public QObject
{
    Q_OBJECT
public:
    QLRYprefsWC();
    ~QLRYprefsWC() override;

    QMainWindow *window() const { return m_window; }
    const Ui::QuilloryPreferences &ui() const { return *m_ui; }
    void showWindow();

    // Toolbar and panes: "generalItem", "editorItem", "fullscreenItem", "statusItem"; anything
    // else shows General. The window takes the pane's size and keeps its top edge.
    static QStringList toolbarDefaultItemIdentifiers();
    void switchView(const QString &identifier);
    QString shownPane() const { return m_shownPane; }

    // The start-up choice: 0 opens a new project, 1 the most recent one; others change nothing.
    void selectionDidChange(int tag);
    // Runs the folder chooser and stores the chosen folder in "backupDestination".
    void browseForBackupDirectory();
    // Runs the font chooser on the stored chapter font; a choice is stored (changeFont).
    void popFontPanel();
    void changeFont(const QFont &font);
    // The slider's value as the window's opacity for a second, and as "fadeTransparency".
    void adjustTransparency(int sliderValue);
    void restoreWindowAlpha();

    // The working copy of the status list and its storing.
    qlry::ListRef statusListForPrefs() const;
    void setStatusListForPrefs(const qlry::ListRef &list);
    void statusColorChanged();
    static QStringList statusColors();
    QLRYstatusListModel *statusListModel() const { return m_statusModel; }

    // The template names offered as the default template, read once.
    QStringList templatesArray();
    // The working copy of "editorDefaultParagraphStyle", stored with each change and on close.
    qlry::ParagraphStyle defaultParagraphStyle() const { return m_paragraphStyle; }
    static QList<double> fullscreenTextZoomSettings();

    // The online account: never one on this platform, so nothing offers to sign up.
    void checkDotMacAccount();
    bool userHasValidDotMacAccount() const { return m_userHasValidDotMacAccount; }
    bool dotMacAccountHasBeenValidated() const { return m_dotMacAccountHasBeenValidated; }

    // Commits the field being edited and stores the paragraph style.
    void windowWillClose();

    // The choosers, which tests answer in place of a dialog.
    using FolderChooser = std::function<QString(QWidget *parent, const QString &start)>;
    using FontChooser = std::function<std::optional<QFont>(QWidget *parent, const QFont &initial)>;
    using ColorChooser = std::function<std::optional<QColor>(QWidget *parent, const QColor &initial)>;
    static void setChoosersForTesting(FolderChooser folder, FontChooser font, ColorChooser color);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createToolbar();
    void buildGeneralPane();
    void buildEditorPane();
    void buildFullScreenPane();
    void buildStatusPane();
    void showFont();
    void paragraphStyleEdited();
    void chooseColor(const QString &key);
    void showColors();
    void updateEnabledControls();
    void moveSelectedStatus(int by);

    QPointer<QMainWindow> m_window;
    std::unique_ptr<Ui::QuilloryPreferences> m_ui;
    QLRYdefaultsBinding *m_binding = nullptr;
    QLRYstatusListModel *m_statusModel = nullptr;
    QString m_shownPane;
    QStringList m_templates;
    bool m_templatesBuilt = false;
    qlry::ParagraphStyle m_paragraphStyle;
    qlry::Timer m_restoreAlpha;
    bool m_userHasValidDotMacAccount = false;
    bool m_dotMacAccountHasBeenValidated = false;
    bool m_loading = false;
};
