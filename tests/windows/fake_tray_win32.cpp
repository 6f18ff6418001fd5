// Recording notification-area operations for the shell tests, in place of the real tray.
#include "tests/windows/fake_tray_win32.h"

#include <string>

#include "tests/support/fake_platform.h"

// Each operation adds one line to the shared call log, in call order, and always reports success,
// so code under test never meets a tray failure here.
HWND lastTrayWindow = nullptr;

BOOL TrayAddIcon(HWND hwnd, UINT id, HICON icon, const char* tip)
{
    lastTrayWindow = hwnd;
    // A null tip is logged as (null), since std::string cannot take a null pointer.
    fake.calls.push_back("tray add " + std::to_string(id) + (icon != nullptr ? " picture" : " no picture") +
                         " tip '" + (tip != nullptr ? tip : "(null)") + "'");
    return TRUE;
}

BOOL TraySetIcon(HWND hwnd, UINT id, HICON)
{
    lastTrayWindow = hwnd;
    fake.calls.push_back("tray set " + std::to_string(id));
    return TRUE;
}

BOOL TrayDeleteIcon(HWND hwnd, UINT id)
{
    lastTrayWindow = hwnd;
    fake.calls.push_back("tray delete " + std::to_string(id));
    return TRUE;
}
