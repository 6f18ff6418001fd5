// End to end on Linux: keys on a Wayland session through the desktop's global shortcuts,
// played by a test-side portal: bound once, heard as keys, forgeries ignored, and the game
// steered through its icon where nothing is bound.
#include <X11/keysym.h>

#include "tests/desktop/autoplay.h"
#include "tests/desktop/shortcuts_portal.h"
#include "tests/linux/e2e/game_fixture.h"

namespace {

constexpr char APP_ID[] = "io.github.quadrune.Quadrune";
constexpr char CONFIRM[] = "Confirm";
constexpr char WAYLAND_LINE[] = "Wayland session";

struct ExpectedShortcut {
    const char* id;
    const char* trigger;
    const char* inNotice;
};

// Every trigger holds Ctrl, Alt and Super, so that no plain key or editor chord is taken.
const ExpectedShortcut SHORTCUTS[] = {
    {"move-left", "CTRL+ALT+LOGO+Left", "left: CTRL+ALT+LOGO+Left"},
    {"move-right", "CTRL+ALT+LOGO+Right", "right: CTRL+ALT+LOGO+Right"},
    {"turn-clockwise", "CTRL+ALT+LOGO+Up", "turn: CTRL+ALT+LOGO+Up"},
    {"drop", "CTRL+ALT+LOGO+Down", "drop: CTRL+ALT+LOGO+Down"},
    {"pause", "CTRL+ALT+LOGO+p", "pause: CTRL+ALT+LOGO+p"},
    {"ask-to-close", "CTRL+ALT+LOGO+Escape", "close: CTRL+ALT+LOGO+Escape"},
};

std::vector<std::string> AllIds()
{
    std::vector<std::string> ids;
    for (const ExpectedShortcut& shortcut : SHORTCUTS)
        ids.push_back(shortcut.id);
    return ids;
}

bool Holds(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

class Shortcuts : public LinuxGameTest {
protected:
    ShortcutsPortal portal;
    bool withPortal = true;
    bool withGlobalShortcuts = true;

    void SetUp() override
    {
        LinuxGameTest::SetUp();
        if (HasFatalFailure() || !withPortal)
            return;
        std::string error;
        ASSERT_TRUE(portal.Start(session->BusAddress(), withGlobalShortcuts, &error)) << error;
    }

    void TearDown() override
    {
        LinuxGameTest::TearDown();
        portal.Stop();
    }

    // A start on a Wayland session whose X display (XWayland) shows the boxes; the game's
    // `start`th notice, which comes once the portal has answered, and its first picture.
    Notification StartOnWayland(size_t start = 1)
    {
        Launch({"XDG_SESSION_TYPE=wayland"});
        Notification notice;
        if (HasFatalFailure())
            return notice;
        EXPECT_TRUE(host.WaitForRegistrations(static_cast<int>(start), START_WAIT)) << "the item never registered";
        EXPECT_TRUE(host.WaitForNotifications(start, START_WAIT)) << "no notice";
        const std::vector<Notification> notices = host.Notifications();
        if (notices.size() >= start)
            notice = notices[start - 1];
        EXPECT_TRUE(WaitForGame(START_WAIT)) << "no picture of the game";
        return notice;
    }

    // The first piece, the I bar, lies in columns 4-7 at the start.
    IconReading StartWithFlatBar()
    {
        StartOnWayland();
        IconReading reading;
        EXPECT_TRUE(WaitForFlatBar(5, START_WAIT, &reading)) << Describe(reading);
        return reading;
    }

    void ExpectBarStaysAt(int anchor)
    {
        SleepMs(400);
        IconReading reading = host.Latest();
        EXPECT_TRUE(IsFlatBar(reading, anchor)) << Describe(reading);
    }
};

class NoShortcutsPortal : public Shortcuts {
protected:
    NoShortcutsPortal() { withPortal = false; }
};

class PortalWithoutShortcuts : public Shortcuts {
protected:
    PortalWithoutShortcuts() { withGlobalShortcuts = false; }
};

// ---- binding ----

TEST_F(Shortcuts, TheDesktopAsksOnceAndEveryStartBindsAndPlays)
{
    const Notification notice = StartOnWayland();
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(portal.RegisteredApps(), std::vector<std::string>{APP_ID});
    ASSERT_EQ(portal.BindRequests().size(), 1u);
    EXPECT_EQ(portal.BindRequests()[0], AllIds());
    ASSERT_EQ(portal.Dialogs().size(), 1u);
    const std::map<std::string, PortalBinding> bound = portal.Bindings();
    for (const ExpectedShortcut& shortcut : SHORTCUTS) {
        SCOPED_TRACE(shortcut.id);
        ASSERT_EQ(bound.count(shortcut.id), 1u);
        EXPECT_EQ(bound.at(shortcut.id).trigger, shortcut.trigger);
        EXPECT_FALSE(bound.at(shortcut.id).description.empty());
        EXPECT_TRUE(Holds(notice.body, shortcut.inNotice)) << notice.body;
    }
    EXPECT_TRUE(Holds(notice.body, "System Settings")) << notice.body;
    EXPECT_EQ(game.CountLines(WAYLAND_LINE), 1u);
    game.Stop();

    // The desktop holds them all: the new session binds them again, which asks the player
    // nothing, and they play.
    const Notification again = StartOnWayland(2);
    ASSERT_FALSE(HasFailure());
    ASSERT_EQ(portal.BindRequests().size(), 2u);
    EXPECT_EQ(portal.BindRequests()[1], AllIds());
    EXPECT_EQ(portal.Dialogs().size(), 1u) << "the player was asked again";
    EXPECT_TRUE(Holds(again.body, "left: CTRL+ALT+LOGO+Left")) << again.body;
    ASSERT_TRUE(WaitForFlatBar(5, START_WAIT));
    portal.Activate("move-left");
    IconReading reading;
    EXPECT_TRUE(WaitForFlatBar(4, AT_ONCE, &reading)) << Describe(reading);
    game.Stop();

    // One the player removed in the desktop's settings is the only one asked about.
    portal.ForgetBinding("drop");
    const Notification third = StartOnWayland(3);
    ASSERT_FALSE(HasFailure());
    ASSERT_EQ(portal.Dialogs().size(), 2u);
    EXPECT_EQ(portal.Dialogs()[1], std::vector<std::string>{"drop"});
    EXPECT_TRUE(Holds(third.body, "drop: CTRL+ALT+LOGO+Down")) << third.body;
    EXPECT_EQ(host.Notifications().size(), 3u) << "more than one notice a start";
}

// Later Plasmas answer a bind with no results and keep only the shortcuts it names: what is
// bound is what the desktop lists afterwards.
TEST_F(Shortcuts, ABindAnsweredWithoutResultsIsReadBackFromTheDesktopsList)
{
    portal.SetBindAnswer(BindAnswer::AcceptQuietly);
    const Notification notice = StartOnWayland();
    ASSERT_FALSE(HasFailure());
    for (const ExpectedShortcut& shortcut : SHORTCUTS)
        EXPECT_TRUE(Holds(notice.body, shortcut.inNotice)) << notice.body;
    game.Stop();

    portal.ForgetBinding("pause");
    const Notification again = StartOnWayland(2);
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(portal.Bindings().size(), std::size(SHORTCUTS)) << "a rebind lost shortcuts the desktop held";
    EXPECT_TRUE(Holds(again.body, "pause: CTRL+ALT+LOGO+p")) << again.body;
    ASSERT_TRUE(WaitForFlatBar(5, START_WAIT));
    portal.Activate("move-right");
    IconReading reading;
    EXPECT_TRUE(WaitForFlatBar(6, AT_ONCE, &reading)) << Describe(reading);
}

// GNOME 48 binds nothing for an app that has not registered, and answers its dialog's Add
// with response 2 and the shortcuts bound: that is bound.
TEST_F(Shortcuts, GnomesAnswerOfTwoWithTheShortcutsCountsAsBound)
{
    portal.SetBindAnswer(BindAnswer::GnomeStyle);
    const Notification notice = StartOnWayland();
    ASSERT_FALSE(HasFailure());
    // The portal takes the app's name only before any other call.
    const std::vector<std::string> order = portal.CallOrder();
    const std::vector<std::string> expected = {"Register", "version", "CreateSession", "BindShortcuts",
                                               "ListShortcuts"};
    EXPECT_EQ(order, expected);
    EXPECT_EQ(portal.Bindings().size(), std::size(SHORTCUTS));
    EXPECT_TRUE(Holds(notice.body, "left: CTRL+ALT+LOGO+Left")) << notice.body;
    ASSERT_TRUE(WaitForFlatBar(5, START_WAIT));
    portal.Activate("move-left");
    IconReading reading;
    EXPECT_TRUE(WaitForFlatBar(4, AT_ONCE, &reading)) << Describe(reading);
    game.Stop();

    StartOnWayland(2);
    EXPECT_EQ(portal.Dialogs().size(), 1u) << "GNOME's dialog would show again";
}

TEST_F(Shortcuts, ACancelledBindLeavesTheIconToSteerAndTheNoticeSaysWhatToDo)
{
    portal.SetBindAnswer(BindAnswer::Cancel);
    const Notification notice = StartOnWayland();
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(portal.Dialogs().size(), 1u);
    EXPECT_TRUE(portal.Bindings().empty());
    for (const char* part : {"no shortcuts are bound", "scroll", "start the game again", "Settings"}) {
        SCOPED_TRACE(part);
        EXPECT_TRUE(Holds(notice.body, part)) << notice.body;
    }
    EXPECT_FALSE(Holds(notice.body, "CTRL+ALT+LOGO")) << notice.body;
    ASSERT_TRUE(WaitForFlatBar(5, START_WAIT));
    EXPECT_EQ(host.CallItem("Scroll", g_variant_new("(is)", 120, "Vertical")), "");
    IconReading reading;
    EXPECT_TRUE(WaitForFlatBar(4, AT_ONCE, &reading)) << Describe(reading);
    EXPECT_EQ(host.Notifications().size(), 1u);
    game.Stop();

    // The next start asks again.
    portal.SetBindAnswer(BindAnswer::Accept);
    StartOnWayland(2);
    EXPECT_EQ(portal.Dialogs().size(), 2u);
}

// ---- the shortcuts played ----

TEST_F(Shortcuts, MovesTurnAndDropAsTheirKeys)
{
    IconReading reading = StartWithFlatBar();
    ASSERT_FALSE(HasFailure());
    const struct {
        const char* id;
        int anchor;
    } moves[] = {{"move-left", 4}, {"move-left", 3}, {"move-right", 4}};
    for (const auto& move : moves) {
        SCOPED_TRACE(move.id);
        portal.Activate(move.id);
        EXPECT_TRUE(WaitForFlatBar(move.anchor, AT_ONCE, &reading)) << Describe(reading);
    }
    ExpectBarStaysAt(4);

    portal.Activate("turn-clockwise");
    EXPECT_TRUE(host.WaitForIcon(
        [](const IconReading& r) {
            const PieceCells piece = FindPiece(PictureOf(r));
            return IsGame(r) && piece.left == 4 && piece.right == 4 && piece.count >= 3;
        },
        AT_ONCE, 0, &reading))
        << "the bar did not stand upright" << Describe(reading);

    portal.Activate("drop");
    EXPECT_TRUE(host.WaitForIcon(
        [](const IconReading& r) {
            const TrayPicture p = PictureOf(r);
            return IsGame(r) && SettledCells(p) == 4 && FindPiece(p).top <= 1;
        },
        NEXT_STEP_WAIT * 2, 0, &reading))
        << "the piece did not drop and settle" << Describe(reading);
}

TEST_F(Shortcuts, PausePausesAndResumesAndNothingElseMovesWhilePaused)
{
    StartWithFlatBar();
    ASSERT_FALSE(HasFailure());
    portal.Activate("pause");
    IconReading reading;
    ASSERT_TRUE(WaitForPaused(AT_ONCE, &reading)) << Describe(reading);
    for (const char* id : {"move-left", "move-left", "turn-clockwise", "drop"})
        portal.Activate(id);
    portal.Activate("pause");
    EXPECT_TRUE(WaitForGame(AT_ONCE, &reading, reading.serial)) << Describe(reading);
    EXPECT_TRUE(IsFlatBar(reading, 5)) << "a shortcut moved the piece while paused" << Describe(reading);
}

TEST_F(Shortcuts, AskToCloseAsksAndNoLetsTheGameGoOn)
{
    StartWithFlatBar();
    ASSERT_FALSE(HasFailure());
    portal.Activate("ask-to-close");
    const XWindow box = WaitForBox(CONFIRM);
    ASSERT_NE(box, 0u) << "no close question";
    // A second ask while the question is open asks nothing more.
    portal.Activate("ask-to-close");
    SleepMs(300);
    EXPECT_TRUE(AnswerBox(box, {XK_Return})) << "the question stayed open";
    EXPECT_EQ(WaitForBox(CONFIRM, 1000), 0u) << "asked twice";
    IconReading reading;
    EXPECT_TRUE(WaitForGame(NEXT_STEP_WAIT, &reading, host.Latest().serial)) << Describe(reading);
    EXPECT_TRUE(game.Running());
}

// Any client may send a signal to the game: only the portal's owner, and only for the
// game's own session, is heard.
TEST_F(Shortcuts, ActivationsFromAnotherSenderOrForAnotherSessionAreIgnored)
{
    StartWithFlatBar();
    ASSERT_FALSE(HasFailure());
    const std::string other = portal.Session() + "_other";
    for (int i = 0; i < 2; i++) {
        portal.Activate("move-left", true);
        portal.Activate("move-right", false, other);
        portal.Activate("pause", true);
    }
    ExpectBarStaysAt(5);
    EXPECT_FALSE(IsPaused(host.Latest()));

    portal.Activate("move-left");
    IconReading reading;
    EXPECT_TRUE(WaitForFlatBar(4, AT_ONCE, &reading)) << Describe(reading);
}

// A restarted portal has forgotten the session: the game makes a new one with the new owner
// and binds again, which asks the player nothing, and hears the new owner alone; the player
// is not told again.
TEST_F(Shortcuts, APortalThatRestartsIsAskedAgainAndOnlyItsNewOwnerIsHeard)
{
    StartWithFlatBar();
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(portal.Restart());
    ASSERT_TRUE(portal.WaitForCalls("CreateSession", 2, START_WAIT));
    ASSERT_TRUE(portal.WaitForCalls("BindShortcuts", 2, START_WAIT));
    SleepMs(200);
    EXPECT_EQ(portal.Dialogs().size(), 1u) << "the player was asked again";
    portal.Activate("move-left", true);
    ExpectBarStaysAt(5);
    portal.Activate("move-left");
    IconReading reading;
    EXPECT_TRUE(WaitForFlatBar(4, AT_ONCE, &reading)) << Describe(reading);
    EXPECT_EQ(host.Notifications().size(), 1u);
}

// ---- no shortcuts to be had ----

TEST_F(NoShortcutsPortal, WithoutAPortalTheGamePlaysThroughItsIcon)
{
    const Notification notice = StartOnWayland();
    ASSERT_FALSE(HasFailure());
    EXPECT_TRUE(Holds(notice.body, "scroll")) << notice.body;
    EXPECT_TRUE(Holds(notice.body, "no global shortcuts")) << notice.body;
    ASSERT_TRUE(WaitForFlatBar(5, START_WAIT));
    EXPECT_EQ(host.CallItem("SecondaryActivate", g_variant_new("(ii)", 0, 0)), "");
    IconReading reading;
    EXPECT_TRUE(host.WaitForIcon(
        [](const IconReading& r) {
            const PieceCells piece = FindPiece(PictureOf(r));
            return IsGame(r) && piece.left == 5 && piece.right == 5;
        },
        AT_ONCE, 0, &reading))
        << Describe(reading);
    EXPECT_EQ(game.CountLines(WAYLAND_LINE), 1u);
}

TEST_F(PortalWithoutShortcuts, APortalWithoutGlobalShortcutsIsNotAskedToBind)
{
    const Notification notice = StartOnWayland();
    ASSERT_FALSE(HasFailure());
    EXPECT_TRUE(Holds(notice.body, "no global shortcuts")) << notice.body;
    EXPECT_EQ(portal.Calls("CreateSession"), 0);
    ASSERT_TRUE(WaitForFlatBar(5, START_WAIT));
    EXPECT_EQ(host.CallItem("Scroll", g_variant_new("(is)", -120, "Vertical")), "");
    IconReading reading;
    EXPECT_TRUE(WaitForFlatBar(6, AT_ONCE, &reading)) << Describe(reading);
}

} // namespace
