#pragma once

#include "model/filtering/qlryplist.h"

// The application's "smartViewStrings" resource: the readable names of the filtering keys
// ("keyFromFriendlyName", "friendlyNameFromKey"). Only read.
class QLRYsmartViewOperatorsPlist : public QLRYplist
{
public:
    QLRYsmartViewOperatorsPlist();

    static QString resourcePath();
};
