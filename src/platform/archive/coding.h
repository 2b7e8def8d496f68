#pragma once

#include <QString>
#include <QStringList>

namespace qlry {

class KeyedArchiver;
class KeyedUnarchiver;

// Mixed into an Object class that can be written to and read from keyed archives. The class
// also registers itself with ArchiveClassTable (archive name, "$classes" chain, bare factory).
//
// Decoding makes the object with the bare factory (no init side effects: no identifier, no
// creation date), enters it in the archive's index-to-object table so that cycles and shared
// references resolve to this very object, and then calls initWithCoder. A reference back to the
// object from inside its own initWithCoder therefore yields the object before it is complete.
class Coding
{
public:
    virtual ~Coding() = default;

    virtual void encodeWithCoder(KeyedArchiver &coder) = 0;
    virtual void initWithCoder(KeyedUnarchiver &coder) = 0;

    // The name recorded as "$classname"; empty means the class's own name (classInfo().name()).
    virtual QString archiveClassName() const { return {}; }
    // The "$classes" chain; empty means the one registered for the archive name.
    virtual QStringList archiveClassChain() const { return {}; }

    // Drops, without announcing, the references through which decoded objects can hold each
    // other in a cycle, so that an object graph that was read is freed when nobody wants it
    // any more (a file that failed halfway, a document that closed).
    virtual void breakReferenceCycles() {}
};

} // namespace qlry
