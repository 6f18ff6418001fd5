// The Windows program's own texts and handles, filled once at start-up.
#pragma once

#include <windows.h>

#include "core/app_globals.h"

extern char szWindowClass[TEXT_SIZE];
extern char szHookLibrary[TEXT_SIZE];

extern HINSTANCE appInstance;
extern HWND gameWindow;
extern HMODULE hookModule;
