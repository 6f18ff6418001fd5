// Everything the portable code (core, picture, scores) calls outside itself: the
// operating system's services, the tray refresh and the high-score store's intake.
// One implementation per binary, chosen at link time: windows/platform_win32.cpp,
// windows/tray_icon.cpp, windows/window_proc.cpp and scores/record_result.cpp in the
// Windows program; linux/platform_linux.cpp, linux/tray_icon.cpp, linux/game_events.cpp and
// scores/record_result.cpp in the Linux program; the fakes in tests/support in the tests.
#pragma once

#include <cstdint>

// The platform's window handle type, opaque to portable code. It is the very type
// <windows.h> declares, so Win32 files pass HWND without casts; other platforms pass null.
struct HWND__;
using WindowHandle = HWND__*;

// Message box styles and answers; the values are the platform's own.
constexpr unsigned BOX_OK = 0x0;
constexpr unsigned BOX_YESNO = 0x4;
constexpr unsigned BOX_ICONWARNING = 0x30;
constexpr unsigned BOX_DEFBUTTON2 = 0x100;
constexpr unsigned BOX_SYSTEMMODAL = 0x1000;
constexpr int BOX_ANSWER_OK = 1;
constexpr int BOX_ANSWER_YES = 6;
constexpr int BOX_ANSWER_NO = 7;

// Shows the game (or the paused icon) in the notification area.
void RefreshTrayIcon(WindowHandle window);
// Closes the game as its own close box would, once the event at hand has been handled:
// windows/window_proc.cpp posts WM_CLOSE to the window, linux/game_events.cpp ends the
// main loop.
void CloseGame(WindowHandle window);
// Hands the final score of a game that ended above 100 points, after its report box has
// been closed, to the high-score store.
void RecordResult(int finalScore);
// Replaces the fall timer with one of the given interval, counted from now.
void SetFallTimer(WindowHandle window, int intervalMs);
// The game waits: no input and no fall tick is handled meanwhile. (The Linux program goes
// on answering the panel, which fetches the picture after each change.)
void WaitMilliseconds(int ms);
// Next value of the seeded pseudo-random generator, 0 to 32767.
int RandomNumber();
// Reads the pointer: its horizontal distance in pixels from the left edge of the monitor
// it is on (LocatePointer in core/monitors.h decides which). Left of 0 or beyond the
// width only when the pointer is off every monitor.
int PointerX();
// Width in pixels of the monitor of the latest PointerX reading, so that a caller that
// reads the pointer first gets the position and the width from one reading; 0 before the
// first reading or when there is no monitor to measure.
int ScreenWidth();
// One line for an attached debugger; nothing happens without one.
void TraceText(const char* text);
// A message box without owner window; returns the button chosen.
int ShowMessageBox(const char* text, const char* caption, unsigned style);
// Login name of the user running the program; false when it cannot be had or does not
// fit in `size` bytes with its terminator.
bool LoginName(char* buffer, uint32_t size);
// Puts the file `from` in the place of `to` in one step, replacing `to` if it exists;
// on failure errno says why.
bool MoveFileOver(const char* from, const char* to);
// Whether a process with this id is running now (one of another user counts); a
// temporary file named after a process that is gone is left over.
bool ProcessIsRunning(int processId);
