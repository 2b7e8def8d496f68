#pragma once

#include "projectwindow/masterarraycontroller.h"

#include <QObject>
#include <QPointer>

class QLRYsceneViewController;

// Follows the scenes table's selection for the scene layout: the actor picker offers the
// characters the newly selected scene does not have yet.
class QLRYsceneTableDelegate : public QObject
{
    Q_OBJECT
public:
    explicit QLRYsceneTableDelegate(QObject *parent = nullptr);

    MasterArrayController *masterActorController() const { return m_masterActorController; }
    void setMasterActorController(MasterArrayController *controller) { m_masterActorController = controller; }
    QLRYsceneViewController *viewController() const;
    void setViewController(QLRYsceneViewController *controller);

    void tableViewSelectionDidChange();

private:
    QPointer<MasterArrayController> m_masterActorController;
    QPointer<QLRYsceneViewController> m_viewController;
};
