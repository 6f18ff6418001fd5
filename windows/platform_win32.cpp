// The platform services of the portable code, on Win32.
#include <windows.h>

#include <cstdlib>

#include "core/fall_step.h"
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

int PointerX()
{
    POINT pointer{};
    GetCursorPos(&pointer);
    return pointer.x;
}

int ScreenWidth()
{
    return GetSystemMetrics(SM_CXSCREEN);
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
