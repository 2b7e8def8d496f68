/*
 * Connects the model to its localisation table in the compiled-in resources.
 */
#include "model/defaults/modelresources.h"

#include "platform/localization.h"

bool loadModelResources()
{
    return qlry::loadLocalizationTable(QStringLiteral(":/localization/quillory-en.json"));
}
