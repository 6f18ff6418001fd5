// The fixture of the Linux end-to-end tests: one private desktop per test program, and per
// test a fresh panel, a fresh score folder and one quadrune process, always ended.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/desktop/child_process.h"
#include "tests/desktop/desktop_session.h"
#include "tests/desktop/icon_check.h"
#include "tests/desktop/tray_host.h"
#include "tests/desktop/x_desktop.h"

// Bounded waits, generous for a loaded machine; never asserted as durations.
constexpr Millis START_WAIT = 20000;
constexpr Millis FALL_STEP = 500;           // the fall timer's first interval
constexpr Millis AT_ONCE = 3000;            // a reaction that needs no fall step
constexpr Millis NEXT_STEP_WAIT = 5000;
constexpr Millis BOX_WAIT = 10000;
constexpr Millis EXIT_WAIT = 10000;
// Longer than the follow throttle's 50 ms, so the next motion is heard.
constexpr Millis THROTTLE_PASSED = 120;

// The pointer over band 5 of the 1024-pixel screen: a new I bar stays in columns 4-7.
constexpr int CENTRE_X = 560;
constexpr int CENTRE_Y = 384;

constexpr char REPORT[] = "You lose - Your score was: ";
constexpr char CLOSE_TEXT[] = "Are you sure you wish to close Quadrune?";

// quadrune of this build tree.
std::string GameProgram();

class LinuxGameTest : public ::testing::Test {
protected:
    static DesktopSession* session;
    static XDesktop* x;

    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    TrayHost host;
    ChildProcess game;
    // Whether SetUp gives the panel a watcher.
    bool withWatcher = true;
    // Changes to the game's environment for every launch, before those a launch asks for.
    std::vector<std::string> launchEnvironment;

    // Starts the game on the session's desktop.
    void Launch(const std::vector<std::string>& environment = {});
    // Launch, the item's registration and its first picture.
    IconReading LaunchAndWaitForFirstPicture();
    // The next picture after `current` that differs from it.
    IconReading WaitForChange(const IconReading& current, Millis timeout = NEXT_STEP_WAIT);
    bool WaitForPaused(Millis timeout, IconReading* last = nullptr, uint64_t after = 0);
    bool WaitForGame(Millis timeout, IconReading* last = nullptr, uint64_t after = 0);
    bool WaitForFlatBar(int anchor, Millis timeout, IconReading* last = nullptr, uint64_t after = 0);

    // A dialog of the game with this title; 0 after the wait.
    XWindow WaitForBox(const char* title, Millis timeout = BOX_WAIT);
    // Answers `box` by tapping `keysyms` on it, with `modifier` held if not 0; false if it
    // stays open.
    bool AnswerBox(XWindow box, const std::vector<unsigned long>& keysyms, unsigned long modifier = 0);
    // The game ends with exit code 0 within the wait.
    void ExpectCleanExit();
};
