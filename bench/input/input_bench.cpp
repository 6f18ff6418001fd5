// How long another program's SendInput of a key takes while the game sleeps through a landing: no hook, hooks on the game's thread, mh.dll.
//
//   input_bench.exe [presses [case]]  runs the cases (all, or one of: none, game, mh), each with a
//                                     presser process of its own
//   input_bench.exe --press <n>     the presser: n key presses, one time per line in microseconds
//
// The game's thread owns the window the hooks post to and spends nearly all its time in the
// two 250 ms waits of a landing, emptying its queue only between landings: the worst case
// for a low-level hook on that thread, which the desktop's input has to wait for.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "windows/hook/hook_messages.h"

namespace {

constexpr char GAME_CLASS[] = "QUADRUNE";
constexpr char GAME_TITLE[] = "Quadrune";
constexpr int DEFAULT_PRESSES = 100;
constexpr DWORD LANDING_WAIT_MS = 250;
// Presses come at irregular moments, so they fall anywhere inside the landings.
constexpr DWORD PRESS_GAP_MIN_MS = 20;
constexpr DWORD PRESS_GAP_SPREAD_MS = 40;
constexpr WORD BENCH_KEY = VK_F24;

enum class HookPlace { None, GameThread, HookLibrary };

struct Case {
    const char* name;
    const char* key;   // picks the case on the command line
    HookPlace place;
};

using SetHookEntry = BOOL(WINAPI*)();
using UnsetHookEntry = void(WINAPI*)();

// ---- the presser ----

double MicrosecondsBetween(LARGE_INTEGER from, LARGE_INTEGER to, LARGE_INTEGER frequency)
{
    return static_cast<double>(to.QuadPart - from.QuadPart) * 1e6 /
           static_cast<double>(frequency.QuadPart);
}

int RunPresser(int presses)
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    std::srand(GetTickCount());
    INPUT key[2]{};
    for (INPUT& input : key) {
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = BENCH_KEY;
    }
    key[1].ki.dwFlags = KEYEVENTF_KEYUP;
    for (int i = 0; i < presses; ++i) {
        Sleep(PRESS_GAP_MIN_MS + static_cast<DWORD>(std::rand()) % PRESS_GAP_SPREAD_MS);
        LARGE_INTEGER before;
        LARGE_INTEGER after;
        QueryPerformanceCounter(&before);
        SendInput(2, key, sizeof(INPUT));
        QueryPerformanceCounter(&after);
        std::printf("%.0f\n", MicrosecondsBetween(before, after, frequency));
    }
    std::fflush(stdout);
    return 0;
}

// ---- the game ----

struct GameThreadState {
    HookPlace place = HookPlace::None;
    HANDLE ready = nullptr;
    volatile LONG stop = 0;
    int keysHeard = 0;
    bool hooksSet = false;
};

GameThreadState game;
HWND benchGameWindow = nullptr;

// The naive hook: on the game's thread, it is only called when that thread looks at its queue.
LRESULT CALLBACK GameThreadKeyHook(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HC_ACTION && (wParam == WM_KEYDOWN || wParam == WM_SYSKEYDOWN)) {
        const auto* key = reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam);
        PostMessageA(benchGameWindow, WM_HOOK_KEY, key->vkCode, 0);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT CALLBACK GameThreadMouseHook(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HC_ACTION) {
        PostMessageA(benchGameWindow, WM_HOOK_MOUSE, wParam, 0);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT CALLBACK BenchGameWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_HOOK_KEY && wParam == BENCH_KEY) {
        ++game.keysHeard;
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

void EmptyQueue()
{
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        DispatchMessageA(&message);
    }
}

DWORD WINAPI GameThreadMain(LPVOID)
{
    benchGameWindow =
        CreateWindowA(GAME_CLASS, GAME_TITLE, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, 0, CW_USEDEFAULT,
                      0, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    HHOOK keyboardHook = nullptr;
    HHOOK mouseHook = nullptr;
    HMODULE library = nullptr;
    UnsetHookEntry unsetHook = nullptr;
    if (game.place == HookPlace::GameThread) {
        keyboardHook =
            SetWindowsHookExA(WH_KEYBOARD_LL, GameThreadKeyHook, GetModuleHandleA(nullptr), 0);
        mouseHook =
            SetWindowsHookExA(WH_MOUSE_LL, GameThreadMouseHook, GetModuleHandleA(nullptr), 0);
        game.hooksSet = keyboardHook != nullptr && mouseHook != nullptr;
    } else if (game.place == HookPlace::HookLibrary) {
        library = LoadLibraryA("mh.dll");
        if (library != nullptr) {
            using AnyEntry = void (*)();
            auto setHook = reinterpret_cast<SetHookEntry>(
                reinterpret_cast<AnyEntry>(GetProcAddress(library, "KepSetHook")));
            unsetHook = reinterpret_cast<UnsetHookEntry>(
                reinterpret_cast<AnyEntry>(GetProcAddress(library, "KepUnsetHook")));
            game.hooksSet = setHook != nullptr && unsetHook != nullptr && setHook();
        }
    }
    SetEvent(game.ready);

    // Landing after landing, with only a glance at the queue in between.
    while (InterlockedCompareExchange(&game.stop, 0, 0) == 0) {
        Sleep(LANDING_WAIT_MS);
        Sleep(LANDING_WAIT_MS);
        EmptyQueue();
    }

    if (keyboardHook != nullptr) {
        UnhookWindowsHookEx(keyboardHook);
    }
    if (mouseHook != nullptr) {
        UnhookWindowsHookEx(mouseHook);
    }
    if (unsetHook != nullptr) {
        unsetHook();
    }
    if (library != nullptr) {
        FreeLibrary(library);
    }
    EmptyQueue();
    DestroyWindow(benchGameWindow);
    benchGameWindow = nullptr;
    return 0;
}

// ---- one case ----

// Starts this program as the presser and collects its times, one per line.
std::vector<double> RunPresserProcess(int presses)
{
    std::vector<double> times;
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inheritable, 0)) {
        return times;
    }
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);

    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string commandLine = "\"" + std::string(self) + "\" --press " + std::to_string(presses);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = writeEnd;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process{};
    const BOOL started = CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, TRUE, 0,
                                        nullptr, nullptr, &startup, &process);
    // Only the presser may hold the write end, or the read below never sees its end.
    CloseHandle(writeEnd);
    if (!started) {
        CloseHandle(readEnd);
        return times;
    }

    std::string output;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        output.append(buffer, got);
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    CloseHandle(readEnd);

    size_t from = 0;
    while (from < output.size()) {
        size_t end = output.find('\n', from);
        if (end == std::string::npos) {
            end = output.size();
        }
        const std::string line = output.substr(from, end - from);
        if (!line.empty() && line != "\r") {
            times.push_back(std::atof(line.c_str()) / 1000.0);
        }
        from = end + 1;
    }
    return times;
}

double Percentile(std::vector<double> sorted, double fraction)
{
    if (sorted.empty()) {
        return 0.0;
    }
    const size_t at = static_cast<size_t>(fraction * static_cast<double>(sorted.size() - 1) + 0.5);
    return sorted[at];
}

// Runs one case; returns the worst time in ms, or a negative value when it could not run.
double RunCase(const Case& one, int presses)
{
    game.place = one.place;
    game.stop = 0;
    game.keysHeard = 0;
    game.hooksSet = false;
    game.ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE thread = CreateThread(nullptr, 0, GameThreadMain, nullptr, 0, nullptr);
    if (thread == nullptr) {
        CloseHandle(game.ready);
        return -1.0;
    }
    WaitForSingleObject(game.ready, INFINITE);
    CloseHandle(game.ready);
    game.ready = nullptr;

    std::vector<double> times;
    if (one.place == HookPlace::None || game.hooksSet) {
        times = RunPresserProcess(presses);
    }
    InterlockedExchange(&game.stop, 1);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);

    if (times.empty()) {
        std::printf("%-28s could not run (hooks set: %s)\n", one.name,
                    game.hooksSet ? "yes" : "no");
        return -1.0;
    }
    std::sort(times.begin(), times.end());
    char heard[16] = "-";
    if (one.place != HookPlace::None) {
        snprintf(heard, sizeof heard, "%d", game.keysHeard);
    }
    std::printf("%-28s %7zu %9s %10.2f %8.2f %9.2f\n", one.name, times.size(), heard,
                Percentile(times, 0.5), Percentile(times, 0.95), times.back());
    std::fflush(stdout);
    return times.back();
}

int RunBench(int presses, const std::string& only)
{
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = BenchGameWindowProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = GAME_CLASS;
    RegisterClassA(&windowClass);

    const Case cases[] = {
        {"no hook", "none", HookPlace::None},
        {"hooks on the game's thread", "game", HookPlace::GameThread},
        {"mh.dll (its own thread)", "mh", HookPlace::HookLibrary},
    };
    std::printf(
        "SendInput of one key press while the game sleeps through landings "
        "(2 x %lu ms), %d presses per case\n",
        static_cast<unsigned long>(LANDING_WAIT_MS), presses);
    std::printf("%-28s %7s %9s %10s %8s %9s\n", "case", "presses", "delivered", "median ms",
                "p95 ms", "worst ms");
    double worst[3] = {};
    bool failed = false;
    for (size_t i = 0; i < 3; ++i) {
        if (only.empty() || only == cases[i].key) {
            worst[i] = RunCase(cases[i], presses);
            failed = failed || worst[i] < 0.0;
        }
    }
    if (worst[1] > 0.0 && worst[2] > 0.0) {
        std::printf("worst on the game's thread / worst with mh.dll: %.1fx\n", worst[1] / worst[2]);
    }
    return failed ? 1 : 0;
}

}   // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "--press") {
        return RunPresser(std::max(1, std::atoi(argv[2])));
    }
    const int presses = argc >= 2 ? std::max(1, std::atoi(argv[1])) : DEFAULT_PRESSES;
    return RunBench(presses, argc >= 3 ? argv[2] : "");
}
