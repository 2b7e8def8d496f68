#pragma once

#include <QGuiApplication>

// The wait cursor while a long book is written.
class QLRYbusyCursor
{
public:
    QLRYbusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~QLRYbusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    QLRYbusyCursor(const QLRYbusyCursor &) = delete;
    QLRYbusyCursor &operator=(const QLRYbusyCursor &) = delete;
};
