// Definitions of the application-wide texts.
#include "core/app_globals.h"

char szTitle[TEXT_SIZE];
char szScoreFile[SCORE_FILE_SIZE];
char szSealPrefix[TEXT_SIZE];
char* sealSuffix = nullptr;

bool gameEnding = false;
