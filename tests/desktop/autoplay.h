// A simple player for the end-to-end tests: reads the game from its picture, plans where
// the falling piece goes with the game's own rules, and says which keys take it there.
#pragma once

#include <vector>

#include "tests/picture/picture_text.h"

struct Plan {
    int turns = 0;       // Up presses
    int shift = 0;       // columns: negative left, positive right
    int rows = 0;        // full rows the drop completes
};

// The best drop of the scene's piece: most full rows, then fewest holes, then the lowest,
// flattest well. Uses the core's own turn, step and drop rules.
Plan BestPlan(const GameScene& scene);

// Settled cells of the well in a picture.
int SettledCells(const TrayPicture& picture);
bool HasFlashingRows(const TrayPicture& picture);
