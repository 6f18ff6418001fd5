// Checks of pixmaps read back from the item against the portable picture and the icon art.
#include "tests/desktop/icon_check.h"

#include <sstream>

#include "core/board.h"
#include "core/shapes.h"
#include "tests/picture/icon_art.h"

namespace {

// Judges pixmaps read back from the tray item and turns them into game scenes. ReadingFault checks
// each pixmap's bytes and compares the larger sizes with the small picture scaled up; PausedFault
// compares each size with art of its own. ReadGame works backwards: it derives a scene from the
// small picture's colours, paints it through LoadScene and PaintPicture, and accepts it only if
// all pixels agree. Those two share state outside this code, so reading a game replaces the loaded
// scene. Pixels are four bytes, alpha, red, green and blue, row by row.
uint8_t Alpha(const ItemPixmap& p, int i) { return p.bytes[static_cast<size_t>(4 * i)]; }

Colour RgbAt(const ItemPixmap& p, int i)
{
    const size_t at = static_cast<size_t>(4 * i);
    return Colour{p.bytes[at + 1], p.bytes[at + 2], p.bytes[at + 3]};
}

// Matches the width alone and takes the first hit; PixmapFault checks the height. The pointer
// leads into `reading` and is valid only as long as that lives.
const ItemPixmap* PixmapOfSize(const IconReading& reading, int size)
{
    for (const ItemPixmap& pixmap : reading.pixmaps)
        if (pixmap.width == size)
            return &pixmap;
    return nullptr;
}

std::string PixmapText(const ItemPixmap& pixmap)
{
    std::string text;
    for (int y = 0; y < pixmap.height; y++) {
        for (int x = 0; x < pixmap.width; x++) {
            int i = x + pixmap.width * y;
            text += Alpha(pixmap, i) == 0 ? ' ' : ColourChar(RgbAt(pixmap, i));
        }
        text += '\n';
    }
    return text;
}


// An art file of icons/ as colours and mask bits; false unless it is `size` rows of
// `size` known colours.
bool ReadArt(const std::string& path, int size, std::vector<Colour>* colours, std::vector<bool>* opaque)
{
    const IconArt art = ReadIconArt(path);
    if (art.rows.size() < static_cast<size_t>(size))
        return false;
    // Pixels start black and not opaque, so a transparent one needs no write. After a false return
    // both vectors may be partly filled.
    colours->assign(static_cast<size_t>(size * size), Colour{0, 0, 0});
    opaque->assign(static_cast<size_t>(size * size), false);
    for (int y = 0; y < size; y++) {
        const std::string& row = art.rows[static_cast<size_t>(y)];
        if (row.size() != static_cast<size_t>(size))
            return false;
        for (int x = 0; x < size; x++) {
            auto entry = art.legend.find(row[static_cast<size_t>(x)]);
            const std::string name = entry == art.legend.end() ? "" : entry->second;
            const size_t i = static_cast<size_t>(x + size * y);
            if (name == "transparent")
                continue;
            if (!NamedColour(name, (*colours)[i]))
                return false;
            (*opaque)[i] = true;
        }
    }
    return true;
}

char WellChar(Colour colour)
{
    if (colour == COLOUR_YELLOW)
        return '#';
    if (colour == COLOUR_RED)
        return '*';
    return '.';   // black, or the piece's white over a cell taken as empty
}

// The falling piece whose visible dots are exactly the white cells of the well.
bool FindPieceShape(const TrayPicture& picture, GameScene* scene)
{
    bool white[PICTURE_PIXELS] = {};
    // i % PICTURE_SIZE is the column: white to the right of the well is no part of the falling
    // piece and is left out.
    for (int i = 0; i < PICTURE_PIXELS; i++)
        white[i] = i % PICTURE_SIZE < WELL_WIDTH && picture.colour[i] == COLOUR_WHITE;
    for (int s = 0; s < SHAPE_COUNT; s++) {
        for (int r = 0; r < 4; r++) {
            // Starting at -3 admits a piece partly off the picture: a dot 3 to the right of its
            // origin still shows in column 0. If several placements paint the same cells, the
            // first in the order shape, rotation, x, y wins.
            for (int x = -3; x < WELL_WIDTH + 3; x++) {
                for (int y = -3; y < BOARD_SIZE + 3; y++) {
                    bool painted[PICTURE_PIXELS] = {};
                    for (int k = 0; k < SHAPE_DOTS; k++) {
                        Dot dot = TurnDot(s, k, r);
                        int px = x + dot.x, py = y + dot.y;
                        // Dots off the picture are dropped as invisible. One inside the picture
                        // but right of the well is kept and rules the placement out, since `white`
                        // is never set there.
                        if (px >= 0 && px < PICTURE_SIZE && py >= 0 && py < PICTURE_SIZE)
                            painted[px + PICTURE_SIZE * py] = true;
                    }
                    bool same = true;
                    for (int i = 0; i < PICTURE_PIXELS && same; i++)
                        same = painted[i] == white[i];
                    if (same) {
                        scene->shape = s;
                        scene->rotation = r;
                        scene->x = x;
                        scene->y = y;
                        return true;
                    }
                }
            }
        }
    }
    return false;
}

int LitSteps(const TrayPicture& picture, int gaugeX)
{
    // Counts lit cells without asking whether they adjoin; their places are compared by the
    // repaint in ReadGame.
    int lit = 0;
    for (int y = GAUGE_TOP; y <= GAUGE_BOTTOM; y++)
        lit += picture.colour[gaugeX + PICTURE_SIZE * y] == GAUGE_LIT ? 1 : 0;
    return lit;
}

} // namespace

std::string PixmapFault(const ItemPixmap& pixmap)
{
    std::ostringstream fault;
    // Shape and byte count come before the pixel loop because Alpha and RgbAt do not check their
    // index. A 22 px pixmap needs 4 * 22 * 22 = 1936 bytes.
    if (pixmap.width != pixmap.height || pixmap.width <= 0)
        fault << "not square: " << pixmap.width << "x" << pixmap.height;
    else if (pixmap.bytes.size() != static_cast<size_t>(4 * pixmap.width * pixmap.height))
        fault << pixmap.bytes.size() << " bytes for " << pixmap.width << "x" << pixmap.height;
    else {
        for (int i = 0; i < pixmap.width * pixmap.height && fault.str().empty(); i++) {
            uint8_t alpha = Alpha(pixmap, i);
            // A pixel is fully opaque or fully transparent, and a transparent one is four zero
            // bytes, the form PixmapFrom writes. Pixmaps that look the same are then equal byte by
            // byte.
            if (alpha != 0 && alpha != 255)
                fault << "alpha " << int(alpha) << " at pixel " << i;
            else if (alpha == 0 && RgbAt(pixmap, i) != COLOUR_BLACK)
                fault << "colour under a transparent pixel " << i;
        }
    }
    return fault.str();
}

TrayPicture PictureOf(const IconReading& reading)
{
    // A small pixmap that is absent or has the wrong byte count gives this blank picture, no pixel
    // opaque, instead of an error. IsGame rules that case out through ReadingFault.
    TrayPicture picture{};
    const ItemPixmap* small = PixmapOfSize(reading, PICTURE_SIZE);
    if (small == nullptr || small->bytes.size() != 4 * PICTURE_PIXELS)
        return picture;
    for (int i = 0; i < PICTURE_PIXELS; i++) {
        picture.opaque[i] = Alpha(*small, i) == 255;
        picture.colour[i] = RgbAt(*small, i);
    }
    return picture;
}

ItemPixmap PixmapFrom(const ScaledPicture& scaled)
{
    ItemPixmap pixmap;
    pixmap.width = pixmap.height = scaled.size;
    for (size_t i = 0; i < scaled.colour.size(); i++) {
        const bool opaque = scaled.opaque[i];
        pixmap.bytes.push_back(opaque ? 255 : 0);
        pixmap.bytes.push_back(opaque ? scaled.colour[i].r : 0);
        pixmap.bytes.push_back(opaque ? scaled.colour[i].g : 0);
        pixmap.bytes.push_back(opaque ? scaled.colour[i].b : 0);
    }
    return pixmap;
}

std::string ReadingFault(const IconReading& reading)
{
    std::ostringstream fault;
    // The loop below looks up the known sizes only, so it is the count that reveals an extra or
    // repeated pixmap.
    if (reading.pixmaps.size() != std::size(ICON_SIZES))
        fault << reading.pixmaps.size() << " pixmaps; ";
    const TrayPicture small = PictureOf(reading);
    for (int size : ICON_SIZES) {
        const ItemPixmap* pixmap = PixmapOfSize(reading, size);
        if (pixmap == nullptr) {
            fault << "no " << size << " px pixmap; ";
            continue;
        }
        std::string wrong = PixmapFault(*pixmap);
        if (!wrong.empty()) {
            fault << size << " px: " << wrong << "; ";
            continue;
        }
        if (size != PICTURE_SIZE && pixmap->bytes != PixmapFrom(ScalePicture(small, size)).bytes)
            fault << size << " px is not the 16 px picture in whole cells:\n" << PixmapText(*pixmap);
    }
    return fault.str();
}

// Where the paused icon of each size comes from, worked out by hand from the art sizes in
// icons/ (16, 20, 24, 32, 40, 48): the art that, in whole blocks, covers most of the size
// (of two that cover as much, the larger art), centred. The item's sizes and those of an
// X11 tray's icon window (multiples of 16).
struct PausedArtPlace {
    int size;
    int artSize;
    int factor;
    int border;
};
// Each row keeps size = artSize * factor + 2 * border: 44 is 40 * 1 + 2 * 2. For 80, the 40 px art
// doubled, 20 four times and 16 five times all cover the whole size, and the larger art wins.
constexpr PausedArtPlace PAUSED_ART_PLACES[] = {
    {16, 16, 1, 0}, {20, 20, 1, 0}, {22, 20, 1, 1}, {24, 24, 1, 0}, {32, 32, 1, 0},
    {40, 40, 1, 0}, {44, 40, 1, 2}, {48, 48, 1, 0}, {64, 32, 2, 0}, {80, 40, 2, 0},
    {96, 48, 2, 0},
};

// The paused icon as the game must show it at `size`; empty for a size the table lacks.
ItemPixmap PausedPixmap(int size)
{
    const PausedArtPlace* place = nullptr;
    for (const PausedArtPlace& known : PAUSED_ART_PLACES)
        if (known.size == size)
            place = &known;
    if (place == nullptr)
        return ItemPixmap{};
    const int artSize = place->artSize, factor = place->factor, border = place->border;
    std::vector<Colour> colours;
    std::vector<bool> opaque;
    // No pixel is opaque at first, so the border that the copy below skips stays transparent.
    ScaledPicture scaled{size, std::vector<Colour>(static_cast<size_t>(size * size)),
                         std::vector<bool>(static_cast<size_t>(size * size))};
    const std::string art = std::string(QUADRUNE_ICON_ART_DIR) + "/paused-" + std::to_string(artSize) + ".txt";
    if (!ReadArt(art, artSize, &colours, &opaque))
        return ItemPixmap{};
    for (int y = border; y < border + artSize * factor; y++) {
        for (int x = border; x < border + artSize * factor; x++) {
            // Integer division repeats each art pixel `factor` times both ways: at size 64, x 62
            // and 63 both read art column 31. At size 22 the border shifts the art, and x 1 reads
            // column 0.
            const size_t from = static_cast<size_t>((x - border) / factor + artSize * ((y - border) / factor));
            const size_t to = static_cast<size_t>(x + size * y);
            scaled.colour[to] = colours[from];
            scaled.opaque[to] = opaque[from];
        }
    }
    return PixmapFrom(scaled);
}

std::string PausedFault(const IconReading& reading)
{
    std::ostringstream fault;
    if (reading.pixmaps.size() != std::size(ICON_SIZES))
        fault << reading.pixmaps.size() << " pixmaps; ";
    for (int size : ICON_SIZES) {
        const ItemPixmap want = PausedPixmap(size);
        const ItemPixmap* pixmap = PixmapOfSize(reading, size);
        // An empty `want` means the table or the art file gave nothing, which is reported apart
        // from a wrong icon.
        if (want.bytes.empty())
            fault << "no art for " << size << " px; ";
        else if (pixmap == nullptr)
            fault << "no " << size << " px pixmap; ";
        else if (pixmap->bytes != want.bytes)
            fault << size << " px is not the paused art:\n" << PixmapText(*pixmap);
    }
    return fault.str();
}

bool IsPaused(const IconReading& reading)
{
    return PausedFault(reading).empty();
}

bool ReadGame(const TrayPicture& picture, GameScene* scene, std::string* fault)
{
    scene->name = "read back";
    scene->well.clear();
    for (int y = 0; y < BOARD_SIZE; y++) {
        std::string row;
        for (int x = 0; x < WELL_WIDTH; x++)
            row += WellChar(picture.colour[x + PICTURE_SIZE * y]);
        scene->well.push_back(row);
    }
    if (!FindPieceShape(picture, scene)) {
        *fault = "the white cells are no piece";
        return false;
    }
    // The gauges show whole steps only: 2 coarse and 3 fine cells lit give 2 * COARSE_STEP + 3 *
    // FINE_STEP, and a remainder below that cannot be read back.
    scene->score = LitSteps(picture, COARSE_GAUGE_X) * COARSE_STEP + LitSteps(picture, FINE_GAUGE_X) * FINE_STEP;
    // The next piece is not decoded from its cells. Each shape is painted in turn until colours
    // and mask both match; on success `scene` holds that shape and stays loaded.
    for (int next = 0; next < SHAPE_COUNT; next++) {
        scene->next = next;
        LoadScene(*scene);
        TrayPicture painted = PaintPicture();
        bool same = true;
        for (int i = 0; i < PICTURE_PIXELS && same; i++)
            same = painted.opaque[i] == picture.opaque[i] && painted.colour[i] == picture.colour[i];
        if (same)
            return true;
    }
    // The loop left the last shape loaded; going back to 0 makes the failure text show the same
    // candidate each time.
    scene->next = 0;
    LoadScene(*scene);
    *fault = "no game state paints this picture; the nearest:\n" + PictureText(PaintPicture()) + "shown:\n" +
             PictureText(picture) + MaskText(picture);
    return false;
}

bool IsGame(const IconReading& reading)
{
    GameScene scene;
    std::string fault;
    // ReadingFault ties the other sizes to the small picture, so ReadGame has to explain only that
    // one. It runs only if the reading has no fault, and then loads scenes although the result is
    // dropped.
    return ReadingFault(reading).empty() && ReadGame(PictureOf(reading), &scene, &fault);
}

PieceCells FindPiece(const TrayPicture& picture)
{
    return FindPieceCells([&picture](int x, int y) { return picture.colour[x + PICTURE_SIZE * y] == COLOUR_WHITE; });
}

bool IsFlatBar(const IconReading& reading, int anchor, int row)
{
    if (!IsGame(reading))
        return false;
    PieceCells piece = FindPiece(PictureOf(reading));
    // An anchor of 5 asks for columns 4 to 7, all in one row; a negative `row` accepts any height.
    return piece.count == 4 && piece.top == piece.bottom && (row < 0 || piece.top == row) &&
           piece.left == anchor - 1 && piece.right == anchor + 2;
}

std::string Describe(const IconReading& reading)
{
    std::ostringstream text;
    text << "\nreading " << reading.serial << " with " << reading.pixmaps.size() << " pixmaps";
    // With no pixmaps PictureOf would return a blank picture that could pass for something shown,
    // so the text ends here.
    if (reading.pixmaps.empty())
        return text.str();
    TrayPicture picture = PictureOf(reading);
    text << ":\n" << PictureText(picture) << MaskText(picture);
    return text.str();
}
