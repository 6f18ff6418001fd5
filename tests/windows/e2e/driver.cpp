// The end-to-end driver: the game under our debugger, its tray icon read from the screen, input.
#include "tests/windows/e2e/driver.h"

#include <cstdio>
#include <sstream>

#include "windows/shell.h"
#include "tests/support/dib32.h"

#ifndef QUADRUNE_GAME_PATH
#error "QUADRUNE_GAME_PATH: quadrune.exe relative to the driver's folder"
#endif
#ifndef QUADRUNE_NO_ENTRIES_PATH
#error "QUADRUNE_NO_ENTRIES_PATH: a library without hook entries, relative to the driver's folder"
#endif

namespace {

constexpr char GAME_CLASS[] = "QUADRUNE";
constexpr char GAME_TITLE[] = "Quadrune";
constexpr DWORD DEBUG_POLL_MS = 50;
constexpr DWORD STOP_WAIT_MS = 5000;
constexpr DWORD POLL_MS = 5;
constexpr uint32_t SILVER = 0xC0C0C0;
constexpr uint32_t GREEN = 0x00FF00;

std::string DriverFolder()
{
    char path[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path);
    return folder.substr(0, folder.find_last_of("\\/") + 1);
}

char Classify(uint32_t rgb)
{
    switch (rgb) {
    case 0x000000: return '.';
    case 0xFFFFFF: return '@';
    case 0xFFFF00: return '#';
    case 0xFF0000: return '*';
    case SILVER: return 's';
    case GREEN: return 'g';
    default: return '?';
    }
}

// A 32-bit top-down DIB the size of the icon; its pixels are 0x00RRGGBB.
HBITMAP MakeIconDib(HDC reference, uint32_t** bits)
{
    BITMAPINFO info = TopDownDib32(ICON_SIZE, ICON_SIZE);
    void* raw = nullptr;
    HBITMAP dib = CreateDIBSection(reference, &info, DIB_RGB_COLORS, &raw, nullptr, 0);
    *bits = static_cast<uint32_t*>(raw);
    return dib;
}

// The pixels `draw` leaves in an icon-sized DIB, read back; `draw` gets the screen's DC,
// the memory DC the DIB is selected into, and the DIB's pixels.
SlotPicture DrawnPicture(const std::function<void(HDC, HDC, uint32_t*)>& draw)
{
    SlotPicture picture;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    uint32_t* bits = nullptr;
    HBITMAP dib = MakeIconDib(screen, &bits);
    HGDIOBJ before = SelectObject(memory, dib);
    draw(screen, memory, bits);
    GdiFlush();
    for (size_t i = 0; i < picture.pixels.size(); i++)
        picture.pixels[i] = bits[i] & 0xFFFFFF;
    SelectObject(memory, before);
    DeleteObject(dib);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return picture;
}

} // namespace

// ---- files ----

std::string ParentFolder(const std::string& file)
{
    size_t cut = file.find_last_of("\\/");
    return cut == std::string::npos ? std::string(".") : file.substr(0, cut);
}

std::string BesideDriver(const std::string& relative)
{
    std::string path = DriverFolder() + relative;
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}

std::string GameProgram()
{
    return BesideDriver(QUADRUNE_GAME_PATH);
}

std::string NoEntriesLibrary()
{
    return BesideDriver(QUADRUNE_NO_ENTRIES_PATH);
}

// ---- the game's process ----

GameProcess::~GameProcess()
{
    Stop();
    if (debugger.joinable())
        debugger.join();
}

bool GameProcess::Start(const std::string& program, const std::string& workFolder)
{
    debugger = std::thread(&GameProcess::DebugLoop, this, program,
                           workFolder.empty() ? ParentFolder(program) : workFolder);
    std::unique_lock<std::mutex> guard(lock);
    changed.wait(guard, [this] { return started || startFailed; });
    return started;
}

// Only the thread that started a debuggee may wait for its debug events, so this thread
// starts the game and then serves it until it ends. Every event is let go at once: the
// game never waits on the test.
void GameProcess::DebugLoop(std::string program, std::string folder)
{
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    std::string commandLine = "\"" + program + "\"";
    if (!CreateProcessA(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE,
                        DEBUG_ONLY_THIS_PROCESS, nullptr, folder.c_str(), &startup, &info)) {
        std::lock_guard<std::mutex> guard(lock);
        startFailed = true;
        changed.notify_all();
        return;
    }
    CloseHandle(info.hThread);
    {
        std::lock_guard<std::mutex> guard(lock);
        process = info.hProcess;
        processId = info.dwProcessId;
        started = true;
        changed.notify_all();
    }

    bool seenFirstBreak = false;
    for (;;) {
        DEBUG_EVENT event{};
        if (!WaitForDebugEvent(&event, DEBUG_POLL_MS))
            continue;
        DWORD answer = DBG_CONTINUE;
        std::string trace;
        switch (event.dwDebugEventCode) {
        case CREATE_PROCESS_DEBUG_EVENT:
            if (event.u.CreateProcessInfo.hFile != nullptr)
                CloseHandle(event.u.CreateProcessInfo.hFile);
            break;
        case LOAD_DLL_DEBUG_EVENT:
            if (event.u.LoadDll.hFile != nullptr)
                CloseHandle(event.u.LoadDll.hFile);
            break;
        case OUTPUT_DEBUG_STRING_EVENT:
            trace = ReadTrace(event.u.DebugString);
            break;
        case EXCEPTION_DEBUG_EVENT:
            // The loader's breakpoint is ours; every other exception is the game's own.
            if (!seenFirstBreak && event.u.Exception.ExceptionRecord.ExceptionCode == EXCEPTION_BREAKPOINT)
                seenFirstBreak = true;
            else
                answer = DBG_EXCEPTION_NOT_HANDLED;
            break;
        default:
            break;
        }
        const bool exited = event.dwDebugEventCode == EXIT_PROCESS_DEBUG_EVENT;
        ContinueDebugEvent(event.dwProcessId, event.dwThreadId, answer);
        // Told only once the game runs again: a case that acts on a trace at once (a key
        // pressed) then meets a game that can answer, not one its debugger holds.
        if (!trace.empty()) {
            std::lock_guard<std::mutex> guard(lock);
            traces.push_back(trace);
            changed.notify_all();
        }
        if (exited) {
            std::lock_guard<std::mutex> guard(lock);
            exitCode = event.u.ExitProcess.dwExitCode;
            ended = true;
            changed.notify_all();
            break;
        }
    }
    std::lock_guard<std::mutex> guard(lock);
    CloseHandle(process);
    process = nullptr;
}

std::string GameProcess::ReadTrace(const OUTPUT_DEBUG_STRING_INFO& info)
{
    std::string text(info.nDebugStringLength, '\0');
    SIZE_T got = 0;
    if (info.fUnicode || text.empty() ||
        !ReadProcessMemory(process, info.lpDebugStringData, &text[0], text.size(), &got))
        return "";
    text.resize(got);
    while (!text.empty() && text.back() == '\0')
        text.pop_back();
    return text;
}

HWND GameProcess::WaitForWindow(DWORD timeoutMs)
{
    const uint32_t start = Now();
    do {
        HWND candidate = nullptr;
        while ((candidate = FindWindowExA(nullptr, candidate, GAME_CLASS, GAME_TITLE)) != nullptr) {
            DWORD owner = 0;
            GetWindowThreadProcessId(candidate, &owner);
            if (owner == processId)
                return window = candidate;
        }
        Pause(POLL_MS);
    } while (Now() - start < timeoutMs);
    return nullptr;
}

bool GameProcess::Running()
{
    std::lock_guard<std::mutex> guard(lock);
    return started && !ended;
}

std::vector<std::string> GameProcess::Traces()
{
    std::lock_guard<std::mutex> guard(lock);
    return traces;
}

std::string GameProcess::WaitForTrace(const std::string& part, DWORD timeoutMs)
{
    std::unique_lock<std::mutex> guard(lock);
    std::string found;
    changed.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] {
        for (const std::string& line : traces)
            if (line.find(part) != std::string::npos) {
                found = line;
                return true;
            }
        return ended;
    });
    return found;
}

bool GameProcess::WaitForExit(DWORD timeoutMs, DWORD* code)
{
    std::unique_lock<std::mutex> guard(lock);
    if (!changed.wait_for(guard, std::chrono::milliseconds(timeoutMs), [this] { return ended; }))
        return false;
    if (code != nullptr)
        *code = exitCode;
    return true;
}

void GameProcess::Stop()
{
    if (!Running())
        return;
    if (window != nullptr)
        PostMessageA(window, WM_COMMAND, CMD_EXIT, 0);
    if (WaitForExit(STOP_WAIT_MS, nullptr))
        return;
    {
        std::lock_guard<std::mutex> guard(lock);
        if (process != nullptr && !ended)
            TerminateProcess(process, 1);
    }
    WaitForExit(STOP_WAIT_MS, nullptr);
}

void GameProcess::Post(UINT message, WPARAM wParam, LPARAM lParam)
{
    PostMessageA(window, message, wParam, lParam);
}

bool GameProcess::Send(UINT message, WPARAM wParam, LPARAM lParam)
{
    DWORD_PTR result = 0;
    return SendMessageTimeoutA(window, message, wParam, lParam, SMTO_NORMAL, 1000, &result) != 0;
}

// ---- the tray icon ----

// On the virtual desktop's taskbar the first icon sits unscaled 18 pixels in from the
// bottom right corner.
SlotPicture ReadTraySlot()
{
    const int x = GetSystemMetrics(SM_CXSCREEN) - 18;
    const int y = GetSystemMetrics(SM_CYSCREEN) - 18;
    return DrawnPicture([x, y](HDC screen, HDC memory, uint32_t*) {
        BitBlt(memory, 0, 0, ICON_SIZE, ICON_SIZE, screen, x, y, SRCCOPY);
    });
}

bool IsBlank(const SlotPicture& picture)
{
    for (uint32_t pixel : picture.pixels)
        if (pixel != picture.pixels[0])
            return false;
    return true;
}

bool IsGamePicture(const SlotPicture& picture)
{
    for (uint32_t pixel : picture.pixels)
        if (Classify(pixel) == '?')
            return false;
    for (int x = 10; x < ICON_SIZE; x++) {
        if (picture.At(x, 0) != SILVER || picture.At(x, 4) != SILVER || picture.At(x, 15) != SILVER)
            return false;
        for (int y = 5; y < ICON_SIZE; y++)
            if (picture.At(x, y) != SILVER && picture.At(x, y) != GREEN)
                return false;
    }
    for (int y = 0; y < ICON_SIZE; y++)
        if (picture.At(10, y) != SILVER && picture.At(10, y) != GREEN)
            return false;
    return true;
}

std::vector<std::string> WellRows(const SlotPicture& picture)
{
    std::vector<std::string> rows;
    for (int y = 0; y < ICON_SIZE; y++) {
        std::string row;
        for (int x = 0; x < WELL_COLUMNS; x++) {
            char c = Classify(picture.At(x, y));
            row += (c == 's' || c == 'g') ? '?' : c;
        }
        rows.push_back(row);
    }
    return rows;
}

std::string Describe(const SlotPicture& picture)
{
    std::ostringstream text;
    text << "\n";
    for (int y = 0; y < ICON_SIZE; y++) {
        for (int x = 0; x < ICON_SIZE; x++) {
            char c = Classify(picture.At(x, y));
            text << c;
        }
        text << "   ";
        for (int x = 0; x < 4; x++) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "%06X ", static_cast<unsigned>(picture.At(x, y)));
            text << hex;
        }
        text << "\n";
    }
    return text.str();
}

PieceCells FindPiece(const SlotPicture& picture)
{
    return FindPieceCells([&picture](int x, int y) { return Classify(picture.At(x, y)) == '@'; });
}

int SettledCellsAtOrAbove(const SlotPicture& picture, int row)
{
    int count = 0;
    for (int y = 0; y <= row; y++)
        for (int x = 0; x < WELL_COLUMNS; x++)
            if (Classify(picture.At(x, y)) == '#')
                count++;
    return count;
}

SlotPicture ExpectedPausedPicture(const std::string& program, uint32_t background)
{
    HMODULE module = LoadLibraryExA(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    // The game hands the tray the icon's own image of the tray's size.
    HICON icon = module != nullptr ? static_cast<HICON>(LoadImageA(module, MAKEINTRESOURCEA(129), IMAGE_ICON,
                                                                   ICON_SIZE, ICON_SIZE, 0))
                                   : nullptr;
    const SlotPicture picture = DrawnPicture([icon, background](HDC, HDC memory, uint32_t* bits) {
        for (int i = 0; i < ICON_SIZE * ICON_SIZE; i++)
            bits[i] = background;
        if (icon != nullptr)
            DrawIconEx(memory, 0, 0, icon, ICON_SIZE, ICON_SIZE, 0, nullptr, DI_NORMAL | DI_DEFAULTSIZE);
    });
    if (icon != nullptr)
        DestroyIcon(icon);
    if (module != nullptr)
        FreeLibrary(module);
    return picture;
}

bool WaitForPicture(const std::function<bool(const SlotPicture&)>& accept, DWORD timeoutMs,
                    SlotPicture* last)
{
    const uint32_t start = Now();
    for (;;) {
        SlotPicture picture = ReadTraySlot();
        if (last != nullptr)
            *last = picture;
        if (accept(picture))
            return true;
        if (Now() - start >= timeoutMs)
            return false;
        Pause(POLL_MS);
    }
}

bool WaitForChange(const SlotPicture& current, DWORD timeoutMs, SlotPicture* next)
{
    return WaitForPicture([&](const SlotPicture& p) { return p != current; }, timeoutMs, next);
}

// ---- message boxes ----

HWND WaitForBox(DWORD processId, const char* caption, DWORD timeoutMs)
{
    const uint32_t start = Now();
    do {
        HWND candidate = nullptr;
        while ((candidate = FindWindowExA(nullptr, candidate, "#32770", caption)) != nullptr) {
            DWORD owner = 0;
            GetWindowThreadProcessId(candidate, &owner);
            if (owner == processId)
                return candidate;
        }
        Pause(POLL_MS);
    } while (Now() - start < timeoutMs);
    return nullptr;
}

int CountBoxes(DWORD processId, const char* caption)
{
    int count = 0;
    HWND candidate = nullptr;
    while ((candidate = FindWindowExA(nullptr, candidate, "#32770", caption)) != nullptr) {
        DWORD owner = 0;
        GetWindowThreadProcessId(candidate, &owner);
        count += owner == processId ? 1 : 0;
    }
    return count;
}

std::string BoxText(HWND box)
{
    char text[512] = "";
    GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
    return text;
}

// ---- real input ----

void PressKey(WORD virtualKey)
{
    INPUT keys[2]{};
    keys[0].type = INPUT_KEYBOARD;
    keys[0].ki.wVk = virtualKey;
    keys[1] = keys[0];
    keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, keys, sizeof(INPUT));
}

// Relative moves are accelerated; absolute ones land where they are sent. The absolute
// range 0-65535 spans the primary screen.
void MovePointerTo(int x, int y)
{
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int height = GetSystemMetrics(SM_CYSCREEN);
    INPUT move{};
    move.type = INPUT_MOUSE;
    move.mi.dx = (x * 65536 + width / 2) / width;
    move.mi.dy = (y * 65536 + height / 2) / height;
    move.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    SendInput(1, &move, sizeof(INPUT));
}

void ClickAt(int x, int y, bool rightButton)
{
    MovePointerTo(x, y);
    Pause(50);
    INPUT click[2]{};
    click[0].type = INPUT_MOUSE;
    click[0].mi.dwFlags = rightButton ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_LEFTDOWN;
    click[1].type = INPUT_MOUSE;
    click[1].mi.dwFlags = rightButton ? MOUSEEVENTF_RIGHTUP : MOUSEEVENTF_LEFTUP;
    SendInput(2, click, sizeof(INPUT));
}

uint32_t Now()
{
    return GetTickCount();
}

void Pause(DWORD ms)
{
    Sleep(ms);
}
