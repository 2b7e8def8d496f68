/*
 * Sets up the item table as a frameless, transparent list without status tints or the new-row
 * command.
 */
#include "controls/qlrylistview.h"

QLRYlistView::QLRYlistView(QWidget *parent) : QLRYkeyNavTableView(parent)
{
    setAllowsNewRows(false);
    setDrawsStatusTint(false);
    setFrameShape(QFrame::NoFrame);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    QPalette clear = palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    setPalette(clear);
}
