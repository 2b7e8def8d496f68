/*
 * Runs the window that edits one item. Its rows depend on the item's class and the keys it answers
 * to: addField makes a control, loadField fills it, and a commit method or the typing helper
 * writes the user's change back. observeValueForKeyPath reloads controls after changes made
 * elsewhere, and m_writing together with the typing helper marks the window's own writes so that
 * they are not loaded back. setDocument comes after construction and brings the project's chapters
 * and locations, the full title and the stored notes selection. Closing takes over open edits
 * before it stores the window's state.
 */
#include "projectwindow/qlryedititemwc.h"

#include "ui_editItem.h"

#include "projectwindow/qlryitemcolumns.h"
#include "projectwindow/qlrynotesfield.h"
#include "projectwindow/qlrystorydates.h"
#include "projectwindow/qlrytagsmodel.h"
#include "projectwindow/qlrytypingundogroup.h"

#include "controls/qlryspellchecking.h"
#include "controls/applicationmenubar.h"
#include "controls/qlryimages.h"
#include "controls/qlrypendingedits.h"
#include "controls/qlrytextselectiondefaults.h"
#include "controls/qlrywindowframe.h"

#include "document/closingwindowcontroller.h"

#include "model/defaults/colorforcolorname.h"
#include "model/items/modelconstants.h"
#include "model/items/modelformat.h"
#include "model/items/qlrybasemodel.h"
#include "model/items/qlrychapter.h"
#include "model/items/qlrycustomobjectcontainer.h"

#include "platform/alertpresenter.h"
#include "platform/localization.h"
#include "platform/log.h"
#include "platform/notificationcenter.h"
#include "platform/programmingerror.h"
#include "platform/userdefaults.h"
#include "platform/valuetransformer.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScreen>
#include <QTableView>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

using qlry::Value;

namespace {

const QString nameKey = QStringLiteral("name");
const QString notesKey = QStringLiteral("notes");
const QString statusKey = QStringLiteral("status");
const QString tagsKey = QStringLiteral("tags");

QString text(const char *key)
{
    const QString k = QString::fromLatin1(key);
    return qlry::localizedString(k, k);
}

QString labelForKey(const QString &key)
{
    // The table holds the untranslated texts, and the translation is looked up at each call. A key
    // that is not listed serves as its own label.
    static const QHash<QString, const char *> labels = {
            {QStringLiteral("status"), "Status"},
            {QStringLiteral("creationDate"), "Created"},
            {QStringLiteral("lastModifiedDate"), "Modified"},
            {QStringLiteral("scenesForActor"), "Scenes"},
            {QStringLiteral("scenesForLocation"), "Scenes"},
            {QStringLiteral("startDate"), "Start Date"},
            {QStringLiteral("endDate"), "End Date"},
            {QStringLiteral("actorsInScene"), "Characters"},
            {QStringLiteral("chapterForScene"), "Chapter"},
            {QStringLiteral("locationForScene"), "Location"},
            {QStringLiteral("address"), "Address"},
            {QStringLiteral("address2"), "Address 2"},
            {QStringLiteral("city"), "City"},
            {QStringLiteral("state"), "State"},
            {QStringLiteral("zip"), "Zip"},
            {QStringLiteral("email"), "Email"},
            {QStringLiteral("homepage"), "Homepage"},
            {QStringLiteral("phone"), "Phone"},
            {QStringLiteral("fax"), "Fax"},
            {QStringLiteral("response"), "Response"},
            {QStringLiteral("agency"), "Agency"},
            {QStringLiteral("dateSubmitted"), "Submitted"},
    };
    const char *label = labels.value(key, nullptr);
    return label ? text(label) : key;
}

// The text a text field shows for a stored value: strings as they are, nothing as empty.
QString fieldText(const Value &value)
{
    return value.isString() ? value.toString() : QLRYitemColumns::displayText(value);
}

QStringList statusNames(const std::shared_ptr<qlry::UserDefaultsValues> &prefs)
{
    QStringList names;
    const qlry::ListRef list = prefs ? prefs->valueForKey(QStringLiteral("statusList")).toList() : nullptr;
    // Entries that are not dictionaries, or whose name is not a string, are passed over. The names
    // keep the order of the preferences list.
    if (list)
        for (const Value &entry : *list)
            if (qlry::DictionaryRef d = entry.toDictionary())
                if (const Value name = d->objectForKey(nameKey); name.isString())
                    names.append(name.toString());
    return names;
}

} // namespace

std::shared_ptr<QLRYeditItemWC> QLRYeditItemWC::editorForItem(QLRYprojectDocument &, const qlry::ObjectRef &item)
{
    // Chapters are base models too, so they need their own test to be turned away here. The
    // document argument is not used: the editor gets its document through setDocument.
    if (!item || !item->isKindOf(QLRYbaseModel::staticClassInfo()) || item->isKindOf(QLRYchapter::staticClassInfo()))
        return nullptr;
    return std::make_shared<QLRYeditItemWC>(item);
}

QLRYeditItemWC::QLRYeditItemWC(const qlry::ObjectRef &object)
    : m_object(object), m_prefs(qlry::UserDefaultsController::shared()->values()),
      m_ui(std::make_unique<Ui::QLRYeditItemWindow>()), m_typing(new QLRYtypingUndoGroup(this))
{
    // This test stands before the window is made, so a throw leaves no window behind.
    if (!m_object)
        throw qlry::ProgrammingError(qlry::ProgrammingError::InvalidArgument,
                                     QStringLiteral("An item editor needs an item"));
    m_window = new QMainWindow;
    m_windowObject = m_window;
    m_window->setObjectName(QStringLiteral("editItem"));
    m_ui->setupUi(m_window);
    m_window->installEventFilter(this);
    qlry::CommandTarget::setTargetForWidget(m_window, this);
    qlry::ApplicationMenuBar::install(m_window);

    m_ui->nameTextField->setPlaceholderText(text("Name"));
    m_ui->tagsLabel->setText(text("Tags"));
    m_ui->notesLabel->setText(text("Notes"));
    m_ui->addTagButton->setToolTip(text("Add Tag"));
    m_ui->removeTagButton->setToolTip(text("Remove Tag"));
    // textEdited reports the user's typing but not text set from code, so showing a name in
    // loadName does not write it back to the item.
    connect(m_ui->nameTextField, &QLineEdit::textEdited, this,
            [this] { m_typing->writeText(m_object, nameKey, m_ui->nameTextField); });
    m_typing->watchField(m_ui->nameTextField);

    // For an item without tags the model stays without an item and the four tag controls are
    // hidden. addTag and removeTag test the key again for themselves.
    const bool hasTags = m_object->respondsToKey(tagsKey);
    m_tagsModel = new QLRYtagsModel(this);
    m_ui->tagsTable->setModel(m_tagsModel);
    m_ui->tagsTable->horizontalHeader()->setStretchLastSection(true);
    if (hasTags)
        m_tagsModel->setItem(m_object);
    for (QWidget *w : {static_cast<QWidget *>(m_ui->tagsLabel), static_cast<QWidget *>(m_ui->tagsTable),
                       static_cast<QWidget *>(m_ui->addTagButton), static_cast<QWidget *>(m_ui->removeTagButton)})
        w->setVisible(hasTags);
    connect(m_tagsModel, &QLRYtagsModel::tagRenamed, this, &QLRYeditItemWC::tagRenamed);
    connect(m_ui->addTagButton, &QToolButton::clicked, this, &QLRYeditItemWC::addTag);
    connect(m_ui->removeTagButton, &QToolButton::clicked, this, &QLRYeditItemWC::removeTag);

    // The notes are edited as in the lists' notes view.
    m_notes = new QLRYnotesField(m_ui->notesTextView, m_typing, this);
    m_ui->notesTextView->document()->setDocumentMargin(4.0);
    m_notes->setItem(m_object);
    QLRYspellChecking::attach(m_ui->notesTextView, m_document);

    setIcon(QLRYcustomObjectContainer::largeIconNameForClassName(m_object->className()));
    buildFields();
    loadName();
    // shownKeys reads m_fields, so this has to follow buildFields. Neither the name nor the notes
    // is among the built fields, so no key is observed twice.
    for (const QString &key : QStringList{nameKey, notesKey} + shownKeys())
        if (m_object->respondsToKey(key))
            m_object->addObserver(this, key);
    restoreFrame();
    updateTitle();
    // The status choices follow the status list the preferences edit.
    qlry::NotificationCenter::defaultCenter().addObserver(this, QLRYstatusListChangedNotification, nullptr,
                                                          [this](const qlry::Notification &) {
                                                              for (const Field &field : std::as_const(m_fields))
                                                                  if (field.type == FieldType::Status)
                                                                      loadStatusChoices(field);
                                                          });
}

QLRYeditItemWC::~QLRYeditItemWC()
{
    // Observing ends first, so that a change to the item during the teardown does not reach
    // controls that are already gone.
    stopObservingAll();
    if (!m_window)
        return;
    m_window->removeEventFilter(this);
    // The notes field lets go of its view; a window whose own close event is still being
    // delivered goes once that is over.
    delete m_notes;
    m_notes = nullptr;
    if (m_closing)
        m_window->deleteLater();
    else
        delete m_window.data();
}

// ---------------------------------------------------------------------------------------------
// Document window

void QLRYeditItemWC::setDocument(qlry::Document *document)
{
    // The connection to the earlier document is cut, or changes of its path would go on updating
    // this window's title.
    if (m_documentNameConnection)
        disconnect(m_documentNameConnection);
    // A document of another kind gives null here, and the editor then behaves as without one: the
    // title is the bare item name, and the relation pop-ups offer a blank entry and the linked
    // item.
    m_document = dynamic_cast<QLRYprojectDocument *>(document);
    m_typing->setDocument(m_document);
    QLRYspellChecking::attach(m_ui->notesTextView, m_document);
    if (m_document)
        m_documentNameConnection =
                connect(m_document, &qlry::Document::filePathChanged, this, &QLRYeditItemWC::updateTitle);
    updateTitle();
    // The constructor filled these pop-ups before a document was known, so the project's chapters
    // and locations are added now.
    for (const Field &field : std::as_const(m_fields))
        if (field.type == FieldType::Relation)
            loadRelationChoices(field);
    // The window counts as loaded once it knows its document: the stored notes selection is
    // per document.
    if (m_document && !m_windowLoaded) {
        // The flag limits this to the first document, so a later call does not move the cursor in
        // notes the user is working on.
        m_windowLoaded = true;
        restoreNotesSelection();
    }
}

qlry::Document *QLRYeditItemWC::document() const
{
    return m_document;
}

void QLRYeditItemWC::showWindow()
{
    if (!m_window)
        return;
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void QLRYeditItemWC::closeWindow()
{
    // A second call does nothing. Once m_closing is set, a late close event does not save again
    // either, because eventFilter tests the same flag. The window is just hidden here; the
    // destructor disposes of it.
    if (!m_window || m_closing)
        return;
    windowWillClose();
    m_closing = true;
    m_window->hide();
}

bool QLRYeditItemWC::validateCommand(const QString &, qlry::CommandState &)
{
    return false;
}

bool QLRYeditItemWC::performCommand(const QString &)
{
    return false;
}

void QLRYeditItemWC::closeRequested()
{
    windowWillClose();
    // The flag is set before the document lets go of this controller, because that can lead
    // straight to the destructor. The destructor then defers deleting the window, whose close
    // event is still being handled. After the removal nothing of this object is used.
    m_closing = true;
    if (m_document)
        qlry::removeClosingWindowController(*m_document, this);
}

bool QLRYeditItemWC::eventFilter(QObject *watched, QEvent *event)
{
    // Compared as plain objects: events also arrive while the window is being destroyed.
    if (watched == m_windowObject && event->type() == QEvent::Close && !m_closing) {
        closeRequested();
        // False lets the window go on and handle the close event itself.
        return false;
    }
    // A relation pop-up is refilled just before focus, a click or a key reaches it. The event is
    // passed on afterwards, so the key or click acts on the fresh list.
    if ((event->type() == QEvent::FocusIn || event->type() == QEvent::MouseButtonPress
         || event->type() == QEvent::KeyPress) && watched && watched->isWidgetType()) {
        for (const Field &field : std::as_const(m_fields))
            if (field.type == FieldType::Relation && field.combo == watched)
                loadRelationChoices(field);
    }
    return QObject::eventFilter(watched, event);
}

void QLRYeditItemWC::windowWillClose()
{
    // All three steps read widgets, so they must run while the window still exists. Edits go
    // first, so the item is up to date before the window's state is stored.
    commitEditing();
    saveNotesSelection();
    saveFrame();
}

// ---------------------------------------------------------------------------------------------
// Icon, title, frame

void QLRYeditItemWC::setIcon(const QString &imageName)
{
    m_icon = imageName;
    m_ui->imageWell->setPixmap(QLRYimages::pixmapNamed(imageName));
}

QLabel *QLRYeditItemWC::imageWell() const
{
    return m_ui->imageWell;
}

QLineEdit *QLRYeditItemWC::nameTextField() const
{
    return m_ui->nameTextField;
}

QTableView *QLRYeditItemWC::tagsTable() const
{
    return m_ui->tagsTable;
}

QTextEdit *QLRYeditItemWC::notesTextView() const
{
    return m_ui->notesTextView;
}

QString QLRYeditItemWC::itemName() const
{
    // An item without a name key, or with a name that is not text, gives an empty string. frameKey
    // and the methods for the notes selection take that as a sign to store and restore nothing.
    if (!m_object->respondsToKey(nameKey))
        return QString();
    const Value name = m_object->valueForKey(nameKey);
    return name.isString() ? name.toString() : QString();
}

QString QLRYeditItemWC::documentName() const
{
    return m_document ? m_document->displayName() : QString();
}

QString QLRYeditItemWC::windowTitleForDocumentDisplayName(const QString &displayName) const
{
    // For the item "Anna" in the project "Novel" the title is "Anna - Novel".
    return QLRYformat(QStringLiteral("%@ - %@"), {itemName(), displayName});
}

void QLRYeditItemWC::updateTitle()
{
    if (m_window)
        m_window->setWindowTitle(m_document ? windowTitleForDocumentDisplayName(documentName()) : itemName());
}

QString QLRYeditItemWC::windowFrameAutosaveName() const
{
    return QLRYformat(QStringLiteral("edit %@ window"), {itemName()});
}

QString QLRYeditItemWC::frameKey() const
{
    // Without this test all unnamed items would share one stored frame. An item called "Anna" gets
    // the key "NSWindow Frame edit Anna window". The key is built from the current name, so after
    // a rename the frame is saved under the new one.
    if (itemName().isEmpty())
        return QString();
    return QStringLiteral("NSWindow Frame ") + windowFrameAutosaveName();
}

QString QLRYeditItemWC::frameString(const QRect &frame)
{
    return QLRYwindowFrame::toString(frame);
}

std::optional<QRect> QLRYeditItemWC::frameFromString(const QString &string)
{
    return QLRYwindowFrame::fromString(string);
}

void QLRYeditItemWC::saveFrame()
{
    const QString key = frameKey();
    if (key.isEmpty() || !m_window)
        return;
    // pos counts the window's frame and size does not, which is just how move and resize take the
    // two values in restoreFrame.
    qlry::UserDefaults::standard().setObjectForKey(Value(frameString(QRect(m_window->pos(), m_window->size()))), key);
}

void QLRYeditItemWC::restoreFrame()
{
    const QString key = frameKey();
    if (key.isEmpty() || !m_window)
        return;
    const std::optional<QRect> frame = frameFromString(qlry::UserDefaults::standard().objectForKey(key).toString());
    // When no frame can be read from the stored text, the window keeps the size and place it has.
    if (!frame)
        return;
    m_window->resize(frame->size());
    // A frame left on a screen that is no longer there keeps its size but not its place.
    bool onScreen = false;
    for (const QScreen *screen : QGuiApplication::screens())
        onScreen = onScreen || screen->availableGeometry().intersects(*frame);
    // Any overlap with a screen is enough. On a single screen 1920 pixels wide, a window stored at
    // x = 1900 still shows a strip and goes back there, while one stored at x = 2000 gets just its
    // size.
    if (onScreen)
        m_window->move(frame->topLeft());
}

// ---------------------------------------------------------------------------------------------
// Fields

void QLRYeditItemWC::buildFields()
{
    // Rows appear in the order of these calls. Keys can be asked for freely, since addField leaves
    // out those the item does not answer to; status and the two dates at the end are tried for
    // every class. A class not named here gets just those three.
    const QString className = m_object->className();
    addField(statusKey, FieldType::Status);
    if (className == QLatin1String("QLRYactor")) {
        addField(QStringLiteral("scenesForActor"), FieldType::ReadOnly);
    } else if (className == QLatin1String("QLRYscene")) {
        addField(QStringLiteral("startDate"), FieldType::Date);
        addField(QStringLiteral("endDate"), FieldType::Date);
        addField(QStringLiteral("chapterForScene"), FieldType::Relation);
        addField(QStringLiteral("locationForScene"), FieldType::Relation);
        addField(QStringLiteral("actorsInScene"), FieldType::ReadOnly);
    } else if (className == QLatin1String("QLRYlocation")) {
        addField(QStringLiteral("scenesForLocation"), FieldType::ReadOnly);
    } else if (className == QLatin1String("QLRYsubmission")) {
        for (const char *key : {"address", "address2", "city", "state", "zip"})
            addField(QString::fromLatin1(key), FieldType::Text);
        addField(QStringLiteral("email"), FieldType::MailAddress);
        addField(QStringLiteral("homepage"), FieldType::WebAddress);
        for (const char *key : {"phone", "fax", "response", "agency"})
            addField(QString::fromLatin1(key), FieldType::Text);
        addField(QStringLiteral("dateSubmitted"), FieldType::Date);
    }
    addField(QStringLiteral("creationDate"), FieldType::ReadOnly);
    addField(QStringLiteral("lastModifiedDate"), FieldType::ReadOnly);
    for (const Field &field : std::as_const(m_fields))
        loadField(field);
}

void QLRYeditItemWC::addField(const QString &key, FieldType type)
{
    if (!m_object->respondsToKey(key))
        return;
    Field field;
    field.key = key;
    field.type = type;
    QWidget *editor = nullptr;
    QWidget *parent = m_ui->centralWidget;
    switch (type) {
    case FieldType::Text:
    case FieldType::WebAddress:
    case FieldType::MailAddress: {
        field.line = new QLineEdit(parent);
        // The field is a local that is copied into m_fields at the end, so the lambdas hold the
        // widget and the key rather than the field.
        QLineEdit *line = field.line;
        connect(line, &QLineEdit::textEdited, this, [this, key, line] { m_typing->writeText(m_object, key, line); });
        m_typing->watchField(line);
        editor = field.line;
        // Web and mail addresses get a wrapper row that holds the line and a button to open the
        // address; a plain text line goes into the form by itself.
        if (type != FieldType::Text) {
            auto *row = new QWidget(parent);
            auto *layout = new QHBoxLayout(row);
            layout->setContentsMargins(0, 0, 0, 0);
            field.line->setParent(row);
            layout->addWidget(field.line, 1);
            field.open = new QToolButton(row);
            field.open->setText(QStringLiteral("\u2192"));
            field.open->setToolTip(type == FieldType::WebAddress ? text("Open in Browser") : text("Write Mail"));
            connect(field.open, &QToolButton::clicked, this, [this, key] { openAddress(key); });
            layout->addWidget(field.open);
            editor = row;
        }
        break;
    }
    case FieldType::Date: {
        auto *row = new QWidget(parent);
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        field.hasDate = new QCheckBox(row);
        field.hasDate->setToolTip(text("Has a date"));
        field.date = new QDateEdit(row);
        field.date->setCalendarPopup(true);
        field.date->setDisplayFormat(QLRYstoryDates::displayFormat());
        // A QDateEdit starts at 14 September 1752 unless told otherwise, which would shut out
        // stories set earlier.
        field.date->setDateRange(QDate(100, 1, 1), QDate(9999, 12, 31));
        layout->addWidget(field.hasDate);
        layout->addWidget(field.date, 1);
        // clicked comes from the user's action, not from setChecked, so loading a field does not
        // commit it.
        connect(field.hasDate, &QCheckBox::clicked, this, [this, key] { commitDate(key); });
        // Only a date the user changed is written: leaving the field writes nothing, so a
        // stored date the edit cannot show (before its range) is never replaced unasked.
        connect(field.date, &QDateEdit::dateChanged, this, [this, key] { m_datesEdited.insert(key); });
        connect(field.date, &QDateEdit::editingFinished, this, [this, key] { commitDate(key); });
        // A pick in the calendar reaches the edit after the click: commit once it has.
        connect(field.date->calendarWidget(), &QCalendarWidget::clicked, this,
                [this, key] { QTimer::singleShot(0, this, [this, key] { commitDate(key); }); });
        editor = row;
        break;
    }
    case FieldType::Status:
        field.combo = new QComboBox(parent);
        // activated is sent for a choice the user makes, even of the entry already shown, and not
        // for an index set from code. commitStatus and commitRelation therefore compare with the
        // stored value before they write.
        connect(field.combo, &QComboBox::activated, this, [this, key] { commitStatus(key); });
        editor = field.combo;
        break;
    case FieldType::Relation:
        field.combo = new QComboBox(parent);
        connect(field.combo, &QComboBox::activated, this, [this, key] { commitRelation(key); });
        // The project's chapters and locations change while the window is open: the choices
        // are made again whenever the control is about to be used.
        field.combo->installEventFilter(this);
        editor = field.combo;
        break;
    case FieldType::ReadOnly:
        field.label = new QLabel(parent);
        field.label->setWordWrap(true);
        field.label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        editor = field.label;
        break;
    }
    // The form row takes editor, which may be a wrapper, while the key becomes the object name of
    // the input inside it. In a date row that is the date edit, not the check box.
    QWidget *control = field.line ? static_cast<QWidget *>(field.line)
                     : field.combo ? static_cast<QWidget *>(field.combo)
                     : field.date  ? static_cast<QWidget *>(field.date)
                                   : static_cast<QWidget *>(field.label);
    control->setObjectName(key);
    m_ui->fieldsLayout->addRow(labelForKey(key), editor);
    m_fields.append(field);
}

// The pointer leads into m_fields and holds until a field is appended, so it should not be kept
// beyond the call. A key that is not shown gives null.
const QLRYeditItemWC::Field *QLRYeditItemWC::fieldForKey(const QString &key) const
{
    for (const Field &field : m_fields)
        if (field.key == key)
            return &field;
    return nullptr;
}

QStringList QLRYeditItemWC::shownKeys() const
{
    QStringList keys;
    for (const Field &field : m_fields)
        keys.append(field.key);
    return keys;
}

// Gives the input that holds the value, not the wrapper around an address or a date, and null for
// a key that is not shown. The check box and the open button have their own accessors.
QWidget *QLRYeditItemWC::fieldEditorForKey(const QString &key) const
{
    const Field *field = fieldForKey(key);
    if (!field)
        return nullptr;
    if (field->line)
        return field->line;
    if (field->combo)
        return field->combo;
    if (field->date)
        return field->date;
    return field->label;
}

QCheckBox *QLRYeditItemWC::dateCheckBoxForKey(const QString &key) const
{
    const Field *field = fieldForKey(key);
    return field ? field->hasDate : nullptr;
}

QToolButton *QLRYeditItemWC::openButtonForKey(const QString &key) const
{
    const Field *field = fieldForKey(key);
    return field ? field->open : nullptr;
}

void QLRYeditItemWC::loadField(const Field &field)
{
    const Value value = m_object->valueForKey(field.key);
    switch (field.type) {
    case FieldType::Text:
    case FieldType::WebAddress:
    case FieldType::MailAddress:
        QLRYtypingUndoGroup::showText(field.line, fieldText(value));
        break;
    case FieldType::Date: {
        // Without a valid date the box is clear and the edit is disabled. The edit shows today,
        // which is then the date stored if the user just ticks the box.
        const bool has = value.kind() == Value::Kind::Date && value.toDate().isValid();
        const QSignalBlocker blockCheck(field.hasDate);
        // Without this block setDate would send dateChanged and mark the key as edited, and the
        // next commit would write a date the user had not touched.
        const QSignalBlocker blockDate(field.date);
        field.hasDate->setChecked(has);
        field.date->setEnabled(has);
        // The day shown is the local one: a date stored as 4 March, 23:30 UTC appears as 5 March
        // where the clock is an hour ahead.
        field.date->setDate(has ? value.toDate().toLocalTime().date() : QDate::currentDate());
        // What is shown now equals the item's value, so an earlier edit that was not yet committed
        // no longer counts.
        m_datesEdited.remove(field.key);
        break;
    }
    case FieldType::Status:
        loadStatusChoices(field);
        break;
    case FieldType::Relation:
        loadRelationChoices(field);
        break;
    case FieldType::ReadOnly:
        field.label->setText(QLRYitemColumns::displayText(value));
        break;
    }
}

void QLRYeditItemWC::loadStatusChoices(const Field &field)
{
    const Value value = m_object->valueForKey(field.key);
    const QString current = value.isString() ? value.toString() : QString();
    QStringList names = statusNames(m_prefs);
    // A status the list no longer has is still the item's: it stays a choice.
    if (!current.isEmpty() && !names.contains(current))
        names.append(current);
    const QSignalBlocker block(field.combo);
    field.combo->clear();
    // The first entry means "no status". Its data is an invalid QVariant, which commitStatus
    // recognises and turns into an empty value.
    field.combo->addItem(QString(), QVariant());
    for (const QString &name : std::as_const(names)) {
        QIcon icon;
        const QString colorName = ColorForColorName::colorNameForStatus(name);
        if (!colorName.isEmpty())
            icon = QIcon(QPixmap::fromImage(ColorForColorName::imageForColorName(colorName)));
        field.combo->addItem(icon, name, name);
    }
    // The blank entry shifts the names by one. With "Draft" and "Done" in the list and "Done"
    // stored, indexOf gives 1 and the pop-up selects entry 2.
    field.combo->setCurrentIndex(current.isEmpty() ? 0 : int(names.indexOf(current)) + 1);
}

void QLRYeditItemWC::loadRelationChoices(const Field &field)
{
    const qlry::ObjectRef current = m_object->valueForKey(field.key).toObject();
    // Position 0 is null and stands for "no link". The other positions must match the pop-up's
    // rows, because commitRelation finds the chosen item by row number.
    QVector<qlry::ObjectRef> items{nullptr};
    if (m_document) {
        // A relation key other than chapterForScene is filled with locations, so a further kind of
        // relation needs its own case here.
        const QString typeKey = field.key == QLatin1String("chapterForScene") ? QStringLiteral("chapters")
                                                                               : QStringLiteral("locations");
        if (const qlry::ListRef all = m_document->aggregateArrayForKey(typeKey))
            for (const Value &entry : *all)
                if (qlry::ObjectRef item = entry.toObject(); item && !items.contains(item))
                    items.append(item);
    }
    // A linked item that is in no list of the project is still the scene's.
    if (current && !items.contains(current))
        items.append(current);
    const QSignalBlocker block(field.combo);
    field.combo->clear();
    for (const qlry::ObjectRef &item : std::as_const(items))
        field.combo->addItem(item ? QLRYitemColumns::displayText(Value(item)) : QString());
    // An item without a link has a null current, which is found at position 0, the blank entry. A
    // linked item was added above if need be, so it is found as well.
    field.combo->setCurrentIndex(int(items.indexOf(current)));
    // The pop-up holds just texts, and two items may have the same name; this list keeps the
    // objects themselves apart.
    m_relationChoices.insert(field.key, items);
}

void QLRYeditItemWC::commitRelation(const QString &key)
{
    const Field *field = fieldForKey(key);
    const QVector<qlry::ObjectRef> items = m_relationChoices.value(key);
    const int index = field && field->combo ? field->combo->currentIndex() : -1;
    // This also covers a key without a pop-up and choices that were not loaded, as both lead to an
    // index outside the list.
    if (index < 0 || index >= items.size())
        return;
    const qlry::ObjectRef chosen = items.at(index);
    if (chosen == m_object->valueForKey(key).toObject())
        return;
    // The blank entry gives a null item, which is stored as an empty value and so removes the
    // link.
    setItemValue(chosen ? Value(chosen) : Value(), key);
}

void QLRYeditItemWC::setItemValue(const Value &value, const QString &key)
{
    // While the count is above zero, observeValueForKeyPath takes a change as the window's own. A
    // count, unlike a flag, stays right when one write sets off another. A ProgrammingError from
    // the setter is logged and goes no further, so the count comes down then too.
    ++m_writing;
    try {
        m_object->setValueForKey(value, key);
    } catch (const qlry::ProgrammingError &error) {
        qlry::systemLog(error.reason());
    }
    --m_writing;
}

void QLRYeditItemWC::commitDate(const QString &key)
{
    const Field *field = fieldForKey(key);
    if (!field || !field->date)
        return;
    const Value stored = m_object->valueForKey(key);
    const bool had = stored.kind() == Value::Kind::Date && stored.toDate().isValid();
    // The edit is switched on or off here because the window's own write does not reload the date
    // field.
    field->date->setEnabled(field->hasDate->isChecked());
    // A cleared box removes the stored date. If there was none, nothing is written.
    if (!field->hasDate->isChecked()) {
        if (had)
            setItemValue(Value(), key);
        return;
    }
    // With a stored date, just an edit by the user goes on from here. Without one, the ticked box
    // is reason enough, and the day shown is stored.
    if (had && !m_datesEdited.contains(key))
        return;
    m_datesEdited.remove(key);
    // A new day keeps the time of day the date had (a submission's date carries one).
    const QDateTime old = had ? stored.toDate().toLocalTime() : QDateTime();
    // If the item holds 5 March, 14:30 and the user picks 8 March, the result is 8 March, 14:30. A
    // date set for the first time starts at 0:00.
    const QDateTime date(field->date->date(), had ? old.time() : QTime(0, 0));
    // Changing the day and going back to the old one ends here without a write.
    if (had && old == date)
        return;
    setItemValue(Value(date), key);
}

void QLRYeditItemWC::commitStatus(const QString &key)
{
    const Field *field = fieldForKey(key);
    if (!field || !field->combo)
        return;
    const QVariant chosen = field->combo->currentData();
    const Value stored = m_object->valueForKey(key);
    // An invalid value comes from the blank entry: a stored status is cleared, and an item that
    // has none is left alone.
    if (!chosen.isValid()) {
        if (stored.isSomething())
            setItemValue(Value(), key);
        return;
    }
    if (stored.isString() && stored.toString() == chosen.toString())
        return;
    setItemValue(Value(chosen.toString()), key);
}

QString QLRYeditItemWC::openAddressForKey(const QString &key) const
{
    const Field *field = fieldForKey(key);
    // The text in the field is used, without surrounding blanks. An empty result, here or further
    // down, means there is nothing to open, and openAddress then does nothing.
    if (!field || !field->line || field->line->text().trimmed().isEmpty())
        return QString();
    const bool web = field->type == FieldType::WebAddress;
    const std::shared_ptr<qlry::ValueTransformer> transformer = qlry::ValueTransformer::valueTransformerForName(
            web ? QStringLiteral("httpTransformerName") : QStringLiteral("mailtoTransformerName"));
    if (!transformer)
        return QString();
    const Value address = transformer->transformedValue(Value(field->line->text().trimmed()));
    // Only what the field is for is opened: a web page, or a new mail.
    const QUrl url(address.toString(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    const bool allowed = web ? (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
                             : scheme == QLatin1String("mailto");
    if (!url.isValid() || !allowed || (web && url.host().isEmpty()))
        return QString();
    return url.toString();
}

void QLRYeditItemWC::openAddress(const QString &key)
{
    const QString address = openAddressForKey(key);
    if (!address.isEmpty())
        QDesktopServices::openUrl(QUrl(address));
}

// ---------------------------------------------------------------------------------------------
// Name

void QLRYeditItemWC::loadName()
{
    QLRYtypingUndoGroup::showText(m_ui->nameTextField, itemName());
}

// ---------------------------------------------------------------------------------------------
// Notes

void QLRYeditItemWC::commitEditing()
{
    // Typing is in the item already; a cell being typed in and a date being written are not.
    QLRYpendingEdits::commitOpenEditor(m_window);
    // commitDate takes keys out of m_datesEdited, so the loop runs over the fields rather than
    // over that set.
    for (const Field &field : std::as_const(m_fields))
        if (field.type == FieldType::Date && m_datesEdited.contains(field.key))
            commitDate(field.key);
}

QString QLRYeditItemWC::notesSelectionKey() const
{
    // For the item "Anna" in the project "Novel" the key is "Novel.Anna.notes.selection". When
    // either name is empty, the selection is neither stored nor restored.
    return QLRYformat(QStringLiteral("%@.%@.notes.selection"), {documentName(), itemName()});
}

void QLRYeditItemWC::saveNotesSelection()
{
    if (itemName().isEmpty() || documentName().isEmpty())
        return;
    QLRYtextSelectionDefaults::storeSelection(*m_ui->notesTextView, notesSelectionKey());
}

void QLRYeditItemWC::restoreNotesSelection()
{
    if (itemName().isEmpty() || documentName().isEmpty())
        return;
    // The stored selection may date from a time when the notes were longer, so their present
    // length goes along.
    QLRYtextSelectionDefaults::restoreSelection(*m_ui->notesTextView, notesSelectionKey(), m_notes->length());
}

// ---------------------------------------------------------------------------------------------
// Tags

void QLRYeditItemWC::addTag()
{
    if (!m_object->respondsToKey(tagsKey))
        return;
    // The tag is appended through the item's key, and the tags model must show it by the time this
    // statement ends: the next one takes the last row for the new tag. With three tags afterwards,
    // that is row 2.
    m_object->mutableArrayValueForKey(tagsKey).append(
            Value(qlry::Dictionary::make({{nameKey, Value(QString())}})));
    const int row = m_tagsModel->rowCount() - 1;
    m_ui->tagsTable->setFocus(Qt::OtherFocusReason);
    m_ui->tagsTable->selectRow(row);
    // The cell editor opens on the next pass of the event loop, after the focus and the selection
    // have settled. The row is tested again because tags can be removed in the meantime.
    QTimer::singleShot(0, this, [this, row] {
        if (row < m_tagsModel->rowCount())
            m_ui->tagsTable->edit(m_tagsModel->index(row, 0));
    });
}

void QLRYeditItemWC::removeTag()
{
    if (!m_object->respondsToKey(tagsKey) || !m_ui->tagsTable->selectionModel())
        return;
    QList<int> rows;
    for (const QModelIndex &index : m_ui->tagsTable->selectionModel()->selectedRows())
        rows.append(index.row());
    // The highest row goes first, since a removal moves up the rows after it. With rows 1 and 3 of
    // four selected, removing 1 first would turn row 3 into row 2 and the wrong tag would be left.
    // The rows were copied beforehand because the selection changes as tags go.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    qlry::MutableListProxy tags = m_object->mutableArrayValueForKey(tagsKey);
    for (int row : std::as_const(rows))
        if (row < tags.count())
            tags.removeAt(row);
}

void QLRYeditItemWC::tagRenamed(const qlry::DictionaryRef &tag)
{
    // The count as index puts the tag at the end of the document's list of tags.
    if (m_document)
        m_document->insertObjectInAllTagsAtIndex(Value(tag), m_document->countOfAllTags());
    // The lists test their conditions on this item again.
    if (auto item = std::dynamic_pointer_cast<QLRYbaseModel>(m_object))
        item->postPropertyChangedNotification();
}

// ---------------------------------------------------------------------------------------------
// Changes made elsewhere

void QLRYeditItemWC::observeValueForKeyPath(const QString &keyPath, qlry::Object *object,
                                            const qlry::KeyValueChange &, void *)
{
    if (object != m_object.get())
        return;
    // Both ways of writing from this window count: setItemValue raises m_writing, and the typing
    // helper reports its own state. Loading such a change back would overwrite the control the
    // user is still working in.
    const bool own = m_writing > 0 || m_typing->isWriting();
    if (keyPath == nameKey) {
        if (!own)
            loadName();
        // The title holds the name, so it is updated for the window's own typing too.
        updateTitle();
    } else if (keyPath == notesKey) {
        // An undo or the list changed the notes: show them anew.
        m_notes->itemNotesChanged();
    } else if (const Field *field = fieldForKey(keyPath)) {
        // A read-only label cannot be the source of a change, so it is reloaded even during the
        // window's own writes. The modification date, for one, may change as a result of them.
        if (!own || field->type == FieldType::ReadOnly)
            loadField(*field);
    }
}
