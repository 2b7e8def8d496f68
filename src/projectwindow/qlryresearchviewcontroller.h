#pragma once

#include "projectwindow/qlrygenericviewcontroller.h"

// The list of research notes. A research note has only the fields every item has, which the
// generic detail area shows; the kind's own part is its toolbar icons ("Research32+" and
// "Research32-", from the item class).
class QLRYresearchViewController : public QLRYgenericViewController
{
    Q_OBJECT
public:
    using QLRYgenericViewController::QLRYgenericViewController;
};
