#pragma once

#include "print/qlryprintoperation.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTest>

#include <functional>

// Answers the next dialog: runs the steps on it, then prints (Return) or closes it.
inline void answerNextDialog(Qt::Key key, std::function<void(QWidget *)> steps = {})
{
    QLRYprintOperation::setDialogObserverForTesting([key, steps](QWidget *dialog) {
        // Resetting the observer destroys this lambda: keep what it holds first.
        const auto run = steps;
        const Qt::Key press = key;
        QLRYprintOperation::setDialogObserverForTesting({});
        if (run)
            run(dialog);
        // Return: a click on the dialog's Print button (the dialog is not always the active
        // window offscreen); Escape to the dialog closes it.
        auto *buttons = dialog->findChild<QDialogButtonBox *>();
        QPushButton *ok = buttons ? buttons->button(QDialogButtonBox::Ok) : nullptr;
        if (press == Qt::Key_Return && ok)
            QTest::mouseClick(ok, Qt::LeftButton);
        else
            QTest::keyClick(dialog, press);
    });
}
