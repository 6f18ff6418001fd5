// Recording implementation of the platform seam for the tests.
#include "tests/support/fake_platform.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

#include "core/app_globals.h"
#include "core/board.h"
#include "core/platform.h"
#include "core/shapes.h"

FakePlatform fake;

std::vector<std::string> FakePlatform::CallsStartingWith(const std::string& prefix) const
{
    std::vector<std::string> found;
    for (const std::string& call : calls)
        if (call.compare(0, prefix.size(), prefix) == 0)
            found.push_back(call);
    return found;
}

void ResetFakeAndGame()
{
    fake = FakePlatform{};
    pieceX = 5;
    pieceY = 0;
    rotation = 0;
    shape = 0;
    nextShape = 0;
    score = 0;
    paused = 0;
    pausedAway = false;
    lastScore = 0;
    lastFollowTick = 0;
    gameEnding = false;
    InitShapes();
    ResetBoard();
    std::snprintf(szTitle, sizeof szTitle, "%s", "Quadrune");
    std::snprintf(szScoreFile, sizeof szScoreFile, "%s", "hiscores.dat");
}

void SetFallTimer(WindowHandle, int intervalMs)
{
    fake.calls.push_back("timer " + std::to_string(intervalMs));
}

void WaitMilliseconds(int ms)
{
    fake.calls.push_back("wait " + std::to_string(ms));
}

int RandomNumber()
{
    if (fake.randomDraws.empty())
        return fake.randomDefault;
    int value = fake.randomDraws.front();
    fake.randomDraws.pop_front();
    return value;
}

int PointerX()
{
    fake.pointerReadings++;
    fake.readWidth = fake.screenWidth;
    return fake.pointerX;
}

int ScreenWidth()
{
    return fake.readWidth;
}

void TraceText(const char* text)
{
    fake.calls.push_back(std::string("trace ") + text);
}

int ShowMessageBox(const char* text, const char* caption, unsigned style)
{
    char styleText[16];
    std::snprintf(styleText, sizeof styleText, "%X", style);
    fake.calls.push_back(std::string("box ") + caption + "|" + text + "|" + styleText);
    if (fake.whileBoxOpen) {
        // A box opened under this one must not run the same script again.
        std::function<void()> script = std::move(fake.whileBoxOpen);
        fake.whileBoxOpen = nullptr;
        script();
    }
    return fake.boxAnswer;
}

bool LoginName(char* buffer, uint32_t size)
{
    if (fake.loginFails || fake.loginName.size() + 1 > size)
        return false;
    std::memcpy(buffer, fake.loginName.c_str(), fake.loginName.size() + 1);
    return true;
}

bool MoveFileOver(const char* from, const char* to)
{
    if (fake.moveFails) {
        errno = EACCES;
        return false;
    }
#ifdef _WIN32
    // The C runtime's rename does not replace an existing file on Windows; the fake
    // only needs the outcome, not the one-step replacement of the real platform.
    std::remove(to);
#endif
    return std::rename(from, to) == 0;
}

bool ProcessIsRunning(int processId)
{
#ifdef _WIN32
    const int ownId = _getpid();
#else
    const int ownId = static_cast<int>(getpid());
#endif
    return processId == ownId || std::find(fake.runningProcesses.begin(),
                                           fake.runningProcesses.end(),
                                           processId) != fake.runningProcesses.end();
}
