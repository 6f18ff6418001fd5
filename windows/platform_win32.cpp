// The platform services of the portable code, on Win32.
#include <windows.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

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

BOOL CALLBACK AddMonitor(HMONITOR, HDC, LPRECT area, LPARAM data)
{
    reinterpret_cast<std::vector<MonitorRect>*>(data)->push_back(
        MonitorRect{area->left, area->top, area->right, area->bottom});
    return TRUE;
}

// Every monitor of the desktop goes to the one rule that picks the pointer's; without a
// monitor list the whole primary screen stands in.
PointerOnMonitor ReadPointer()
{
    POINT pointer{};
    GetCursorPos(&pointer);
    std::vector<MonitorRect> monitors;
    EnumDisplayMonitors(nullptr, nullptr, AddMonitor, reinterpret_cast<LPARAM>(&monitors));
    if (monitors.empty())
        monitors.push_back(
            MonitorRect{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)});
    return LocatePointer(pointer.x, pointer.y, monitors.data(), static_cast<int>(monitors.size()));
}

}   // namespace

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

namespace {

// The C runtime's meaning of the common failures, so that the store words them alike on
// every platform.
int ErrnoOf(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return EACCES;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_WRITE_PROTECT: return EROFS;
    case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
    default: return EIO;
    }
}

}   // namespace

// Write-through so that the new file is on disk before the call returns; a rename
// within one folder either happens whole or not at all.
bool MoveFileOver(const char* from, const char* to)
{
    if (MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0)
        return true;
    errno = ErrnoOf(GetLastError());
    return false;
}

// A process that has ended can still be opened while handles to it remain; its exit
// code then tells. One that cannot be opened for want of rights is running.
bool ProcessIsRunning(int processId)
{
    if (processId <= 0)
        return false;
    HANDLE process =
        OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(processId));
    if (process == nullptr)
        return GetLastError() == ERROR_ACCESS_DENIED;
    DWORD exitCode = 0;
    const bool running = GetExitCodeProcess(process, &exitCode) && exitCode == STILL_ACTIVE;
    CloseHandle(process);
    return running;
}
