// The platform services of the portable code, on Win32.
#include <windows.h>

#include <cstdlib>

#include "core/fall_step.h"
#include "core/monitors.h"
#include "core/platform.h"

void SetFallTimer(WindowHandle window, int intervalMs)
{
    SetTimer(window, FALL_TIMER_ID, static_cast<UINT>(intervalMs), nullptr);
}

void WaitMilliseconds(int ms)
{
    Sleep(static_cast<DWORD>(ms));
}

int RandomNumber()
{
    return std::rand();
}

namespace {

// The latest reading of the pointer, which ScreenWidth answers for.
PointerOnMonitor pointerReading{0, 0};

// MONITOR_DEFAULTTONEAREST gives a monitor also for a point between or beyond them.
PointerOnMonitor ReadPointer()
{
    POINT pointer{};
    GetCursorPos(&pointer);
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (!GetMonitorInfoA(MonitorFromPoint(pointer, MONITOR_DEFAULTTONEAREST), &info))
        return PointerOnMonitor{pointer.x, GetSystemMetrics(SM_CXSCREEN)};
    const MonitorRect monitor{info.rcMonitor.left, info.rcMonitor.top, info.rcMonitor.right,
                              info.rcMonitor.bottom};
    return LocatePointer(pointer.x, pointer.y, &monitor, 1);
}

} // namespace

int PointerX()
{
    pointerReading = ReadPointer();
    return pointerReading.x;
}

int ScreenWidth()
{
    return pointerReading.width;
}

void TraceText(const char* text)
{
    OutputDebugStringA(text);
}

int ShowMessageBox(const char* text, const char* caption, unsigned style)
{
    return MessageBoxA(nullptr, text, caption, style);
}

bool LoginName(char* buffer, uint32_t size)
{
    DWORD length = size;
    return GetUserNameA(buffer, &length) != 0;
}

// Write-through so that the new file is on disk before the call returns; a rename
// within one folder either happens whole or not at all.
bool MoveFileOver(const char* from, const char* to)
{
    return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}
