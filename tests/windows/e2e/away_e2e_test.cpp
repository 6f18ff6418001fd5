// End to end: lock and sleep pause the game and coming back leaves it paused; the hook
// library renews its hooks after unlock and the keys still arrive.
#include "tests/windows/e2e/game_fixture.h"

namespace {

constexpr char HOOK_WATCH_CLASS[] = "QuadruneHookWatch";
constexpr char RENEWED_AFTER_UNLOCK[] = "mh.dll: hooks renewed after unlock\n";

class Away : public GameTest {
protected:
    // The player resumes with the Pause key, and the game shows again at once.
    void ExpectResumesByKey()
    {
        game.Post(WM_HOOK_KEY, VK_PAUSE);
        SlotPicture picture;
        EXPECT_TRUE(WaitForPicture(IsGamePicture, WITHIN_A_STEP, &picture)) << Describe(picture);
    }

    // Away pauses at once, without waiting for a fall step; back leaves the game paused
    // through more than two fall steps, until the player resumes it.
    void ExpectAwayPausesAndBackLeavesIt(UINT message, WPARAM away, WPARAM back)
    {
        SlotPicture picture = WaitForNextStep(LaunchAndWaitForFirstPicture());
        const uint32_t stepSeen = Now();
        game.Post(message, away);
        EXPECT_TRUE(WaitForPaused(WITHIN_A_STEP, &picture)) << Describe(picture);
        EXPECT_LT(Now() - stepSeen, FALL_STEP - 100) << "the paused icon waited for a fall step";
        game.Post(message, back);
        ExpectStaysPaused();
        ExpectResumesByKey();
    }

    // The hook library's hidden window in the game's process.
    HWND HookWatchWindow()
    {
        HWND candidate = nullptr;
        while ((candidate = FindWindowExA(nullptr, candidate, HOOK_WATCH_CLASS, nullptr)) != nullptr) {
            DWORD owner = 0;
            GetWindowThreadProcessId(candidate, &owner);
            if (owner == game.Id())
                return candidate;
        }
        return nullptr;
    }
};

TEST_F(Away, LockShowsThePausedIconAtOnceAndUnlockLeavesItPaused)
{
    ExpectAwayPausesAndBackLeavesIt(WM_WTSSESSION_CHANGE, WTS_SESSION_LOCK, WTS_SESSION_UNLOCK);
}

TEST_F(Away, SuspendShowsThePausedIconAtOnceAndResumeLeavesItPaused)
{
    ExpectAwayPausesAndBackLeavesIt(WM_POWERBROADCAST, PBT_APMSUSPEND, PBT_APMRESUMEAUTOMATIC);
}

// A pause that toggled would resume a game the player had paused.
TEST_F(Away, AGamePausedBeforeStaysPausedThroughLockAndSuspend)
{
    LaunchAndWaitForFirstPicture();
    game.Post(WM_HOOK_KEY, VK_PAUSE);
    SlotPicture picture;
    ASSERT_TRUE(WaitForPaused(WITHIN_A_STEP, &picture)) << Describe(picture);

    game.Post(WM_WTSSESSION_CHANGE, WTS_SESSION_LOCK);
    game.Post(WM_POWERBROADCAST, PBT_APMSUSPEND);
    game.Post(WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC);
    game.Post(WM_WTSSESSION_CHANGE, WTS_SESSION_UNLOCK);
    ExpectStaysPaused();
    ExpectResumesByKey();
}

// The renewal is told by the game's own trace; a real Pause key pressed afterwards still
// reaches the game through the renewed hooks, once.
TEST_F(Away, AfterUnlockTheHooksAreRenewedAndKeysStillArrive)
{
    LaunchAndWaitForFirstPicture();
    HWND watch = HookWatchWindow();
    ASSERT_NE(watch, nullptr) << "the hook library has no window of its own in the game";

    PostMessageA(watch, WM_WTSSESSION_CHANGE, WTS_SESSION_UNLOCK, 0);
    EXPECT_EQ(game.WaitForTrace("hooks renewed", WITHIN_A_STEP * 5), RENEWED_AFTER_UNLOCK);

    // A busy machine can hold the game up for a while around the renewal, its picture
    // standing still: the wait allows for that.
    PressKey(VK_PAUSE);
    SlotPicture picture;
    EXPECT_TRUE(WaitForPaused(WITHIN_A_STEP * 5, &picture)) << "the key did not arrive" << Describe(picture);
    ExpectStaysPaused();
    std::vector<std::string> renewals;
    for (const std::string& trace : game.Traces())
        if (trace.find("mh.dll:") != std::string::npos)
            renewals.push_back(trace);
    EXPECT_EQ(renewals, std::vector<std::string>{RENEWED_AFTER_UNLOCK}) << "one renewal, one trace line";
}

} // namespace
