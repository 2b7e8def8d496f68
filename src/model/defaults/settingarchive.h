#pragma once

#include "platform/value.h"

#include <QByteArray>

// Colours, fonts and paragraph styles are kept in the defaults as archived data. These two
// functions are the only place that knows the archive form.
QByteArray archiveSettingValue(const qlry::Value &value);
// Nothing for data that is not an archived setting value.
qlry::Value unarchiveSettingValue(const QByteArray &data);
