// mh.dll in a real session: what it posts for keys and the mouse, to which window, for how long, and that input passes on.
//
// Input is injected with SendInput, which reaches the library's low-level hooks like a real
// keyboard and mouse. Keys F13-F24 are used where the key does not matter: nothing in the
// session acts on them.
#include <windows.h>
#include <tlhelp32.h>
#include <wtsapi32.h>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "windows/hook/game_window_texts.h"
#include "windows/hook/hook_messages.h"

namespace {

// The class and title the program creates its window with, from its string table.
constexpr const char* GAME_CLASS = RC_STR_CLASS;
constexpr const char* GAME_TITLE = RC_STR_TITLE;
constexpr char TARGET_CLASS[] = "QuadruneHookTestTarget";
constexpr char RIVAL_PROGRAM[] = "hook_rival_window.exe";

// Once the expected messages are in, listening goes on this long so that an extra one shows.
constexpr DWORD SETTLE_MS = 300;
// The most to wait for the expected messages.
constexpr DWORD PATIENCE_MS = 5000;

using SetHookEntry = BOOL(WINAPI*)();
using UnsetHookEntry = void(WINAPI*)();

// One hook message (or, for the focused window, one input message) as it arrived.
struct Heard {
    UINT message;
    WPARAM code;
    bool operator==(const Heard& other) const
    {
        return message == other.message && code == other.code;
    }
};

std::ostream& operator<<(std::ostream& out, const Heard& heard)
{
    char text[64];
    snprintf(text, sizeof text, "{message 0x%X, code 0x%llX}", heard.message,
             static_cast<unsigned long long>(heard.code));
    return out << text;
}

Heard Key(WPARAM virtualKey)
{
    return {WM_HOOK_KEY, virtualKey};
}

Heard Mouse(WPARAM mouseMessage)
{
    return {WM_HOOK_MOUSE, mouseMessage};
}

// ---- input ----

INPUT KeyEvent(WORD virtualKey, DWORD flags)
{
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = virtualKey;
    input.ki.wScan = static_cast<WORD>(MapVirtualKeyA(virtualKey, MAPVK_VK_TO_VSC));
    input.ki.dwFlags = flags;
    return input;
}

INPUT KeyDown(WORD virtualKey)
{
    return KeyEvent(virtualKey, 0);
}

INPUT KeyUp(WORD virtualKey)
{
    return KeyEvent(virtualKey, KEYEVENTF_KEYUP);
}

INPUT MouseInput(DWORD flags, DWORD wheelData = 0)
{
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = flags;
    input.mi.mouseData = wheelData;
    return input;
}

// Absolute moves: relative ones are accelerated.
INPUT MouseMoveTo(int x, int y)
{
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int height = GetSystemMetrics(SM_CYSCREEN);
    INPUT input = MouseInput(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE);
    input.mi.dx = MulDiv(x, 65535, width - 1);
    input.mi.dy = MulDiv(y, 65535, height - 1);
    return input;
}

void Inject(std::vector<INPUT> inputs)
{
    const UINT sent = SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
    ASSERT_EQ(sent, inputs.size()) << "SendInput failed, error " << GetLastError();
}

// ---- windows of this process ----

// What the visible target window received while it had the focus.
std::vector<Heard> targetHeard;

LRESULT CALLBACK TargetWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_KEYDOWN || message == WM_SYSKEYDOWN) {
        targetHeard.push_back({message, wParam});
    } else if (message == WM_LBUTTONDOWN) {
        targetHeard.push_back({message, 0});
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

void RegisterTestClasses()
{
    static bool registered = false;
    if (registered) {
        return;
    }
    WNDCLASSA gameClass{};
    gameClass.lpfnWndProc = DefWindowProcA;
    gameClass.hInstance = GetModuleHandleA(nullptr);
    gameClass.lpszClassName = GAME_CLASS;
    WNDCLASSA targetClass = gameClass;
    targetClass.lpfnWndProc = TargetWindowProc;
    targetClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    targetClass.lpszClassName = TARGET_CLASS;
    registered = RegisterClassA(&gameClass) != 0 && RegisterClassA(&targetClass) != 0;
}

// Hidden and top-level, like the game's own.
HWND CreateStandInGameWindow()
{
    return CreateWindowA(GAME_CLASS, GAME_TITLE, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, 0,
                         CW_USEDEFAULT, 0, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
}

int ThreadsOfThisProcess()
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        return -1;
    }
    int count = 0;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID == GetCurrentProcessId()) {
            ++count;
        }
    }
    CloseHandle(snapshot);
    return count;
}

// ---- the rival: a same-named window in another process ----

struct Rival {
    PROCESS_INFORMATION process{};
    HWND window = nullptr;
};

DWORD StopRival(Rival& rival);

// Stops the rival on every way out of a test, a failed assertion included.
struct RivalGuard {
    Rival rival;
    ~RivalGuard() { StopRival(rival); }
};

HWND FindWindowOfProcess(DWORD processId)
{
    HWND candidate = nullptr;
    while ((candidate = FindWindowExA(nullptr, candidate, GAME_CLASS, GAME_TITLE)) != nullptr) {
        DWORD owner = 0;
        GetWindowThreadProcessId(candidate, &owner);
        if (owner == processId) {
            return candidate;
        }
    }
    return nullptr;
}

std::string BesideThisProgram(const char* fileName)
{
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path, length);
    return folder.substr(0, folder.find_last_of("\\/") + 1) + fileName;
}

// Starts the rival and waits until its window exists.
bool StartRival(Rival& rival)
{
    std::string commandLine = "\"" + BesideThisProgram(RIVAL_PROGRAM) + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    if (!CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &rival.process)) {
        return false;
    }
    const DWORD start = GetTickCount();
    while (rival.window == nullptr && GetTickCount() - start < PATIENCE_MS) {
        rival.window = FindWindowOfProcess(rival.process.dwProcessId);
        Sleep(10);
    }
    return rival.window != nullptr;
}

// Closes the rival's window and returns its exit code, the number of hook messages it heard.
DWORD StopRival(Rival& rival)
{
    DWORD exitCode = STILL_ACTIVE;
    if (rival.window != nullptr) {
        PostMessageA(rival.window, WM_CLOSE, 0, 0);
    }
    if (rival.process.hProcess != nullptr) {
        if (WaitForSingleObject(rival.process.hProcess, PATIENCE_MS) != WAIT_OBJECT_0) {
            TerminateProcess(rival.process.hProcess, 253);
            WaitForSingleObject(rival.process.hProcess, PATIENCE_MS);
        }
        GetExitCodeProcess(rival.process.hProcess, &exitCode);
        CloseHandle(rival.process.hProcess);
        CloseHandle(rival.process.hThread);
    }
    rival = Rival{};
    return exitCode;
}

// ---- fixture ----

class HookLibrary : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterTestClasses();
        targetHeard.clear();
        gameWindow = CreateStandInGameWindow();
        ASSERT_NE(gameWindow, nullptr);
        ASSERT_TRUE(LoadLibraryUnderTest());
    }

    void TearDown() override
    {
        if (unsetHook != nullptr) {
            unsetHook();
        }
        if (library != nullptr) {
            FreeLibrary(library);
        }
        if (gameWindow != nullptr) {
            DestroyWindow(gameWindow);
        }
        if (targetWindow != nullptr) {
            DestroyWindow(targetWindow);
        }
        EXPECT_TRUE(strays.empty()) << "hook messages reached other windows, first: "
                                    << ::testing::PrintToString(strays.front());
    }

    bool LoadLibraryUnderTest()
    {
        library = LoadLibraryA("mh.dll");
        if (library == nullptr) {
            return false;
        }
        // Through a plain function pointer type, which every entry converts to and from.
        using AnyEntry = void (*)();
        setHook = reinterpret_cast<SetHookEntry>(
            reinterpret_cast<AnyEntry>(GetProcAddress(library, "KepSetHook")));
        unsetHook = reinterpret_cast<UnsetHookEntry>(
            reinterpret_cast<AnyEntry>(GetProcAddress(library, "KepUnsetHook")));
        return setHook != nullptr && unsetHook != nullptr;
    }

    // Pumps this thread's messages, keeping the hook messages posted to the game window,
    // until `expected` of them are in and SETTLE_MS more have passed.
    std::vector<Heard> Listen(size_t expected)
    {
        std::vector<Heard> heard;
        const DWORD start = GetTickCount();
        bool settling = false;
        DWORD settleFrom = start;
        for (;;) {
            MSG message;
            while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
                if (message.message == WM_HOOK_KEY || message.message == WM_HOOK_MOUSE) {
                    const Heard one{message.message, message.wParam};
                    if (message.hwnd != nullptr && message.hwnd == gameWindow) {
                        heard.push_back(one);
                    } else {
                        strays.push_back(one);
                    }
                } else {
                    TranslateMessage(&message);
                    DispatchMessageA(&message);
                }
            }
            const DWORD now = GetTickCount();
            if (!settling && heard.size() >= expected) {
                settling = true;
                settleFrom = now;
            }
            if ((settling && now - settleFrom >= SETTLE_MS) || now - start >= PATIENCE_MS) {
                return heard;
            }
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        }
    }

    HWND gameWindow = nullptr;
    HWND targetWindow = nullptr;   // a visible window of this process that takes the focus
    HMODULE library = nullptr;
    SetHookEntry setHook = nullptr;
    UnsetHookEntry unsetHook = nullptr;
    std::vector<Heard> strays;

    // Input injected and what the test window hears of it, as a named case.
    struct InputCase {
        const char* name;
        std::vector<INPUT> inputs;
        std::vector<Heard> expected;
    };

    template <size_t N>
    void ExpectHeard(const InputCase (&cases)[N])
    {
        for (const InputCase& one : cases) {
            SCOPED_TRACE(one.name);
            Inject(one.inputs);
            EXPECT_EQ(Listen(one.expected.size()), one.expected);
        }
    }
};

// ---- what is posted ----

TEST_F(HookLibrary, PostsOneKeyMessagePerKeyDown)
{
    const InputCase cases[] = {
        {"press and release", {KeyDown(VK_F13), KeyUp(VK_F13)}, {Key(VK_F13)}},
        {"two keys", {KeyDown(VK_F14), KeyUp(VK_F14), KeyDown(VK_F15), KeyUp(VK_F15)},
         {Key(VK_F14), Key(VK_F15)}},
        {"held key repeating", {KeyDown(VK_F16), KeyDown(VK_F16), KeyDown(VK_F16), KeyUp(VK_F16)},
         {Key(VK_F16), Key(VK_F16), Key(VK_F16)}},
        {"release alone", {KeyUp(VK_F17)}, {}},
        {"key with Alt held (system keys)",
         {KeyDown(VK_LMENU), KeyDown(VK_F18), KeyUp(VK_F18), KeyUp(VK_LMENU)},
         {Key(VK_LMENU), Key(VK_F18)}},
        {"game keys", {KeyDown(VK_LEFT), KeyUp(VK_LEFT), KeyDown(VK_PAUSE), KeyUp(VK_PAUSE)},
         {Key(VK_LEFT), Key(VK_PAUSE)}},
    };
    ASSERT_TRUE(setHook());
    ExpectHeard(cases);
}

TEST_F(HookLibrary, PostsEveryMouseMessage)
{
    const InputCase cases[] = {
        {"move", {MouseMoveTo(200, 300)}, {Mouse(WM_MOUSEMOVE)}},
        {"left click", {MouseInput(MOUSEEVENTF_LEFTDOWN), MouseInput(MOUSEEVENTF_LEFTUP)},
         {Mouse(WM_LBUTTONDOWN), Mouse(WM_LBUTTONUP)}},
        {"right click", {MouseInput(MOUSEEVENTF_RIGHTDOWN), MouseInput(MOUSEEVENTF_RIGHTUP)},
         {Mouse(WM_RBUTTONDOWN), Mouse(WM_RBUTTONUP)}},
        {"middle click", {MouseInput(MOUSEEVENTF_MIDDLEDOWN), MouseInput(MOUSEEVENTF_MIDDLEUP)},
         {Mouse(WM_MBUTTONDOWN), Mouse(WM_MBUTTONUP)}},
        {"wheel", {MouseInput(MOUSEEVENTF_WHEEL, static_cast<DWORD>(-WHEEL_DELTA))},
         {Mouse(WM_MOUSEWHEEL)}},
        {"move, then click", {MouseMoveTo(300, 200), MouseInput(MOUSEEVENTF_LEFTDOWN),
                              MouseInput(MOUSEEVENTF_LEFTUP)},
         {Mouse(WM_MOUSEMOVE), Mouse(WM_LBUTTONDOWN), Mouse(WM_LBUTTONUP)}},
    };
    ASSERT_TRUE(setHook());
    ExpectHeard(cases);
}

// ---- setting and removing ----

TEST_F(HookLibrary, SettingTwiceHooksOnce)
{
    ASSERT_TRUE(setHook());
    EXPECT_TRUE(setHook());
    Inject({KeyDown(VK_F19), KeyUp(VK_F19), MouseMoveTo(250, 250)});
    EXPECT_EQ(Listen(2), (std::vector<Heard>{Key(VK_F19), Mouse(WM_MOUSEMOVE)}));
}

TEST_F(HookLibrary, RemovingWithoutSettingIsHarmless)
{
    unsetHook();
    ASSERT_TRUE(setHook());
    Inject({KeyDown(VK_F20), KeyUp(VK_F20)});
    EXPECT_EQ(Listen(1), std::vector<Heard>{Key(VK_F20)});
    unsetHook();
    unsetHook();
    Inject({KeyDown(VK_F20), KeyUp(VK_F20)});
    EXPECT_EQ(Listen(0), std::vector<Heard>{});
}

TEST_F(HookLibrary, NothingIsPostedAfterRemovalAndTheLibraryUnloadsAtOnce)
{
    const int threadsBefore = ThreadsOfThisProcess();
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_TRUE(setHook());
        EXPECT_EQ(ThreadsOfThisProcess(), threadsBefore + 1) << "the hooks' own thread";
        Inject({KeyDown(VK_F21), KeyUp(VK_F21), MouseMoveTo(400, 300)});
        EXPECT_EQ(Listen(2), (std::vector<Heard>{Key(VK_F21), Mouse(WM_MOUSEMOVE)}));

        unsetHook();
        EXPECT_EQ(ThreadsOfThisProcess(), threadsBefore) << "the hooks' thread has ended";
        Inject({KeyDown(VK_F21), KeyUp(VK_F21), MouseMoveTo(420, 320),
                MouseInput(MOUSEEVENTF_LEFTDOWN), MouseInput(MOUSEEVENTF_LEFTUP)});
        EXPECT_EQ(Listen(0), std::vector<Heard>{});

        EXPECT_TRUE(FreeLibrary(library));
        EXPECT_EQ(GetModuleHandleA("mh.dll"), nullptr) << "nothing holds the library any more";
        library = nullptr;
        setHook = nullptr;
        unsetHook = nullptr;
        ASSERT_TRUE(LoadLibraryUnderTest());
    }
}

// Unloading the library with its hooks still set must not pull the code from under the
// hooks' thread: the library stays, and keeps posting, until a new reference removes them.
TEST_F(HookLibrary, UnloadingWithHooksSetKeepsTheLibraryUntilRemoval)
{
    ASSERT_TRUE(setHook());
    const HMODULE first = library;
    EXPECT_TRUE(FreeLibrary(library));
    library = nullptr;
    setHook = nullptr;
    unsetHook = nullptr;
    ASSERT_EQ(GetModuleHandleA("mh.dll"), first) << "the hooks' thread holds the library";

    Inject({KeyDown(VK_F22), KeyUp(VK_F22)});
    EXPECT_EQ(Listen(1), std::vector<Heard>{Key(VK_F22)});

    ASSERT_TRUE(LoadLibraryUnderTest());
    EXPECT_EQ(library, first);
    unsetHook();
    EXPECT_TRUE(FreeLibrary(library));
    library = nullptr;
    unsetHook = nullptr;
    EXPECT_EQ(GetModuleHandleA("mh.dll"), nullptr);
    Inject({KeyDown(VK_F22), KeyUp(VK_F22)});
    EXPECT_EQ(Listen(0), std::vector<Heard>{});
}

// ---- safety: only this process's game window ----

TEST_F(HookLibrary, SameNamedWindowOfAnotherProcessHearsNothing)
{
    struct Case {
        const char* name;
        bool rivalBeforeHooks;
        bool gameWindowHere;
    };
    const Case cases[] = {
        {"rival window opened before the hooks are set", true, true},
        {"rival window opened after the hooks are set", false, true},
        {"no game window in this process", false, false},
    };
    const std::vector<INPUT> inputs = {KeyDown(VK_F23), KeyUp(VK_F23), KeyDown(VK_RIGHT),
                                       KeyUp(VK_RIGHT), MouseMoveTo(500, 400),
                                       MouseInput(MOUSEEVENTF_LEFTDOWN),
                                       MouseInput(MOUSEEVENTF_LEFTUP)};
    const std::vector<Heard> expectedHere = {Key(VK_F23), Key(VK_RIGHT), Mouse(WM_MOUSEMOVE),
                                             Mouse(WM_LBUTTONDOWN), Mouse(WM_LBUTTONUP)};
    for (const Case& one : cases) {
        SCOPED_TRACE(one.name);
        if (!one.gameWindowHere) {
            DestroyWindow(gameWindow);
            gameWindow = nullptr;
        }
        RivalGuard guard;
        Rival& rival = guard.rival;
        if (one.rivalBeforeHooks) {
            ASSERT_TRUE(StartRival(rival)) << "could not start " << RIVAL_PROGRAM;
        }
        ASSERT_TRUE(setHook());
        if (!one.rivalBeforeHooks) {
            ASSERT_TRUE(StartRival(rival)) << "could not start " << RIVAL_PROGRAM;
        }
        // The rival's window is the newer one: a lookup by class and title alone finds it.
        ASSERT_EQ(FindWindowA(GAME_CLASS, GAME_TITLE), rival.window);

        Inject(inputs);
        EXPECT_EQ(Listen(gameWindow != nullptr ? expectedHere.size() : 0),
                  gameWindow != nullptr ? expectedHere : std::vector<Heard>{});

        // One message of the test's own shows that the rival counts what it hears.
        PostMessageA(rival.window, WM_HOOK_KEY, VK_F24, 0);
        EXPECT_EQ(StopRival(rival), 1u) << "the rival heard the desktop's input";
        unsetHook();
    }
}

// ---- renewal ----

// Trace lines of this process, caught on their way to a debugger: OutputDebugStringA
// raises DBG_PRINTEXCEPTION_C, which a vectored handler sees first and passes on.
CRITICAL_SECTION traceLock;
std::vector<std::string> traces;

LONG CALLBACK CatchTrace(EXCEPTION_POINTERS* info)
{
    const EXCEPTION_RECORD* record = info->ExceptionRecord;
    if (record->ExceptionCode == DBG_PRINTEXCEPTION_C && record->NumberParameters >= 2) {
        EnterCriticalSection(&traceLock);
        traces.emplace_back(reinterpret_cast<const char*>(record->ExceptionInformation[1]));
        LeaveCriticalSection(&traceLock);
    }
    return EXCEPTION_CONTINUE_SEARCH;
}

class TraceCatcher {
public:
    TraceCatcher()
    {
        InitializeCriticalSection(&traceLock);
        traces.clear();
        handler = AddVectoredExceptionHandler(1, CatchTrace);
    }
    ~TraceCatcher()
    {
        RemoveVectoredExceptionHandler(handler);
        DeleteCriticalSection(&traceLock);
    }
    TraceCatcher(const TraceCatcher&) = delete;
    TraceCatcher& operator=(const TraceCatcher&) = delete;

    std::vector<std::string> Take()
    {
        EnterCriticalSection(&traceLock);
        std::vector<std::string> taken;
        taken.swap(traces);
        LeaveCriticalSection(&traceLock);
        return taken;
    }

private:
    void* handler = nullptr;
};

// The library's hidden window, which hears lock, unlock, suspend and resume.
HWND FindWatchWindow()
{
    HWND candidate = nullptr;
    while ((candidate = FindWindowExA(nullptr, candidate, "QuadruneHookWatch", nullptr)) != nullptr) {
        DWORD owner = 0;
        GetWindowThreadProcessId(candidate, &owner);
        if (owner == GetCurrentProcessId()) {
            return candidate;
        }
    }
    return nullptr;
}

// Windows under Wine never removes a hook, so a renewal that set the new hooks beside the
// old ones would post every key twice; one that lost them would post nothing.
TEST_F(HookLibrary, UnlockAndResumeRenewTheHooksWithOneTraceLineAndKeysArriveOnce)
{
    struct Case {
        const char* name;
        UINT message;
        WPARAM event;
        std::vector<std::string> traced;
    };
    const Case cases[] = {
        {"lock", WM_WTSSESSION_CHANGE, WTS_SESSION_LOCK, {}},
        {"unlock", WM_WTSSESSION_CHANGE, WTS_SESSION_UNLOCK, {"mh.dll: hooks renewed after unlock\n"}},
        {"another session event", WM_WTSSESSION_CHANGE, WTS_CONSOLE_CONNECT, {}},
        {"suspend", WM_POWERBROADCAST, PBT_APMSUSPEND, {}},
        {"resume", WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC, {"mh.dll: hooks renewed after resume\n"}},
        {"resume with a user at the machine, after the automatic one", WM_POWERBROADCAST,
         PBT_APMRESUMESUSPEND, {}},
    };
    TraceCatcher catcher;
    ASSERT_TRUE(setHook());
    HWND watch = FindWatchWindow();
    ASSERT_NE(watch, nullptr);
    for (const Case& one : cases) {
        SCOPED_TRACE(one.name);
        // Sent, so the hook thread has handled it when the call returns.
        SendMessageA(watch, one.message, one.event, 0);
        // Everything traced since the last case: a renewal nobody asked for shows too.
        EXPECT_EQ(catcher.Take(), one.traced);
        Inject({KeyDown(VK_F13), KeyUp(VK_F13), MouseMoveTo(350, 250)});
        EXPECT_EQ(Listen(2), (std::vector<Heard>{Key(VK_F13), Mouse(WM_MOUSEMOVE)}));
    }
    unsetHook();
    EXPECT_EQ(FindWatchWindow(), nullptr) << "the window outlived the hooks";
    EXPECT_EQ(catcher.Take(), std::vector<std::string>{}) << "renewals nobody asked for";
}

// ---- input passes on ----

TEST_F(HookLibrary, InputStillReachesTheFocusedWindow)
{
    targetWindow = CreateWindowA(TARGET_CLASS, "Hook test target", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                100, 100, 300, 200, nullptr, nullptr, GetModuleHandleA(nullptr),
                                nullptr);
    ASSERT_NE(targetWindow, nullptr);
    SetForegroundWindow(targetWindow);
    SetFocus(targetWindow);
    Listen(0);
    ASSERT_EQ(GetForegroundWindow(), targetWindow);
    RECT client;
    GetClientRect(targetWindow, &client);
    POINT middle{(client.left + client.right) / 2, (client.top + client.bottom) / 2};
    ClientToScreen(targetWindow, &middle);

    ASSERT_TRUE(setHook());
    targetHeard.clear();
    Inject({MouseMoveTo(middle.x, middle.y), MouseInput(MOUSEEVENTF_LEFTDOWN),
            MouseInput(MOUSEEVENTF_LEFTUP), KeyDown(VK_F24), KeyUp(VK_F24)});
    EXPECT_EQ(Listen(4), (std::vector<Heard>{Mouse(WM_MOUSEMOVE), Mouse(WM_LBUTTONDOWN),
                                             Mouse(WM_LBUTTONUP), Key(VK_F24)}));
    EXPECT_EQ(targetHeard, (std::vector<Heard>{{WM_LBUTTONDOWN, 0}, {WM_KEYDOWN, VK_F24}}));
}

}  // namespace
