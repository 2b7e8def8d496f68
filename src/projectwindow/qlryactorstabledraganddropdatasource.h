#pragma once

#include <QString>
#include <QVector>

#include <optional>

class QMimeData;

// The drag type of actor rows dragged out of a scene's actors table.
inline const QString dndActorsRowsType = QStringLiteral("dndActorsRowsType");

// Writes and reads the payload of a drag of actor rows: the dragged row numbers.
class QLRYactorsTableDragAndDropDatasource
{
public:
    // A drag always carries the rows it was asked for.
    static QMimeData *writeRows(const QVector<int> &rows);
    // The row numbers a drag carries, sorted and each once; nothing when it carries none.
    static std::optional<QVector<int>> rowsOf(const QMimeData *data);
};
