// Definitions of the application-wide texts and handles.
#include "core/app_globals.h"

char szTitle[TEXT_SIZE];
char szWindowClass[TEXT_SIZE];
char szHookLibrary[TEXT_SIZE];
char szScoreFile[SCORE_FILE_SIZE];
char szSealPrefix[TEXT_SIZE];
char* sealSuffix = nullptr;

ModuleHandle appInstance = nullptr;
WindowHandle gameWindow = nullptr;
ModuleHandle hookModule = nullptr;
