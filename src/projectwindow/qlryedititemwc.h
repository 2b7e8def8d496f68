#pragma once

#include "controls/commandtarget.h"

#include "document/qlryeditorwindowcontroller.h"
#include "document/qlryprojectdocument.h"

#include "platform/object.h"

#include <QHash>
#include <QMainWindow>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSet>
#include <QString>
#include <QVector>

#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QTableView;
class QTextEdit;
class QToolButton;
class QLRYnotesField;
class QLRYtagsModel;
class QLRYtypingUndoGroup;

namespace Ui {
class QLRYeditItemWindow;
}

namespace qlry {
class UserDefaultsValues;
} // namespace qlry

// The window of one item (any kind but a chapter): its large kind icon, its name, the fields of
// its kind, its status, tags and notes. Every edit goes straight into the item through
// setValueForKey, so the lists show it at once; changes made elsewhere (the list, undo) show
// here as they happen. The document holds the editor among its window controllers until the
// window closes.
//
// Kept in the user defaults:
//  - the window frame under "NSWindow Frame edit <item name> window", shared by every item of
//    that name in any project. The frame string is "x y width height" in integers: x and y are
//    the position of the window's outer frame, width and height the size of its contents
//    (QWidget::pos() and size()), so that move() and resize() give the same window back;
//  - the notes selection under "<document display name>.<item name>.notes.selection" as
//    "{location, length}", the key and form the project window's lists use, so that the list
//    and the editor share it.
// An item without a name keeps neither.
class QLRYeditItemWC : public QObject,
                       public QLRYeditorWindowController,
                       public qlry::CommandTarget,
                       public qlry::Observer
{
    Q_OBJECT
public:
    // Builds the window for the item; the caller adds the editor to the document's window
    // controllers and shows it.
    explicit QLRYeditItemWC(const qlry::ObjectRef &object);
    ~QLRYeditItemWC() override;

    // The editor the lists open for an item: nothing for a chapter (chapters have editors of
    // their own) or for anything that is not an item.
    static std::shared_ptr<QLRYeditItemWC> editorForItem(QLRYprojectDocument &document,
                                                         const qlry::ObjectRef &item);

    // QLRYeditorWindowController
    EditorKind editorKind() const override { return EditorKind::Item; }
    qlry::ObjectRef editedObject() const override { return m_object; }
    void setDocument(qlry::Document *document) override;
    qlry::Document *document() const override;
    void showWindow() override;
    void closeWindow() override;

    // qlry::CommandTarget: the editor takes no command of its own; it is registered for its
    // window so that the application knows which document the window belongs to.
    bool validateCommand(const QString &id, qlry::CommandState &state) override;
    bool performCommand(const QString &id) override;

    qlry::ObjectRef object() const { return m_object; }
    // The image name of the item's kind.
    QString icon() const { return m_icon; }
    void setIcon(const QString &imageName);

    QMainWindow *window() const { return m_window; }
    QLabel *imageWell() const;
    QLineEdit *nameTextField() const;
    QTableView *tagsTable() const;
    QTextEdit *notesTextView() const;
    // The control that edits or shows a field of the item ("status", "city", "startDate"…):
    // a QLineEdit for text, a QComboBox for the status and for a scene's chapter and
    // location, a QDateEdit for a date (beside a
    // QCheckBox that says whether there is one, dateCheckBoxForKey), a QLabel for the
    // read-only fields. Nothing for a key the window does not show.
    QWidget *fieldEditorForKey(const QString &key) const;
    QCheckBox *dateCheckBoxForKey(const QString &key) const;
    // The button that opens a web or mail address field, or nothing.
    QToolButton *openButtonForKey(const QString &key) const;
    // The keys shown in the field area, in order.
    QStringList shownKeys() const;
    // The address the open button of a field goes to (through "httpTransformerName" or
    // "mailtoTransformerName"); empty when the field is empty or the address is not a web or
    // mail address.
    QString openAddressForKey(const QString &key) const;

    QString windowFrameAutosaveName() const;
    // "NSWindow Frame " and the autosave name; empty for an item without a name.
    QString frameKey() const;
    static QString frameString(const QRect &frame);
    static std::optional<QRect> frameFromString(const QString &text);
    void saveFrame();
    void restoreFrame();
    bool shouldCascadeWindows() const { return false; }
    QString windowTitleForDocumentDisplayName(const QString &displayName) const;

    QString notesSelectionKey() const;
    void saveNotesSelection();
    void restoreNotesSelection();
    // Typing goes into the item as it is typed; this hands over what is not in yet (a tag being
    // typed in its table, a date being written).
    void commitEditing() override;
    // Saves the notes selection and the frame.
    void windowWillClose();

    void observeValueForKeyPath(const QString &keyPath, qlry::Object *object, const qlry::KeyValueChange &change,
                                void *context) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class FieldType { Text, WebAddress, MailAddress, Date, Status, Relation, ReadOnly };
    struct Field
    {
        QString key;
        FieldType type = FieldType::Text;
        QLineEdit *line = nullptr;
        QComboBox *combo = nullptr;
        QDateEdit *date = nullptr;
        QCheckBox *hasDate = nullptr;
        QLabel *label = nullptr;
        QToolButton *open = nullptr;
    };

    void buildFields();
    void addField(const QString &key, FieldType type);
    const Field *fieldForKey(const QString &key) const;
    void loadField(const Field &field);
    void loadStatusChoices(const Field &field);
    void loadRelationChoices(const Field &field);
    void commitDate(const QString &key);
    void commitStatus(const QString &key);
    void commitRelation(const QString &key);
    void openAddress(const QString &key);
    void loadName();
    void updateTitle();
    void addTag();
    void removeTag();
    void tagRenamed(const qlry::DictionaryRef &tag);
    void closeRequested();
    QString itemName() const;
    QString documentName() const;
    void setItemValue(const qlry::Value &value, const QString &key);

    qlry::ObjectRef m_object;
    QString m_icon;
    std::shared_ptr<qlry::UserDefaultsValues> m_prefs;
    QPointer<QLRYprojectDocument> m_document;
    QMetaObject::Connection m_documentNameConnection;
    std::unique_ptr<Ui::QLRYeditItemWindow> m_ui;
    QPointer<QMainWindow> m_window;
    const QObject *m_windowObject = nullptr;
    QLRYtagsModel *m_tagsModel = nullptr;
    QVector<Field> m_fields;
    QSet<QString> m_datesEdited;
    // The items a relation's choices stand for, by key, in the order of its entries.
    QHash<QString, QVector<qlry::ObjectRef>> m_relationChoices;

    QLRYtypingUndoGroup *m_typing = nullptr;
    QLRYnotesField *m_notes = nullptr;
    // Set while the editor itself writes to the item, so its own edit is not loaded back.
    int m_writing = 0;
    bool m_windowLoaded = false;
    bool m_closing = false;
};
