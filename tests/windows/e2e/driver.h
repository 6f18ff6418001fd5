// The end-to-end driver: runs quadrune.exe under our own debugger to hear its trace lines and
// exit code, reads its notification-area icon back from the screen, and plays it by messages
// and by real input.
#pragma once

#include <windows.h>

#include <array>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/picture/piece_finder.h"

// ---- files beside the driver ----

// The folder that holds `file` ("." when the path names none).
std::string ParentFolder(const std::string& file);
// A path given relative to the driver's own folder, in the platform's form.
std::string BesideDriver(const std::string& relative);
// quadrune.exe of this build tree, with mh.dll beside it.
std::string GameProgram();
// A library with neither hook entry, to stand in for a broken mh.dll.
std::string NoEntriesLibrary();

// ---- the game's process ----

class GameProcess {
public:
    GameProcess() = default;
    GameProcess(const GameProcess&) = delete;
    GameProcess& operator=(const GameProcess&) = delete;
    // Ends the game if it still runs.
    ~GameProcess();

    // Starts `program` under our debugger, in `workFolder` or else in the program's own
    // folder; false if it could not start.
    bool Start(const std::string& program, const std::string& workFolder = "");
    // The game window of this process once it exists, or null after `timeoutMs`.
    HWND WaitForWindow(DWORD timeoutMs);
    HWND Window() const { return window; }
    DWORD Id() const { return processId; }
    bool Running();

    // Trace lines so far, in order, exactly as the game wrote them.
    std::vector<std::string> Traces();
    // Waits for a trace line containing `part`; returns the whole line, or "" after the wait.
    std::string WaitForTrace(const std::string& part, DWORD timeoutMs);
    // Waits for the end; true with the exit code when it ended within the wait.
    bool WaitForExit(DWORD timeoutMs, DWORD* exitCode);
    // Closes the game by CMD_EXIT, and kills it if that does not end it soon.
    void Stop();

    void Post(UINT message, WPARAM wParam, LPARAM lParam = 0);
    // Returns once the game's window has handled the message; false when it has not within
    // a second.
    bool Send(UINT message, WPARAM wParam, LPARAM lParam = 0);

private:
    void DebugLoop(std::string program, std::string folder);
    // The trace's text; "" for none.
    std::string ReadTrace(const OUTPUT_DEBUG_STRING_INFO& info);

    std::thread debugger;
    std::mutex lock;
    std::condition_variable changed;
    bool started = false;
    bool startFailed = false;
    bool ended = false;
    DWORD exitCode = 0;
    std::vector<std::string> traces;
    HANDLE process = nullptr;   // owned by the debugger thread until it ends
    DWORD processId = 0;
    HWND window = nullptr;
};

// ---- the notification-area icon, read back from the screen ----

constexpr int ICON_SIZE = 16;
constexpr int WELL_COLUMNS = 10;

// One 16x16 reading of the first tray slot, 0xRRGGBB per pixel, row by row.
struct SlotPicture {
    std::array<uint32_t, ICON_SIZE * ICON_SIZE> pixels{};

    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y * ICON_SIZE + x)]; }
    bool operator==(const SlotPicture& other) const { return pixels == other.pixels; }
    bool operator!=(const SlotPicture& other) const { return pixels != other.pixels; }
};

SlotPicture ReadTraySlot();
// Every pixel one colour: the slot shows no picture (or no icon).
bool IsBlank(const SlotPicture& picture);
// Made of the game's colours only, with a silver panel around the preview and the gauges.
bool IsGamePicture(const SlotPicture& picture);
// The well as 16 lines of 10: '.' black, '@' white (the piece), '#' yellow, '*' red, '?' other.
std::vector<std::string> WellRows(const SlotPicture& picture);
std::string Describe(const SlotPicture& picture);

// The falling piece as the picture shows it: its white pixels' columns and rows.
PieceCells FindPiece(const SlotPicture& picture);
// Yellow cells of the well at or above `row`.
int SettledCellsAtOrAbove(const SlotPicture& picture, int row);

// The paused icon as the notification area draws it, made from the program's own resource
// over the slot's empty background.
SlotPicture ExpectedPausedPicture(const std::string& program, uint32_t background);

// Reads the slot until `accept` takes a reading or the wait ends; the last reading either way.
bool WaitForPicture(const std::function<bool(const SlotPicture&)>& accept, DWORD timeoutMs,
                    SlotPicture* last = nullptr);
// Waits for the slot to show something other than `current`.
bool WaitForChange(const SlotPicture& current, DWORD timeoutMs, SlotPicture* next);

// ---- message boxes ----

// A dialog of the game's process with this caption, or null after the wait.
HWND WaitForBox(DWORD processId, const char* caption, DWORD timeoutMs);
// How many dialogs of the game's process with this caption there are now.
int CountBoxes(DWORD processId, const char* caption);
std::string BoxText(HWND box);

// ---- real input ----

void PressKey(WORD virtualKey);
void MovePointerTo(int x, int y);   // an absolute move, as a real mouse would report it
void ClickAt(int x, int y, bool rightButton);

// Milliseconds since an arbitrary start, for bounded waits.
uint32_t Now();
void Pause(DWORD ms);
