#pragma once

#include <QPushButton>

// A flat button of a window's status bar (the item counter, the views list's grip): a
// gradient background, an optional separator line at either edge and a small title.
class QLRYstatusbarButton : public QPushButton
{
    Q_OBJECT
public:
    enum Separators { NoSeparators = 0, LeftSeparator = 1, RightSeparator = 2, BothSeparators = 3 };

    explicit QLRYstatusbarButton(QWidget *parent = nullptr);
    explicit QLRYstatusbarButton(const QString &title, QWidget *parent = nullptr);

    int drawsSeparators() const { return m_separators; }
    void setDrawsSeparators(int separators);

    QSize sizeHint() const override;

    // A title that changes often (a count as the writer types): the button's width follows
    // it in steps of two digits, so a new title mostly repaints the button alone, without
    // laying the status bar out again.
    void setChangingTitle(const QString &title);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void setDefaultValues();
    int m_separators = BothSeparators;
};
