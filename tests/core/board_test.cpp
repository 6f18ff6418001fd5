// The board's access rules, its reset and the program-start game state.
#include <gtest/gtest.h>

#include "core/board.h"
#include "core/shapes.h"
#include "tests/support/fake_platform.h"

namespace {

// Checks the board's accessors against a grid set afresh before each test, so no case depends on
// cells left by another. Writes go in through SetCell and come back through CellAt or straight
// from the shared Board array. Reads and writes differ above the top: a read there falls back to
// row 0, while a write is dropped.
class BoardTest : public ::testing::Test {
protected:
    void SetUp() override { ResetFakeAndGame(); }
};

TEST_F(BoardTest, ResetEmptiesTheWellAndFillsThePanel)
{
    // One cell is spoiled on each side of the well's edge, so a reset that skipped either region
    // would fail.
    SetCell(CELL_SETTLED, 3, 7);
    SetCell(CELL_EMPTY, 12, 4);
    ResetBoard();
    for (int y = 0; y < BOARD_SIZE; y++)
        for (int x = 0; x < BOARD_SIZE; x++) {
            SCOPED_TRACE("x=" + std::to_string(x) + " y=" + std::to_string(y));
            EXPECT_EQ(CellAt(x, y), x < WELL_WIDTH ? CELL_EMPTY : CELL_PANEL);
        }
}

struct ReadCase {
    const char* name;
    int x, y;
    int32_t expected;
};

TEST_F(BoardTest, ReadsOutsideTheGrid)
{
    // Marks row 0 in column 4 alone, so (4, -7) must give settled and (5, -1) empty.
    SetCell(CELL_SETTLED, 4, 0);
    const ReadCase cases[] = {
        {"left wall", -1, 5, -1},
        {"beyond the panel", 16, 0, -1},
        {"floor", 0, 16, -1},
        {"left wall above the top: column test first", -1, -1, -1},
        {"beyond the panel above the top", 16, -3, -1},
        {"one above the top reads row 0", 4, -1, CELL_SETTLED},
        {"far above the top reads row 0", 4, -7, CELL_SETTLED},
        {"empty row 0 above the top", 5, -1, CELL_EMPTY},
        {"panel above the top", 12, -1, CELL_PANEL},
        {"first element", 0, 0, CELL_EMPTY},
        {"last element", 15, 15, CELL_PANEL},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CellAt(c.x, c.y), c.expected);
    }
}

TEST_F(BoardTest, WritesOutsideTheGridAreDropped)
{
    int32_t before[BOARD_CELLS];
    std::copy(std::begin(Board), std::end(Board), before);
    SetCell(CELL_FLASH, 3, -1);
    // Unchecked, x + 16 * y would turn (16, 0) into element 16, which belongs to (0, 1).
    SetCell(CELL_SETTLED, 16, 0);
    SetCell(CELL_SETTLED, -1, 0);
    SetCell(CELL_SETTLED, 0, 16);
    SetCell(CELL_SETTLED, -5, -5);
    EXPECT_TRUE(std::equal(std::begin(Board), std::end(Board), before));
}

TEST_F(BoardTest, WritesInsideTheGridLandOnTheirElement)
{
    const int corners[][2] = {{9, 15}, {0, 0}, {15, 15}, {15, 0}, {0, 15}};
    for (const auto& c : corners) {
        SCOPED_TRACE(std::to_string(c[0]) + "," + std::to_string(c[1]));
        SetCell(CELL_SETTLED, c[0], c[1]);
        EXPECT_EQ(CellAt(c[0], c[1]), CELL_SETTLED);
        // Reading the array directly catches swapped coordinates that SetCell and CellAt might
        // share: (9, 15) must be element 249, not 159.
        EXPECT_EQ(Board[c[0] + 16 * c[1]], CELL_SETTLED);
    }
}

} // namespace
