#pragma once

#include "controls/qlrykeynavtableview.h"

// A see-through list: the keyboard handling of the item tables without the new-row command
// (Option with any key does nothing) and without status tints, drawing no background of its
// own, so the window behind shows through.
class QLRYlistView : public QLRYkeyNavTableView
{
    Q_OBJECT
public:
    explicit QLRYlistView(QWidget *parent = nullptr);
};
