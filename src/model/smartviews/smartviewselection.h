#pragma once

#include <QJsonArray>
#include <QStringList>

#include <memory>

class QLRYcustomObjectContainer;

// The names of the items a view shows (a smart view: the items of its source that meet its
// conditions), in list order. Items without a name give an empty string.
QStringList smartViewSelection(const std::shared_ptr<QLRYcustomObjectContainer> &view);
// The same as a JSON array of strings, for the command-line dump.
QJsonArray smartViewSelectionJson(const std::shared_ptr<QLRYcustomObjectContainer> &view);
