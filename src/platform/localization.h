#pragma once

#include <QString>

namespace qlry {

// The application's localisation table "Quillory": key → text. Tables are JSON objects loaded
// from resources (English first; a translation overlays it). A key without an entry falls back
// to Qt's translation of the key, then to the given default (or the key itself when the
// default is null).
QString localizedString(const QString &key, const QString &defaultValue = QString());

// Adds the entries of a JSON table (a file or a ":/" resource path); later tables win.
bool loadLocalizationTable(const QString &path);

} // namespace qlry
