/*
 * Asks for a template name in a dialog and judges it on each change of the text. Typing and
 * setTemplateName() both end in updateState(), which sets the message line and enables or disables
 * the Save button. canAccept() and message() read those widgets back, so the widgets themselves
 * hold the state. The dialog saves nothing; templateName() gives the text as it stands in the
 * field.
 */
#include "qlrysavetemplatesheet.h"

#include "document/qlrytemplatescontroller.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

QLRYsaveTemplateSheet::QLRYsaveTemplateSheet(std::shared_ptr<QLRYtemplatesController> controller, QWidget *parent)
    : QDialog(parent), m_tc(std::move(controller)), m_name(new QLineEdit(this)), m_message(new QLabel(this)),
      m_buttons(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this))
{
    setWindowTitle(QCoreApplication::translate("Quillory", "Save As Template"));
    // With a parent only that window's chain is blocked; without one the whole application is.
    setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    auto *layout = new QVBoxLayout(this);
    auto *prompt = new QLabel(QCoreApplication::translate(
                                  "Quillory", "Save the views of this project as a template for new projects. "
                                              "Name of the template:"),
                              this);
    prompt->setWordWrap(true);
    m_message->setWordWrap(true);
    m_buttons->button(QDialogButtonBox::Ok)->setText(QCoreApplication::translate("Quillory", "Save"));
    layout->addWidget(prompt);
    layout->addWidget(m_name);
    layout->addWidget(m_message);
    layout->addWidget(m_buttons);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_name, &QLineEdit::textChanged, this, &QLRYsaveTemplateSheet::updateState);
    resize(380, sizeHint().height());
    // textChanged has not fired yet, so the empty field needs this first check.
    updateState();
}

QString QLRYsaveTemplateSheet::templateName() const
{
    return m_name->text();
}

void QLRYsaveTemplateSheet::setTemplateName(const QString &name)
{
    m_name->setText(name);
}

bool QLRYsaveTemplateSheet::canAccept() const
{
    return m_buttons->button(QDialogButtonBox::Ok)->isEnabled();
}

QString QLRYsaveTemplateSheet::message() const
{
    return m_message->text();
}

void QLRYsaveTemplateSheet::updateState()
{
    const QString name = m_name->text();
    const qlry::Result<void> valid = QLRYtemplatesController::validateTemplateName(name);
    QString message;
    // An empty field gets no error text, as nothing has been typed yet. A name already in use only
    // brings a notice: Save depends on validity alone, so replacing a template stays possible.
    // Without a controller the check for an existing template is skipped.
    if (!valid && !name.isEmpty())
        message = valid.errorString();
    else if (valid && m_tc && m_tc->fileSystemInfoForTemplateNamed(name))
        message = QCoreApplication::translate("Quillory", "The template “%1” exists already and will be replaced.")
                      .arg(name);
    m_message->setText(message);
    m_message->setVisible(!message.isEmpty());
    m_buttons->button(QDialogButtonBox::Ok)->setEnabled(bool(valid));
}
