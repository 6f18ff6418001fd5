// Definitions of the Windows program's own texts and handles.
#include "windows/win32_globals.h"

char szWindowClass[TEXT_SIZE];
char szHookLibrary[TEXT_SIZE];

HINSTANCE appInstance = nullptr;
HWND gameWindow = nullptr;
HMODULE hookModule = nullptr;
