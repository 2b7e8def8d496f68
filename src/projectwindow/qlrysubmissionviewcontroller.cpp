/*
 * Builds the detail form of a submission and keeps it in step with the item shown. awakeFromNib
 * makes a text field for each key of textKeys() and one date field, then the binding that calls
 * loadField for a key; a selection change points the binding at the new item through loadFields.
 * Text goes into the item at each edit through typing(), while a date waits until its field is
 * finished or commitEditing is called. m_dateTouched tells a date the writer changed from one that
 * was merely loaded.
 */
#include "projectwindow/qlrysubmissionviewcontroller.h"

#include "projectwindow/qlryitemfieldbinding.h"
#include "projectwindow/qlrystorydates.h"
#include "projectwindow/qlrytypingundogroup.h"

#include "controls/qlryclickableurlfield.h"

#include "platform/localization.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>

using qlry::Value;

namespace {

const QString DateSubmittedKey = QStringLiteral("dateSubmitted");

QString fieldTitle(const QString &key)
{
    static const QHash<QString, QString> titles = {
            {QStringLiteral("agency"), QStringLiteral("Agency")},   {QStringLiteral("address"), QStringLiteral("Address")},
            {QStringLiteral("address2"), QStringLiteral("Address 2")}, {QStringLiteral("city"), QStringLiteral("City")},
            {QStringLiteral("state"), QStringLiteral("State")},     {QStringLiteral("zip"), QStringLiteral("Zip")},
            {QStringLiteral("phone"), QStringLiteral("Phone")},     {QStringLiteral("fax"), QStringLiteral("Fax")},
            {QStringLiteral("email"), QStringLiteral("E-mail")},    {QStringLiteral("homepage"), QStringLiteral("Homepage")},
            {QStringLiteral("response"), QStringLiteral("Response")}, {DateSubmittedKey, QStringLiteral("Submitted")},
    };
    // A key without an entry is its own title. The English title doubles as the key of the
    // translation.
    const QString title = titles.value(key, key);
    return qlry::localizedString(title, title);
}

// A value that is not a string, such as a missing one, shows as an empty field.
QString textOf(const Value &value)
{
    return value.isString() ? value.toString() : QString();
}

} // namespace

QLRYsubmissionViewController::QLRYsubmissionViewController(QLRYprojectDocument *document, const QString &layoutName,
                                                           QObject *parent)
    : QLRYgenericViewController(document, layoutName, parent)
{
}

// Defined here, where QLRYitemFieldBinding is a complete type; the unique_ptr in the header needs
// that to delete it.
QLRYsubmissionViewController::~QLRYsubmissionViewController() = default;

QStringList QLRYsubmissionViewController::textKeys()
{
    // The order here is the order of the form's rows. "response" must stay in the list:
    // awakeFromNib makes the date field when it reaches that key, and loadField uses the date
    // field without a null test.
    return {QStringLiteral("agency"), QStringLiteral("address"), QStringLiteral("address2"), QStringLiteral("city"),
            QStringLiteral("state"),  QStringLiteral("zip"),     QStringLiteral("phone"),    QStringLiteral("fax"),
            QStringLiteral("email"),  QStringLiteral("homepage"), QStringLiteral("response")};
}

void QLRYsubmissionViewController::awakeFromNib()
{
    QLRYgenericViewController::awakeFromNib();
    auto *box = new QWidget(mdView());
    box->setObjectName(QStringLiteral("submissionFields"));
    auto *form = new QFormLayout(box);
    form->setContentsMargins(0, 0, 0, 0);
    for (const QString &key : textKeys()) {
        QLineEdit *field = nullptr;
        // These two are link fields, each with the transformer that suits its kind of address.
        // They are line edits as well, so the steps below treat them like the others.
        if (key == QLatin1String("homepage") || key == QLatin1String("email")) {
            auto *link = new QLRYclickableURLField(box);
            link->setUrlValueTransformerName(key == QLatin1String("homepage") ? QStringLiteral("httpTransformerName")
                                                                               : QStringLiteral("mailtoTransformerName"));
            (key == QLatin1String("homepage") ? m_homepageField : m_emailField) = link;
            field = link;
        } else {
            field = new QLineEdit(box);
        }
        field->setObjectName(key + QStringLiteral("Field"));
        // The item is looked up at each edit, not captured, so the text goes to the item bound at
        // that moment. Setting text from code does not emit textEdited, so loading a field does
        // not write it back.
        connect(field, &QLineEdit::textEdited, this, [this, key, field] {
            typing()->writeText(m_binding ? m_binding->item() : nullptr, key, field);
        });
        // Moving the focus into or out of the field now ends its undo step.
        typing()->watchField(field);
        m_fields.insert(key, field);
        form->addRow(fieldTitle(key), field);
        if (key == QLatin1String("response")) {
            m_dateField = new QDateEdit(box);
            m_dateField->setObjectName(QStringLiteral("dateSubmittedField"));
            m_dateField->setCalendarPopup(true);
            m_dateField->setDisplayFormat(QLRYstoryDates::displayFormat());
            // Only a date the writer changed is written; leaving the field writes nothing.
            connect(m_dateField, &QDateEdit::dateChanged, this, [this] { m_dateTouched = true; });
            connect(m_dateField, &QDateEdit::editingFinished, this, &QLRYsubmissionViewController::dateEdited);
            // The "response" row was just added and is the last one, so inserting at rowCount() -
            // 1 puts the date directly above it.
            form->insertRow(form->rowCount() - 1, fieldTitle(DateSubmittedKey), m_dateField);
        }
    }
    detailLayout()->insertWidget(1, box);
    QStringList keys = textKeys();
    keys.append(DateSubmittedKey);
    // Made after the fields because its callback, loadField, works on them. Its existence also
    // marks the form as ready for loadFields.
    m_binding = std::make_unique<QLRYitemFieldBinding>(keys, [this](const QString &key) { loadField(key); });
    loadFields();
}

void QLRYsubmissionViewController::selectionDidChange()
{
    QLRYgenericViewController::selectionDidChange();
    loadFields();
}

void QLRYsubmissionViewController::loadFields()
{
    // A selection change that comes before awakeFromNib has made the binding has no fields to
    // fill, so it does nothing.
    if (!m_binding)
        return;
    // The item must be set first, since loadField reads it from the binding.
    m_binding->setItem(shownItem());
    for (const QString &key : textKeys())
        loadField(key);
    loadField(DateSubmittedKey);
}

void QLRYsubmissionViewController::loadField(const QString &key)
{
    const qlry::ObjectRef item = m_binding->item();
    // Without an item, or with one that lacks the key, the field is disabled.
    const bool has = item && item->respondsToKey(key);
    if (key == DateSubmittedKey) {
        m_dateField->setEnabled(has);
        if (!has)
            return;
        const Value date = item->valueForKey(key);
        // While the writer is in the date field with a change not yet written, a reload leaves
        // that change alone.
        if (date.kind() == Value::Kind::Date && !(m_dateField->hasFocus() && m_dateTouched)) {
            // setDate would emit dateChanged and so set m_dateTouched; the loaded date would then
            // pass for one the writer chose.
            const QSignalBlocker quiet(m_dateField);
            m_dateField->setDate(date.toDate().toLocalTime().date());
            m_dateTouched = false;
        }
        return;
    }
    QLineEdit *field = m_fields.value(key);
    if (!field)
        return;
    field->setEnabled(has);
    // The writer's own typing is in the item already.
    if (typing()->isWriting())
        return;
    const QString text = has ? textOf(item->valueForKey(key)) : QString();
    // A link field takes its text through its own setter; a plain one through showText, which
    // keeps the cursor where it was.
    if (auto *link = qobject_cast<QLRYclickableURLField *>(field))
        link->setValueText(text);
    else
        QLRYtypingUndoGroup::showText(field, text);
}

void QLRYsubmissionViewController::commitEditing()
{
    QLRYgenericViewController::commitEditing();
    // A date still being edited has not reached editingFinished yet, so it is written now. When
    // that signal comes later, the cleared m_dateTouched makes it do nothing.
    if (m_dateField && m_dateField->hasFocus())
        dateEdited();
}

void QLRYsubmissionViewController::dateEdited()
{
    const qlry::ObjectRef item = m_binding ? m_binding->item() : nullptr;
    if (!item || !item->respondsToKey(DateSubmittedKey) || !m_dateTouched)
        return;
    // Cleared before the write, so that a loadField run during it is not held back by a change
    // already taken. It also makes a second call for the same change harmless.
    m_dateTouched = false;
    const Value stored = item->valueForKey(DateSubmittedKey);
    const QDateTime old = stored.kind() == Value::Kind::Date ? stored.toDate().toLocalTime() : QDateTime();
    // Going to another day and back leaves the flag set but the day unchanged, so nothing is
    // written.
    if (old.isValid() && old.date() == m_dateField->date())
        return;
    // The day changes; the time of day it was stored with stays.
    const QDateTime date(m_dateField->date(), old.isValid() ? old.time() : QTime(0, 0));
    // With 3 May 14:30 stored and 5 May chosen, 5 May 14:30 is written. If no valid date was
    // stored, the time is midnight.
    item->setValueForKey(Value(date), DateSubmittedKey);
}
