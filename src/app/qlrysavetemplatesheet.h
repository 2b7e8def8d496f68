#pragma once

#include <QDialog>

#include <memory>

class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QLRYtemplatesController;

// The sheet that asks for a template's name before a project is saved as a template. OK is
// offered only for a name the templates folder takes; a name already in use is pointed out,
// since saving replaces that template.
class QLRYsaveTemplateSheet : public QDialog
{
    Q_OBJECT
public:
    QLRYsaveTemplateSheet(std::shared_ptr<QLRYtemplatesController> controller, QWidget *parent = nullptr);

    QString templateName() const;
    void setTemplateName(const QString &name);
    QLineEdit *templateNameTextField() const { return m_name; }
    bool canAccept() const;
    QString message() const;

private:
    void updateState();

    std::shared_ptr<QLRYtemplatesController> m_tc;
    QLineEdit *m_name;
    QLabel *m_message;
    QDialogButtonBox *m_buttons;
};
