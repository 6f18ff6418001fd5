// The program's intake of finished games: a sealed high-score line, then the table.
#include <cstdio>

#include "core/platform.h"
#include "scores/high_scores.h"

void RecordResult(int finalScore)
{
    char nameBuffer[USER_NAME_SIZE];
    const char* name = GetPlayerName(nameBuffer);
    char scoreText[16];
    std::snprintf(scoreText, sizeof scoreText, "%d", finalScore);
    AppendHighScore(name, scoreText);
    ShowHighScores();
}
