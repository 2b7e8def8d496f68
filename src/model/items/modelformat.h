#pragma once

#include <QString>
#include <QStringList>

// Fills the "%@" placeholders of a format in order, in one pass, so that a value that itself
// contains "%@" or "%1" is taken literally.
QString QLRYformat(const QString &format, const QStringList &arguments);

// A new identifier: 36 upper-case hexadecimal characters in groups of 8-4-4-4-12.
QString QLRYnewUUIDString();
