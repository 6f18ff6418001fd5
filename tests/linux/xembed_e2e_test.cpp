// End to end on Linux with real X11 system trays and no status notifier watcher: the icon
// docks, shows the game in whole cells at the tray's size, plays by its clicks, follows a
// restarted tray, and gives way to a watcher that appears.
#include <X11/keysym.h>

#include <iostream>

#include "tests/linux/game_fixture.h"
#include "tests/linux/system_tray.h"

namespace {

constexpr Millis DOCK_WAIT = 20000;

// What the screen shows of the docked icon at one moment.
struct Shot {
    XWindow window = 0;
    TrayRect rect;
    std::vector<Colour> pixels;
    TrayPicture picture{};
    bool game = false;      // the pixels are whole cells of a game picture
    std::string fault;      // why not
};

class XEmbedFixture : public LinuxGameTest {
protected:
    SystemTray tray;
    TrayScreen screen;

    void SetUp() override
    {
        withWatcher = false;
        LinuxGameTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(screen.Open(session->Display()));
    }

    void TearDown() override
    {
        if (HasFailure()) {
            std::cerr << "---- the tray's standard error ----\n";
            for (const std::string& line : tray.Lines())
                std::cerr << line << "\n";
        }
        LinuxGameTest::TearDown();
        tray.Stop();
    }

    void StartTray(const std::string& kind)
    {
        std::string error;
        ASSERT_TRUE(tray.Start(kind, *session, &error)) << error;
    }

    Shot TakeShot()
    {
        Shot shot;
        shot.window = screen.FindIcon();
        if (shot.window == 0) {
            shot.fault = "no icon window";
            return shot;
        }
        if (!screen.VisibleRect(shot.window, &shot.rect)) {
            shot.fault = "the icon window is not viewable";
            return shot;
        }
        shot.pixels = screen.Read(shot.rect);
        if (!ReadCells(shot.pixels, shot.rect.width, shot.rect.height, &shot.picture, &shot.fault))
            return shot;
        GameScene scene;
        shot.game = ReadGame(shot.picture, &scene, &shot.fault);
        return shot;
    }

    bool WaitForShot(const std::function<bool(const Shot&)>& accept, Millis timeout, Shot* last)
    {
        const long long end = NowMs() + timeout;
        for (;;) {
            *last = TakeShot();
            if (accept(*last))
                return true;
            if (NowMs() >= end)
                return false;
            SleepMs(40);
        }
    }

    Shot WaitForGameShot(Millis timeout = DOCK_WAIT)
    {
        Shot shot;
        EXPECT_TRUE(WaitForShot([](const Shot& s) { return s.game; }, timeout, &shot))
            << "the tray shows no game picture: " << shot.fault;
        return shot;
    }

    bool WaitForPausedShot(Millis timeout, Shot* seenShot = nullptr)
    {
        Shot shot;
        std::string fault;
        const bool seen = WaitForShot(
            [&fault](const Shot& s) {
                return !s.pixels.empty() &&
                       ShowsPaused(s.pixels, s.rect.width, s.rect.height, &fault);
            },
            timeout, &shot);
        if (!seen)
            ADD_FAILURE() << "no paused art: " << (shot.fault.empty() ? fault : shot.fault);
        if (seenShot != nullptr)
            *seenShot = shot;
        return seen;
    }

    bool WaitForNoIcon(Millis timeout)
    {
        const long long end = NowMs() + timeout;
        while (screen.FindIcon() != 0) {
            if (NowMs() >= end)
                return false;
            SleepMs(40);
        }
        return true;
    }

    // The pointer onto the icon's centre, by a motion the game hears, and time for the
    // piece to follow it to that band.
    void PointAtIcon(const Shot& shot)
    {
        x->MovePointerTo(shot.rect.x + shot.rect.width / 2, shot.rect.y + shot.rect.height / 2);
        SleepMs(THROTTLE_PASSED);
    }
};

class XEmbedTrays : public XEmbedFixture, public ::testing::WithParamInterface<const char*> {};

class XEmbedSwitch : public XEmbedFixture {};

TEST_P(XEmbedTrays, TheIconDocksWithTheGameInWholeCells)
{
    StartTray(GetParam());
    ASSERT_FALSE(HasFatalFailure());
    Launch();
    const Shot shot = WaitForGameShot();
    ASSERT_TRUE(shot.game);
    const PieceBox piece = FindPiece(shot.picture);
    EXPECT_GT(piece.count, 0) << "no falling piece";
    const std::vector<std::string> names = screen.ClassOf(shot.window);
    EXPECT_EQ(names, (std::vector<std::string>{"quadrune", "Quadrune"}));
    EXPECT_EQ(screen.NetWmNameOf(shot.window), "Quadrune");
    std::cout << GetParam() << ": icon window " << shot.rect.width << "x" << shot.rect.height
              << " at (" << shot.rect.x << ", " << shot.rect.y << "), depth "
              << screen.DepthOf(shot.window) << "\n";
    EXPECT_EQ(game.CountLines("shows no tray icons"), 0u) << "a notice although a tray is there";
}

// Each click is also heard as a global button: left turns and then pauses, middle only
// turns, the wheel lets the piece follow the pointer to the tray's band first.
TEST_P(XEmbedTrays, ClicksOnTheIconPlayAsTheItemsDo)
{
    StartTray(GetParam());
    ASSERT_FALSE(HasFatalFailure());
    Launch();
    Shot shot = WaitForGameShot();
    ASSERT_TRUE(shot.game);
    PointAtIcon(shot);
    shot = WaitForGameShot();
    const PieceBox flat = FindPiece(shot.picture);
    ASSERT_EQ(flat.bottom - flat.top, 0) << "the first piece is not the flat bar";

    x->ClickButton(2);
    EXPECT_TRUE(WaitForShot(
        [](const Shot& s) {
            const PieceBox box = FindPiece(s.picture);
            return s.game && box.count >= 2 && box.left == box.right;
        },
        AT_ONCE, &shot))
        << "a middle click did not turn the bar upright";

    // The upright bar follows the pointer to the icon's band before the wheel is turned.
    SleepMs(THROTTLE_PASSED);
    PointAtIcon(shot);
    shot = WaitForGameShot();
    const int column = FindPiece(shot.picture).left;
    x->ClickButton(4);
    EXPECT_TRUE(WaitForShot(
        [column](const Shot& s) { return s.game && FindPiece(s.picture).left == column - 1; },
        AT_ONCE, &shot))
        << "wheel up did not move the piece from column " << column << " one to the left";

    const size_t before = game.Lines().size();
    SleepMs(THROTTLE_PASSED);
    x->ClickButton(1);
    EXPECT_TRUE(WaitForPausedShot(NEXT_STEP_WAIT)) << "a left click did not pause";
    EXPECT_NE(game.WaitForLine("Your score is: 0", AT_ONCE, before), "");
    x->ClickButton(1);
    WaitForGameShot(NEXT_STEP_WAIT);

    x->ClickButton(3);
    const XWindow box = WaitForBox("Confirm");
    ASSERT_NE(box, 0u) << "a right click did not ask to close";
    EXPECT_TRUE(AnswerBox(box, {XK_Return})) << "the close question stayed open";
    EXPECT_TRUE(game.Running()) << "No closed the game";
    WaitForGameShot(NEXT_STEP_WAIT);
}

TEST_P(XEmbedTrays, TheIconDocksAgainWhenTheTrayRestarts)
{
    StartTray(GetParam());
    ASSERT_FALSE(HasFatalFailure());
    Launch();
    ASSERT_TRUE(WaitForGameShot().game);
    tray.Stop();
    EXPECT_TRUE(WaitForNoIcon(AT_ONCE)) << "the icon stayed after its tray ended";
    StartTray(GetParam());
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(WaitForGameShot().game) << "the icon did not dock with the new tray";
    EXPECT_TRUE(game.Running());
}

// A tray announces itself again after it took the selection (polybar a second later): the
// icon it already holds stays, the same window, and keeps taking clicks.
TEST_P(XEmbedTrays, TheTraysSecondAnnouncementKeepsTheIcon)
{
    StartTray(GetParam());
    ASSERT_FALSE(HasFatalFailure());
    Launch();
    const Shot docked = WaitForGameShot();
    ASSERT_TRUE(docked.game);
    ASSERT_TRUE(screen.AnnounceTrayAgain());
    const long long end = NowMs() + AT_ONCE;
    while (NowMs() < end) {
        ASSERT_EQ(screen.FindIcon(), docked.window) << "the icon window went or was replaced";
        SleepMs(20);
    }
    const Shot shot = WaitForGameShot(NEXT_STEP_WAIT);
    ASSERT_TRUE(shot.game);
    x->MovePointerTo(shot.rect.x + shot.rect.width / 2, shot.rect.y + shot.rect.height / 2);
    x->ClickButton(1);
    EXPECT_TRUE(WaitForPausedShot(NEXT_STEP_WAIT)) << "a left click did not pause";
}

// While paused every fall step refreshes the same picture: none of them may draw. Once the
// game runs again, its falling piece is drawn. Drawing is counted on the window the tray
// holds at that moment: a tray may hand the icon back and have it docked anew.
TEST_P(XEmbedTrays, AnUnchangedPictureIsNotDrawnAgain)
{
    StartTray(GetParam());
    ASSERT_FALSE(HasFatalFailure());
    Launch();
    const Shot shot = WaitForGameShot();
    ASSERT_TRUE(shot.game);
    x->MovePointerTo(shot.rect.x + shot.rect.width / 2, shot.rect.y + shot.rect.height / 2);
    x->ClickButton(1);
    Shot paused;
    ASSERT_TRUE(WaitForPausedShot(NEXT_STEP_WAIT, &paused));
    EXPECT_EQ(screen.CountDraws(paused.window, 4 * FALL_STEP), 0) << "the paused art drawn again";
    x->ClickButton(1);
    const Shot running = WaitForGameShot(NEXT_STEP_WAIT);
    ASSERT_TRUE(running.game) << "a left click did not resume";
    EXPECT_GT(screen.CountDraws(running.window, 4 * FALL_STEP), 0) << "the running game not drawn";
}

INSTANTIATE_TEST_SUITE_P(Each, XEmbedTrays, ::testing::ValuesIn(SYSTEM_TRAYS),
                         [](const ::testing::TestParamInfo<const char*>& tray) {
                             return std::string(tray.param);
                         });

TEST_F(XEmbedSwitch, AWatcherTakesTheIconAndHandsItBackWhenItGoes)
{
    StartTray("trayer");
    ASSERT_FALSE(HasFatalFailure());
    Launch();
    ASSERT_TRUE(WaitForGameShot().game);
    EXPECT_EQ(host.Registrations(), 0);

    ASSERT_TRUE(host.StartWatcher());
    EXPECT_TRUE(host.WaitForRegistrations(1, START_WAIT)) << "the item never registered";
    EXPECT_TRUE(host.WaitForIcon(IsGame, NEXT_STEP_WAIT)) << "the item shows no game";
    EXPECT_TRUE(WaitForNoIcon(AT_ONCE)) << "the tray icon stayed beside the item";

    host.StopWatcher();
    EXPECT_TRUE(WaitForGameShot().game) << "the icon did not dock again";
    EXPECT_EQ(game.CountLines("shows no tray icons"), 0u);
}

// A tray that comes after the notice is still used: its manager announces itself.
TEST_F(XEmbedSwitch, ATrayThatComesLaterGetsTheIcon)
{
    Launch();
    ASSERT_FALSE(HasFailure());
    EXPECT_NE(game.WaitForLine("shows no tray icons", START_WAIT), "");
    EXPECT_EQ(screen.FindIcon(), 0u);
    StartTray("tint2");
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(WaitForGameShot().game) << "the icon did not dock with the tray that came";
    EXPECT_EQ(game.CountLines("shows no tray icons"), 1u);
}

} // namespace
