#pragma once

#include "projectwindow/qlrygenericviewcontroller.h"

#include <QHash>

#include <memory>

class QDateEdit;
class QLRYclickableURLField;
class QLRYitemFieldBinding;

// The list of submissions: the agency's address and the answer in the detail area, with the
// homepage and e-mail shown as links that open in the browser and the mail program.
class QLRYsubmissionViewController : public QLRYgenericViewController
{
    Q_OBJECT
public:
    QLRYsubmissionViewController(QLRYprojectDocument *document, const QString &layoutName, QObject *parent = nullptr);
    ~QLRYsubmissionViewController() override;

    // The text field of a submission key ("city", "homepage"…); nothing for another key.
    QLineEdit *fieldForKey(const QString &key) const { return m_fields.value(key); }
    QLRYclickableURLField *homepageField() const { return m_homepageField; }
    QLRYclickableURLField *emailField() const { return m_emailField; }
    QDateEdit *dateSubmittedField() const { return m_dateField; }

    // The keys of the text fields, in the order they are shown.
    static QStringList textKeys();

    void commitEditing() override;

protected:
    void awakeFromNib() override;
    void selectionDidChange() override;

private:
    void loadFields();
    void loadField(const QString &key);
    void dateEdited();

    QHash<QString, QLineEdit *> m_fields;
    QLRYclickableURLField *m_homepageField = nullptr;
    QLRYclickableURLField *m_emailField = nullptr;
    QDateEdit *m_dateField = nullptr;
    bool m_dateTouched = false;
    std::unique_ptr<QLRYitemFieldBinding> m_binding;
};
