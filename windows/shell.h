// The application shell: start-up, the game window's messages and the input hook library.
#pragma once

#include <windows.h>

constexpr WORD CMD_EXIT = 105;   // WM_COMMAND id that closes the game at once, without a question

// The shell's own registered message announcing a (re)started notification area; 0 until
// start-up has registered it.
extern UINT taskbarCreatedMessage;

// ---- start-up (main.cpp) ----
ATOM RegisterGameClass(HINSTANCE instance);
// TRUE when the hidden window exists and the first game is set up; FALSE when no window
// could be made, and then nothing else has been done.
BOOL CreateGameWindow(HINSTANCE instance, int showCommand);

// ---- the game window's messages (window_proc.cpp) ----
LRESULT CALLBACK GameWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
void OnTrayNotify(WPARAM wParam, LPARAM lParam);
void ShutdownGame(HWND hwnd);

// ---- away from the desk (session_events.cpp) ----
// Lock and suspend pause the game, as the Pause key does; unlock and resume leave it paused.
void WatchSessionChanges(HWND hwnd);
void StopWatchingSessionChanges(HWND hwnd);
LRESULT OnSessionChange(HWND hwnd, WPARAM event);
LRESULT OnPowerBroadcast(HWND hwnd, WPARAM event);

// ---- the input hook library (hook_binding.cpp) ----
// Loads szHookLibrary into hookModule and calls its KepSetHook. Without the library or
// the entry the game plays on without keys and mouse, and a trace line says why.
void InstallInputHooks();
// Calls KepUnsetHook and unloads the library; does only what InstallInputHooks got to.
void RemoveInputHooks();
