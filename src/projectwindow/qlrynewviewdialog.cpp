/*
 * Asks for a view's name and its kind and lets the dialog close with OK only once the name passes.
 * The kinds come from the container class's own table, and each entry of the box carries its item
 * class name as data, which is what callers read and set. A refusal appears in a label inside the
 * dialog, which stays hidden until the first one.
 */
#include "projectwindow/qlrynewviewdialog.h"

#include "controls/qlryimages.h"

#include "document/qlryprojectdocument.h"

#include "model/items/qlrycustomobjectcontainer.h"

#include "platform/localization.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

QLRYnewViewDialog::QLRYnewViewDialog(QLRYprojectDocument *document, QWidget *parent)
    : QDialog(parent), m_document(document), m_name(new QLineEdit(this)), m_kind(new QComboBox(this)),
      m_error(new QLabel(this))
{
    setWindowTitle(qlry::localizedString(QStringLiteral("New View"), QStringLiteral("New View")));
    auto *form = new QFormLayout;
    form->addRow(qlry::localizedString(QStringLiteral("Name:"), QStringLiteral("Name:")), m_name);
    form->addRow(qlry::localizedString(QStringLiteral("Kind:"), QStringLiteral("Kind:")), m_kind);
    // This container is made only to read its table of kinds and their descriptions; it is not the
    // new view.
    const auto tables = std::make_shared<QLRYcustomObjectContainer>();
    for (auto it = tables->classForType().cbegin(); it != tables->classForType().cend(); ++it) {
        const QString description = tables->objectTypeDescriptionForClassName(it.value()).toString();
        // The third argument is the class name that className() returns and setClassName()
        // searches for; the visible text can change with the language without affecting either.
        m_kind->addItem(QLRYimages::iconNamed(QLRYcustomObjectContainer::iconNameForClassNameSmartView(it.value(), false)),
                        description.isEmpty() ? it.key() : description, it.value());
    }
    m_error->setStyleSheet(QStringLiteral("color: #a02020"));
    m_error->setWordWrap(true);
    m_error->hide();
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QLRYnewViewDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_error);
    layout->addWidget(buttons);
    // Has to come after the loop above, since the kind is found among the entries already in the
    // box.
    setClassName(QStringLiteral("QLRYtask"));
}

QString QLRYnewViewDialog::viewName() const
{
    return m_name->text().trimmed();
}

void QLRYnewViewDialog::setViewName(const QString &name)
{
    m_name->setText(name);
}

QString QLRYnewViewDialog::className() const
{
    return m_kind->currentData().toString();
}

void QLRYnewViewDialog::setClassName(const QString &className)
{
    const int index = m_kind->findData(className);
    // A class name that no entry carries gives -1, and the present choice stays.
    if (index >= 0)
        m_kind->setCurrentIndex(index);
}

QString QLRYnewViewDialog::error() const
{
    // Asks whether the label was hidden explicitly, not whether it is on screen, so the error can
    // also be read while the dialog itself is not shown.
    return m_error->isHidden() ? QString() : m_error->text();
}

void QLRYnewViewDialog::accept()
{
    // The name is trimmed first, so one made of spaces counts as empty.
    if (viewName().isEmpty()) {
        m_error->setText(qlry::localizedString(QStringLiteral("Please enter a name for the view."),
                                               QStringLiteral("Please enter a name for the view.")));
        m_error->show();
        return;
    }
    // A throwaway container tied to the document runs the model's own name check, so the rule is
    // not repeated here.
    const auto probe = QLRYcustomObjectContainer::initWithDocument(m_document);
    if (const qlry::Result<void> valid = probe->validateDisplayNameError(qlry::Value(viewName())); !valid) {
        m_error->setText(valid.error().description);
        m_error->show();
        return;
    }
    QDialog::accept();
}
