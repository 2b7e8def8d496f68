/*
 * Builds a message box from the alert's fields and blocks until the user closes it, keeping
 * nothing between alerts.
 */
#include "qlrymessageboxalertpresenter.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

void QLRYmessageBoxAlertPresenter::present(const qlry::Alert &alert)
{
    QMessageBox box(QApplication::activeWindow());
    // Every style other than Informational gets the warning icon.
    box.setIcon(alert.style == qlry::AlertStyle::Informational ? QMessageBox::Information : QMessageBox::Warning);
    box.setWindowTitle(alert.title);
    // The title is the alert's headline too: window titles are not shown everywhere.
    box.setText(alert.message.isEmpty() ? alert.title : alert.message);
    if (!alert.informativeText.isEmpty())
        box.setInformativeText(alert.informativeText);
    if (!alert.detailedText.isEmpty())
        box.setDetailedText(alert.detailedText);
    QPushButton *button = box.addButton(alert.button.isEmpty() ? QStringLiteral("OK") : alert.button,
                                        QMessageBox::AcceptRole);
    // As both default and escape button, the single button answers Return as well as Esc.
    box.setDefaultButton(button);
    box.setEscapeButton(button);
    box.exec();
}
