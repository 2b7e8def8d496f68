/*
 * Adds the selected characters to a scene's list, and adds the scenes list to the detail area once
 * the base class has been set up.
 */
#include "projectwindow/qlryactorviewcontroller.h"

void QLRYactorViewController::awakeFromNib()
{
    QLRYsceneMenusViewController::awakeFromNib();
    addScenesList();
}

void QLRYactorViewController::addToSceneNamed(const qlry::ObjectRef &scene)
{
    if (!scene)
        return;
    // Through the scene's to-many accessors: announced, and the character's side follows.
    qlry::MutableListProxy actors = scene->mutableArrayValueForKey(QStringLiteral("actorsInScene"));
    // The selection is filtered by class name, so other objects and entries without an object are
    // passed over.
    for (const qlry::Value &actor : selectedItems())
        if (actor.toObject() && actor.toObject()->className() == QLatin1String("QLRYactor"))
            actors.append(actor);
}
