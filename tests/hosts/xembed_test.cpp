// The game in the X11 system trays of the host table, with no status notifier watcher: the
// icon docks, shows the game in whole cells at the tray's size, plays by its clicks, follows
// a restarted tray, and gives way to a watcher that appears.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <memory>

#include "tests/desktop/icon_check.h"
#include "tests/desktop/tray_host.h"
#include "tests/hosts/xembed_trays.h"
#include "tests/support/fake_platform.h"

namespace {

// Bounded waits, generous for a loaded machine; never asserted as durations.
constexpr Millis TRAY_START_WAIT = 20000;
constexpr Millis START_WAIT = 20000;
constexpr Millis DOCK_WAIT = 20000;
constexpr Millis FALL_STEP = 500;   // the fall timer's first interval
constexpr Millis REACTION_WAIT = 3000;
constexpr Millis NEXT_STEP_WAIT = 5000;
constexpr Millis BOX_WAIT = 10000;
// Window ids no client of the test's display is given (the server hands out ids from the
// bottom of the 29-bit space, a block per client).
constexpr XWindow NO_WINDOW = 0x1FF00000;
constexpr int FORGED_FLOOD = 10000;
// Longer than the follow throttle's 50 ms, so the next motion is heard.
constexpr Millis THROTTLE_PASSED = 120;
// The pointer over band 5 of the 1024-pixel screen: a new I bar stays in columns 4-7.
constexpr int CENTRE_X = 560;
constexpr int CENTRE_Y = 384;

// What the screen shows of the docked icon at one moment.
struct Shot {
    XWindow window = 0;
    TrayRect rect;
    std::vector<Colour> pixels;
    TrayPicture picture{};
    bool game = false;      // the pixels are whole cells of a game picture
    std::string fault;      // why not
};

// One tray of the host table per case, on its own display and bus, with the test-side
// panel's notification server and no watcher; one game.
class XEmbedFixture : public ::testing::Test {
protected:
    std::unique_ptr<HostDriver> driver;
    XEmbedTrayDriver* tray = nullptr;
    XDesktop* x = nullptr;
    TrayHost host;
    ChildProcess game;

    // The test process keeps a game of its own on the fake platform, to read pictures back
    // into game states.
    static void SetUpTestSuite() { ResetFakeAndGame(); }

    // Starts the tray `name` of the host table, the display and bus with it.
    void StartHost(const std::string& name)
    {
        driver = MakeHostDriver(name);
        tray = dynamic_cast<XEmbedTrayDriver*>(driver.get());
        ASSERT_NE(tray, nullptr) << name << " is no X11 system tray of the host table";
        ASSERT_TRUE(HostOffers(name, XEMBED_ICON)) << name << "'s row does not offer an XEmbed icon";
        ASSERT_EQ(driver->Start(TRAY_START_WAIT), "") << name << " could not start";
        x = &tray->Desktop();
        std::string error;
        ASSERT_TRUE(host.Start(driver->BusAddress(), false, &error)) << error;
        x->SetNumLock(false);
        x->WarpPointerTo(CENTRE_X, CENTRE_Y);
    }

    void TearDown() override
    {
        game.Stop();
        if (HasFailure()) {
            std::cerr << "---- quadrune's standard error ----\n";
            for (const std::string& line : game.Lines())
                std::cerr << line << "\n";
            if (tray != nullptr) {
                std::cerr << "---- the tray's standard error ----\n";
                for (const std::string& line : tray->TrayLines())
                    std::cerr << line << "\n";
            }
        }
        host.Stop();
        if (driver != nullptr)
            driver->Stop();
    }

    void Launch()
    {
        ASSERT_TRUE(game.Start({QUADRUNE_PROGRAM}, driver->GameEnvironment())) << "cannot start the game";
    }

    // The tray of this case, ended and started again on the same display.
    void StopTray() { tray->StopTray(); }
    void StartTray() { ASSERT_EQ(tray->StartTray(), ""); }

    TrayScreen& Screen() { return tray->Screen(); }

    XWindow WaitForBox(const char* title) { return x->WaitForWindowTitled(title, BOX_WAIT); }
    bool AnswerBox(XWindow box, const std::vector<unsigned long>& keysyms)
    {
        x->AnswerDialog(box, keysyms);
        return x->WaitForWindowGone(box, BOX_WAIT);
    }

    Shot TakeShot()
    {
        Shot shot;
        shot.window = Screen().FindIcon();
        if (shot.window == 0) {
            shot.fault = "no icon window";
            return shot;
        }
        if (!Screen().VisibleRect(shot.window, &shot.rect)) {
            shot.fault = "the icon window is not viewable";
            return shot;
        }
        shot.pixels = Screen().Read(shot.rect);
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
        while (Screen().FindIcon() != 0) {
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

class XEmbedTrays : public XEmbedFixture, public ::testing::WithParamInterface<std::string> {
protected:
    void SetUp() override { StartHost(GetParam()); }
};

class XEmbedSwitch : public XEmbedFixture {};

TEST_P(XEmbedTrays, TheIconDocksWithTheGameInWholeCells)
{
    Launch();
    const Shot shot = WaitForGameShot();
    ASSERT_TRUE(shot.game);
    const PieceCells piece = FindPiece(shot.picture);
    EXPECT_GT(piece.count, 0) << "no falling piece";
    const std::vector<std::string> names = Screen().ClassOf(shot.window);
    EXPECT_EQ(names, (std::vector<std::string>{"quadrune", "Quadrune"}));
    EXPECT_EQ(Screen().NetWmNameOf(shot.window), "Quadrune");
    std::cout << GetParam() << ": icon window " << shot.rect.width << "x" << shot.rect.height
              << " at (" << shot.rect.x << ", " << shot.rect.y << "), depth "
              << Screen().DepthOf(shot.window) << "\n";
    EXPECT_EQ(game.CountLines("shows no tray icons"), 0u) << "a notice although a tray is there";
}

// Each click is also heard as a global button: left turns and then pauses, middle only
// turns, the wheel lets the piece follow the pointer to the tray's band first.
TEST_P(XEmbedTrays, ClicksOnTheIconPlayAsTheItemsDo)
{
    Launch();
    Shot shot = WaitForGameShot();
    ASSERT_TRUE(shot.game);
    PointAtIcon(shot);
    shot = WaitForGameShot();
    const PieceCells flat = FindPiece(shot.picture);
    ASSERT_EQ(flat.bottom - flat.top, 0) << "the first piece is not the flat bar";

    x->ClickButton(2);
    EXPECT_TRUE(WaitForShot(
        [](const Shot& s) {
            const PieceCells box = FindPiece(s.picture);
            return s.game && box.count >= 2 && box.left == box.right;
        },
        REACTION_WAIT, &shot))
        << "a middle click did not turn the bar upright";

    // The upright bar follows the pointer to the icon's band before the wheel is turned.
    SleepMs(THROTTLE_PASSED);
    PointAtIcon(shot);
    shot = WaitForGameShot();
    const int column = FindPiece(shot.picture).left;
    x->ClickButton(4);
    EXPECT_TRUE(WaitForShot(
        [column](const Shot& s) { return s.game && FindPiece(s.picture).left == column - 1; },
        REACTION_WAIT, &shot))
        << "wheel up did not move the piece from column " << column << " one to the left";

    const size_t before = game.Lines().size();
    SleepMs(THROTTLE_PASSED);
    x->ClickButton(1);
    EXPECT_TRUE(WaitForPausedShot(NEXT_STEP_WAIT)) << "a left click did not pause";
    EXPECT_NE(game.WaitForLine("Your score is: 0", REACTION_WAIT, before), "");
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
    Launch();
    ASSERT_TRUE(WaitForGameShot().game);
    StopTray();
    EXPECT_TRUE(WaitForNoIcon(REACTION_WAIT)) << "the icon stayed after its tray ended";
    StartTray();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(WaitForGameShot().game) << "the icon did not dock with the new tray";
    EXPECT_TRUE(game.Running());
}

// A tray announces itself again after it took the selection (polybar a second later): the
// icon it already holds stays, the same window, and keeps taking clicks.
TEST_P(XEmbedTrays, TheTraysSecondAnnouncementKeepsTheIcon)
{
    Launch();
    const Shot docked = WaitForGameShot();
    ASSERT_TRUE(docked.game);
    ASSERT_TRUE(Screen().AnnounceTrayAgain());
    const long long end = NowMs() + REACTION_WAIT;
    while (NowMs() < end) {
        ASSERT_EQ(Screen().FindIcon(), docked.window) << "the icon window went or was replaced";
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
    Launch();
    const Shot shot = WaitForGameShot();
    ASSERT_TRUE(shot.game);
    x->MovePointerTo(shot.rect.x + shot.rect.width / 2, shot.rect.y + shot.rect.height / 2);
    x->ClickButton(1);
    Shot paused;
    ASSERT_TRUE(WaitForPausedShot(NEXT_STEP_WAIT, &paused));
    EXPECT_EQ(Screen().CountDraws(paused.window, 4 * FALL_STEP), 0) << "the paused art drawn again";
    x->ClickButton(1);
    const Shot running = WaitForGameShot(NEXT_STEP_WAIT);
    ASSERT_TRUE(running.game) << "a left click did not resume";
    EXPECT_GT(Screen().CountDraws(running.window, 4 * FALL_STEP), 0) << "the running game not drawn";
}

INSTANTIATE_TEST_SUITE_P(Each, XEmbedTrays, ::testing::ValuesIn(HostNames(XEMBED_ICON)),
                         [](const ::testing::TestParamInfo<std::string>& row) { return HostIdentifier(row.param); });

TEST_F(XEmbedSwitch, AWatcherTakesTheIconAndHandsItBackWhenItGoes)
{
    StartHost("trayer");
    ASSERT_FALSE(HasFatalFailure());
    Launch();
    ASSERT_TRUE(WaitForGameShot().game);
    EXPECT_EQ(host.Registrations(), 0);

    ASSERT_TRUE(host.StartWatcher());
    EXPECT_TRUE(host.WaitForRegistrations(1, START_WAIT)) << "the item never registered";
    EXPECT_TRUE(host.WaitForIcon(IsGame, NEXT_STEP_WAIT)) << "the item shows no game";
    EXPECT_TRUE(WaitForNoIcon(REACTION_WAIT)) << "the tray icon stayed beside the item";

    host.StopWatcher();
    EXPECT_TRUE(WaitForGameShot().game) << "the icon did not dock again";
    EXPECT_EQ(game.CountLines("shows no tray icons"), 0u);
}

// A tray that comes after the notice is still used: its manager announces itself.
TEST_F(XEmbedSwitch, ATrayThatComesLaterGetsTheIcon)
{
    StartHost("tint2");
    ASSERT_FALSE(HasFatalFailure());
    StopTray();
    Launch();
    ASSERT_FALSE(HasFailure());
    EXPECT_NE(game.WaitForLine("shows no tray icons", START_WAIT), "");
    EXPECT_EQ(Screen().FindIcon(), 0u);
    StartTray();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(WaitForGameShot().game) << "the icon did not dock with the tray that came";
    EXPECT_EQ(game.CountLines("shows no tray icons"), 1u);
}

} // namespace

// Any X client can send the MANAGER message, in any window's name: only the owner of the
// tray's selection is a tray. An announcement in another window's name, or in the name of
// the tray that already holds the icon, moves nothing; a click on the icon, heard after all
// of them, still plays. Played in trayer, where a flood once left the tray without the icon.
class XEmbedForgery : public XEmbedFixture {};

TEST_F(XEmbedForgery, ForgedAnnouncementsLeaveTheDockedIconAlone)
{
    StartHost("trayer");
    Launch();
    const XWindow root = Screen().Root();
    struct Forgery {
        const char* name;
        std::function<std::vector<XWindow>(XWindow icon)> named;
    };
    const Forgery forgeries[] = {
        {"a window that does not exist", [](XWindow) { return std::vector<XWindow>{NO_WINDOW}; }},
        {"the root window", [root](XWindow) { return std::vector<XWindow>{root}; }},
        {"the icon itself", [](XWindow icon) { return std::vector<XWindow>{icon}; }},
        {"10,000 windows, none of them the tray's owner",
         [](XWindow) {
             std::vector<XWindow> named;
             for (int i = 0; i < FORGED_FLOOD; i++)
                 named.push_back(NO_WINDOW + static_cast<XWindow>(i));
             return named;
         }},
    };
    for (const Forgery& forgery : forgeries) {
        SCOPED_TRACE(forgery.name);
        const Shot docked = WaitForGameShot();
        ASSERT_TRUE(docked.game) << "the icon is not in the tray";
        Screen().ForgeTrayAnnouncements(forgery.named(docked.window));
        const long long end = NowMs() + REACTION_WAIT;
        bool kept = true;
        while (kept && NowMs() < end) {
            kept = Screen().FindIcon() == docked.window;
            SleepMs(20);
        }
        EXPECT_TRUE(kept) << "the icon window went or was replaced";
    }

    const Shot shot = WaitForGameShot(NEXT_STEP_WAIT);
    ASSERT_TRUE(shot.game) << "the icon is not in the tray";
    PointAtIcon(shot);
    x->ClickButton(1);
    Shot paused;
    EXPECT_TRUE(WaitForPausedShot(NEXT_STEP_WAIT, &paused)) << "a click on the icon did not pause";
    EXPECT_EQ(paused.window, shot.window) << "the icon window went or was replaced";
}
