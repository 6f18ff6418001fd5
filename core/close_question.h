// The question the player answers before the game closes, on every platform.
#pragma once

// Asks "Are you sure you wish to close Quadrune?" and answers true for Yes. The box runs a
// modal loop that goes on handling input and the fall timer, so the game is held paused
// while it is open; closing it restores the pause it found, which also undoes a pause
// toggled under the box, but not one for the player's absence. Esc and the icon are still
// heard under the box: while one question is open no second one opens, and that call
// answers false.
bool AskToClose();
