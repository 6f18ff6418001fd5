// The tray picture pixel by pixel: board pass, falling piece, preview, gauges and mask.
#include <gtest/gtest.h>

#include <climits>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "core/board.h"
#include "core/shapes.h"
#include "tests/support/board_picture.h"
#include "tests/support/fake_platform.h"
#include "tests/picture/picture_text.h"
#include "picture/picture.h"

namespace {

// Tests set the game's global variables (score, shape, rotation, pieceX, pieceY, nextShape,
// Board), paint, and compare the result as text with one letter per pixel. Columns 0-9 are the
// well and 10-15 the panel. Region takes the text, the left column, the top row, the width and the
// height. The helpers paint anew at each call, so a test may change a global and call one again.
class PictureTest : public ::testing::Test {
protected:
    void SetUp() override { ResetFakeAndGame(); }

    static std::string Whole() { return PictureText(PaintPicture()); }
    static std::string Well() { return Region(Whole(), 0, 0, WELL_WIDTH, BOARD_SIZE); }
    // Rows 5-15 of columns 10-15: the fine gauge left, the coarse gauge right.
    static std::string Gauges() { return Region(Whole(), 10, 5, 6, 11); }
    // Rows 0-4 of columns 10-15: the preview in its silver frame.
    static std::string PreviewFrame() { return Region(Whole(), 10, 0, 6, 5); }
};

// Gauge rows drawn from the number of lit steps of each gauge.
std::string GaugeRows(int fine, int coarse)
{
    // Eleven steps stand for picture rows 5 to 15. GaugeRows(9, 1) gives one row "GGGGGG", eight
    // rows "GGG===" and two rows "======".
    std::vector<std::string> rows;
    for (int step = 0; step < 11; step++)
        rows.push_back(std::string(step < fine ? "GGG" : "===") + (step < coarse ? "GGG" : "==="));
    return Lines(rows);
}

TEST_F(PictureTest, FirstPictureOfTheProgram)
{
    EXPECT_EQ(Whole(), Lines({
                           "....WWWW..======",
                           "..........======",
                           "..........=....=",
                           "..........======",
                           "..........======",
                           "..........======",
                           "..........======",
                           "..........======",
                           "..........======",
                           "..........======",
                           "..........======",
                           "..........======",
                           "..........======",
                           "..........======",
                           "..........======",
                           "..........======",
                       }));
}

struct GaugeCase {
    const char* name;
    int32_t score;
    int fine;
    int coarse;
};

// The expected steps follow from the score capped to 20000: coarse is score / 2000 and fine is
// score % 2000 / 200. So 3999 gives coarse 1 and fine 1999 / 200 = 9. Without the cap first, 21999
// would light nine fine rows; with it the remainder is 0.
TEST_F(PictureTest, GaugesFillFromTheTopOneRowPerStep)
{
    const GaugeCase cases[] = {
        {"score 0: both silver", 0, 0, 0},
        {"199 is below the first fine step", 199, 0, 0},
        {"200 lights the first fine row", 200, 1, 0},
        {"1999 lights nine fine rows", 1999, 9, 0},
        {"2000 clears the fine gauge and lights the first coarse row", 2000, 0, 1},
        {"3999", 3999, 9, 1},
        {"19999", 19999, 9, 9},
        {"20000 lights ten coarse rows", 20000, 0, 10},
        {"25000 is capped to 20000", 25000, 0, 10},
        {"21999: the cap applies before the fine division", 21999, 0, 10},
        {"largest score", INT32_MAX, 0, 10},
    };
    for (const GaugeCase& c : cases) {
        SCOPED_TRACE(c.name);
        score = c.score;
        EXPECT_EQ(Gauges(), GaugeRows(c.fine, c.coarse));
    }
}

// The rows are written out here instead of coming from GaugeRows, so a mistake in that helper
// cannot hide one in the painting.
TEST_F(PictureTest, GaugesAtScore1999And20000)
{
    score = 1999;
    EXPECT_EQ(Gauges(), Lines({"GGG===", "GGG===", "GGG===", "GGG===", "GGG===", "GGG===",
                               "GGG===", "GGG===", "GGG===", "======", "======"}));
    score = 20000;
    EXPECT_EQ(Gauges(), Lines({"===GGG", "===GGG", "===GGG", "===GGG", "===GGG", "===GGG",
                               "===GGG", "===GGG", "===GGG", "===GGG", "======"}));
}

// Row 15 is the eleventh gauge row. Fine reaches at most 9 steps and coarse at most 10, so no
// score lights it; the loop runs past the cap at 20000 to cover that too.
TEST_F(PictureTest, PanelRow15IsSilverAtEveryScore)
{
    for (int32_t points = 0; points <= 25000; points++) {
        score = points;
        TrayPicture picture = PaintPicture();
        for (int x = 10; x < 16; x++)
            if (picture.colour[x + 16 * 15] != COLOUR_SILVER) {
                // Stops at the first bad score, since a broken row 15 could otherwise be reported
                // for thousands of scores.
                ADD_FAILURE() << "score " << points << " paints row 15 as\n"
                              << Region(PictureText(picture), 10, 15, 6, 1);
                return;
            }
    }
}

struct PreviewCase {
    const char* name;
    int32_t next;
    std::vector<std::string> rows;   // rows 1-3 of columns 11-14
};

// Runs all seven shapes against four turns of the falling T. The preview's dots are black on
// silver, placed around (12, 2): the L has its bar in columns 11 to 13 of row 2 and its single dot
// at (13, 1).
TEST_F(PictureTest, PreviewShowsTheNextShapeUnturned)
{
    const PreviewCase cases[] = {
        {"I", SHAPE_I, {"====", "....", "===="}},
        {"L", SHAPE_L, {"==.=", "...=", "===="}},
        {"J", SHAPE_J, {"====", "...=", "==.="}},
        {"T", SHAPE_T, {"=.==", "=..=", "=.=="}},
        {"S", SHAPE_S, {"=..=", "..==", "===="}},
        {"Z", SHAPE_Z, {"..==", "=..=", "===="}},
        {"O", SHAPE_O, {"..==", "..==", "===="}},
    };
    // The falling piece is another shape, turned, so the preview must not borrow either.
    shape = SHAPE_T;
    pieceY = 8;
    for (int32_t turns = 0; turns < 4; turns++) {
        for (const PreviewCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " with the falling piece turned " + std::to_string(turns));
            rotation = turns;
            nextShape = c.next;
            // The frame is compared along with the shape, so a dot that strays into the border
            // fails as well.
            EXPECT_EQ(PreviewFrame(), Lines({"======", "=" + c.rows[0] + "=", "=" + c.rows[1] + "=",
                                             "=" + c.rows[2] + "=", "======"}));
        }
    }
}

struct PieceCase {
    const char* name;
    int32_t shape;
    int32_t rotation;
    int32_t x;
    int32_t y;
    // The top rows of the expected well; the clipping test fills the rest with empty rows. The
    // test with pieces outside the picture leaves it empty and compares whole pictures.
    std::vector<std::string> well;
};

TEST_F(PictureTest, FallingPieceIsWhiteAndClippedAtTheTop)
{
    const PieceCase cases[] = {
        {"L just spawned: its dot above the top is not painted", SHAPE_L, 0, 5, 0,
         {"....WWW...", ".........."}},
        {"T just spawned", SHAPE_T, 0, 5, 0, {".....WW...", ".....W....", ".........."}},
        {"I turned three times reaches two rows above the top", SHAPE_I, 3, 2, 1,
         {"..W.......", "..W.......", "..W.......", ".........."}},
        {"S turned once", SHAPE_S, 1, 3, 5,
         {"..........", "..........", "..........", "..........", "...W......", "...WW.....",
          "....W.....", ".........."}},
    };
    for (const PieceCase& c : cases) {
        SCOPED_TRACE(c.name);
        shape = c.shape;
        rotation = c.rotation;
        pieceX = c.x;
        pieceY = c.y;
        std::vector<std::string> well = c.well;
        // Pads the listed rows to the full height, so a stray dot further down also fails.
        well.resize(BOARD_SIZE, "..........");
        EXPECT_EQ(Well(), Lines(well));
    }
}

// Pixels outside the picture are dropped; they must not land in the next or previous row.
TEST_F(PictureTest, PieceOutsideThePictureNeverWraps)
{
    const PieceCase cases[] = {
        {"beyond the right edge", SHAPE_I, 0, 15, 4, {}},
        {"beyond the left edge", SHAPE_I, 0, 0, 6, {}},
        {"below the floor", SHAPE_I, 1, 3, 15, {}},
    };
    const std::vector<std::string> expected[] = {
        {"..........======", "..........======", "..........=....=", "..........======",
         "..........====WW", "..........======", "..........======", "..........======",
         "..........======", "..........======", "..........======", "..........======",
         "..........======", "..........======", "..........======", "..........======"},
        {"..........======", "..........======", "..........=....=", "..........======",
         "..........======", "..........======", "WWW.......======", "..........======",
         "..........======", "..........======", "..........======", "..........======",
         "..........======", "..........======", "..........======", "..........======"},
        {"..........======", "..........======", "..........=....=", "..........======",
         "..........======", "..........======", "..........======", "..........======",
         "..........======", "..........======", "..........======", "..........======",
         "..........======", "..........======", "...W......======", "...W......======"},
    };
    for (size_t i = 0; i < std::size(cases); i++) {
        SCOPED_TRACE(cases[i].name);
        shape = cases[i].shape;
        rotation = cases[i].rotation;
        pieceX = cases[i].x;
        pieceY = cases[i].y;
        EXPECT_EQ(Whole(), Lines(expected[i]));
    }
}

TEST_F(PictureTest, PieceIsPaintedOverSettledCells)
{
    // LoadWell puts its last row on the floor, so these two rows are 14 and 15. The O at (3, 15)
    // covers columns 2 and 3 of both, leaving settled cells showing at columns 1 and 4 of row 15.
    LoadWell({"..##......", ".####....."});
    shape = SHAPE_O;
    pieceX = 3;
    pieceY = 15;
    EXPECT_EQ(Region(Whole(), 0, 13, 10, 3), Lines({"..........", "..WW......", ".YWWY....."}));
}

TEST_F(PictureTest, FlashingRowsAreRedAndSettledCellsYellow)
{
    // '#' loads a settled cell and '*' a flashing one. The four rows fill 12 to 15; the region
    // starts at 11 to check that the row above stays empty.
    LoadWell({"#..#......", "**********", "##.#######", "**********"});
    EXPECT_EQ(Region(Whole(), 0, 11, 10, 5),
              Lines({"..........", "Y..Y......", "RRRRRRRRRR", "YY.YYYYYYY", "RRRRRRRRRR"}));
}

TEST_F(PictureTest, BoardPassShowsEveryCellAsStoredIncludingThePanel)
{
    SetCell(CELL_SETTLED, 12, 0);   // never happens in play, but the picture shows the grid as it is
    SetCell(2, 0, 9);               // a code no rule writes
    pieceY = 3;
    std::string text = Whole();
    // The panel's silver in row 0 comes from the grid itself, as no later paint call touches that
    // row here. A changed panel cell therefore shows through.
    EXPECT_EQ(Region(text, 10, 0, 6, 1), "==Y===\n");
    EXPECT_EQ(Region(text, 0, 9, 1, 1), "M\n");
}

// The scenes put the piece partly outside the picture, over the panel and over flashing rows. A
// dropped dot must not leave a hole: the board pass has already painted each pixel before the
// piece is drawn.
TEST_F(PictureTest, EveryPixelIsOpaque)
{
    const GameScene states[] = {
        {"program start", {}, SHAPE_I, 0, 5, 0, SHAPE_I, 0},
        {"piece above the top", {}, SHAPE_I, 3, 5, 0, SHAPE_Z, 150},
        {"piece beyond the panel", {}, SHAPE_I, 0, 15, 4, SHAPE_O, 2000},
        {"piece below the floor", {"#########."}, SHAPE_I, 1, 9, 15, SHAPE_S, 25000},
        {"flashing rows", {"**********", "#.#.#.#.#."}, SHAPE_T, 2, 4, 7, SHAPE_J, 1999},
    };
    for (const GameScene& s : states) {
        SCOPED_TRACE(s.name);
        LoadScene(s);
        EXPECT_EQ(MaskText(PaintPicture()), Lines(std::vector<std::string>(16, "XXXXXXXXXXXXXXXX")));
    }
}

TEST_F(PictureTest, RandomGamesAreOpaqueWithASilverRow15)
{
    // The fixed seed gives the generator the same sequence on every run, so a failing round can be
    // found again by its number.
    std::mt19937 random(2024);
    for (int round = 0; round < 500; round++) {
        SCOPED_TRACE("round " + std::to_string(round));
        RandomGameState(random);
        TrayPicture picture = PaintPicture();
        ASSERT_EQ(MaskText(picture), Lines(std::vector<std::string>(16, "XXXXXXXXXXXXXXXX")));
        ASSERT_EQ(Region(PictureText(picture), 10, 15, 6, 1), "======\n");
    }
}

// The order decides what covers what, since a later call overwrites an earlier one at the same
// pixel. The 330 calls are 256 board cells, 4 falling dots, 4 preview dots and 11 x 6 = 66 gauge
// pixels.
TEST_F(PictureTest, PaintCallsComeInTheirOrder)
{
    LoadWell({"#*........"});
    shape = SHAPE_L;
    rotation = 1;
    pieceX = 4;
    pieceY = 7;
    nextShape = SHAPE_S;
    score = 2200;
    PaintList list = ListPaintCalls();
    ASSERT_EQ(PAINT_CALLS, 330);

    for (int i = 0; i < BOARD_CELLS; i++) {
        SCOPED_TRACE("board call " + std::to_string(i));
        EXPECT_EQ(list.calls[i].x, i % 16);
        EXPECT_EQ(list.calls[i].y, i / 16);
        EXPECT_EQ(list.calls[i].colour, CellColour(Board[i]));
    }
    // Row 15 starts at call 16 * 15 = 240, so these two calls are the loaded '#' and '*'.
    EXPECT_EQ(list.calls[240].colour, COLOUR_YELLOW);
    EXPECT_EQ(list.calls[241].colour, COLOUR_RED);

    struct Expected {
        int x, y;
        Colour colour;
    };
    // L turned once: (0,-1), (0,0), (0,1), (1,1) in table order; S unturned at (12, 2).
    const Expected dots[] = {
        {4, 6, COLOUR_WHITE}, {4, 7, COLOUR_WHITE}, {4, 8, COLOUR_WHITE}, {5, 8, COLOUR_WHITE},
        {11, 2, COLOUR_BLACK}, {12, 2, COLOUR_BLACK}, {12, 1, COLOUR_BLACK}, {13, 1, COLOUR_BLACK},
    };
    for (int k = 0; k < 8; k++) {
        SCOPED_TRACE("dot call " + std::to_string(k));
        // Calls 256 to 259 paint the falling piece and 260 to 263 the preview.
        const PaintCall& call = list.calls[BOARD_CELLS + k];
        EXPECT_EQ(call.x, dots[k].x);
        EXPECT_EQ(call.y, dots[k].y);
        EXPECT_EQ(call.colour, dots[k].colour);
    }

    // Score 2200: fine 1, coarse 1. Row by row; in each row the fine columns first.
    int i = BOARD_CELLS + 8;
    for (int y = 5; y <= 15; y++)
        for (int x = 10; x <= 15; x++, i++) {
            SCOPED_TRACE("gauge call at " + std::to_string(x) + "," + std::to_string(y));
            EXPECT_EQ(list.calls[i].x, x);
            EXPECT_EQ(list.calls[i].y, y);
            // At one step each, both gauges light just their top row, so row 5 is green across all
            // six columns and the rows below are silver.
            EXPECT_EQ(list.calls[i].colour, y == 5 ? COLOUR_GREEN : COLOUR_SILVER);
        }
    // The index advanced once per gauge pixel, 264 + 66 = 330, which shows that no call is left
    // unchecked at the end of the list.
    EXPECT_EQ(i, PAINT_CALLS);
}

TEST_F(PictureTest, PaintPixelSkipsEverythingOutsideThePicture)
{
    TrayPicture picture{};
    // The two mixed corners need x and y tested separately: (-1, 16) gives index 255 and (16, -1)
    // gives index 0, both inside the array, so a check on the index alone would let them through.
    const PaintCall outside[] = {{-1, 0, COLOUR_RED}, {0, -1, COLOUR_RED}, {16, 0, COLOUR_RED},
                                 {0, 16, COLOUR_RED}, {-1, 16, COLOUR_RED}, {16, -1, COLOUR_RED}};
    for (const PaintCall& call : outside)
        PaintPixel(picture, call);
    EXPECT_EQ(MaskText(picture), Lines(std::vector<std::string>(16, "................")));
    // The last valid pixel must still be painted, which catches a bound that is one too strict.
    PaintPixel(picture, PaintCall{15, 15, COLOUR_RED});
    EXPECT_TRUE(picture.opaque[255]);
    EXPECT_EQ(picture.colour[255], COLOUR_RED);
}

TEST_F(PictureTest, PaintingChangesNoGameValue)
{
    LoadWell({"*****.****", "#.#.#.#.#."});
    shape = SHAPE_J;
    rotation = 2;
    pieceX = 6;
    pieceY = 9;
    nextShape = SHAPE_Z;
    score = 4321;
    paused = 1;
    std::string board = WellPicture();
    // A raw copy of the whole grid, panel columns included, taken before painting so that it can
    // be compared cell by cell afterwards.
    std::vector<int32_t> cells(std::begin(Board), std::end(Board));
    PaintPicture();
    EXPECT_EQ(WellPicture(), board);
    EXPECT_EQ(std::vector<int32_t>(std::begin(Board), std::end(Board)), cells);
    EXPECT_EQ(shape, SHAPE_J);
    EXPECT_EQ(rotation, 2);
    EXPECT_EQ(pieceX, 6);
    EXPECT_EQ(pieceY, 9);
    EXPECT_EQ(nextShape, SHAPE_Z);
    EXPECT_EQ(score, 4321);
    EXPECT_EQ(paused, 1);
}

// Where each of the 16 cells starts at a size, and where the last one ends: the edges
// of the solid blocks a scaled picture is made of.
struct ScaleCase {
    int size;
    // Seventeen values: sixteen starts and the end, which equals the size. Cell c fills pixels
    // edges[c] up to, but not including, edges[c + 1].
    std::vector<int> edges;
};

// Each edge is cell * size / 16 rounded up. At 20 px, cell 1 starts at 1.25, so 2, and cell 5 at
// 6.25, so 7; the blocks are then 2, 1, 1 and 1 pixels wide, repeating. At 16, 32 and 48 px all
// blocks are equal.
const ScaleCase SCALE_CASES[] = {
    {16, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
    {20, {0, 2, 3, 4, 5, 7, 8, 9, 10, 12, 13, 14, 15, 17, 18, 19, 20}},
    {24, {0, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18, 20, 21, 23, 24}},
    {32, {0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30, 32}},
    {40, {0, 3, 5, 8, 10, 13, 15, 18, 20, 23, 25, 28, 30, 33, 35, 38, 40}},
    {48, {0, 3, 6, 9, 12, 15, 18, 21, 24, 27, 30, 33, 36, 39, 42, 45, 48}},
};

// Every pixel of every block has its cell's colour and mask bit.
void ExpectBlocks(const TrayPicture& picture, const ScaleCase& scale)
{
    ScaledPicture scaled = ScalePicture(picture, scale.size);
    ASSERT_EQ(scaled.size, scale.size);
    // The sizes are asserted before the loops, which index both vectors up to size * size - 1. A
    // failed assertion leaves just this helper, and the calling test goes on.
    ASSERT_EQ(scaled.colour.size(), static_cast<size_t>(scale.size * scale.size));
    ASSERT_EQ(scaled.opaque.size(), scaled.colour.size());
    // Mismatches are counted and reported once per call, because a wrong edge can spoil hundreds
    // of pixels.
    int wrong = 0;
    for (int cy = 0; cy < PICTURE_SIZE; cy++)
        for (int cx = 0; cx < PICTURE_SIZE; cx++)
            for (int y = scale.edges[cy]; y < scale.edges[cy + 1]; y++)
                for (int x = scale.edges[cx]; x < scale.edges[cx + 1]; x++) {
                    size_t at = static_cast<size_t>(x + scale.size * y);
                    int cell = cx + PICTURE_SIZE * cy;
                    if (scaled.colour[at] != picture.colour[cell] ||
                        scaled.opaque[at] != picture.opaque[cell])
                        wrong++;
                }
    EXPECT_EQ(wrong, 0) << "pixels unlike their cell at " << scale.size << " px";
}

TEST_F(PictureTest, ScaledPicturesAreSolidBlocksOfTheCells)
{
    std::mt19937 random(20261214);
    for (const ScaleCase& scale : SCALE_CASES) {
        SCOPED_TRACE(scale.size);
        for (int round = 0; round < 50; round++) {
            RandomGameState(random);
            ExpectBlocks(PaintPicture(), scale);
        }
    }
}

// A transparent cell stays transparent, and black where it is: a host that ignores the
// mask must not show a stale colour there.
TEST_F(PictureTest, ScaledPictureKeepsTransparentCells)
{
    TrayPicture picture{};
    // Index 17 is column 1, row 1. The other cells keep their zero values, black and transparent.
    picture.colour[17] = COLOUR_GREEN;
    picture.opaque[17] = true;
    for (const ScaleCase& scale : SCALE_CASES) {
        SCOPED_TRACE(scale.size);
        ExpectBlocks(picture, scale);
        ScaledPicture scaled = ScalePicture(picture, scale.size);
        size_t lit = 0;
        for (size_t i = 0; i < scaled.opaque.size(); i++)
            lit += scaled.opaque[i] ? 1 : 0;
        // The lit cell's block is as wide as it is high, from edge 1 to edge 2: 3 - 2 = 1 pixel at
        // 20 px, and 5 - 3 = 2 at 40 px, which makes 4 lit pixels.
        size_t side = static_cast<size_t>(scale.edges[2] - scale.edges[1]);
        EXPECT_EQ(lit, side * side);
    }
}

// The GDI composition paints each cell from ScaledEdge to the next edge: those must be
// the blocks of the scaled picture.
TEST_F(PictureTest, ScaledEdgesAreTheBlockEdges)
{
    for (const ScaleCase& scale : SCALE_CASES) {
        SCOPED_TRACE(scale.size);
        // Runs to PICTURE_SIZE inclusive, because the last cell is painted up to edge 16, which
        // must equal the full size.
        for (int cell = 0; cell <= PICTURE_SIZE; cell++)
            EXPECT_EQ(ScaledEdge(cell, scale.size), scale.edges[static_cast<size_t>(cell)]) << "cell " << cell;
    }
}

struct DpiCase {
    int dpi;
    int size;
};

// The size is 16 pixels at 96 dpi and grows in proportion: 120 * 16 / 96 = 20. Zero and negative
// values fall back to 16, and a huge value is capped at MAX_SCALED_SIZE.
TEST_F(PictureTest, IconSizeFollowsTheDpi)
{
    const DpiCase cases[] = {
        {96, 16}, {120, 20}, {144, 24}, {168, 28}, {192, 32}, {240, 40}, {288, 48},
        {72, 12}, {0, 16}, {-96, 16}, {100000, MAX_SCALED_SIZE},
    };
    for (const DpiCase& c : cases)
        EXPECT_EQ(IconSizeForDpi(c.dpi), c.size) << c.dpi << " dpi";
}

// Sizes below 1 become 1 and sizes above the maximum become the maximum, so the pixel vectors are
// neither empty nor unbounded; 100000 squared would not even fit a 32-bit int. The maximum itself
// is accepted with its full pixel count.
TEST_F(PictureTest, ScaledSizeIsClamped)
{
    TrayPicture picture = PaintPicture();
    EXPECT_EQ(ScalePicture(picture, 0).size, 1);
    EXPECT_EQ(ScalePicture(picture, -5).size, 1);
    EXPECT_EQ(ScalePicture(picture, 100000).size, MAX_SCALED_SIZE);
    EXPECT_EQ(ScalePicture(picture, MAX_SCALED_SIZE).colour.size(),
              static_cast<size_t>(MAX_SCALED_SIZE * MAX_SCALED_SIZE));
}

} // namespace
