#pragma once

#include "platform/list.h"
#include "platform/value.h"

// What a project file holds at its top level: the views (with all their items) and the
// document settings. Reading fills it; the document takes it over.
struct QLRYprojectContents
{
    qint32 docVersion = 6;
    qlry::ListRef customObjects;
    qlry::Value templateImage;
    qlry::Value headerString;
    bool printTitlePage = false;
    quint32 progressMeterProjectGoal = 0;
};
