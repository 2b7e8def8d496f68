#pragma once

#include "platform/clock.h"

#include <QProgressBar>

// A progress bar that takes clicks. A single click is reported once the double-click interval
// has passed without a second one; a double click is reported at once and takes back the
// single click it began with, so a double click never also counts as a single one.
class QLRYclickableProgressIndicator : public QProgressBar
{
    Q_OBJECT
public:
    explicit QLRYclickableProgressIndicator(QWidget *parent = nullptr);

    // How long a single click waits: the double-click interval and 50 ms more.
    static int singleClickDelay();
    bool hasPendingClick() const { return m_pendingClick.isActive(); }

signals:
    void clicked();
    // Only while something listens does a double click take back the single click.
    void doubleClicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    qlry::Timer m_pendingClick;
};
