#pragma once

#include "platform/object.h"

#include "document/qlryprojectdocument.h"

#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QSplitter>
#include <QWidget>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

class QHBoxLayout;
class QLineEdit;
class QVBoxLayout;
class QTableView;
class QTextEdit;
class QLRYcustomObjectContainer;
class QLRYfilteringArrayController;
class QLRYkeyNavTableView;
class QLRYnotesField;
class QLRYtypingUndoGroup;
class QLRYstatusbarButton;
class QLRYtagsModel;

namespace qlry {
struct CommandState;
class DocumentWindowController;
} // namespace qlry

// Shows one view of the project: the table of its items (main area), the name, tags and notes
// of the selected item (detail area) and the item counter (status bar). It makes new items
// (prefilled so that they meet a smart view's conditions), tags items and sets their status,
// and keeps the table selection, the notes selection and the splitter per document and view.
class QLRYgenericViewController : public QObject
{
    Q_OBJECT
public:
    // Opens an item in an editor window of its own; the item editor layer installs it.
    using ItemEditorFactory =
        std::function<std::shared_ptr<qlry::DocumentWindowController>(QLRYprojectDocument &, const qlry::ObjectRef &)>;
    static void setItemEditorFactory(ItemEditorFactory factory);
    // Opens a chapter in a chapter editor; the chapter editor layer installs it. Without one,
    // chapters are edited in the chapter list's preview only.
    static void setChapterEditorFactory(ItemEditorFactory factory);
    static bool hasChapterEditorFactory();

    // The list controller of a kind, by its class name ("QLRYsceneViewController"); an unknown
    // name makes the generic one. The controller is awake: its kind's wiring is done.
    static QLRYgenericViewController *make(const QString &controllerClassName, QLRYprojectDocument *document,
                                           const QString &layoutName, QObject *parent);

    QLRYgenericViewController(QLRYprojectDocument *document, const QString &layoutName, QObject *parent = nullptr);
    ~QLRYgenericViewController() override;

    QLRYprojectDocument *owningDoc() const { return m_document; }
    QString layoutName() const { return m_layoutName; }
    std::shared_ptr<QLRYcustomObjectContainer> representedContainer() const { return m_container; }
    // Binds the list to the view's items (a smart view's source's), applies its conditions and
    // restores the stored view state.
    void setRepresentedContainer(std::shared_ptr<QLRYcustomObjectContainer> container);
    QString displayName() const { return m_displayName; }
    void setDisplayName(const QString &name) { m_displayName = name; }

    QLRYfilteringArrayController *arrayController() const { return m_arrayController; }
    QWidget *mainView() const { return m_mainView; }
    QWidget *mdView() const { return m_mdView; }
    QWidget *statusbarView() const { return m_statusbarView; }
    QLRYkeyNavTableView *mainTable() const { return m_mainTable; }
    QLineEdit *nameTextField() const { return m_nameField; }
    QTableView *tagsTable() const { return m_tagsTable; }
    QTextEdit *notesTextView() const { return m_notesView; }
    QLRYstatusbarButton *counterButton() const { return m_counterButton; }
    // The splitter between the table and the detail area (the project window's).
    QSplitter *splitter() const { return m_splitter; }
    void setSplitter(QSplitter *splitter) { m_splitter = splitter; }
    virtual QWidget *printView() const;
    // Gets the keyboard focus after an insert.
    QWidget *firstResponder() const;
    QString addIcon() const;
    QString removeIcon() const;

    // Commands (the project window forwards them).
    void insertItem();
    qlry::ObjectRef newObject();
    virtual void editItems();
    void addTagNamed(const QString &name);
    void setStatusNamed(const QString &name);
    void addTag();
    void removeTag();
    // Whether this controller carries out the command (the kind-specific ones are not here).
    virtual bool respondsToCommand(const QString &command) const;
    // Carries out a command it responds to; the argument is the menu item's data (a tag or
    // status name, a related item). Answers whether it did.
    virtual bool performCommand(const QString &command, const QVariant &argument);
    // Sets the state of a command it responds to and answers true; false leaves the state to
    // the project window's rules.
    virtual bool validateCommand(const QString &command, qlry::CommandState &state);

    // Built once, on first use: the generic entries, then the kind's (extendContextMenu).
    QMenu *contextMenu();
    QMenu *tagsMenu() const { return m_tagsMenu; }
    QMenu *statusMenu() const { return m_statusMenu; }
    // Brings a submenu up to date just before it opens.
    virtual void menuNeedsUpdate(QMenu *menu);

    void applyFilters();
    // Applies the conditions again, then the search text.
    virtual void refreshView(const QString &searchText);

    virtual void saveViewState();
    void restoreViewState();
    void saveMainTableSelection();
    void restoreMainTableSelection();
    void saveNotesSelection();
    void restoreNotesSelection();
    void saveSplitterPosition();
    void restoreSplitterPosition();
    // Hands what a field of the detail area still holds to the item (typing goes in as it is
    // typed; a date being written does not until it is complete). Kinds with such fields add
    // theirs; overrides call the base.
    virtual void commitEditing();

    QString counterTitle() const;
    void updateCounterButton();
    bool viewHasFinishedLoading() const { return m_viewHasFinishedLoading; }
    bool itemIsBeingInserted() const { return m_itemIsBeingInserted; }

    // The user-defaults keys of the view state.
    QString mainTableSelectionKey() const;
    QString notesSelectionKey() const;
    QString splitterLayoutName() const;

signals:
    void selectionChanged();

protected:
    // The wiring that needs the kind: runs once, right after construction (make calls it).
    // Overrides call the base first.
    virtual void awakeFromNib();
    // Appends the kind's entries to the context menu (built once).
    virtual void extendContextMenu(QMenu *menu);
    // The table selection changed. Overrides call the base.
    virtual void selectionDidChange();
    // A new item editor for the item, added to the document and shown (no search for an open
    // one: that is editItems').
    void openItemEditor(const qlry::ObjectRef &item);
    // Brings the chapter's open editor to the front, or opens a new chapter editor.
    void openChapterEditor(const qlry::ObjectRef &chapter);
    // Brings a submenu of related items up to date: entries whose title is no longer the name
    // of one of the items go, items whose name has no entry get one (in list order), titled
    // with the name, bound to the command, with the item as data (itemOfArgument reads it).
    static void updateItemsMenu(QMenu *menu, const qlry::ValueList &items, const QString &command);
    static qlry::ObjectRef itemOfArgument(const QVariant &argument);

    // The detail area's column of fields (name, tags) and its row (fields, notes), and the
    // status bar's row, for the kinds to add to.
    QVBoxLayout *detailFieldsLayout() const { return m_detailFields; }
    QHBoxLayout *detailLayout() const { return m_detailLayout; }
    QHBoxLayout *statusbarLayout() const { return m_statusbarLayout; }
    qlry::ObjectRef shownItem() const;
    // Writes typed text to the item, one undo step per visit of the field.
    QLRYtypingUndoGroup *typing() const { return m_typing; }

private:
    void buildViews();
    void loadSelectedItem();
    void nameTyped();
    void focusChanged(QWidget *now);
    void itemValueChanged(const qlry::Object *item, const QString &key);
    void tagRenamed(const qlry::DictionaryRef &tag);
    void setFirstResponderOnInsert();
    QString documentName() const;
    QString itemName(const qlry::ObjectRef &item) const;

    QPointer<QLRYprojectDocument> m_document;
    QString m_layoutName;
    QString m_displayName;
    std::shared_ptr<QLRYcustomObjectContainer> m_container;
    QLRYfilteringArrayController *m_arrayController = nullptr;
    QLRYtagsModel *m_tagsModel = nullptr;

    QPointer<QWidget> m_mainView;
    QPointer<QWidget> m_mdView;
    QPointer<QWidget> m_statusbarView;
    QLRYkeyNavTableView *m_mainTable = nullptr;
    QLineEdit *m_nameField = nullptr;
    QTableView *m_tagsTable = nullptr;
    QTextEdit *m_notesView = nullptr;
    QLRYstatusbarButton *m_counterButton = nullptr;
    QVBoxLayout *m_detailFields = nullptr;
    QHBoxLayout *m_detailLayout = nullptr;
    QHBoxLayout *m_statusbarLayout = nullptr;
    QPointer<QSplitter> m_splitter;
    QPointer<QMenu> m_contextMenu;
    QPointer<QMenu> m_tagsMenu;
    QPointer<QMenu> m_statusMenu;

    QLRYtypingUndoGroup *m_typing = nullptr;
    QLRYnotesField *m_notes = nullptr;
    qlry::ObjectRef m_detailItem; // the item the detail area shows

    bool m_viewHasFinishedLoading = false;
    bool m_filtersAreApplying = false;
    bool m_itemIsBeingInserted = false;
};
