#pragma once

#include "platform/object.h"

#include <QString>
#include <QVector>

#include <memory>

namespace qlry {
class UndoManager;
}

class QLRYcustomObjectContainer;

// What views and relationships need from the project document that holds them. The document
// layer implements it; the model never sees the document class itself.
class QLRYdocumentServices
{
public:
    enum class ChangeType { Done, Undone, Cleared };

    // A reference to a document that reads as nothing once the document is destroyed, so
    // that views and the current-document slot never dangle.
    using Handle = std::shared_ptr<QLRYdocumentServices *>;

    QLRYdocumentServices() : m_handle(std::make_shared<QLRYdocumentServices *>(this)) {}
    QLRYdocumentServices(const QLRYdocumentServices &) = delete;
    QLRYdocumentServices &operator=(const QLRYdocumentServices &) = delete;
    virtual ~QLRYdocumentServices() { *m_handle = nullptr; }

    // The document's undo manager, or nothing.
    virtual qlry::UndoManager *undoManager() = 0;
    virtual void updateChangeCount(ChangeType change) = 0;
    // The document's views in display order.
    virtual QVector<std::shared_ptr<QLRYcustomObjectContainer>> customObjectsList() = 0;
    // The item of the type ("actors", "chapters", "scenes", "locations", …) whose name equals
    // name ignoring case, or nothing.
    virtual qlry::ObjectRef objectNamedOfType(const QString &name, const QString &typeKey) = 0;

    const Handle &handle() const { return m_handle; }

    static QLRYdocumentServices *resolve(const Handle &handle) { return handle ? *handle : nullptr; }

private:
    Handle m_handle;
};
