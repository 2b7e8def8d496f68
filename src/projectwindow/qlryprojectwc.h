#pragma once

#include "controls/commandtarget.h"

#include "document/documentwindowcontroller.h"
#include "document/qlryprojectdocument.h"

#include "projectwindow/qlryprogressmetergauge.h"

#include <QAction>
#include <QHash>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QToolBar>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QLRYcustomObjectContainer;
class QLRYfilteringArrayController;
class QLRYgenericViewController;
class QLRYsmartViewWC;
class QLRYviewEditorWC;
class QLRYviewsListModel;

namespace Ui {
class QLRYprojectWindow;
}

// The pasteboard type of copied items, and the tag of the menu item that adds a tag to the
// selected items.
inline const QString QLRYoutlinePboardType = QStringLiteral("QLRYoutlinePboardType");
inline constexpr int QLRYaddTagMenuItemTag = 2201;

// The project window: the views list on the left, the list controller of the selected view
// (its table, detail area and status bar) on the right, a toolbar with the insert and remove
// buttons of the view's kind and a search field. It is the target of the item and view
// commands of menus and toolbar: it switches, adds and removes views, copies, cuts and pastes
// items, forwards item commands to the list shown and validates them. The window frame and
// the view last shown are kept per project file.
class QLRYprojectWC : public QObject, public qlry::DocumentWindowController, public qlry::CommandTarget
{
    Q_OBJECT
public:
    explicit QLRYprojectWC(QLRYprojectDocument &document);
    ~QLRYprojectWC() override;

    // qlry::DocumentWindowController
    void setDocument(qlry::Document *document) override;
    qlry::Document *document() const override;
    void showWindow() override;
    void closeWindow() override;
    // Hands over the cell being typed in and whatever the list shown and the smart view editor
    // still hold; everything typed elsewhere is in the items already.
    void commitEditing() override;

    // qlry::CommandTarget
    bool validateCommand(const QString &id, qlry::CommandState &state) override;
    bool performCommand(const QString &id) override;
    bool performCommandWithArgument(const QString &id, const QVariant &argument) override;

    QMainWindow *window() const;
    // The project's name, marked when it is read-only, and the place of the edited mark.
    QString windowTitle() const;
    QLRYprojectDocument *doc() const { return m_doc; }

    // Views.
    void switchToView(const QString &displayName);
    void unloadView(const QString &displayName);
    // The name of the view shown, as it is now (a view renamed while shown keeps being the
    // active one).
    QString activeViewName() const;
    void setActiveViewName(const QString &name) { m_activeViewName = name; }
    QLRYgenericViewController *activeViewController() const;
    QLRYfilteringArrayController *activeArrayController() const;
    QString classNameForKey(const QString &displayName) const;
    QString viewControllerClassNameForKey(const QString &displayName) const;
    QString nibNameForKey(const QString &displayName) const;
    QLRYviewsListModel *viewsController() const { return m_viewsModel; }
    // The view selected in the views list.
    std::shared_ptr<QLRYcustomObjectContainer> selectedView() const;
    void addView();
    void addSmartView();
    void editSmartView();
    void editView();
    bool smartViewIsSelected() const;
    void removeView();
    // The question removeView asks about the view.
    static QString removeViewMessage(const QLRYcustomObjectContainer &view);
    QString nextSmartViewName() const;
    int loadedViewCount() const { return int(m_loadedViews.size()); }

    // Items.
    void insertItem();
    void deleteItem();
    void search();
    QLineEdit *searchField() const { return m_searchField; }
    void copy();
    void cut();
    void paste();
    QByteArray dataForSelectedRows() const;
    QString stringForSelectedRows() const;

    void fade();

    // Toolbar.
    QToolBar *toolbar() const { return m_toolbar; }
    static QStringList toolbarAllowedItemIdentifiers();
    static QStringList toolbarDefaultItemIdentifiers();
    // The action of a toolbar item, or nothing for one the toolbar does not show.
    QAction *toolbarItem(const QString &identifier) const;
    // The image name a toolbar item shows now.
    QString toolbarImageName(const QString &identifier) const;
    // The progress meter of the toolbar item "progressMeterItem".
    QLRYprogressMeterGauge *progressMeter() const { return m_progressMeter; }

    // The per-file defaults keys; empty for a project without a file.
    QString frameKey() const;
    QString selectedViewKey() const;
    void windowWillClose();

    // The view editor, made by addView and kept; the smart view editor opened last.
    QLRYviewEditorWC *viewEditorWC() const { return m_viewEditorWC.get(); }
    QLRYsmartViewWC *smartViewWC() const { return m_smartViewWC.get(); }
    void setSmartViewWC(std::unique_ptr<QLRYsmartViewWC> editor);

    // Printing. The print layer installs the handler (so that the lists do not link printing):
    // it prints the active list's print view (the chapter text in the chapter list, the item
    // table in every other list) as a sheet on the window, with the print dialog when asked
    // (or Qt's preview instead), and answers whether pages were printed.
    using PrintHandler = std::function<bool(QLRYprojectWC &window, bool showPrintPanel, bool preview)>;
    static void setPrintHandler(PrintHandler handler);
    // Export Manuscript…: the print layer's sheet, installed by the application. Without one,
    // the command is not offered.
    using ManuscriptExportHandler = std::function<void(QLRYprojectWC &window)>;
    static void setManuscriptExportHandler(ManuscriptExportHandler handler);
    // Whether the list shown has something to print (a chapter list needs a chapter shown).
    bool canPrint() const;
    bool printShowingPrintPanel(bool flag);
    bool printPreview();

    // Answers the remove-view alert instead of asking (tests; true: "Yes").
    static void setRemoveViewAnswerForTesting(std::optional<bool> answer);

signals:
    void activeViewChanged(const QString &name);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void windowDidLoad();
    void createToolbar();
    QAction *makeToolbarItem(const QString &identifier);
    void buildViewsActionMenu();
    void viewsSelectionChanged();
    std::shared_ptr<QLRYcustomObjectContainer> viewNamed(const QString &name) const;
    void showControllerViews(QLRYgenericViewController *controller);
    bool forwardToActiveController(const QString &id, const QVariant &argument);
    bool activeTableHasSelection() const;
    void selectViewRow(int row);
    // The document's views were replaced (revert): the lists of the old ones go at once, and the
    // window shows the new ones, on the view it showed, once they belong to the document.
    void viewsChanged(const qlry::KeyValueChange &change);
    void dropLoadedViews();
    void showReplacedViews();
    void restoreFrame();
    void saveFrame();

    QPointer<QLRYprojectDocument> m_doc;
    std::unique_ptr<Ui::QLRYprojectWindow> m_ui;
    QPointer<QMainWindow> m_window;
    const QObject *m_windowObject = nullptr;
    QLRYviewsListModel *m_viewsModel = nullptr;
    QHash<const QLRYcustomObjectContainer *, QLRYgenericViewController *> m_loadedViews;
    QString m_activeViewName;
    std::weak_ptr<QLRYcustomObjectContainer> m_activeView;
    QPointer<QToolBar> m_toolbar;
    QHash<QString, QPointer<QAction>> m_toolbarItems;
    QHash<QString, QString> m_toolbarImages;
    QPointer<QLineEdit> m_searchField;
    QPointer<QLRYprogressMeterGauge> m_progressMeter;
    QPointer<QWidget> m_searchView;
    QPointer<QMenu> m_viewsActionMenu;
    bool m_switching = false;
    std::unique_ptr<qlry::FunctionObserver> m_viewsObserver;
    // The view shown while the document's views are being replaced, until the new ones show.
    std::optional<QString> m_replacedViewName;
    bool m_closing = false;
    std::unique_ptr<QLRYviewEditorWC> m_viewEditorWC;
    std::unique_ptr<QLRYsmartViewWC> m_smartViewWC;
};
