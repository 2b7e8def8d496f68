#pragma once

#include <QString>

// Posted by an item after an edit through setValueForKey, with the item as object.
inline const QString QLRYobjectPropertyChangedNotification = QStringLiteral("QLRYobjectPropertyChangedNotification");

// Posted when the writer edited the status list (names or colours); tables tinted by status
// draw again.
inline const QString QLRYstatusListChangedNotification = QStringLiteral("QLRYstatusListChangedNotification");

// Validation errors of views (a duplicate view name).
inline const QString QUILLORY_ERROR_DOMAIN = QStringLiteral("Quillory error domain");
inline constexpr int DUPLICATE_CONTAINER_DISPLAYNAME = 1001;

// Validation errors of items (a chapter name with a slash).
inline const QString QLRYitemErrorDomain = QStringLiteral("Quillory");
inline constexpr int QLRYchapterNameSlashError = 101;

// A smart view's types: an item matches every filter, or at least one.
inline const QString allSmartViewType = QStringLiteral("all");
inline const QString anySmartViewType = QStringLiteral("any");
