// The tests' platform: scripted answers, and a log of every call in order.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "core/platform.h"

struct FakePlatform {
    // Calls in order: "refresh", "close", "wait 250", "timer 450", "trace <text>",
    // "result <n>", "box <caption>|<text>|<style in hex>".
    std::vector<std::string> calls;

    std::deque<int> randomDraws;   // taken first; then randomDefault
    int randomDefault = 0;
    // The next pointer reading: where across its monitor, and that monitor's width.
    // ScreenWidth answers for the latest reading, as the platform's does.
    int pointerX = 0;
    int screenWidth = 1000;
    int pointerReadings = 0;
    int readWidth = 0;
    int boxAnswer = BOX_ANSWER_OK;
    std::function<void()> whileBoxOpen;   // runs inside the box, as a modal loop would
    std::function<void()> onRefresh;
    std::string loginName = "tester";
    bool loginFails = false;
    bool moveFails = false;         // with errno EACCES
    // Process ids that ProcessIsRunning finds, besides this process's own.
    std::vector<int> runningProcesses;

    // Calls whose text starts with `prefix`.
    std::vector<std::string> CallsStartingWith(const std::string& prefix) const;
};

extern FakePlatform fake;

// A fresh fake, and every game global back to its program-start value with the shape
// table filled and an empty, reset board.
void ResetFakeAndGame();
