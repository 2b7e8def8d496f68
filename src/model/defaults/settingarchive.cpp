/*
 * Converts setting values to keyed-archive bytes and back, with empty bytes standing for nothing
 * in both directions.
 */
#include "model/defaults/settingarchive.h"

#include "platform/archive/keyedarchiver.h"
#include "platform/archive/keyedunarchiver.h"

QByteArray archiveSettingValue(const qlry::Value &value)
{
    if (value.isNothing())
        return QByteArray();
    return qlry::KeyedArchiver::archivedDataWithRootObject(value);
}

qlry::Value unarchiveSettingValue(const QByteArray &data)
{
    if (data.isEmpty())
        return qlry::Value();
    // A failed decode becomes nothing, so callers cannot tell it from empty data.
    const qlry::Result<qlry::Value> value = qlry::KeyedUnarchiver::unarchiveObjectWithData(data);
    return value ? *value : qlry::Value();
}
