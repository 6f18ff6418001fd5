// The falling piece found in a game picture read back.
#include "tests/picture/piece_finder.h"

#include <algorithm>

#include "core/board.h"
#include "picture/picture.h"

// Gathers the cells that a predicate accepts into a count, bounds and a set, from which
// PieceShapeOf makes offsets that no longer depend on the piece's place. When no cell is accepted,
// the bounds keep their starting values, left 99 and right -1.
PieceCells FindPieceCells(const std::function<bool(int x, int y)>& isPieceCell)
{
    PieceCells piece;
    for (int y = 0; y < PICTURE_SIZE; y++) {
        for (int x = 0; x < WELL_WIDTH; x++) {
            if (!isPieceCell(x, y))
                continue;
            piece.count++;
            piece.left = std::min(piece.left, x);
            piece.right = std::max(piece.right, x);
            piece.top = std::min(piece.top, y);
            piece.bottom = std::max(piece.bottom, y);
            piece.cells.insert({x, y});
        }
    }
    return piece;
}

// Cells (4, 7) and (5, 7) have left 4 and top 7, so they become (0, 0) and (1, 0).
std::set<std::pair<int, int>> PieceShapeOf(const PieceCells& piece)
{
    std::set<std::pair<int, int>> offsets;
    for (const auto& cell : piece.cells)
        offsets.insert({cell.first - piece.left, cell.second - piece.top});
    return offsets;
}
