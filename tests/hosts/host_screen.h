// The game's icon as a host drew it on the screen: where it is, which cells it shows, and
// whether each cell is one solid block of the game's exact colour.
#pragma once

#include <set>
#include <string>
#include <utility>

#include "picture/picture.h"
#include "tests/hosts/host_driver.h"

// The square the icon takes in `area`, found by the silver of its side panel among the
// pixels that differ from `before` (the screen before the game started). False when no
// such silver is there.
bool FindIcon(const ScreenImage& before, const ScreenImage& now, const ScreenRect& area, ScreenRect* icon);
// Whether anything in `area` differs.
bool AreaChanged(const ScreenImage& before, const ScreenImage& now, const ScreenRect& area);
// The share of the pixels in `area` that differ, from 0 to 1.
double ChangedShare(const ScreenImage& before, const ScreenImage& now, const ScreenRect& area);

// The icon's 16 x 16 cells, each the colour at its block's centre, all opaque. Hosts add
// hover and opacity effects, so this is for reading the game; exactness is CellFault's.
TrayPicture CellsOf(const ScreenImage& image, const ScreenRect& icon);

// "" when every cell of the icon covers exactly its block (ScaledEdge at the icon's size)
// in one colour of the game's own; else the first cell that does not and why.
std::string CellFault(const ScreenImage& image, const ScreenRect& icon);

// The game picture read by hue, so that host effects do not matter: the well's ten
// columns of black, white, yellow or red and a side panel of mostly silver.
bool ShowsGame(const TrayPicture& cells);
// The paused icon: the red letter and no well.
bool ShowsPause(const TrayPicture& cells);
// The leftmost well column with a white cell (the falling piece), -1 when none.
int PieceLeft(const TrayPicture& cells);
// The white cells of the well, moved to start at (0, 0): the piece's shape and turn. Four
// cells once the whole piece has come in from above.
std::set<std::pair<int, int>> PieceShape(const TrayPicture& cells);
// The lowest row with a white cell in the well, -1 when none.
int PieceBottom(const TrayPicture& cells);

// The cells as 16 lines of text, for failure messages.
std::string CellsText(const TrayPicture& cells);
