// Reading the game's icon from a host's screen.
#include "tests/hosts/host_screen.h"

#include <algorithm>

#include "tests/picture/piece_finder.h"

namespace {

Colour ColourOf(uint32_t pixel)
{
    return Colour{static_cast<uint8_t>(pixel >> 16), static_cast<uint8_t>(pixel >> 8),
                  static_cast<uint8_t>(pixel)};
}

bool GameColour(Colour c)
{
    for (const Colour& game : {COLOUR_BLACK, COLOUR_SILVER, COLOUR_YELLOW, COLOUR_RED, COLOUR_WHITE,
                               COLOUR_GREEN})
        if (c == game)
            return true;
    return false;
}

// The colour a pixel is nearest to by hue and brightness: '.' black, 'W' white, 's' silver,
// 'y' yellow, 'r' red, 'g' green, '?' anything else.
char Hue(Colour c)
{
    const int hi = std::max({c.r, c.g, c.b});
    const int lo = std::min({c.r, c.g, c.b});
    if (hi < 48)
        return '.';
    if (hi - lo < 32)
        return lo >= 232 ? 'W' : (lo >= 150 && hi <= 224 ? 's' : '?');
    if (c.r > 150 && c.g > 150 && c.b < 100)
        return 'y';
    if (c.r > 150 && c.g < 100 && c.b < 100)
        return 'r';
    if (c.g > 150 && c.r < 100 && c.b < 100)
        return 'g';
    return '?';
}

// The side panel's silver within what smoothing leaves of a cell's inside; a panel's own
// light greys (handles, frames) are further off.
bool NearSilver(Colour c)
{
    const auto near = [](uint8_t v) { return v >= COLOUR_SILVER.r - 4 && v <= COLOUR_SILVER.r + 4; };
    return near(c.r) && near(c.g) && near(c.b);
}

Colour CellAtPicture(const TrayPicture& cells, int x, int y)
{
    return cells.colour[x + PICTURE_SIZE * y];
}

} // namespace

bool FindIcon(const ScreenImage& before, const ScreenImage& now, const ScreenRect& area, ScreenRect* icon)
{
    // The side panel's right edge column is silver from top to bottom: the rightmost
    // column of new silver at least a picture tall is the icon's right edge and height.
    for (int x = area.x + area.width - 1; x >= area.x; x--) {
        int top = -1, bottom = -1, count = 0;
        for (int y = area.y; y < area.y + area.height; y++)
            if (before.At(x, y) != now.At(x, y) && NearSilver(ColourOf(now.At(x, y)))) {
                if (top < 0)
                    top = y;
                bottom = y;
                count++;
            }
        const int size = bottom - top + 1;
        if (count < PICTURE_SIZE || count * 4 < size * 3)
            continue;
        *icon = ScreenRect{x - size + 1, top, size, size};
        return icon->x >= 0;
    }
    return false;
}

bool AreaChanged(const ScreenImage& before, const ScreenImage& now, const ScreenRect& area)
{
    for (int y = area.y; y < area.y + area.height; y++)
        for (int x = area.x; x < area.x + area.width; x++)
            if (before.At(x, y) != now.At(x, y))
                return true;
    return false;
}

double ChangedShare(const ScreenImage& before, const ScreenImage& now, const ScreenRect& area)
{
    int changed = 0;
    for (int y = area.y; y < area.y + area.height; y++)
        for (int x = area.x; x < area.x + area.width; x++)
            changed += before.At(x, y) != now.At(x, y);
    return area.width * area.height > 0 ? static_cast<double>(changed) / (area.width * area.height) : 0.0;
}

TrayPicture CellsOf(const ScreenImage& image, const ScreenRect& icon)
{
    TrayPicture cells{};
    for (int y = 0; y < PICTURE_SIZE; y++)
        for (int x = 0; x < PICTURE_SIZE; x++) {
            const int px = icon.x + (ScaledEdge(x, icon.width) + ScaledEdge(x + 1, icon.width) - 1) / 2;
            const int py = icon.y + (ScaledEdge(y, icon.height) + ScaledEdge(y + 1, icon.height) - 1) / 2;
            cells.colour[x + PICTURE_SIZE * y] = ColourOf(image.At(px, py));
            cells.opaque[x + PICTURE_SIZE * y] = true;
        }
    return cells;
}

std::string CellFault(const ScreenImage& image, const ScreenRect& icon)
{
    for (int cy = 0; cy < PICTURE_SIZE; cy++)
        for (int cx = 0; cx < PICTURE_SIZE; cx++) {
            const int x0 = icon.x + ScaledEdge(cx, icon.width), x1 = icon.x + ScaledEdge(cx + 1, icon.width);
            const int y0 = icon.y + ScaledEdge(cy, icon.height), y1 = icon.y + ScaledEdge(cy + 1, icon.height);
            const uint32_t first = image.At(x0, y0);
            const std::string cell = "cell (" + std::to_string(cx) + ", " + std::to_string(cy) + ")";
            char rgb[8];
            std::snprintf(rgb, sizeof rgb, "%06X", first);
            if (!GameColour(ColourOf(first)))
                return cell + " is #" + std::string(rgb) + ", not a colour of the game";
            for (int y = y0; y < y1; y++)
                for (int x = x0; x < x1; x++)
                    if (image.At(x, y) != first) {
                        std::snprintf(rgb, sizeof rgb, "%06X", image.At(x, y));
                        return cell + " is not one block: #" + std::string(rgb) + " at (" +
                               std::to_string(x - icon.x) + ", " + std::to_string(y - icon.y) + ")";
                    }
        }
    return "";
}

bool ShowsGame(const TrayPicture& cells)
{
    int panel = 0, unclear = 0;
    for (int y = 0; y < PICTURE_SIZE; y++)
        for (int x = 0; x < PICTURE_SIZE; x++) {
            const char hue = Hue(CellAtPicture(cells, x, y));
            if (x < 10 && hue == '?')
                unclear++;
            else if (x < 10 && hue != '.' && hue != 'W' && hue != 'y' && hue != 'r')
                return false;
            if (x >= 10 && (hue == 's' || hue == 'g'))
                panel++;
        }
    // A smoothing host blends the piece's edges into the well: a few cells read as neither.
    return unclear <= 16 && panel * 2 >= 6 * PICTURE_SIZE;
}

bool ShowsPause(const TrayPicture& cells)
{
    int red = 0;
    for (int i = 0; i < PICTURE_PIXELS; i++)
        red += Hue(cells.colour[i]) == 'r';
    // A dark panel shows through the letter's transparent pixels as black as the well: the
    // game is told apart by its side panel of gauges instead.
    return red >= PICTURE_PIXELS / 5 && !ShowsGame(cells);
}

namespace {

PieceCells PieceOf(const TrayPicture& cells)
{
    return FindPieceCells([&cells](int x, int y) { return Hue(CellAtPicture(cells, x, y)) == 'W'; });
}

} // namespace

int PieceLeft(const TrayPicture& cells)
{
    const PieceCells piece = PieceOf(cells);
    return piece.count > 0 ? piece.left : -1;
}

std::set<std::pair<int, int>> PieceShape(const TrayPicture& cells)
{
    return PieceShapeOf(PieceOf(cells));
}

int PieceBottom(const TrayPicture& cells)
{
    return PieceOf(cells).bottom;
}

std::string CellsText(const TrayPicture& cells)
{
    std::string text;
    for (int y = 0; y < PICTURE_SIZE; y++) {
        for (int x = 0; x < PICTURE_SIZE; x++)
            text += Hue(CellAtPicture(cells, x, y));
        text += '\n';
    }
    return text;
}
