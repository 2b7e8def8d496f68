/*
 * Turns row numbers into a compact JSON array under the drag type dndActorsRowsType and back: rows
 * 2 and 5 travel as [2,5]. The caller of writeRows gets a new object to hand on or delete.
 */
#include "projectwindow/qlryactorstabledraganddropdatasource.h"

#include "projectwindow/qlryrowmoves.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QMimeData>

QMimeData *QLRYactorsTableDragAndDropDatasource::writeRows(const QVector<int> &rows)
{
    QJsonArray entries;
    for (int row : rows)
        entries.append(row);
    auto *data = new QMimeData;
    data->setData(dndActorsRowsType, QJsonDocument(entries).toJson(QJsonDocument::Compact));
    return data;
}

std::optional<QVector<int>> QLRYactorsTableDragAndDropDatasource::rowsOf(const QMimeData *data)
{
    // Null data and data of another type give no value, as does a payload that is not a JSON
    // array.
    if (!data || !data->hasFormat(dndActorsRowsType))
        return std::nullopt;
    const QJsonDocument rows = QJsonDocument::fromJson(data->data(dndActorsRowsType));
    if (!rows.isArray())
        return std::nullopt;
    return QLRYindexSetFromRows(rows.array().toVariantList());
}
