// What an IconPixmap read back from the item must be: the portable picture in whole cells,
// or the paused icon's art; and the game state a picture shows.
#pragma once

#include <string>
#include <vector>

#include "picture/picture.h"
#include "tests/desktop/tray_host.h"
#include "tests/picture/picture_text.h"
#include "tests/picture/piece_finder.h"

// Every size the item must offer, each in whole cells.
constexpr int ICON_SIZES[] = {16, 20, 22, 24, 32, 40, 44, 48, 64};

// "" when the pixmap is square, whole, ARGB32 with alpha only 0 or 255 and RGB 0 where
// alpha is 0; otherwise what is wrong.
std::string PixmapFault(const ItemPixmap& pixmap);
// "" when the reading holds exactly one valid pixmap of each size and the larger ones are
// the 16 px one scaled by whole cells.
std::string ReadingFault(const IconReading& reading);

// The 16 px pixmap of a reading as a picture (transparent where alpha is 0).
TrayPicture PictureOf(const IconReading& reading);
// The pixmap of `size` pixels drawn from a picture by whole cells, as the item must send it.
ItemPixmap PixmapFrom(const ScaledPicture& scaled);

// The paused icon's pixmap of `size` as the item must send it.
ItemPixmap PausedPixmap(int size);
// "" when the reading is the paused icon: where icons/ has art of that size, that art;
// elsewhere the art that covers most of it in whole blocks, centred (22: the 20 px art and
// a pixel of border; 44: the 40 px art; 64: the 32 px art in 2 x 2 blocks).
std::string PausedFault(const IconReading& reading);
bool IsPaused(const IconReading& reading);

// A game picture read back into a scene: the well ('.', '#', '*'), the falling piece (the
// white cells), the preview and the score as the gauges show it. False, with `fault`,
// when the picture is not one the portable picture paints for any game state.
bool ReadGame(const TrayPicture& picture, GameScene* scene, std::string* fault);
bool IsGame(const IconReading& reading);

// The white cells of a game picture: the falling piece where it is visible.
PieceCells FindPiece(const TrayPicture& picture);
// The I bar lying flat with its anchor in `anchor` (its cells anchor-1 .. anchor+2); any
// row when `row` is -1.
bool IsFlatBar(const IconReading& reading, int anchor, int row = -1);

// Both pictures as text, for failure messages.
std::string Describe(const IconReading& reading);
