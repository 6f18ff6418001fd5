// A recorder in the import slot of Shell_NotifyIconA.
#include "tests/windows/shell_spy.h"

#include <cstring>

#include "tests/windows/win32_support.h"

using NotifyFunction = BOOL(WINAPI*)(DWORD, PNOTIFYICONDATAA);

// The import slot the linker made for shell32's Shell_NotifyIconA: every call of the
// program's code goes through it.
extern "C" NotifyFunction __imp_Shell_NotifyIconA;

std::vector<ShellCall> shellCalls;

namespace {

NotifyFunction realNotify = nullptr;

BOOL WINAPI RecordNotify(DWORD message, PNOTIFYICONDATAA data)
{
    ShellCall call{};
    call.message = message;
    size_t size = data->cbSize < sizeof call.record ? data->cbSize : sizeof call.record;
    std::memcpy(&call.record, data, size);
    call.iconAlive = data->hIcon != nullptr && IconIsAlive(data->hIcon);
    if (call.iconAlive) {
        call.iconSize = IconSize(data->hIcon);
        if (call.iconSize == PICTURE_SIZE)
            call.picture = ReadIcon(data->hIcon, call.pictureProblem);
        std::string problem;
        call.pixels = ReadIconPixels(data->hIcon, call.iconSize, problem);
        if (call.pictureProblem.empty())
            call.pictureProblem = problem;
    }
    call.answer = realNotify(message, data);
    shellCalls.push_back(call);
    return call.answer;
}

void SetSlot(NotifyFunction function)
{
    DWORD oldProtection = 0;
    VirtualProtect(&__imp_Shell_NotifyIconA, sizeof function, PAGE_READWRITE, &oldProtection);
    __imp_Shell_NotifyIconA = function;
    VirtualProtect(&__imp_Shell_NotifyIconA, sizeof function, oldProtection, &oldProtection);
}

} // namespace

void StartShellSpy()
{
    shellCalls.clear();
    if (realNotify == nullptr) {
        realNotify = __imp_Shell_NotifyIconA;
        SetSlot(RecordNotify);
    }
}

void StopShellSpy()
{
    if (realNotify != nullptr) {
        SetSlot(realNotify);
        realNotify = nullptr;
    }
}
