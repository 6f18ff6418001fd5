// End to end: the piece follows the pointer's band of the screen, at most once per 51 ms.
#include <string>

#include "tests/windows/e2e/game_fixture.h"

namespace {

class Pointer : public GameTest {
protected:
    // Far enough from the last update for the next pointer message to count.
    static constexpr DWORD THROTTLE_PASSED = 120;

    void FollowTo(int x)
    {
        SetCursorPos(x, CENTRE_Y);
        Pause(THROTTLE_PASSED);
        game.Post(WM_HOOK_MOUSE, WM_MOUSEMOVE);
    }
};

struct Band {
    int x;        // pointer position on the 1024-pixel screen
    int anchor;   // where the I bar's anchor ends up
};

TEST_F(Pointer, ThePieceGoesToThePointersBandAsFarAsTheWallsLet)
{
    ASSERT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
    // Band c holds x * 10 / 1024 = c; the bar's anchor stays within columns 1-7.
    const Band bands[] = {
        {0, 1},    {1023, 7},   // the edges: as far as the walls let
        {307, 2},  {308, 3},    // 3070/1024 is still 2, 3080/1024 is 3
        {410, 4},  {409, 3},    // the first pixel of band 4 and the last of band 3
        {615, 6},  {614, 5},
    };
    SlotPicture picture = LaunchAndWaitForFirstPicture();
    for (const Band& band : bands) {
        SCOPED_TRACE(band.x);
        FollowTo(band.x);
        EXPECT_TRUE(WaitForPicture(
            [&](const SlotPicture& p) { return IsFlatBarInColumn(p, band.anchor); }, WITHIN_A_STEP,
            &picture))
            << Describe(picture);
    }
}

TEST_F(Pointer, RealPointerMovesReachTheGameThroughTheHookLibrary)
{
    SlotPicture picture = LaunchAndWaitForFirstPicture();
    for (const Band& band : {Band{100, 1}, Band{900, 7}, Band{460, 4}}) {
        SCOPED_TRACE(band.x);
        Pause(THROTTLE_PASSED);
        MovePointerTo(band.x, CENTRE_Y);
        EXPECT_TRUE(WaitForPicture(
            [&](const SlotPicture& p) { return IsFlatBarInColumn(p, band.anchor); }, WITHIN_A_STEP,
            &picture))
            << Describe(picture);
    }
}

// Two pointer messages 30 ms apart: the first moves the piece, the second is within the
// interval and does not, even though a refresh follows it; one more, once the interval has
// passed, moves it. The two are sent rather than posted, so the driver knows when the game
// handled each: a busy machine can hold the game up, and only runs where the game certainly
// handled the second within 45 ms of the first count.
TEST_F(Pointer, MessagesThirtyMillisecondsApartUpdateOnce)
{
    LaunchAndWaitForFirstPicture();
    int judged = 0;
    std::string spans;   // of the runs that said nothing
    for (int attempt = 0; attempt < 10 && judged < 2; attempt++) {
        SCOPED_TRACE(attempt);
        const Band first = attempt % 2 == 0 ? Band{250, 2} : Band{750, 7};
        const Band second = attempt % 2 == 0 ? Band{750, 7} : Band{250, 2};
        SetCursorPos(first.x, CENTRE_Y);
        Pause(THROTTLE_PASSED);
        const uint32_t firstSent = Now();
        ASSERT_TRUE(game.Send(WM_HOOK_MOUSE, WM_MOUSEMOVE));
        // Its handling refreshes the icon, which waits on the tray.
        const uint32_t refreshed = Now() - firstSent;
        if (refreshed < 30)
            Pause(30 - refreshed);
        SetCursorPos(second.x, CENTRE_Y);
        ASSERT_TRUE(game.Send(WM_HOOK_MOUSE, WM_MOUSEMOVE));
        const uint32_t apart = Now() - firstSent;   // at most, between the two handlings
        game.Post(WM_HOOK_KEY, 'A');
        if (apart > 45) {
            spans += " " + std::to_string(apart);   // the game was held up: this run says nothing
            continue;
        }
        judged++;
        Pause(WITHIN_A_STEP / 2);
        SlotPicture picture = ReadTraySlot();
        EXPECT_TRUE(IsFlatBarInColumn(picture, first.anchor))
            << "the second message moved the piece" << Describe(picture);

        // Well past the interval now.
        game.Post(WM_HOOK_MOUSE, WM_MOUSEMOVE);
        EXPECT_TRUE(WaitForPicture(
            [&](const SlotPicture& p) { return IsFlatBarInColumn(p, second.anchor); }, WITHIN_A_STEP,
            &picture))
            << Describe(picture);
    }
    EXPECT_GE(judged, 1) << "the game never handled two messages within 45 ms; the spans (ms):" << spans;
}

} // namespace
