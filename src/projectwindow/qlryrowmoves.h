#pragma once

#include <QVariantList>
#include <QVector>

// Reordering rows by dragging. The moved items keep their relative order and end up just
// before the item that was at the target: moving the items at 1 and 3 of A B C D E to 0 gives
// B D A C E; moving those at 0 and 1 to 4 gives C D A B E.
struct QLRYrowMove {
    int from; // the item at this position is taken out...
    int to;   // ...and put back at this one
    bool operator==(const QLRYrowMove &other) const { return from == other.from && to == other.to; }
};

// The steps of the move, in the order they are carried out. The indexes are taken from the
// highest to the lowest; duplicates count once.
QVector<QLRYrowMove> QLRYmovesForIndexesToIndex(QVector<int> indexes, int target);

template<typename List>
void QLRYapplyRowMoves(List &list, const QVector<QLRYrowMove> &moves)
{
    for (const QLRYrowMove &move : moves) {
        auto item = list.takeAt(move.from);
        list.insert(move.to, item);
    }
}

// How many of the indexes lie above (before) the row.
int QLRYrowsAboveRowInIndexSet(int row, const QVector<int> &indexes);
// The rows a drag carried, as sorted indexes (each entry's integer value).
QVector<int> QLRYindexSetFromRows(const QVariantList &rows);
