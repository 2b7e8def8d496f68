#pragma once

#include "platform/classinfo.h"

#include <QString>
#include <QStringList>

namespace qlry {
class Object;
}

// The class operations of the model classes (key lists, filtering tables, relationship
// declarations), reachable from a class description or a class name, so that a view can ask
// the class of its items without having one at hand.
struct QLRYmodelClassOperations {
    QStringList (*mutableKeys)() = nullptr;
    QStringList (*noPropertyChangeNotificationKeys)() = nullptr;
    QStringList (*searchKeys)() = nullptr;
    QStringList (*filteringKeys)() = nullptr;
    QStringList (*filteringOperatorsForKey)(const QString &key) = nullptr;
    QString (*defaultOperatorForKey)(const QString &key) = nullptr;
    QStringList (*toManyRelationshipKeys)() = nullptr;
    QStringList (*toOneRelationshipKeys)() = nullptr;
    QString (*inverseForRelationshipKey)(const QString &key) = nullptr;

    // The key lists above never change; reading a project asks for them with every item (and
    // every assignment), so the table keeps them made once.
    struct Keys
    {
        QStringList mutableKeys;
        QStringList noPropertyChangeNotificationKeys;
        QStringList relationshipKeys; // to-many, then to-one
    };
    Keys keys;

    // The operations of the class or of its nearest model superclass; nothing for a class
    // outside the model. The filter record answers its mutableKeys and empty lists otherwise.
    static const QLRYmodelClassOperations *forClass(const qlry::ClassInfo *info);
    static const QLRYmodelClassOperations *forClassName(const QString &className);

    // The mutableKeys of an object's class; empty for an object that has none.
    static QStringList mutableKeysOfObject(const qlry::Object &object);

    template<typename T>
    static QLRYmodelClassOperations of()
    {
        QLRYmodelClassOperations ops;
        ops.mutableKeys = &T::mutableKeys;
        ops.noPropertyChangeNotificationKeys = &T::noPropertyChangeNotificationKeys;
        ops.searchKeys = &T::searchKeys;
        ops.filteringKeys = &T::filteringKeys;
        ops.filteringOperatorsForKey = &T::filteringOperatorsForKey;
        ops.defaultOperatorForKey = &T::defaultOperatorForKey;
        ops.toManyRelationshipKeys = &T::toManyRelationshipKeys;
        ops.toOneRelationshipKeys = &T::toOneRelationshipKeys;
        ops.inverseForRelationshipKey = &T::inverseForRelationshipKey;
        return ops;
    }
};
