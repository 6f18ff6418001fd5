// Binding of the input hook library: loading it, calling its two entries, unloading it.
#include <windows.h>

#include <cstdio>

#include "core/app_globals.h"
#include "core/platform.h"
#include "windows/shell.h"

namespace {

constexpr char SET_HOOK_ENTRY[] = "KepSetHook";
constexpr char UNSET_HOOK_ENTRY[] = "KepUnsetHook";
constexpr int TRACE_SIZE = 200;

// Both entries take nothing; whatever they return is not looked at.
using HookEntry = void(WINAPI*)();

HookEntry FindHookEntry(const char* name)
{
    return reinterpret_cast<HookEntry>(GetProcAddress(hookModule, name));
}

void TraceWithoutInput(const char* problem)
{
    char text[TRACE_SIZE];
    std::snprintf(text, sizeof text, "%s: %s %s; playing without keyboard and mouse\n", szTitle,
                  problem, szHookLibrary);
    TraceText(text);
}

} // namespace

// The game still runs without the library: the fall timer and tray clicks need none of it.
void InstallInputHooks()
{
    hookModule = LoadLibraryA(szHookLibrary);
    if (hookModule == nullptr) {
        TraceWithoutInput("cannot load");
        return;
    }
    HookEntry setHook = FindHookEntry(SET_HOOK_ENTRY);
    if (setHook == nullptr) {
        TraceWithoutInput("no KepSetHook in");
        return;
    }
    setHook();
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
