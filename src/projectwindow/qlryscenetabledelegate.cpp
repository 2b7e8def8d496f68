/*
 * Passes a selection change on to the actor picker: the master controller rearranges its objects,
 * so its filter runs again. Both controllers are held through QPointer, hence the null check.
 */
#include "projectwindow/qlryscenetabledelegate.h"

#include "projectwindow/masterarraycontroller.h"
#include "projectwindow/qlrysceneviewcontroller.h"

QLRYsceneTableDelegate::QLRYsceneTableDelegate(QObject *parent) : QObject(parent) {}

QLRYsceneViewController *QLRYsceneTableDelegate::viewController() const
{
    return m_viewController;
}

void QLRYsceneTableDelegate::setViewController(QLRYsceneViewController *controller)
{
    m_viewController = controller;
}

void QLRYsceneTableDelegate::tableViewSelectionDidChange()
{
    if (m_masterActorController)
        m_masterActorController->rearrangeObjects();
}
