// The tray icon's picture as portable code: the paint calls of one composition and their replay.
#include "picture/picture.h"

#include "core/board.h"
#include "core/shapes.h"

namespace {

// Appends calls one after the other; the list's size is fixed by PAINT_CALLS.
struct ListWriter {
    PaintList& list;
    int count;

    void Add(int x, int y, Colour colour) { list.calls[count++] = PaintCall{x, y, colour}; }
};

// The board is read directly in element order, not through CellAt, so the picture shows
// exactly what the grid holds.
void ListBoardPass(ListWriter& out)
{
    for (int i = 0; i < BOARD_CELLS; i++)
        out.Add(i % BOARD_SIZE, i / BOARD_SIZE, CellColour(Board[i]));
}

void ListPiece(ListWriter& out)
{
    for (int k = 0; k < SHAPE_DOTS; k++) {
        Dot dot = TurnDot(shape, k, rotation);
        out.Add(pieceX + dot.x, pieceY + dot.y, PIECE_COLOUR);
    }
}

// The preview shows the next shape as it will arrive, whatever the falling piece's turn.
void ListPreview(ListWriter& out)
{
    for (int k = 0; k < SHAPE_DOTS; k++) {
        Dot dot = TurnDot(nextShape, k, 0);
        out.Add(dot.x + PREVIEW_X, dot.y + PREVIEW_Y, PREVIEW_COLOUR);
    }
}

void ListGauges(ListWriter& out)
{
    int32_t fine = FineGauge(score);
    int32_t coarse = CoarseGauge(score);
    for (int y = GAUGE_TOP; y <= GAUGE_BOTTOM; y++) {
        int step = y - GAUGE_TOP;
        for (int x = FINE_GAUGE_X; x < FINE_GAUGE_X + GAUGE_WIDTH; x++)
            out.Add(x, y, step < fine ? GAUGE_LIT : GAUGE_UNLIT);
        for (int x = COARSE_GAUGE_X; x < COARSE_GAUGE_X + GAUGE_WIDTH; x++)
            out.Add(x, y, step < coarse ? GAUGE_LIT : GAUGE_UNLIT);
    }
}

int32_t CappedScore(int32_t points)
{
    return points > GAUGE_SCORE_CAP ? GAUGE_SCORE_CAP : points;
}

}   // namespace

int32_t FineGauge(int32_t points)
{
    return CappedScore(points) % COARSE_STEP / FINE_STEP;
}

int32_t CoarseGauge(int32_t points)
{
    return CappedScore(points) / COARSE_STEP;
}

Colour CellColour(int32_t code)
{
    switch (code) {
    case CELL_EMPTY: return COLOUR_BLACK;
    case CELL_PANEL: return COLOUR_SILVER;
    case CELL_SETTLED: return COLOUR_YELLOW;
    case CELL_FLASH: return COLOUR_RED;
    default: return COLOUR_UNKNOWN_CELL;
    }
}

PaintList ListPaintCalls()
{
    PaintList list{};
    ListWriter out{list, 0};
    ListBoardPass(out);
    ListPiece(out);
    ListPreview(out);
    ListGauges(out);
    return list;
}

void PaintPixel(TrayPicture& picture, const PaintCall& call)
{
    if (call.x < 0 || call.y < 0 || call.x >= PICTURE_SIZE || call.y >= PICTURE_SIZE)
        return;
    int i = call.x + PICTURE_SIZE * call.y;
    picture.colour[i] = call.colour;
    picture.opaque[i] = true;
}

TrayPicture PaintPicture()
{
    TrayPicture picture{};
    PaintList list = ListPaintCalls();
    for (const PaintCall& call : list.calls)
        PaintPixel(picture, call);
    return picture;
}

ScaledPicture ScalePicture(const TrayPicture& picture, int size)
{
    size = size < 1 ? 1 : size > MAX_SCALED_SIZE ? MAX_SCALED_SIZE : size;
    ScaledPicture scaled{size, std::vector<Colour>(static_cast<size_t>(size * size)),
                         std::vector<bool>(static_cast<size_t>(size * size))};
    for (int y = 0; y < size; y++) {
        for (int x = 0; x < size; x++) {
            int from = x * PICTURE_SIZE / size + PICTURE_SIZE * (y * PICTURE_SIZE / size);
            size_t to = static_cast<size_t>(x + size * y);
            scaled.colour[to] = picture.colour[from];
            scaled.opaque[to] = picture.opaque[from];
        }
    }
    return scaled;
}

// The smallest x with x * 16 / size >= cell: ScalePicture's mapping turned around.
int ScaledEdge(int cell, int size)
{
    return (cell * size + PICTURE_SIZE - 1) / PICTURE_SIZE;
}

// Rounded to the nearest pixel, as the platform scales its metrics.
int IconSizeForDpi(int dpi)
{
    constexpr int BASE_DPI = 96;
    if (dpi <= 0)
        return PICTURE_SIZE;
    const int64_t size = (static_cast<int64_t>(PICTURE_SIZE) * dpi + BASE_DPI / 2) / BASE_DPI;
    return size > MAX_SCALED_SIZE ? MAX_SCALED_SIZE : static_cast<int>(size);
}
