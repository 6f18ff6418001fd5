// The falling piece in a game picture read back (from an item's pixmap, a tray slot or a
// host's drawing): the white cells of the well, however the reader tells a cell is white.
#pragma once

#include <functional>
#include <set>
#include <utility>

// Where the piece's cells are: their count, bounds and places (column, row).
struct PieceCells {
    int count = 0;
    int left = 99, right = -1, top = 99, bottom = -1;
    std::set<std::pair<int, int>> cells;
};

// The cells of the well's columns, over the picture's 16 rows, for which `isPieceCell`
// (column, row) is true.
PieceCells FindPieceCells(const std::function<bool(int x, int y)>& isPieceCell);

// The piece's cells moved to start at (0, 0): its shape and turn, whatever its place.
std::set<std::pair<int, int>> PieceShapeOf(const PieceCells& piece);
