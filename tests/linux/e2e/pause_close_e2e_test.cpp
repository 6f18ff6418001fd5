// End to end on Linux: pausing, the close question answered in its dialog, and steering
// through the item's own D-Bus methods and menu, as on Wayland.
#include <X11/keysym.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "tests/linux/e2e/game_fixture.h"

namespace {

constexpr char SCORE_LINE[] = "Your score is: 0";
constexpr char CONFIRM[] = "Confirm";

// The libraries only the boxes need: GTK and what it alone brings in.
constexpr const char* BOX_LIBRARIES[] = {"libgtk-3.so", "libgdk-3.so", "libpango-1.0.so",
                                         "libcairo.so", "libatk-1.0.so", "libgdk_pixbuf-2.0.so"};

// The file names of the shared libraries a process has mapped.
std::set<std::string> MappedLibraries(pid_t pid)
{
    std::set<std::string> names;
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::string line;
    while (std::getline(maps, line)) {
        const size_t slash = line.rfind('/');
        if (slash != std::string::npos && line.find(".so", slash) != std::string::npos)
            names.insert(line.substr(slash + 1));
    }
    return names;
}

bool HasLibrary(const std::set<std::string>& names, const std::string& prefix)
{
    for (const std::string& name : names)
        if (name.rfind(prefix, 0) == 0)
            return true;
    return false;
}

class Pausing : public LinuxGameTest {
protected:
    // The paused icon stays through more than two fall steps.
    void ExpectStaysPaused()
    {
        const uint64_t serial = host.Latest().serial;
        SleepMs(2 * FALL_STEP + 200);
        IconReading reading = host.Latest();
        EXPECT_TRUE(IsPaused(reading)) << Describe(reading);
        EXPECT_EQ(reading.serial, serial) << "the picture changed while paused";
    }
};

class Close : public Pausing {
protected:
    // The question's dialog, asked by `ask`.
    XWindow OpenCloseQuestion(const std::function<void()>& ask)
    {
        ask();
        XWindow box = WaitForBox(CONFIRM);
        EXPECT_NE(box, 0u) << "no close question";
        if (box != 0) {
            EXPECT_TRUE(x->HasWindowState(box, "_NET_WM_STATE_ABOVE")) << "not kept above other windows";
        }
        return box;
    }

    // No is the default button: Enter answers No.
    void AnswerNo(XWindow box) { EXPECT_TRUE(AnswerBox(box, {XK_Return})) << "the question stayed open"; }
    // Yes by its mnemonic, whatever the order of the buttons.
    void AnswerYes(XWindow box) { EXPECT_TRUE(AnswerBox(box, {XK_y}, XK_Alt_L)) << "the question stayed open"; }

    // The game ends with 0 and its item leaves the bus.
    void ExpectClosed()
    {
        ExpectCleanExit();
        EXPECT_NE(host.CallItem("SecondaryActivate", g_variant_new("(ii)", 0, 0)), "") << "the item still answers";
    }
};

class Steering : public LinuxGameTest {
protected:
    std::string Scroll(int delta, const char* orientation)
    {
        return host.CallItem("Scroll", g_variant_new("(is)", delta, orientation));
    }

    int MenuId(const std::string& label)
    {
        std::string error;
        for (const MenuItem& item : host.MenuItems(&error))
            if (item.label == label)
                return item.id;
        ADD_FAILURE() << "no menu item " << label << " " << error;
        return -1;
    }
};

// ---- pause ----

TEST_F(Pausing, ThePauseKeyShowsThePausedIconAtOnceAndHoldsThePiece)
{
    IconReading reading = WaitForChange(LaunchAndWaitForFirstPicture());
    const PieceCells before = FindPiece(PictureOf(reading));
    x->TapKey(XK_Pause);
    EXPECT_TRUE(WaitForPaused(AT_ONCE, &reading)) << PausedFault(reading) << Describe(reading);
    ExpectStaysPaused();

    // Resuming shows the game at once, the piece one row below the last picture: the
    // step before the pause, and none while paused.
    x->TapKey(XK_Pause);
    EXPECT_TRUE(WaitForGame(AT_ONCE, &reading, reading.serial)) << Describe(reading);
    const PieceCells after = FindPiece(PictureOf(reading));
    EXPECT_EQ(after.top, before.top + 1) << Describe(reading);
    EXPECT_EQ(after.left, before.left);
}

// Activate is the left click: the score line, then the pause from the next refresh on.
TEST_F(Pausing, ActivateTracesTheScoreAndTogglesThePause)
{
    LaunchAndWaitForFirstPicture();
    ASSERT_EQ(host.CallItem("Activate", g_variant_new("(ii)", 10, 10)), "");
    EXPECT_EQ(game.WaitForLine("Your score", AT_ONCE), SCORE_LINE);
    IconReading reading;
    EXPECT_TRUE(WaitForPaused(NEXT_STEP_WAIT, &reading)) << Describe(reading);
    ExpectStaysPaused();

    ASSERT_EQ(host.CallItem("Activate", g_variant_new("(ii)", 10, 10)), "");
    EXPECT_TRUE(WaitForGame(NEXT_STEP_WAIT, &reading, reading.serial)) << Describe(reading);
    EXPECT_EQ(game.CountLines(SCORE_LINE), 2u);
}

// ---- the close question ----

TEST_F(Close, EscAnsweredNoWhileRunningLetsTheGameGoOn)
{
    LaunchAndWaitForFirstPicture();
    XWindow box = OpenCloseQuestion([] { x->TapKey(XK_Escape); });
    ASSERT_NE(box, 0u);
    // Held paused under the question: the next fall step shows the paused icon.
    IconReading reading;
    EXPECT_TRUE(WaitForPaused(NEXT_STEP_WAIT, &reading)) << Describe(reading);
    AnswerNo(box);
    EXPECT_TRUE(WaitForGame(NEXT_STEP_WAIT, &reading, reading.serial)) << Describe(reading);
    const PieceCells held = FindPiece(PictureOf(reading));
    reading = WaitForChange(reading);
    EXPECT_GT(FindPiece(PictureOf(reading)).bottom, held.bottom) << "the piece does not fall again" << Describe(reading);
    EXPECT_TRUE(game.Running());
}

// A game that has shown no box holds none of GTK; the first box loads it and is answered
// as ever, and the game goes on.
TEST_F(Close, GtkIsLoadedOnlyWhenTheFirstBoxOpens)
{
    IconReading reading = LaunchAndWaitForFirstPicture();
    ASSERT_FALSE(HasFailure());
    reading = WaitForChange(reading);   // past the first fall steps
    const std::set<std::string> idle = MappedLibraries(game.Id());
    ASSERT_TRUE(HasLibrary(idle, "libgio-2.0.so")) << "no maps read for the game";
    for (const char* library : BOX_LIBRARIES) {
        SCOPED_TRACE(library);
        EXPECT_FALSE(HasLibrary(idle, library)) << "loaded before any box";
    }

    XWindow box = OpenCloseQuestion([] { x->TapKey(XK_Escape); });
    ASSERT_NE(box, 0u);
    EXPECT_TRUE(HasLibrary(MappedLibraries(game.Id()), "libgtk-3.so"));
    AnswerNo(box);
    EXPECT_TRUE(WaitForGame(NEXT_STEP_WAIT, &reading, reading.serial)) << Describe(reading);
    EXPECT_TRUE(game.Running());
}

TEST_F(Close, EscAnsweredNoWhilePausedLeavesTheGamePaused)
{
    LaunchAndWaitForFirstPicture();
    x->TapKey(XK_Pause);
    IconReading reading;
    ASSERT_TRUE(WaitForPaused(AT_ONCE, &reading)) << Describe(reading);
    XWindow box = OpenCloseQuestion([] { x->TapKey(XK_Escape); });
    ASSERT_NE(box, 0u);
    AnswerNo(box);
    ExpectStaysPaused();
    EXPECT_TRUE(game.Running());
}

TEST_F(Close, EscAnsweredYesEndsWithExitCodeZero)
{
    LaunchAndWaitForFirstPicture();
    XWindow box = OpenCloseQuestion([] { x->TapKey(XK_Escape); });
    ASSERT_NE(box, 0u);
    AnswerYes(box);
    ExpectClosed();
}

TEST_F(Close, ContextMenuAsksTooAndYesEnds)
{
    LaunchAndWaitForFirstPicture();
    XWindow box = OpenCloseQuestion([this] { EXPECT_EQ(host.CallItem("ContextMenu", g_variant_new("(ii)", 5, 5)), ""); });
    ASSERT_NE(box, 0u);
    AnswerYes(box);
    ExpectClosed();
}

// ---- steering through the item ----

TEST_F(Steering, ScrollMovesOneColumnPerNotchInBothOrientations)
{
    struct ScrollCase {
        const char* name;
        int delta;
        const char* orientation;
        int anchor;   // after the call
    };
    // The test's own panel is no host the game knows, so it gets the sign most measured
    // hosts use: a positive delta is up or left and moves left. 120 per notch with
    // capitalised names as Plasma sends them, or small lower-case deltas.
    const ScrollCase cases[] = {
        {"one notch up, Plasma's units", 120, "Vertical", 4},
        {"one notch down, Plasma's units", -120, "Vertical", 5},
        {"two notches right, Plasma's units", -240, "Horizontal", 7},
        {"one step left, lower case", 1, "horizontal", 6},
        {"one step up, lower case", 1, "vertical", 5},
        {"one step down, any case", -1, "VERTICAL", 6},
        {"an unknown orientation", 120, "diagonal", 6},
    };
    IconReading reading = LaunchAndWaitForFirstPicture();
    ASSERT_TRUE(IsFlatBar(reading, 5, 0)) << Describe(reading);
    for (const ScrollCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Scroll(c.delta, c.orientation), "");
        EXPECT_TRUE(WaitForFlatBar(c.anchor, AT_ONCE, &reading)) << Describe(reading);
        SleepMs(200);
        reading = host.Latest();
        EXPECT_TRUE(IsFlatBar(reading, c.anchor)) << Describe(reading);
    }
}

// The test's own panel is a program no row of the wheel table names: its first Scroll
// names it on standard error, once, however often and in whichever orientation it scrolls.
TEST_F(Steering, AnUnknownHostsFirstScrollNamesItOnce)
{
    const std::string program = std::filesystem::read_symlink("/proc/self/exe").filename().string();
    const std::string named = "the wheel of '" + program + "'";
    IconReading reading = LaunchAndWaitForFirstPicture();
    EXPECT_EQ(game.CountLines(named), 0u) << "named before any Scroll";
    EXPECT_EQ(Scroll(120, "Vertical"), "");
    EXPECT_NE(game.WaitForLine(named, AT_ONCE), "") << "the first Scroll named no program";
    EXPECT_EQ(Scroll(-1, "horizontal"), "");
    EXPECT_EQ(Scroll(-1, "vertical"), "");
    // Left, right, right: the piece one column right of its spawn place, so all three were heard.
    EXPECT_TRUE(WaitForFlatBar(6, AT_ONCE, &reading)) << Describe(reading);
    EXPECT_EQ(game.CountLines(named), 1u);
    EXPECT_EQ(game.CountLines("the wheel of"), 1u);
}

TEST_F(Steering, SecondaryActivateTurnsClockwise)
{
    IconReading reading = LaunchAndWaitForFirstPicture();
    ASSERT_TRUE(IsFlatBar(reading, 5, 0)) << Describe(reading);
    ASSERT_EQ(host.CallItem("SecondaryActivate", g_variant_new("(ii)", 0, 0)), "");
    EXPECT_TRUE(host.WaitForIcon(
        [](const IconReading& r) {
            PieceCells piece = FindPiece(PictureOf(r));
            return IsGame(r) && piece.left == 5 && piece.right == 5 && piece.count >= 3;
        },
        AT_ONCE, 0, &reading))
        << Describe(reading);
    ASSERT_EQ(host.CallItem("SecondaryActivate", g_variant_new("(ii)", 0, 0)), "");
    // Two quarter turns clockwise: flat again, one column further left.
    EXPECT_TRUE(WaitForFlatBar(4, AT_ONCE, &reading)) << Describe(reading);
}

TEST_F(Steering, TheMenuPausesResumesAndAsksToClose)
{
    LaunchAndWaitForFirstPicture();
    std::string error;
    std::vector<MenuItem> items = host.MenuItems(&error);
    ASSERT_EQ(items.size(), 4u) << error;
    // Hosts and scripts know the first two items by their ids.
    EXPECT_EQ(items[0].id, 1);
    EXPECT_EQ(items[0].label, "Pause");
    EXPECT_EQ(items[1].label, "Start at Login");
    EXPECT_EQ(items[2].type, "separator");
    EXPECT_EQ(items[3].id, 2);
    EXPECT_EQ(items[3].label, "Close Quadrune…");

    ASSERT_EQ(host.ClickMenuItem(MenuId("Pause")), "");
    IconReading reading;
    EXPECT_TRUE(WaitForPaused(NEXT_STEP_WAIT, &reading)) << Describe(reading);
    EXPECT_EQ(host.MenuItems(&error).at(0).label, "Resume") << error;
    ASSERT_EQ(host.ClickMenuItem(MenuId("Resume")), "");
    EXPECT_TRUE(WaitForGame(NEXT_STEP_WAIT, &reading, reading.serial)) << Describe(reading);
    EXPECT_EQ(host.MenuItems(&error).at(0).label, "Pause") << error;

    ASSERT_EQ(host.ClickMenuItem(MenuId("Close Quadrune…")), "");
    XWindow box = WaitForBox(CONFIRM);
    ASSERT_NE(box, 0u) << "no close question";
    EXPECT_TRUE(AnswerBox(box, {XK_Return}));
    EXPECT_TRUE(WaitForGame(NEXT_STEP_WAIT, &reading, host.Latest().serial)) << Describe(reading);
    EXPECT_TRUE(game.Running());
}

} // namespace
