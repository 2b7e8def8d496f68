#include "model/items/keydecoding.h"

#include "model/items/modelformat.h"

#include "platform/archive/decodeerror.h"
#include "platform/archive/keyedunarchiver.h"
#include "platform/log.h"
#include "platform/object.h"
#include "platform/programmingerror.h"

void QLRYdecodeKey(qlry::Object &object, qlry::KeyedUnarchiver &coder, const QString &key)
{
    try {
        object.setValueForKey(coder.decodeObjectForKey(key), key);
        return;
    } catch (const qlry::DecodeError &) {
    } catch (const qlry::ProgrammingError &) {
    }
    qlry::systemLog(QLRYformat(QStringLiteral("An exception occurred decoding %@ in a %@\n"), {key, object.className()}));
}
