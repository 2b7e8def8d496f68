/*
 * Turns dragged row numbers and a drop position into single take-and-insert steps, and normalizes
 * row sets into sorted, duplicate-free form.
 */
#include "projectwindow/qlryrowmoves.h"

#include <algorithm>

QVector<QLRYrowMove> QLRYmovesForIndexesToIndex(QVector<int> indexes, int target)
{
    std::sort(indexes.begin(), indexes.end());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    QVector<QLRYrowMove> moves;
    int placed = 0; // items already moved to a place at or before their own
    for (auto it = indexes.crbegin(); it != indexes.crend(); ++it) {
        const int index = *it;
        if (target > index) {
            --target;
            moves.append({index, target});
        } else {
            // Items already put in front push this one down by placed. Moving 1 and 3 to 0 yields
            // {3, 0}, then {1 + 1, 0}. In the other branch, earlier moves touched only higher
            // positions, so index still holds.
            moves.append({index + placed, target});
            ++placed;
        }
    }
    return moves;
}

int QLRYrowsAboveRowInIndexSet(int row, const QVector<int> &indexes)
{
    return int(std::count_if(indexes.cbegin(), indexes.cend(), [row](int index) { return index < row; }));
}

QVector<int> QLRYindexSetFromRows(const QVariantList &rows)
{
    QVector<int> indexes;
    for (const QVariant &row : rows)
        indexes.append(row.toInt());
    std::sort(indexes.begin(), indexes.end());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    return indexes;
}
