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

// The library hears every keystroke of the desktop, so it is loaded only from the
// program's own folder, by full path: a bare name would also find a planted copy in the
// current folder or on PATH. Its own imports are looked for beside it too.
HMODULE LoadHookLibrary()
{
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    if (length == 0 || length >= sizeof path)
        return nullptr;
    std::string fullPath(path, length);
    fullPath.erase(fullPath.find_last_of("\\/") + 1);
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
