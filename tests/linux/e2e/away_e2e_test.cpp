// End to end on Linux: a locked screen or a machine going to sleep pauses the game, heard
// from the screen savers on the session bus and logind on a system bus of the test's own,
// each taken from its service's owner only; and a host's activation token reaching the box
// its click opens.
#include <X11/keysym.h>

#include <functional>

#include "tests/desktop/away_services.h"
#include "tests/linux/e2e/game_fixture.h"

namespace {

constexpr Millis SUBSCRIBE_WAIT = 10000;
constexpr char CONFIRM[] = "Confirm";

// One way the desktop says the player has gone, the way it says they are back, and the same
// going-away signal sent by a connection that owns none of the services' names.
struct AwaySource {
    const char* name;
    std::function<void()> lock;
    std::function<void()> unlock;
    std::function<void()> forge;
};

class Away : public LinuxGameTest {
protected:
    PrivateSystemBus systemBus;
    ScreenSaverService freedesktopSaver;
    ScreenSaverService gnomeSaver;
    LogindService logind;
    // Peers on each bus that own nothing and emit the services' signals all the same.
    BusPeer sessionForger;
    BusPeer systemForger;

    void TearDown() override
    {
        LinuxGameTest::TearDown();
        sessionForger.Stop();
        systemForger.Stop();
        freedesktopSaver.Stop();
        gnomeSaver.Stop();
        logind.Stop();
        systemBus.Stop();
    }

    void StartServices(bool sessionForPid = true)
    {
        std::string error;
        ASSERT_TRUE(systemBus.Start(session->SystemBusSocket(), &error)) << error;
        ASSERT_TRUE(freedesktopSaver.Start(session->BusAddress(), SaverKind::Freedesktop, &error)) << error;
        ASSERT_TRUE(gnomeSaver.Start(session->BusAddress(), SaverKind::Gnome, &error)) << error;
        ASSERT_TRUE(logind.Start(systemBus.Address(), sessionForPid, &error)) << error;
        ASSERT_TRUE(sessionForger.Connect(session->BusAddress(), &error)) << error;
        ASSERT_TRUE(systemForger.Connect(systemBus.Address(), &error)) << error;
    }

    // The game's subscriptions are on the buses, each with its service's owner as the sender:
    // read from the buses' own lists of match rules, so that no signal is sent too early.
    void WaitForSubscriptions()
    {
        const std::string onSessionBus = host.ItemBusName();
        for (ScreenSaverService* saver : {&freedesktopSaver, &gnomeSaver})
            EXPECT_TRUE(saver->WaitForMatchRule(onSessionBus,
                                                {"sender='" + saver->UniqueName() + "'", "member='ActiveChanged'"},
                                                SUBSCRIBE_WAIT))
                << "no subscription to " << saver->UniqueName() << ": " << Rules(*saver, onSessionBus);
        ASSERT_TRUE(logind.WaitForCall("GetSessionByPID(" + std::to_string(GamePid()) + ")", SUBSCRIBE_WAIT))
            << "the game never asked logind for its session";
        const std::string onSystemBus = logind.LastCaller();
        const std::string sender = "sender='" + logind.UniqueName() + "'";
        for (const std::vector<std::string>& parts :
             {std::vector<std::string>{sender, "member='PrepareForSleep'", "path='/org/freedesktop/login1'"},
              std::vector<std::string>{sender, "member='Lock'", std::string("path='") + LogindService::SESSION_PATH + "'"},
              std::vector<std::string>{sender, "member='PropertiesChanged'", "arg0='org.freedesktop.login1.Session'",
                                       std::string("path='") + LogindService::SESSION_PATH + "'"}})
            EXPECT_TRUE(logind.WaitForMatchRule(onSystemBus, parts, SUBSCRIBE_WAIT))
                << parts[1] << ": " << Rules(logind, onSystemBus);
    }

    static std::string Rules(BusPeer& peer, const std::string& owner)
    {
        std::string all;
        for (const std::string& rule : peer.MatchRulesOf(owner))
            all += "\n  " + rule;
        return all;
    }

    int GamePid() { return static_cast<int>(game.Id()); }

    std::vector<AwaySource> Sources()
    {
        return {
            {"org.freedesktop.ScreenSaver ActiveChanged", [this] { freedesktopSaver.SetActive(true); },
             [this] { freedesktopSaver.SetActive(false); },
             [this] { ScreenSaverService::EmitActiveChanged(sessionForger, SaverKind::Freedesktop, true); }},
            {"org.gnome.ScreenSaver ActiveChanged", [this] { gnomeSaver.SetActive(true); },
             [this] { gnomeSaver.SetActive(false); },
             [this] { ScreenSaverService::EmitActiveChanged(sessionForger, SaverKind::Gnome, true); }},
            {"logind PrepareForSleep", [this] { logind.PrepareForSleep(true); },
             [this] { logind.PrepareForSleep(false); },
             [this] { LogindService::EmitPrepareForSleep(systemForger, true); }},
            {"logind session Lock", [this] { logind.Lock(); }, [this] { logind.SetLockedHint(false); },
             [this] { LogindService::EmitLock(systemForger); }},
            {"logind session LockedHint", [this] { logind.SetLockedHint(true); },
             [this] { logind.SetLockedHint(false); },
             [this] { LogindService::EmitLockedHint(systemForger, true); }},
        };
    }

    // The paused icon stays through more than two fall steps.
    void ExpectStaysPaused(const char* why)
    {
        const uint64_t serial = host.Latest().serial;
        SleepMs(2 * FALL_STEP + 200);
        const IconReading reading = host.Latest();
        EXPECT_TRUE(IsPaused(reading)) << why << Describe(reading);
        EXPECT_EQ(reading.serial, serial) << why << ": the picture changed while paused";
    }

    // The piece goes on falling: the picture changes, and is never the paused art, over more
    // than two fall steps.
    void ExpectKeepsFalling(const char* why)
    {
        const IconReading before = host.Latest();
        IconReading reading;
        EXPECT_FALSE(WaitForPaused(2 * FALL_STEP + 500, &reading, before.serial)) << why << Describe(reading);
        reading = host.Latest();
        EXPECT_NE(reading.serial, before.serial) << why << ": the game stood still";
        EXPECT_FALSE(IsPaused(reading)) << why << Describe(reading);
    }

    // A left click on the icon: the player's own pause or resume.
    void ClickIcon() { EXPECT_EQ(host.CallItem("Activate", g_variant_new("(ii)", 10, 10)), ""); }
};

// Each source pauses a running game and shows it at once; coming back leaves it paused until
// the player's click. A game the player had paused stays paused through a lock and a return:
// one click resumes it, so the lock did not toggle the pause.
TEST_F(Away, EachLockOrSleepPausesAtOnceAndOnlyThePlayerResumes)
{
    StartServices();
    IconReading reading = WaitForChange(LaunchAndWaitForFirstPicture());
    ASSERT_NO_FATAL_FAILURE(WaitForSubscriptions());
    for (const AwaySource& source : Sources()) {
        SCOPED_TRACE(source.name);
        ASSERT_TRUE(WaitForGame(AT_ONCE, &reading)) << Describe(reading);

        source.lock();
        EXPECT_TRUE(WaitForPaused(AT_ONCE, &reading, reading.serial)) << Describe(reading);
        source.unlock();
        ExpectStaysPaused("back at the desk");
        ClickIcon();
        EXPECT_TRUE(WaitForGame(NEXT_STEP_WAIT, &reading, reading.serial)) << Describe(reading);

        ClickIcon();
        EXPECT_TRUE(WaitForPaused(NEXT_STEP_WAIT, &reading, reading.serial)) << Describe(reading);
        source.lock();
        source.unlock();
        ExpectStaysPaused("paused by the player, then locked and back");
        ClickIcon();
        EXPECT_TRUE(WaitForGame(NEXT_STEP_WAIT, &reading, reading.serial)) << Describe(reading);
    }
}

// Each signal forged by a connection that does not own the service's name is ignored while
// the real service is there; the service's own signal, sent right after, pauses, so the game
// was listening all along.
TEST_F(Away, TheSameSignalsFromAnyoneButTheOwnerAreIgnored)
{
    StartServices();
    IconReading reading = WaitForChange(LaunchAndWaitForFirstPicture());
    ASSERT_NO_FATAL_FAILURE(WaitForSubscriptions());
    for (const AwaySource& source : Sources()) {
        SCOPED_TRACE(source.name);
        source.forge();
        ExpectKeepsFalling("a forged signal");
        reading = host.Latest();
        source.lock();
        EXPECT_TRUE(WaitForPaused(AT_ONCE, &reading, reading.serial)) << "the owner's own signal" << Describe(reading);
        ClickIcon();
        EXPECT_TRUE(WaitForGame(NEXT_STEP_WAIT, &reading, reading.serial)) << Describe(reading);
    }
    EXPECT_TRUE(game.Running());
}

// A game started outside any session (a user service, say) finds the session the desktop
// names, else logind's "auto"; the lock of that session pauses.
TEST_F(Away, OutsideASessionTheGameAsksForTheNamedSessionThenAuto)
{
    StartServices(false);
    Launch({"XDG_SESSION_ID=c9"});
    ASSERT_TRUE(host.WaitForRegistrations(1, START_WAIT));
    IconReading reading;
    ASSERT_TRUE(WaitForGame(START_WAIT, &reading)) << Describe(reading);
    ASSERT_TRUE(logind.WaitForCall("GetSession(auto)", SUBSCRIBE_WAIT)) << "calls: " << logind.Calls().size();
    EXPECT_EQ(logind.Calls(), (std::vector<std::string>{"GetSessionByPID(" + std::to_string(GamePid()) + ")",
                                                        "GetSession(c9)", "GetSession(auto)"}));
    ASSERT_TRUE(logind.WaitForMatchRule(logind.LastCaller(), {"member='Lock'", LogindService::SESSION_PATH},
                                        SUBSCRIBE_WAIT));
    logind.Lock();
    EXPECT_TRUE(WaitForPaused(AT_ONCE, &reading, reading.serial)) << Describe(reading);
}

// With no screen saver and no system bus at all, the game plays, says nothing about them, and
// no forged signal pauses it.
TEST_F(Away, WithoutTheServicesTheGamePlaysOnSilently)
{
    std::string error;
    ASSERT_TRUE(sessionForger.Connect(session->BusAddress(), &error)) << error;
    WaitForChange(LaunchAndWaitForFirstPicture());
    ScreenSaverService::EmitActiveChanged(sessionForger, SaverKind::Freedesktop, true);
    ScreenSaverService::EmitActiveChanged(sessionForger, SaverKind::Gnome, true);
    ExpectKeepsFalling("signals from a bus where no saver runs");
    EXPECT_TRUE(game.Running());
    EXPECT_EQ(game.Lines(), std::vector<std::string>{}) << "the game said something";
}

// A system bus that goes away under the game (restarted, say) takes logind with it, and
// neither ends the game nor earns a line.
TEST_F(Away, TheSystemBusGoingAwayEndsNothing)
{
    StartServices();
    WaitForChange(LaunchAndWaitForFirstPicture());
    ASSERT_NO_FATAL_FAILURE(WaitForSubscriptions());
    logind.Stop();
    systemForger.Stop();
    systemBus.Stop();
    ExpectKeepsFalling("after the system bus went away");
    EXPECT_TRUE(game.Running());
    freedesktopSaver.SetActive(true);
    IconReading reading;
    EXPECT_TRUE(WaitForPaused(AT_ONCE, &reading)) << "the session bus's saver still pauses" << Describe(reading);
    EXPECT_EQ(game.Lines(), std::vector<std::string>{}) << "the game said something";
}

// ---- the host's activation token ----

class ActivationToken : public LinuxGameTest {
protected:
    std::string Provide(const char* token)
    {
        return host.CallItem("ProvideXdgActivationToken", g_variant_new("(s)", token));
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

    // The close question asked by `ask`: the token its window carries, after which it is
    // answered No.
    std::string TokenOfCloseQuestion(const std::function<void()>& ask)
    {
        ask();
        const XWindow box = WaitForBox(CONFIRM);
        EXPECT_NE(box, 0u) << "no close question";
        if (box == 0)
            return "<no box>";
        const std::string token = x->Utf8Property(box, "_NET_STARTUP_ID");
        EXPECT_TRUE(AnswerBox(box, {XK_Return})) << "the question stayed open";
        return token;
    }
};

// GTK on X11 puts a window's startup id into its _NET_STARTUP_ID, where window managers take
// it; the question opened by the click the token was given for carries it.
TEST_F(ActivationToken, TheCloseQuestionCarriesTheTokenGivenForItsClick)
{
    LaunchAndWaitForFirstPicture();
    struct Case {
        const char* name;
        const char* token;
        std::function<void()> click;
    };
    const Case cases[] = {
        {"a right click", "kwin-1234-token_TOKEN1", [this] { EXPECT_EQ(host.CallItem("ContextMenu", g_variant_new("(ii)", 5, 5)), ""); }},
        {"the menu's Close", "gnome-shell/Quadrune/2-5-token", [this] { EXPECT_EQ(host.ClickMenuItem(MenuId("Close Quadrune\xe2\x80\xa6")), ""); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TokenOfCloseQuestion([&] {
                      ASSERT_EQ(Provide(c.token), "");
                      c.click();
                  }),
                  c.token);
    }
}

// A token is used once: one given for a click that opens no box (a pause, a menu's pause) is
// dropped with it, and one given for a question is not used again by the next.
TEST_F(ActivationToken, ATokenGoesToOneBoxAndNoLaterOne)
{
    LaunchAndWaitForFirstPicture();
    ASSERT_EQ(Provide("token-for-a-pause"), "");
    ASSERT_EQ(host.CallItem("Activate", g_variant_new("(ii)", 5, 5)), "");
    IconReading reading;
    ASSERT_TRUE(WaitForPaused(NEXT_STEP_WAIT, &reading)) << Describe(reading);
    ASSERT_EQ(Provide("token-for-the-menu-resume"), "");
    ASSERT_EQ(host.ClickMenuItem(MenuId("Resume")), "");
    ASSERT_TRUE(WaitForGame(NEXT_STEP_WAIT, &reading, reading.serial)) << Describe(reading);
    const auto rightClick = [this] { EXPECT_EQ(host.CallItem("ContextMenu", g_variant_new("(ii)", 5, 5)), ""); };
    EXPECT_EQ(TokenOfCloseQuestion(rightClick), "") << "a token of an earlier click";

    EXPECT_EQ(TokenOfCloseQuestion([&] {
                  ASSERT_EQ(Provide("token-for-the-question"), "");
                  rightClick();
              }),
              "token-for-the-question");
    EXPECT_EQ(TokenOfCloseQuestion(rightClick), "") << "the last question's token again";
    EXPECT_EQ(TokenOfCloseQuestion([] { x->TapKey(XK_Escape); }), "") << "a token on the question Esc asks";
}

} // namespace
