/*
 * Enters the model's classes in two registries. ClassRegistry finds a class description by name,
 * while ArchiveClassTable ties an archived class name to its chain of ancestor names and to a way
 * of making an object to decode into. Items share one template because they are made with a
 * special constructor argument; views, filters and the chapter text are registered directly.
 * registerModelClasses does both steps on its first call and nothing after that.
 */
#include "model/items/modelregistration.h"

#include "model/items/qlryactor.h"
#include "model/items/qlryannotation.h"
#include "model/items/qlrychapter.h"
#include "model/items/qlrycustomobjectcontainer.h"
#include "model/items/qlryfilter.h"
#include "model/items/qlrylocation.h"
#include "model/items/qlryresearch.h"
#include "model/items/qlryscene.h"
#include "model/items/qlrysubmission.h"
#include "model/items/qlrytask.h"
#include "model/text/zwwordcountingtextstorage.h"

#include "platform/archive/archiveclasstable.h"

#include <type_traits>

namespace {

// Closes each list of class names registered below.
const QString nsObject = QStringLiteral("NSObject");

// Items are read from the root initialisation only: no identifier, no creation date.
template<typename T>
void registerItem(const QString &name)
{
    // The list runs from the class up to the root. QLRYscene gives QLRYscene, QLRYbaseModel,
    // NSObject; the base class takes the shorter form, as the longer one would name it twice.
    qlry::ArchiveClassTable::registerClass(name,
                                           name == QLatin1String("QLRYbaseModel")
                                                   ? QStringList{name, nsObject}
                                                   : QStringList{name, QStringLiteral("QLRYbaseModel"), nsObject},
                                           [] { return qlry::ObjectRef(std::make_shared<T>(QLRYrootInit{})); });
}

// The strings are the names used in decoding, so they must stay as they are even if a C++ class is
// renamed, or files that carry the old name no longer find their class.
void registerArchiveClasses()
{
    registerItem<QLRYbaseModel>(QStringLiteral("QLRYbaseModel"));
    registerItem<QLRYactor>(QStringLiteral("QLRYactor"));
    registerItem<QLRYchapter>(QStringLiteral("QLRYchapter"));
    registerItem<QLRYscene>(QStringLiteral("QLRYscene"));
    registerItem<QLRYlocation>(QStringLiteral("QLRYlocation"));
    registerItem<QLRYsubmission>(QStringLiteral("QLRYsubmission"));
    registerItem<QLRYtask>(QStringLiteral("QLRYtask"));
    registerItem<QLRYresearch>(QStringLiteral("QLRYresearch"));
    registerItem<QLRYannotation>(QStringLiteral("QLRYannotation"));
    // A view is read with no document; a filter from its plain initialisation.
    qlry::ArchiveClassTable::registerClass<QLRYcustomObjectContainer>(
            QStringLiteral("QLRYcustomObjectContainer"), {QStringLiteral("QLRYcustomObjectContainer"), nsObject});
    // As with the view above, the list does not name QLRYbaseModel: a filter is registered
    // directly under NSObject and not as an item.
    qlry::ArchiveClassTable::registerClass<QLRYfilter>(QStringLiteral("QLRYfilter"),
                                                       {QStringLiteral("QLRYfilter"), nsObject});
    // The chapter text. No cycles pass through it, and it must be complete when the chapter
    // takes it, so it is never deferred.
    qlry::ArchiveClassTable::registerClass<ZWWordCountingTextStorage>(
            QStringLiteral("ZWWordCountingTextStorage"),
            {QStringLiteral("ZWWordCountingTextStorage"), QStringLiteral("NSTextStorage"),
             QStringLiteral("NSMutableAttributedString"), QStringLiteral("NSAttributedString"), nsObject},
            /*acceptsSubclasses=*/false, /*allowsCycles=*/false);
}

} // namespace

void registerModelClasses()
{
    // Initialising a local static runs the lambda once, and a second thread arriving meanwhile
    // waits until it is done. Nothing called from the lambda may call registerModelClasses again,
    // because re-entering the initialisation of a static is undefined behaviour.
    static const bool registered = [] {
        // A new model class needs an entry here for lookup by name and another in
        // registerArchiveClasses for decoding. The chapter text storage gets only the second.
        for (const qlry::ClassInfo *info :
             {&QLRYbaseModel::staticClassInfo(), &QLRYactor::staticClassInfo(), &QLRYchapter::staticClassInfo(),
              &QLRYscene::staticClassInfo(), &QLRYlocation::staticClassInfo(), &QLRYsubmission::staticClassInfo(),
              &QLRYtask::staticClassInfo(), &QLRYresearch::staticClassInfo(), &QLRYannotation::staticClassInfo(),
              &QLRYcustomObjectContainer::staticClassInfo(), &QLRYfilter::staticClassInfo()})
            qlry::ClassRegistry::registerClass(*info);
        registerArchiveClasses();
        // The value carries no information; it only gives the static something to be initialised
        // with.
        return true;
    }();
    (void)registered;
}
