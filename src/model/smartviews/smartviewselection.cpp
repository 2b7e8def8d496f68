/*
 * Reduces a view to plain names: an evaluator in snapshot mode picks the items, each gives one
 * entry, and the JSON form wraps that same list.
 */
#include "model/smartviews/smartviewselection.h"

#include "model/items/qlrybasemodel.h"
#include "model/items/qlrycustomobjectcontainer.h"
#include "model/smartviews/smartviewevaluator.h"

QStringList smartViewSelection(const std::shared_ptr<QLRYcustomObjectContainer> &view)
{
    QStringList names;
    if (!view)
        return names;
    SmartViewEvaluator evaluator(view, SmartViewEvaluator::Mode::Snapshot);
    for (const qlry::Value &entry : evaluator.selectedItems()) {
        auto item = entry.as<QLRYbaseModel>();
        // An entry that is not a QLRYbaseModel also gives an empty string, so names and selected
        // items keep matching positions.
        names.append(item && item->name().isString() ? item->name().toString() : QString());
    }
    return names;
}

QJsonArray smartViewSelectionJson(const std::shared_ptr<QLRYcustomObjectContainer> &view)
{
    return QJsonArray::fromStringList(smartViewSelection(view));
}
