// The player's turns, drop and pause.
#pragma once

void RotateClockwise();
void RotateCounterClockwise();
void HardDrop();
void TogglePause();
