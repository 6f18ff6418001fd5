// The fall timer's step: falling, settling, row removal, scoring, speed and game over.
#pragma once

#include "core/platform.h"

constexpr unsigned FALL_TIMER_ID = 1;
constexpr int START_INTERVAL_MS = 500;
constexpr int FLASH_WAIT_MS = 250;
constexpr int REPORT_THRESHOLD = 100;   // games above this many points get a box

void GameTick(WindowHandle window);
void LandPiece(WindowHandle window);
void NewGame();
void ReportGameOver(int endedScore);
void SpawnPiece();
// Fall interval for a score: 500 ms less 50 ms per full 2000 points, 0 from 20000.
int FallInterval(int points);
