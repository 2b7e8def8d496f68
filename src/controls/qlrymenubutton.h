#pragma once

#include <QPushButton>

// A button that opens its menu as soon as it is pressed, at the button's own corner.
class QLRYmenuButton : public QPushButton
{
    Q_OBJECT
public:
    using QPushButton::QPushButton;

signals:
    void menuAboutToOpen();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void openMenu();
};
