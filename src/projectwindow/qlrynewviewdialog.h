#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QDialogButtonBox;
class QLRYprojectDocument;

// Asks for the name and the kind of a new view. A name another view already has is refused
// with the reason, and the dialog stays open.
class QLRYnewViewDialog : public QDialog
{
    Q_OBJECT
public:
    explicit QLRYnewViewDialog(QLRYprojectDocument *document, QWidget *parent = nullptr);

    QString viewName() const;
    void setViewName(const QString &name);
    // The item class of the kind chosen ("QLRYactor", ...).
    QString className() const;
    void setClassName(const QString &className);

    void accept() override;
    QString error() const;

private:
    QLRYprojectDocument *m_document;
    QLineEdit *m_name;
    QComboBox *m_kind;
    QLabel *m_error;
};
