#pragma once

#include "platform/richtext/attributedstring.h"
#include "platform/value.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The RTFD data of a plain string without attributes, as notes are stored.
QByteArray QLRYnotesDataFromPlainString(const QString &text);
// The text of stored notes: empty for none, nothing for data that cannot be read (which a
// view must then leave as it is).
std::optional<qlry::AttributedString> QLRYnotesAttributedString(const qlry::Value &notes);
