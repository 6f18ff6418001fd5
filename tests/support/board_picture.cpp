// Boards as ASCII pictures for the tests.
#include "tests/support/board_picture.h"

#include <stdexcept>

#include "core/board.h"
#include "core/shapes.h"

namespace {

int32_t CodeOf(char c)
{
    switch (c) {
    case '.': return CELL_EMPTY;
    case '#': return CELL_SETTLED;
    case '*': return CELL_FLASH;
    default: throw std::invalid_argument(std::string("bad board character ") + c);
    }
}

char CharOf(int32_t code)
{
    switch (code) {
    case CELL_EMPTY: return '.';
    case CELL_SETTLED: return '#';
    case CELL_FLASH: return '*';
    default: return '?';
    }
}

} // namespace

void LoadWell(const std::vector<std::string>& rows)
{
    if (rows.size() > BOARD_SIZE)
        throw std::invalid_argument("more than 16 rows");
    ResetBoard();
    int top = BOARD_SIZE - static_cast<int>(rows.size());
    for (size_t r = 0; r < rows.size(); r++) {
        if (rows[r].size() != WELL_WIDTH)
            throw std::invalid_argument("row is not 10 wide: " + rows[r]);
        for (int x = 0; x < WELL_WIDTH; x++)
            SetCell(CodeOf(rows[r][static_cast<size_t>(x)]), x, top + static_cast<int>(r));
    }
}

std::string WellPicture(bool withPiece)
{
    std::vector<std::string> rows(BOARD_SIZE, std::string(WELL_WIDTH, '.'));
    for (int y = 0; y < BOARD_SIZE; y++)
        for (int x = 0; x < WELL_WIDTH; x++)
            rows[static_cast<size_t>(y)][static_cast<size_t>(x)] = CharOf(CellAt(x, y));
    if (withPiece) {
        for (int i = 0; i < SHAPE_DOTS; i++) {
            Dot d = TurnDot(shape, i, rotation);
            int x = pieceX + d.x;
            int y = pieceY + d.y;
            if (x >= 0 && x < WELL_WIDTH && y >= 0 && y < BOARD_SIZE)
                rows[static_cast<size_t>(y)][static_cast<size_t>(x)] = '@';
        }
    }
    std::string text;
    for (const std::string& row : rows)
        text += row + "\n";
    return text;
}

std::string Picture(const std::vector<std::string>& rows)
{
    std::string text;
    for (size_t i = rows.size(); i < BOARD_SIZE; i++)
        text += std::string(WELL_WIDTH, '.') + "\n";
    for (const std::string& row : rows)
        text += row + "\n";
    return text;
}
