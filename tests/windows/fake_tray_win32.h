// Recording notification-area operations for the shell tests: "tray add 1 no picture tip ''",
// "tray set 1", "tray delete 1" in the fake platform's call log.
#pragma once

#include "windows/tray_icon.h"

// The window handed to the last tray operation.
extern HWND lastTrayWindow;
