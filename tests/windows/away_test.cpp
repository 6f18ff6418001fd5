// Lock and sleep: the game pauses as by the Pause key, a paused game stays paused, and
// coming back resumes nothing.
#include <string>
#include <vector>

#include "core/board.h"
#include "core/shapes.h"
#include "windows/hook/hook_messages.h"
#include "tests/windows/shell_fixture.h"

namespace {

using Calls = std::vector<std::string>;

class AwayTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        Observe(BOTH_ENTRIES_LIBRARY);
        ASSERT_TRUE(StartGame());
        PlacePiece(SHAPE_T, 5, 5, 0);
        fake.calls.clear();
    }
};

struct AwayCase {
    const char* name;
    UINT message;
    WPARAM event;
    int32_t pausedBefore;
    int32_t pausedAfter;
    bool refreshed;
    LRESULT result;
};

TEST_F(AwayTest, LockAndSuspendPauseAndComingBackLeavesThePause)
{
    const AwayCase cases[] = {
        {"lock pauses a running game", WM_WTSSESSION_CHANGE, WTS_SESSION_LOCK, 0, 1, true, 0},
        {"lock leaves a paused game paused", WM_WTSSESSION_CHANGE, WTS_SESSION_LOCK, 1, 1, true, 0},
        {"unlock does not resume", WM_WTSSESSION_CHANGE, WTS_SESSION_UNLOCK, 1, 1, false, 0},
        {"unlock leaves a running game running", WM_WTSSESSION_CHANGE, WTS_SESSION_UNLOCK, 0, 0, false, 0},
        {"a console disconnect changes nothing", WM_WTSSESSION_CHANGE, WTS_CONSOLE_DISCONNECT, 0, 0, false,
         0},
        {"suspend pauses a running game", WM_POWERBROADCAST, PBT_APMSUSPEND, 0, 1, true, TRUE},
        {"suspend leaves a paused game paused", WM_POWERBROADCAST, PBT_APMSUSPEND, 1, 1, true, TRUE},
        {"resume does not resume the game", WM_POWERBROADCAST, PBT_APMRESUMESUSPEND, 1, 1, false, TRUE},
        {"automatic resume neither", WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC, 1, 1, false, TRUE},
        {"a power source change changes nothing", WM_POWERBROADCAST, PBT_APMPOWERSTATUSCHANGE, 0, 0, false,
         TRUE},
    };
    for (const AwayCase& c : cases) {
        SCOPED_TRACE(c.name);
        paused = c.pausedBefore;
        fake.calls.clear();
        std::vector<int32_t> pausedAtRefresh;
        fake.onRefresh = [&pausedAtRefresh] { pausedAtRefresh.push_back(paused); };

        EXPECT_EQ(Send(c.message, c.event), c.result);

        EXPECT_EQ(paused, c.pausedAfter);
        EXPECT_EQ(fake.calls, c.refreshed ? Calls{"refresh"} : Calls{});
        // The refresh already shows the paused icon, as after the Pause key.
        if (c.refreshed) {
            EXPECT_EQ(pausedAtRefresh, std::vector<int32_t>{1});
        }
        EXPECT_EQ(pieceX, 5);
        EXPECT_EQ(pieceY, 5);
        fake.onRefresh = nullptr;
    }
}

// Locked and suspended, then back: the fall timer only refreshes until the player resumes.
TEST_F(AwayTest, TheGameStaysPausedUntilThePlayerResumes)
{
    Send(WM_WTSSESSION_CHANGE, WTS_SESSION_LOCK);
    Send(WM_POWERBROADCAST, PBT_APMSUSPEND);
    Send(WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC);
    Send(WM_WTSSESSION_CHANGE, WTS_SESSION_UNLOCK);
    Send(WM_TIMER, 1);
    EXPECT_EQ(paused, 1);
    EXPECT_EQ(pieceY, 5) << "the piece fell while the player was away";
    Send(WM_HOOK_KEY, VK_PAUSE);
    EXPECT_EQ(paused, 0);
}

} // namespace
