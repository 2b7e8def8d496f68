#pragma once

#include <QByteArray>
#include <QString>

// The RTFD data of a plain string without attributes, as notes are stored.
QByteArray QLRYnotesDataFromPlainString(const QString &text);
