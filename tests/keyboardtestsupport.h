#pragma once

#include <QApplication>
#include <QTest>
#include <QWidget>

// Shows the field's window, makes it the active one and gives the field the keyboard focus, as a
// click would: key events then go to QApplication::focusWidget(), as the writer's do.
inline bool focusInShownWindow(QWidget *field)
{
    QWidget *window = field->window();
    window->show();
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window))
        return false;
    field->setFocus(Qt::MouseFocusReason);
    return QApplication::focusWidget() == field || field->isAncestorOf(QApplication::focusWidget());
}

// Types into whatever has the keyboard focus.
inline void typeIntoFocus(const QString &text)
{
    QTest::keyClicks(QApplication::focusWidget(), text);
}

inline void pressOnFocus(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
}
