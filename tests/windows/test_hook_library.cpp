// A stand-in for the input hook library that reports its entries' calls to the test.
// Built four times: with both entries, with both and a KepSetHook that fails, with
// KepSetHook alone, and with neither.
#include <windows.h>

using HookObserver = void (*)(const char* event);

namespace {
HookObserver observer = nullptr;

[[maybe_unused]] void Report(const char* event)
{
    if (observer != nullptr)
        observer(event);
}
} // namespace

extern "C" __declspec(dllexport) void SetHookObserver(HookObserver callback)
{
    observer = callback;
}

#ifdef WITH_SET_HOOK
extern "C" __declspec(dllexport) BOOL WINAPI KepSetHook()
{
    Report("hook set");
#ifdef SET_HOOK_FAILS
    return FALSE;
#else
    return TRUE;
#endif
}
#endif

#ifdef WITH_UNSET_HOOK
extern "C" __declspec(dllexport) void WINAPI KepUnsetHook()
{
    Report("hook unset");
}
#endif
