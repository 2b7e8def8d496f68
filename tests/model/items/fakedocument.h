/*
 * Stands in for a document in view tests and counts property change posts. A view made by
 * addView() gets the fake as its document, registers undo steps in the public undo manager and
 * reports edits through updateChangeCount(), so a test can read the outcome straight from the
 * fields.
 */
#pragma once

#include "model/items/documentservices.h"
#include "model/items/qlrybasemodel.h"
#include "model/items/qlrycustomobjectcontainer.h"

#include "platform/notificationcenter.h"
#include "platform/undomanager.h"

#include <QMap>

// A document as views and relationships see it: an undo manager, a change count, its views
// and typed-name lookups among the items registered under a type key.
class FakeDocument : public QLRYdocumentServices
{
public:
    qlry::UndoManager *undoManager() override { return &undo; }
    void updateChangeCount(ChangeType change) override
    {
        // Change types other than Done leave the counter as it is.
        if (change == ChangeType::Done)
            ++changesDone;
    }
    QVector<std::shared_ptr<QLRYcustomObjectContainer>> customObjectsList() override { return views; }
    qlry::ObjectRef objectNamedOfType(const QString &name, const QString &typeKey) override
    {
        // value() gives an empty vector for an unknown type key, so the search then ends in null.
        // With two names that differ in case alone, the first one in the vector wins.
        for (const auto &item : items.value(typeKey))
            if (item->name().toString().compare(name, Qt::CaseInsensitive) == 0)
                return item;
        return nullptr;
    }

    std::shared_ptr<QLRYcustomObjectContainer> addView(const QString &name, const QString &className)
    {
        auto view = QLRYcustomObjectContainer::initWithDocument(this);
        view->setDisplayName(name);
        view->setObjectClassName(className);
        views.append(view);
        return view;
    }

    qlry::UndoManager undo;
    int changesDone = 0;
    QVector<std::shared_ptr<QLRYcustomObjectContainer>> views;
    QMap<QString, QVector<std::shared_ptr<QLRYbaseModel>>> items;
};

// Counts QLRYobjectPropertyChangedNotification posts about one object.
class PropertyChangeCounter
{
public:
    explicit PropertyChangeCounter(const qlry::Object *object)
        : m_token(qlry::NotificationCenter::defaultCenter().addObserver(
                QLRYobjectPropertyChangedNotification, object, [this](const qlry::Notification &) { ++m_count; }))
    {}
    int count() const { return m_count; }

private:
    int m_count = 0;
    // Declared after m_count, so the counter is zero before the observer that increments it is
    // registered.
    qlry::NotificationToken m_token;
};
