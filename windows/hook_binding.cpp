// Binding of the input hook library: loading it, calling its two entries, unloading it.
#include <windows.h>

#include <cstdio>
#include <string>

#include "core/app_globals.h"
#include "core/platform.h"
#include "windows/shell.h"
#include "windows/win32_globals.h"

namespace {

constexpr char SET_HOOK_ENTRY[] = "KepSetHook";
constexpr char UNSET_HOOK_ENTRY[] = "KepUnsetHook";
constexpr int TRACE_SIZE = 200;

// Both entries take nothing. KepUnsetHook answers nothing; KepSetHook answers whether
// its hooks are in place.
using HookEntry = void(WINAPI*)();
using SetHookEntry = BOOL(WINAPI*)();

HookEntry FindHookEntry(const char* name)
{
    return reinterpret_cast<HookEntry>(GetProcAddress(hookModule, name));
}

// The path of the file this program runs from, links followed: winget's portable install
// starts it through a link in a folder of links, and the library is beside the file itself.
// The path it was started by when that cannot be told.
std::string ProgramFile()
{
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    if (length == 0 || length >= sizeof path)
        return "";
    HANDLE file = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::string(path, length);
    char final[MAX_PATH];
    const DWORD finalLength = GetFinalPathNameByHandleA(file, final, sizeof final,
                                                        FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    CloseHandle(file);
    if (finalLength == 0 || finalLength >= sizeof final)
        return std::string(path, length);
    // The answer is in the \\?\ form; the plain one is what the loader is given elsewhere.
    const std::string resolved(final, finalLength);
    const std::string longForm = "\\\\?\\";
    const std::string longShare = "\\\\?\\UNC\\";
    if (resolved.compare(0, longShare.size(), longShare) == 0)
        return "\\\\" + resolved.substr(longShare.size());
    if (resolved.compare(0, longForm.size(), longForm) == 0)
        return resolved.substr(longForm.size());
    return resolved;
}

// The library hears every keystroke of the desktop, so it is loaded only from the
// program's own folder, by full path: a bare name would also find a planted copy in the
// current folder or on PATH. Its own imports are looked for beside it too.
HMODULE LoadHookLibrary()
{
    std::string fullPath = ProgramFile();
    const size_t slash = fullPath.find_last_of("\\/");
    if (slash == std::string::npos)
        return nullptr;
    fullPath.erase(slash + 1);
    fullPath += szHookLibrary;
    return LoadLibraryExA(fullPath.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

void TraceWithoutInput(const char* problem)
{
    char text[TRACE_SIZE];
    std::snprintf(text, sizeof text, "%s: %s %s; playing without keyboard and mouse\n", szTitle,
                  problem, szHookLibrary);
    TraceText(text);
}

}   // namespace

// The game still runs without the library: the fall timer and tray clicks need none of it.
void InstallInputHooks()
{
    hookModule = LoadHookLibrary();
    if (hookModule == nullptr) {
        TraceWithoutInput("cannot load");
        return;
    }
    auto setHook = reinterpret_cast<SetHookEntry>(FindHookEntry(SET_HOOK_ENTRY));
    if (setHook == nullptr) {
        TraceWithoutInput("no KepSetHook in");
        return;
    }
    if (!setHook())
        TraceWithoutInput("KepSetHook failed in");
}

// A library whose hooks cannot be removed stays loaded: unloading it could pull its code
// from under a hook that is still running. The process ends right after anyway.
void RemoveInputHooks()
{
    if (hookModule == nullptr)
        return;
    HookEntry unsetHook = FindHookEntry(UNSET_HOOK_ENTRY);
    if (unsetHook == nullptr)
        return;
    unsetHook();
    FreeLibrary(hookModule);
    hookModule = nullptr;
}
