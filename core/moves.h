// The player's turns, drop and pause.
#pragma once

void RotateClockwise();
void RotateCounterClockwise();
void HardDrop();
void TogglePause();
// Pauses a running game as the Pause key does; a paused game stays paused. Either way the
// game stays paused until the player resumes it, also when a box that held it closes.
void PauseGame();
