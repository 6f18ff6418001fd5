// Texts that start-up fills once and every subsystem reads, on every platform.
#pragma once

#include "core/platform.h"

constexpr int TEXT_SIZE = 100;   // string-table texts: 99 characters and the terminator
constexpr int SEAL_SUFFIX_SIZE = 200;
// The score file's name: a bare name on Windows, a full path under the user's data folder
// on Linux, which may be as long as the system allows (PATH_MAX).
constexpr int SCORE_FILE_SIZE = 4096;

extern char szTitle[TEXT_SIZE];
extern char szScoreFile[SCORE_FILE_SIZE];
extern char szSealPrefix[TEXT_SIZE];
extern char* sealSuffix;   // SEAL_SUFFIX_SIZE bytes, built at start-up and kept

// Set once the game window is being destroyed: from then on no box of the game opens,
// also not from a modal loop that was already running when it happened.
extern bool gameEnding;
