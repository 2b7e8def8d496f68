#pragma once

#include "platform/alertpresenter.h"

// Shows each alert as a message box over the active window: the title, the message, the one
// button and the informative text below the message, with the icon of its style.
class QLRYmessageBoxAlertPresenter : public qlry::AlertPresenter
{
public:
    void present(const qlry::Alert &alert) override;
};
