#pragma once

#include "platform/result.h"
#include "platform/richtext/attributedstring.h"

#include <QByteArray>
#include <QString>

namespace qlry {

// Flattened RTFD: the serialized file wrapper of an RTFD directory ("rtfd", version 0, a
// directory holding "TXT.rtf", one file per attachment and the "." listing). Reading also
// accepts plain RTF data. Item notes are stored in this form.
Result<AttributedString> readRtfd(const QByteArray &data);

// Writes "TXT.rtf" first, then one file per attachment, then the "." listing (modification
// time now, mode 0666).
QByteArray writeRtfd(const AttributedString &text);

// The characters of RTFD (or RTF) data; an empty string when the data cannot be read.
QString plainTextOfRtfd(const QByteArray &data);

// A plain string as RTFD data, as notes are stored (the platform's default font, no other
// attributes).
QByteArray rtfdFromPlainString(const QString &string);

} // namespace qlry
