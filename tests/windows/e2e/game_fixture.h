// The end-to-end fixture: one quadrune.exe per test on the shared desktop, always ended.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "windows/hook/hook_messages.h"
#include "windows/shell.h"
#include "tests/windows/e2e/driver.h"
#include "windows/tray_icon.h"

// Bounded waits, in milliseconds.
constexpr DWORD START_WAIT = 10000;
constexpr DWORD FALL_STEP = 500;           // the fall timer's starting interval
constexpr DWORD FIRST_PICTURE_WAIT = 3000;
constexpr DWORD WITHIN_A_STEP = 400;             // within one fall step, with room for a busy tray
constexpr DWORD NEXT_STEP_WAIT = 1500;
constexpr DWORD BOX_WAIT = 3000;
constexpr DWORD EXIT_WAIT = 5000;

// The pointer over band 5 of the 1024-pixel screen: a new I bar stays in columns 4-7.
constexpr int CENTRE_X = 560;
constexpr int CENTRE_Y = 384;

class GameTest : public ::testing::Test {
protected:
    GameProcess game;
    std::string program = GameProgram();
    uint32_t background = 0xFFFFFF;
    SlotPicture pausedPicture;   // the paused icon as the tray draws it on this background

    void SetUp() override;
    void TearDown() override;

    // Starts the game and waits for its hidden window.
    void Launch();
    // Launch, then the first picture of the first fall step.
    SlotPicture LaunchAndWaitForFirstPicture();
    // Waits for the next fall step's picture after `current`.
    SlotPicture WaitForNextStep(const SlotPicture& current);
    bool IsPaused(const SlotPicture& picture) const { return picture == pausedPicture; }
    bool WaitForPaused(DWORD timeoutMs, SlotPicture* last);
    // The paused icon stays through more than two fall steps.
    void ExpectStaysPaused();
    // The game ends with exit code 0 within the wait, and its icon leaves the tray.
    void ExpectCleanExit();
};

// The I bar lying flat in row `row` with its anchor in column `anchor`.
bool IsFlatBarAt(const SlotPicture& picture, int anchor, int row);
// The I bar lying flat with its anchor in column `anchor`, in any row.
bool IsFlatBarInColumn(const SlotPicture& picture, int anchor);
